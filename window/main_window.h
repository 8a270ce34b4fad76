// The one window of the program: its controls, the handlers of their events,
// and the window's side of the test run. Everything inside is private: the
// window is reached as a taker reaches it, through its controls, which carry
// the layout's names as object names. Members that are controls, and their
// handlers, keep the layout's names; every other member ends in "_".
#pragma once

#include <QWidget>
#include <string>

#include "engine/test_run.h"
#include "window/busy_cursor.h"
#include "window/frame_centring.h"
#include "window/response_clock.h"

class QLabel;
class QTimer;

namespace qvox {

class TButton;
class TBevel;
class TComboBox;
class TEdit;
class TGauge;
class TImage;
class TLabel;
class TMemo;
class TPanel;
class TSpinEdit;

class TForm1 : public QWidget, private RunObserver {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The run behind the window, to read (tests and benchmarks).
    const TestRun& run() const noexcept { return run_; }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildLayout();
    void wireEvents();
    template <class Handler>
    void dispatch(Handler handler);
    TGauge* gauge(int level) const;

    // Handlers. Each is reached through the guard; called directly they let a
    // failure through to the caller.
    void quitClick();
    void nextwdClick();
    void NOClick();
    void YESClick();
    void idClick();
    void idokClick();
    void ByeClick();
    void Timer1Timer();

    // RunObserver
    void gaugesRefreshed(const LevelValues& gaugeValues) override;
    void answersOpened() override;
    void shownWordChanged(const std::string& word, bool itemShown) override;
    void finishStarting() override;
    void rawScoreShown(const std::string& text) override;
    void adjustedScoreShown(const std::string& text) override;
    std::string identity() override;

    // The controls, in creation order.
    TMemo* itemlist = nullptr;
    TPanel* Panel1 = nullptr;
    TBevel* score = nullptr;
    TLabel* Label7 = nullptr;
    TLabel* Label8 = nullptr;
    TLabel* Label10 = nullptr;
    TBevel* Bevel1 = nullptr;
    TLabel* phase = nullptr;
    TButton* adjscore = nullptr;
    TButton* rawscore = nullptr;
    TButton* quit = nullptr;
    TPanel* display = nullptr;
    TGauge* lv1 = nullptr;
    TGauge* lv2 = nullptr;
    TGauge* lv3 = nullptr;
    TGauge* lv4 = nullptr;
    TGauge* lv5 = nullptr;
    TGauge* lv0 = nullptr;
    TLabel* Label5 = nullptr;
    TEdit* id = nullptr;
    TButton* idok = nullptr;
    TPanel* Panel2 = nullptr;
    TBevel* Bevel2 = nullptr;
    TLabel* tword = nullptr;
    TButton* YES = nullptr;
    TButton* nextwd = nullptr;
    TButton* NO = nullptr;
    TComboBox* wdfiles = nullptr;
    TSpinEdit* code = nullptr;
    TPanel* Header = nullptr;
    TImage* Image2 = nullptr;
    QLabel* version = nullptr;
    TPanel* footer = nullptr;
    TButton* Bye = nullptr;
    QTimer* Timer1 = nullptr;

    TestRun run_;
    FrameCentring centring_;
    ResponseClock responses_;
    BusyCursor busy_;
    // The closing animation's four symbols; the first is shown next.
    std::string symbolRing_;
};

}  // namespace qvox
