#include "window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScopeGuard>
#include <QTimer>

#include "window/components/button.h"
#include "window/components/click.h"
#include "window/components/codepage.h"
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

namespace qvox {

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
    connect(quit, &QPushButton::clicked, this, [this] { dispatch(&TForm1::quitClick); });
    connect(id, &TEdit::clicked, this, [this] { dispatch(&TForm1::idClick); });
    connect(idok, &QPushButton::clicked, this, [this] { dispatch(&TForm1::idokClick); });
    connect(nextwd, &QPushButton::clicked, this, [this] { dispatch(&TForm1::nextwdClick); });
    connect(YES, &QPushButton::clicked, this, [this] { dispatch(&TForm1::YESClick); });
    connect(NO, &QPushButton::clicked, this, [this] { dispatch(&TForm1::NOClick); });
    connect(Bye, &QPushButton::clicked, this, [this] { dispatch(&TForm1::ByeClick); });
    connect(Timer1, &QTimer::timeout, this, [this] { dispatch(&TForm1::Timer1Timer); });
    responses_.watchWord(*tword);
    responses_.watchAnswer(*YES);
    responses_.watchAnswer(*NO);
}

TGauge* TForm1::gauge(int level) const {
    TGauge* const byLevel[] = {lv0, lv1, lv2, lv3, lv4, lv5};
    return byLevel[level];
}

void TForm1::quitClick() {
    close();
}

void TForm1::idClick() {
    id->setText(QStringLiteral(" "));
}

void TForm1::idokClick() {
    // The chooser offers one list; an index beyond it (none today) loads nothing.
    const int entry = wdfiles->currentIndex();
    run_.start(code->Value(), codepage::fromQString(wdfiles->currentText()), entry == -1 || entry == 0);
    nextwd->setEnabled(true);
    focus::disable(*id);
    focus::disable(*wdfiles);
    focus::disable(*code);
    focus::disable(*idok);
    phase->setCaption(std::string(1, symbols::kRightArrow));
}

void TForm1::nextwdClick() {
    focus::hide(*nextwd);
    run_.nextWord();
}

void TForm1::YESClick() {
    // An answer may finish the test, which may wait for the results file.
    const auto idle = qScopeGuard([this] { busy_.end(); });
    run_.answerYes(responses_.answered(*YES));
}

void TForm1::NOClick() {
    const auto idle = qScopeGuard([this] { busy_.end(); });
    run_.answerNo(responses_.answered(*NO));
}

void TForm1::Timer1Timer() {
    clickInCode(*Bye);
}

void TForm1::ByeClick() {
    // The ring turns left by one; its old first symbol goes on show.
    phase->setCaption(symbolRing_.substr(0, 1));
    symbolRing_ = symbolRing_.substr(1) + phase->Caption();
}

void TForm1::gaugesRefreshed(const LevelValues& gaugeValues) {
    for (int level = 0; level < kLevels; ++level) gauge(level)->setProgress(gaugeValues[level]);
}

void TForm1::answersOpened() {
    YES->setEnabled(true);
    NO->setEnabled(true);
}

void TForm1::shownWordChanged(const std::string& word, bool itemShown) {
    tword->setCaption(word);
    if (!itemShown) return;
    responses_.itemShown();
    phase->setCaption(std::string(1, symbols::kLeftRightArrow));
}

void TForm1::finishStarting() {
    busy_.begin();
    if (!Timer1->isActive()) Timer1->start();
    // A refused timer still counts as active here; its id tells (ids start at 1).
    if (Timer1->timerId() <= 0) throw EOutOfResources("Not enough timers available");
    focus::hide(*Panel2);
}

void TForm1::rawScoreShown(const std::string& text) {
    rawscore->setText(codepage::toQString(text));
}

void TForm1::adjustedScoreShown(const std::string& text) {
    adjscore->setText(codepage::toQString(text));
}

std::string TForm1::identity() {
    return codepage::fromQString(id->text());
}

void TForm1::closeEvent(QCloseEvent* e) {
    // An open error box holds the program: the close box does nothing then.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

}  // namespace qvox
