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

namespace qvox::window::components {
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
}  // namespace qvox::window::components

namespace qvox::window {

using components::TButton;
using components::TBevel;
using components::TComboBox;
using components::TEdit;
using components::TGauge;
using components::TImage;
using components::TLabel;
using components::TMemo;
using components::TPanel;
using components::TSpinEdit;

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

    // The controls, in creation order. The names say what each is for; the
    // layout table (layout.cpp) gives each its object name, by which the
    // tests find it.
    TMemo* setMemo = nullptr;
    TPanel* mainPanel = nullptr;
    TBevel* scoreFrame = nullptr;
    TLabel* rawScoreSymbol = nullptr;
    TLabel* adjustedScoreSymbol = nullptr;
    TLabel* codeSymbol = nullptr;
    TBevel* phaseFrame = nullptr;
    TLabel* phaseSymbol = nullptr;
    TButton* adjustedScoreBox = nullptr;
    TButton* rawScoreBox = nullptr;
    TButton* quitButton = nullptr;
    TPanel* gaugePanel = nullptr;
    TGauge* gauge6k = nullptr;
    TGauge* gauge7k = nullptr;
    TGauge* gauge8k = nullptr;
    TGauge* gauge9k = nullptr;
    TGauge* gauge10k = nullptr;
    TGauge* pseudoGauge = nullptr;
    TLabel* gaugeCaptions = nullptr;
    TEdit* identityField = nullptr;
    TButton* startButton = nullptr;
    TPanel* wordPanel = nullptr;
    TBevel* wordFrame = nullptr;
    TLabel* wordBox = nullptr;
    TButton* yesButton = nullptr;
    TButton* nextWordButton = nullptr;
    TButton* noButton = nullptr;
    TComboBox* wordListChoice = nullptr;
    TSpinEdit* codeField = nullptr;
    TPanel* titleStrip = nullptr;
    TImage* titlePicture = nullptr;
    QLabel* versionText = nullptr;
    TPanel* creditsStrip = nullptr;
    TButton* byeButton = nullptr;
    QTimer* closingTimer = nullptr;

    TestRun run_;
    FrameCentring centring_;
    ResponseClock responses_;
    BusyCursor busy_;
    // The closing animation's four symbols; the first is shown next.
    std::string symbolRing_;
};

}  // namespace qvox::window
