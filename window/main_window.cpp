#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include "artwork.h"
#include "codepage.h"
#include "components/click.h"
#include "components/error_box.h"
#include "components/focus.h"
#include "engine/errors.h"
#include "timer_error.h"
#include "symbols.h"

namespace qvox {
namespace {

const QColor kNavy(0, 0, 128);
const QColor kSilver(192, 192, 192);
const QColor kYellow(255, 255, 0);
const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);

constexpr int kClientWidth = 646;
constexpr int kClientHeight = 384;
constexpr int kTimerInterval = 500;

// Heights are character heights in pixels; Liberation Sans' em is close
// enough to the character height that the pixel size can be taken as it.
QFont textFont(int height, bool bold = true) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(height);
    f.setBold(bold);
    return f;
}

template <class W>
W* place(W* w, const char* name, int left, int top, int width, int height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(left, top, width, height);
    return w;
}

// id, code and wdfiles: silver text on navy; greyed when disabled.
void setFlatFieldColors(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, kNavy);
    pal.setColor(QPalette::Text, kSilver);
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    pal.setColor(QPalette::Highlight, kSilver);
    pal.setColor(QPalette::HighlightedText, kNavy);
    pal.setColor(QPalette::Button, kSilver);
    w->setPalette(pal);
}

TButton* symbolButton(QWidget* parent, char code, int height) {
    auto* b = new TButton(parent);
    b->setSymbol(code, height);
    return b;
}

TLabel* symbolLabel(QWidget* parent, std::string codes, int height, const QColor& text, const QColor& back) {
    auto* l = new TLabel(parent);
    l->setSymbolHeight(height);
    l->setTextColor(text);
    l->setColor(back);
    l->setCaption(std::move(codes));
    return l;
}

TGauge* bandGauge(QWidget* parent, const QColor& fore) {
    auto* g = new TGauge(parent);
    g->setRange(0, kBandCountLimit);
    g->setBackColor(kSilver);
    g->setForeColor(fore);
    return g;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), run_(*this) {
    setObjectName(QStringLiteral("Form1"));
    buildLayout();
    wireEvents();
}

TForm1::~TForm1() = default;

QFont TForm1::windowFont() {
    return textFont(11);
}

