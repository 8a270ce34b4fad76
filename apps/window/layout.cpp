// The window's layout: every control with its parent, place, look and initial
// state, in creation order (a later control lies above an earlier one).
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <functional>
#include <map>
#include <type_traits>

#include "engine/bands.h"
#include "engine/scoring.h"
#include "engine/version.h"
#include "window/artwork.h"
#include "window/components/bevel.h"
#include "window/components/button.h"
#include "window/components/combo_box.h"
#include "window/components/edit.h"
#include "window/components/gauge.h"
#include "window/components/image.h"
#include "window/components/label.h"
#include "window/components/memo.h"
#include "window/components/panel.h"
#include "window/components/spin_edit.h"
#include "window/components/style.h"
#include "window/components/symbol_codes.h"
#include "window/main_window.h"

namespace qvox::window {

using namespace components;
namespace {

using namespace components::style;
using namespace components::symbols;

// The fixed client size passed to setFixedSize. Because the window never resizes, every row's
// geometry is absolute within its parent: lv1 at 8,8 inside display, at 464,24 inside Panel1, at
// 8,56 in the form, lands at 480,88 in the client area.
constexpr int kClientWidth = 646;
constexpr int kClientHeight = 384;
// The closing timer's interval in milliseconds. Each timeout dispatches Timer1Timer, which clicks
// Bye in code.
constexpr int kTimerInterval = 500;

// One control of the table: created under its parent, named and placed, then
// given its look (so a self-sizing label takes its caption's size last).
struct Row {
    // The object name, and the key by which later rows name this control as their parent.
    const char* name;
    // Must be "Form1" or the name of an earlier row, since buildLayout looks it up with byName.at,
    // which throws std::out_of_range otherwise.
    const char* parent;
    QRect geometry;
    std::function<QWidget*(TForm1&, QWidget*, const Row&)> create;
};

// An optional styling step; an empty Look is skipped by the create closure.
template <class W>
using Look = std::function<void(W&)>;

// W is deduced from the member pointer alone. type_identity_t keeps the look argument out of
// deduction, so a lambda taking TButton& converts to Look<TButton>.
template <class W>
Row row(W* TForm1::*member, const char* name, const char* parent, QRect geometry,
        std::type_identity_t<Look<W>> look = {}) {
    // The closure reads name and geometry from the Row it is handed rather than capturing them,
    // and copies member and look by value.
    return {name, parent, geometry, [member, look](TForm1& form, QWidget* parentWidget, const Row& r) {
                // The widget is created with its parent, so Qt's parent owns and deletes it.
                auto* w = new W(parentWidget);
                w->setObjectName(QLatin1String(r.name));
                w->setGeometry(r.geometry);
                // Stores the widget in the form's member through the pointer-to-member. After the
                // loop every control member is set, which wireEvents and the handlers rely on.
                form.*member = w;
                if (look) look(*w);
                return w;
            }};
}

// A fontHeight of 0 keeps the inherited font. An empty caption sets none, so align matters only
// with a caption.
Look<TPanel> panel(QRgb colour, const QString& caption = {}, Qt::Alignment align = Qt::AlignLeft, int fontHeight = 0) {
    return [=](TPanel& p) {
        p.setColor(QColor(colour));
        if (fontHeight > 0) p.setFont(textFont(fontHeight));
        if (!caption.isEmpty()) p.setCaption(caption, align);
    };
}

// codes is captured by value, so the temporary string built at the call site (for example three
// up-arrow codes) outlives the call.
Look<TLabel> symbolLabel(std::string codes, int height, QRgb text, QRgb back) {
    return [=](TLabel& l) {
        l.setColor(QColor(back));
        l.setTextColor(QColor(text));
        l.setSymbolHeight(height);
        l.setCaption(codes);
    };
}

// The three answer buttons start disabled. answersOpened later enables YES and NO, and idokClick
// enables nextwd.
Look<TButton> symbolButton(char code, int height, bool enabled = true) {
    return [=](TButton& b) {
        b.setSymbol(code, height);
        b.setEnabled(enabled);
    };
}

// Both score boxes get the 19-height text font; their text arrives later through rawScoreShown and
// adjustedScoreShown.
Look<TButton> scoreButton() {
    return [](TButton& b) { b.setFont(textFont(19)); };
}

// All six gauges share the range 0 to kBandCountLimit, so the values from gaugesRefreshed plot on
// one scale. Only the colour differs: navy for the bands, black for lv0.
Look<TGauge> bandGauge(QRgb fore) {
    return [=](TGauge& g) {
        g.setRange(0, kBandCountLimit);
        g.setBackColor(QColor(kSilver));
        g.setForeColor(QColor(fore));
    };
}

// id, code and wdfiles: silver text on navy; dimmer when disabled.
void flatFieldColours(QWidget& w) {
    // The palette is copied, changed and set back, so roles not touched here keep their inherited
    // colours.
    QPalette pal = w.palette();
    pal.setColor(QPalette::Base, QColor(kNavy));
    pal.setColor(QPalette::Text, QColor(kSilver));
    // wdfiles is disabled in the table, so it draws its text in this Disabled-role colour from the
    // start.
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(kDisabledFieldText));
    pal.setColor(QPalette::Highlight, QColor(kSilver));
    pal.setColor(QPalette::HighlightedText, QColor(kNavy));
    pal.setColor(QPalette::Button, QColor(kSilver));
    w.setPalette(pal);
}

void textOnSilver(QLabel& l) {
    l.setFont(textFont(11));
    // Makes the label paint its own Window colour, silver, behind the version text.
    l.setAutoFillBackground(true);
    QPalette pal = l.palette();
    pal.setColor(QPalette::Window, QColor(kSilver));
    pal.setColor(QPalette::WindowText, QColor(kBlack));
    l.setPalette(pal);
}

}  // namespace

