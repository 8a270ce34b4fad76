// The one window of the program: the layout, the handlers of its controls,
// and the window's side of the test run.
#pragma once

#include <QFont>
#include <QWidget>
#include <string>

#include "components/controls.h"
#include "components/gauge.h"
#include "components/spin_edit.h"
#include "engine/test_run.h"

class QLabel;
class QTimer;

namespace qvox {

class TForm1 : public QWidget, public RunObserver {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, under their layout names (also their object names).
    TPanel* Panel1;
    TPanel* Header;
    TImage* Image2;
    QLabel* version;
    TMemo* itemlist;
    TPanel* footer;
    TButton* quit;
    TPanel* display;
    TGauge* lv1;
    TGauge* lv2;
    TGauge* lv3;
    TGauge* lv4;
    TGauge* lv5;
    TGauge* lv0;
    TLabel* Label5;
    TEdit* id;
    TButton* idok;
    TPanel* Panel2;
    TBevel* Bevel2;
    TLabel* tword;
    TButton* YES;
    TButton* nextwd;
    TButton* NO;
    TBevel* score;
    TLabel* Label7;
    TButton* rawscore;
    TLabel* Label8;
    TButton* adjscore;
    TComboBox* wdfiles;
    TSpinEdit* code;
    TLabel* Label10;
    TBevel* Bevel1;
    TLabel* phase;
    TButton* Bye;
    QTimer* Timer1;

    // The handlers. Each is reached through the guard; called directly they
    // let a failure through to the caller.
    void quitClick();
    void nextwdClick();
    void NOClick();
    void YESClick();
    void idClick();
    void idokClick();
    void ByeClick();
    void Timer1Timer();

    // The font of the window and of every control that sets none of its own.
    static QFont windowFont();

    // The gauge of a level, 0..5.
    TGauge* gauge(int level) const;
    const TestRun& run() const noexcept { return run_; }
    const std::string& symbolRing() const noexcept { return symbolRing_; }

    // RunObserver
    void gaugesRefreshed(const LevelValues& gaugeValues) override;
    void answersOpened() override;
    void shownWordChanged(const std::string& word, bool itemShown) override;
    void finishStarting() override;
    void rawScoreShown(const std::string& text) override;
    void adjustedScoreShown(const std::string& text) override;
    std::string identity() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildLayout();
    void centreOnScreen();
    void wireEvents();
    template <class Handler>
    void dispatch(Handler handler);

    TestRun run_;
    bool centred_ = false;
    // The closing animation's four symbols; the first is shown next.
    std::string symbolRing_ = "\xC3\xC7\xC6\xCA";
};

}  // namespace qvox
