#include "window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScopeGuard>
#include <QTimer>

#include "window/components/button.h"
#include "window/components/click.h"
#include "window/components/qt_text.h"
#include "window/components/combo_box.h"
#include "window/components/edit.h"
#include "window/components/focus.h"
#include "window/components/gauge.h"
#include "window/components/guard.h"
#include "window/components/label.h"
#include "window/components/panel.h"
#include "window/components/spin_edit.h"
#include "window/components/symbol_codes.h"
#include "window/timer_error.h"

namespace qvox::window {

using namespace components;

TForm1::TForm1(QWidget* parent) : QWidget(parent), run_(*this), centring_(*this) {
    setObjectName(QStringLiteral("Form1"));
    buildLayout();
    wireEvents();
}

TForm1::~TForm1() = default;

void TForm1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    centring_.shown();
    // The focus mark shows from the start, not only after the first Tab: the
    // taker sees which control Enter and Space will press.
    setAttribute(Qt::WA_KeyboardFocusChange);
}

bool TForm1::event(QEvent* e) {
    // The window paints every changed control and puts the result on screen
    // in one go, on its update request: that is when a new word is seen.
    if (e->type() != QEvent::UpdateRequest) return QWidget::event(e);
    responses_.updateStarting();
    const bool handled = QWidget::event(e);
    responses_.updateDone();
    return handled;
}

template <class Handler>
void TForm1::dispatch(Handler handler) {
    guarded(this, [this, handler] { (this->*handler)(); });
}

void TForm1::wireEvents() {
    connect(quitButton, &QPushButton::clicked, this, [this] { dispatch(&TForm1::quitClick); });
    connect(identityField, &TEdit::clicked, this, [this] { dispatch(&TForm1::idClick); });
    connect(startButton, &QPushButton::clicked, this, [this] { dispatch(&TForm1::idokClick); });
    connect(nextWordButton, &QPushButton::clicked, this, [this] { dispatch(&TForm1::nextwdClick); });
    connect(yesButton, &QPushButton::clicked, this, [this] { dispatch(&TForm1::YESClick); });
    connect(noButton, &QPushButton::clicked, this, [this] { dispatch(&TForm1::NOClick); });
    connect(byeButton, &QPushButton::clicked, this, [this] { dispatch(&TForm1::ByeClick); });
    connect(closingTimer, &QTimer::timeout, this, [this] { dispatch(&TForm1::Timer1Timer); });
    responses_.watchWord(*wordBox);
    responses_.watchAnswer(*yesButton);
    responses_.watchAnswer(*noButton);
}

TGauge* TForm1::gauge(int level) const {
    TGauge* const byLevel[] = {pseudoGauge, gauge6k, gauge7k, gauge8k, gauge9k, gauge10k};
    return byLevel[level];
}

void TForm1::quitClick() {
    close();
}

void TForm1::idClick() {
    identityField->setText(QStringLiteral(" "));
}

void TForm1::idokClick() {
    // The chooser offers one list; an index beyond it (none today) loads nothing.
    const int entry = wordListChoice->currentIndex();
    run_.start(codeField->Value(), fromQString(wordListChoice->currentText()), entry == -1 || entry == 0);
    nextWordButton->setEnabled(true);
    focus::disable(*identityField);
    focus::disable(*wordListChoice);
    focus::disable(*codeField);
    focus::disable(*startButton);
    phaseSymbol->setCaption(std::string(1, symbols::kRightArrow));
}

void TForm1::nextwdClick() {
    focus::hide(*nextWordButton);
    run_.nextWord();
}

void TForm1::YESClick() {
    // An answer may finish the test, which may wait for the results file.
    const auto idle = qScopeGuard([this] { busy_.end(); });
    run_.answerYes(responses_.answered(*yesButton));
}

void TForm1::NOClick() {
    const auto idle = qScopeGuard([this] { busy_.end(); });
    run_.answerNo(responses_.answered(*noButton));
}

void TForm1::Timer1Timer() {
    clickInCode(*byeButton);
}

void TForm1::ByeClick() {
    // The ring turns left by one; its old first symbol goes on show.
    phaseSymbol->setCaption(symbolRing_.substr(0, 1));
    symbolRing_ = symbolRing_.substr(1) + phaseSymbol->Caption();
}

void TForm1::gaugesRefreshed(const LevelValues& gaugeValues) {
    for (int level = 0; level < kLevels; ++level) gauge(level)->setProgress(gaugeValues[level]);
}

void TForm1::answersOpened() {
    yesButton->setEnabled(true);
    noButton->setEnabled(true);
}

void TForm1::shownWordChanged(const std::string& word, bool itemShown) {
    wordBox->setCaption(word);
    if (!itemShown) return;
    responses_.itemShown();
    phaseSymbol->setCaption(std::string(1, symbols::kLeftRightArrow));
}

void TForm1::finishStarting() {
    busy_.begin();
    if (!closingTimer->isActive()) closingTimer->start();
    // A refused timer still counts as active here; its id tells (ids start at 1).
    if (closingTimer->timerId() <= 0) throw EOutOfResources("Not enough timers available");
    focus::hide(*wordPanel);
}

void TForm1::rawScoreShown(const std::string& text) {
    rawScoreBox->setText(toQString(text));
}

void TForm1::adjustedScoreShown(const std::string& text) {
    adjustedScoreBox->setText(toQString(text));
}

std::string TForm1::identity() {
    return fromQString(identityField->text());
}

void TForm1::closeEvent(QCloseEvent* e) {
    // An open error box holds the program: the close box does nothing then.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

}  // namespace qvox::window