void TForm1::buildLayout() {
    setWindowTitle(QStringLiteral("Q_Vox v ") + QLatin1String(kVersion));
    // Only title, system menu, minimize and close hints are given under CustomizeWindowHint, so no
    // maximize button is offered for the fixed-size window.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    setWindowIcon(QIcon(QPixmap::fromImage(artwork::icon())));
    setFont(windowFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(kNavy));
    pal.setColor(QPalette::WindowText, QColor(kBlack));
    setPalette(pal);
    // The form fills its background with the navy Window colour around and between the panels.
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);

    // Order is creation order, and a parent row must precede its children (display before lv1,
    // Header before Image2). itemlist, created first, lies wholly inside Panel1's 8,56 to 641,353
    // rectangle and therefore beneath it.
    const Row rows[] = {
        row(&TForm1::setMemo, "itemlist", "Form1", {392, 136, 185, 89}),
        row(&TForm1::mainPanel, "Panel1", "Form1", {8, 56, 633, 297}, panel(kSilver)),
        row(&TForm1::scoreFrame, "score", "Panel1", {24, 96, 409, 105}),
        row(&TForm1::rawScoreSymbol, "Label7", "Panel1", {144, 120, 69, 30},
            symbolLabel(std::string(3, kUpArrow), 27, kBlack, kSilver)),
        row(&TForm1::adjustedScoreSymbol, "Label8", "Panel1", {144, 152, 69, 30},
            symbolLabel(std::string(3, kDownArrow), 27, kBlack, kSilver)),
        row(&TForm1::codeSymbol, "Label10", "Panel1", {160, 24, 16, 21},
            symbolLabel(std::string(1, kUpDownArrow), 19, kBlack, kSilver)),
        row(&TForm1::phaseFrame, "Bevel1", "Panel1", {16, 224, 65, 65}),
        row(&TForm1::phaseSymbol, "phase", "Panel1", {24, 232, 44, 53},
            symbolLabel(std::string(1, kRibbonDownLeft), 48, kBlue, kYellow)),
        row(&TForm1::adjustedScoreBox, "adjscore", "Panel1", {216, 152, 75, 33}, scoreButton()),
        row(&TForm1::rawScoreBox, "rawscore", "Panel1", {216, 112, 75, 33}, scoreButton()),
        row(&TForm1::quitButton, "quit", "Panel1", {368, 264, 73, 25},
            [](TButton& b) {
                b.setSymbol(kRibbonRightDown, 24);
                b.setToolTip(QStringLiteral("quit"));
            }),
        row(&TForm1::gaugePanel, "display", "Panel1", {464, 24, 161, 265}, panel(kYellow)),
        row(&TForm1::gauge6k, "lv1", "display", {8, 8, 17, 233}, bandGauge(kNavy)),
        row(&TForm1::gauge7k, "lv2", "display", {32, 8, 17, 233}, bandGauge(kNavy)),
        row(&TForm1::gauge8k, "lv3", "display", {56, 8, 17, 233}, bandGauge(kNavy)),
        row(&TForm1::gauge9k, "lv4", "display", {80, 8, 17, 233}, bandGauge(kNavy)),
        row(&TForm1::gauge10k, "lv5", "display", {104, 8, 17, 233}, bandGauge(kNavy)),
        row(&TForm1::pseudoGauge, "lv0", "display", {136, 8, 17, 233}, bandGauge(kBlack)),
        row(&TForm1::gaugeCaptions, "Label5", "display", {8, 248, 147, 14},
            [](TLabel& l) {
                l.setColor(QColor(kYellow));
                l.setCaption(" 6k   7k   8k    9k    10k     Err");
            }),
        row(&TForm1::identityField, "id", "Panel1", {16, 24, 137, 20},
            [](TEdit& e) {
                // The field starts with a default name; idClick replaces it with a single space.
                e.setText(QStringLiteral("Orla Fenwickham"));
                flatFieldColours(e);
                // After setText the cursor sits at the end; moving it to 0 shows the start of the
                // name in the 137-pixel field.
                e.setCursorPosition(0);
            }),
        row(&TForm1::startButton, "idok", "Panel1", {368, 24, 75, 22}, symbolButton(kRibbonDownLeft, 16)),
        row(&TForm1::wordPanel, "Panel2", "Panel1", {16, 56, 425, 161}, panel(kSilver)),
        row(&TForm1::wordFrame, "Bevel2", "Panel2", {16, 24, 393, 57}),
        row(&TForm1::wordBox, "tword", "Panel2", {24, 32, 377, 41},
            [](TLabel& l) {
                // The box keeps its fixed 377 by 41 geometry instead of resizing to each word that
                // shownWordChanged sets.
                l.setAutoSize(false);
                l.setFont(textFont(29));
                l.setColor(QColor(kNavy));
                l.setTextColor(QColor(kSilver));
            }),
        row(&TForm1::yesButton, "YES", "Panel2", {16, 96, 137, 49}, symbolButton(kSmile, 32, false)),
        row(&TForm1::nextWordButton, "nextwd", "Panel2", {160, 96, 113, 49}, symbolButton(kRightArrow, 32, false)),
        row(&TForm1::noButton, "NO", "Panel2", {280, 96, 129, 49}, symbolButton(kFrown, 32, false)),
        row(&TForm1::wordListChoice, "wdfiles", "Panel1", {232, 24, 129, 22},
            [](TComboBox& c) {
                // The label is converted with its explicit length, so it needs no terminator.
                // idokClick treats index 0, or -1 for no entry, as this list.
                c.addItem(QString::fromLatin1(kWordListLabel.data(), static_cast<qsizetype>(kWordListLabel.size())));
                c.setCurrentIndex(0);
                flatFieldColours(c);
                c.setEnabled(false);
            }),
        row(&TForm1::codeField, "code", "Panel1", {176, 24, 49, 23},
            [](TSpinEdit& s) {
                // The initial 9999 sits at the top of the range; idokClick passes the current
                // value to run_.start.
                s.setRange(0, 9999);
                s.setIncrement(1);
                s.setValue(9999);
                flatFieldColours(s);
            }),
        row(&TForm1::titleStrip, "Header", "Form1", {8, 8, 633, 41},
            panel(kSilver, QStringLiteral("  Q_Vox       Norvale Vocabulary Levels Test 10K"), Qt::AlignLeft, 19)),
        row(&TForm1::titlePicture, "Image2", "Header", {528, 16, 97, 25},
            [](TImage& i) { i.setPicture(QPixmap::fromImage(artwork::logo())); }),
        row(&TForm1::versionText, "version", "Header", {72, 8, 25, 18},
            [](QLabel& l) {
                l.setText(QLatin1String(kVersion));
                textOnSilver(l);
            }),
        row(&TForm1::creditsStrip, "footer", "Form1", {8, 360, 633, 17},
            panel(kSilver, artwork::footerLine(), Qt::AlignHCenter)),
        // The one internal step that stays a button: the animation tick clicks
        // it in code. It lies below the client area and is never shown.
        row(&TForm1::byeButton, "Bye", "Form1", {16, 504, 65, 17},
            [](TButton& b) {
                b.setText(QStringLiteral("Bye"));
                // Its geometry, at y 504, lies beyond the 384-pixel client height as well.
                b.hide();
            }),
    };
    // Seeded with the form itself under "Form1". A duplicate row name would overwrite its entry,
    // so later children would attach to the newer widget.
    std::map<std::string, QWidget*> byName{{"Form1", this}};
    for (const Row& r : rows) byName[r.name] = r.create(*this, byName.at(r.parent), r);
    // The ring that ByeClick rotates by one symbol on each tick.
    symbolRing_ = kRing;

    // Parented to the form and not started here; finishStarting starts it.
    closingTimer = new QTimer(this);
    closingTimer->setObjectName(QStringLiteral("Timer1"));
    closingTimer->setInterval(kTimerInterval);

    // The focus walk: the window's children in tab order, each followed by its
    // own children.
    QWidget* const order[] = {quitButton,  identityField,    startButton,    yesButton, nextWordButton, noButton,
                              rawScoreBox, adjustedScoreBox, wordListChoice, codeField, setMemo,        byeButton};
    // Links each control to the next: 12 controls give 11 calls, from quit to id up to itemlist to
    // Bye.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
    // Focus starts on quit, the first control of the walk.
    quitButton->setFocus(Qt::OtherFocusReason);
}

}  // namespace qvox::window