void TForm1::buildLayout() {
    setWindowTitle(QStringLiteral("Q_Vox v 2.05"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    setWindowIcon(QIcon(QPixmap::fromImage(artwork::icon())));
    setFont(windowFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kNavy);
    pal.setColor(QPalette::WindowText, kBlack);
    setPalette(pal);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);

    // Creation order decides what lies above what.
    itemlist = place(new TMemo(this), "itemlist", 392, 136, 185, 89);

    Panel1 = place(new TPanel(this), "Panel1", 8, 56, 633, 297);
    Panel1->setColor(kSilver);

    score = place(new TBevel(Panel1), "score", 24, 96, 409, 105);
    Label7 = place(symbolLabel(Panel1, "\xF1\xF1\xF1", 27, kBlack, kSilver), "Label7", 144, 120, 69, 30);
    Label8 = place(symbolLabel(Panel1, "\xF2\xF2\xF2", 27, kBlack, kSilver), "Label8", 144, 152, 69, 30);
    Label10 = place(symbolLabel(Panel1, "\xF4", 19, kBlack, kSilver), "Label10", 160, 24, 16, 21);
    Bevel1 = place(new TBevel(Panel1), "Bevel1", 16, 224, 65, 65);
    phase = place(symbolLabel(Panel1, "\xC3", 48, kBlue, kYellow), "phase", 24, 232, 44, 53);
    for (TLabel* l : {Label7, Label8, Label10, phase}) l->setAutoSize(true);

    adjscore = place(new TButton(Panel1), "adjscore", 216, 152, 75, 33);
    rawscore = place(new TButton(Panel1), "rawscore", 216, 112, 75, 33);
    for (TButton* b : {adjscore, rawscore}) b->setFont(textFont(19));

    quit = place(symbolButton(Panel1, '\xCA', 24), "quit", 368, 264, 73, 25);
    quit->setToolTip(QStringLiteral("quit"));

    display = place(new TPanel(Panel1), "display", 464, 24, 161, 265);
    display->setColor(kYellow);
    lv1 = place(bandGauge(display, kNavy), "lv1", 8, 8, 17, 233);
    lv2 = place(bandGauge(display, kNavy), "lv2", 32, 8, 17, 233);
    lv3 = place(bandGauge(display, kNavy), "lv3", 56, 8, 17, 233);
    lv4 = place(bandGauge(display, kNavy), "lv4", 80, 8, 17, 233);
    lv5 = place(bandGauge(display, kNavy), "lv5", 104, 8, 17, 233);
    lv0 = place(bandGauge(display, kBlack), "lv0", 136, 8, 17, 233);
    Label5 = place(new TLabel(display), "Label5", 8, 248, 147, 14);
    Label5->setColor(kYellow);
    Label5->setCaption(" 6k   7k   8k    9k    10k     Err");

    id = place(new TEdit(Panel1), "id", 16, 24, 137, 20);
    id->setText(QStringLiteral("Orla Fenwickham"));
    setFlatFieldColors(id);
    id->setCursorPosition(0);

    idok = place(symbolButton(Panel1, '\xC3', 16), "idok", 368, 24, 75, 22);

    Panel2 = place(new TPanel(Panel1), "Panel2", 16, 56, 425, 161);
    Panel2->setColor(kSilver);
    Bevel2 = place(new TBevel(Panel2), "Bevel2", 16, 24, 393, 57);
    tword = place(new TLabel(Panel2), "tword", 24, 32, 377, 41);
    tword->setAutoSize(false);
    tword->setFont(textFont(29));
    tword->setColor(kNavy);
    tword->setTextColor(kSilver);
    YES = place(symbolButton(Panel2, symbols::kSmile, 32), "YES", 16, 96, 137, 49);
    nextwd = place(symbolButton(Panel2, symbols::kRightArrow, 32), "nextwd", 160, 96, 113, 49);
    NO = place(symbolButton(Panel2, symbols::kFrown, 32), "NO", 280, 96, 129, 49);
    for (TButton* b : {YES, nextwd, NO}) b->setEnabled(false);

    wdfiles = place(new TComboBox(Panel1), "wdfiles", 232, 24, 129, 22);
    wdfiles->addItem(QStringLiteral("English 10K"));
    wdfiles->setCurrentIndex(0);
    setFlatFieldColors(wdfiles);
    wdfiles->setEnabled(false);

    code = place(new TSpinEdit(Panel1), "code", 176, 24, 49, 23);
    code->setRange(0, 9999);
    code->setIncrement(1);
    code->setValue(9999);
    setFlatFieldColors(code);

    Header = place(new TPanel(this), "Header", 8, 8, 633, 41);
    Header->setFont(textFont(19));
    Header->setCaption(QStringLiteral("  Q_Vox       Norvale Vocabulary Levels Test 10K"));
    Image2 = place(new TImage(Header), "Image2", 528, 16, 97, 25);
    Image2->setPicture(QPixmap::fromImage(artwork::logo()));
    version = place(new QLabel(QStringLiteral("2.05"), Header), "version", 72, 8, 25, 18);
    version->setFont(textFont(11));
    version->setAutoFillBackground(true);
    {
        QPalette vp = version->palette();
        vp.setColor(QPalette::Window, kSilver);
        vp.setColor(QPalette::WindowText, kBlack);
        version->setPalette(vp);
    }

    footer = place(new TPanel(this), "footer", 8, 360, 633, 17);
    footer->setCaption(artwork::footerLine(), Qt::AlignHCenter);

    // The one internal step that stays a button: the animation tick clicks it
    // in code. It lies below the client area and is never shown.
    Bye = place(new TButton(this), "Bye", 16, 504, 65, 17);
    Bye->setText(QStringLiteral("Bye"));
    Bye->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimerInterval);

    // The focus walk: the window's children in tab order, each followed by its
    // own children.
    QWidget* const order[] = {quit, id, idok, YES, nextwd, NO, rawscore, adjscore, wdfiles, code, itemlist, Bye};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
    quit->setFocus(Qt::OtherFocusReason);
}

void TForm1::centreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // The outer frame is centred; its size is known once the window exists,
    // so this waits for the first show.
    const QSize frame = frameGeometry().size();
    const QRect s = screen->geometry();
    move(std::max(0, s.x() + (s.width() - frame.width()) / 2), std::max(0, s.y() + (s.height() - frame.height()) / 2));
}

void TForm1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!centred_) {
        centred_ = true;
        centreOnScreen();
    }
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
    run_.answerYes();
}

void TForm1::NOClick() {
    run_.answerNo();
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
    if (itemShown) phase->setCaption(std::string(1, symbols::kLeftRightArrow));
}

void TForm1::finishStarting() {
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
