/*
 * Provides owner-drawn widgets: flat panels, lowered bevels, captions, pictures, buttons, a memo
 * frame, a drop-down list and a one-line editor. Edges come from one local helper that paints a
 * light and a dark pair of sides, raised when the light pair is top-left and lowered when swapped.
 * Labels and buttons draw their caption through the symbol renderer when a symbol height above
 * zero is set; otherwise a label decodes its text through the codepage and draws it with the
 * widget font. The combo box keeps its own item list and index and builds its popup menu lazily,
 * refilling it each time it opens. The line editor turns line breaks into blanks and emits clicked
 * only when a left press and its release both fall inside it.
 */
#include "controls.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QValidator>
#include <limits>

#include "../codepage.h"
#include "../symbols.h"

namespace qvox {
namespace {

const QColor kHighlight(255, 255, 255);
const QColor kShadow(128, 128, 128);

// The top and left sides take the first colour and the bottom and right the second. Swapping the
// colours turns a raised edge into a lowered one. The top-right and bottom-left corners end up in
// the second colour because it is drawn last.
void drawEdge(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// Keeps line breaks out of the text: each CR and each LF becomes a blank.
class NoLineBreaks : public QValidator {
public:
    using QValidator::QValidator;
    // Edits the text in place rather than rejecting it, so pasted multi-line text is kept with
    // blanks where the breaks were; it always reports Acceptable.
    State validate(QString& input, int&) const override {
        for (QChar& c : input)
            if (c == u'\r' || c == u'\n') c = u' ';
        return Acceptable;
    }
};

}  // namespace

TPanel::TPanel(QWidget* parent) : QWidget(parent) {
    // The fill in paintEvent covers every pixel, so Qt can skip erasing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::setColor(const QColor& c) {
    color_ = c;
    update();
}

// Only the horizontal placement is taken from the caller; vertical centring is always added when
// painting.
void TPanel::setCaption(const QString& caption, Qt::Alignment horizontal) {
    caption_ = caption;
    alignment_ = horizontal;
    update();
}

void TPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color_);
    drawEdge(p, rect(), kHighlight, kShadow);
    if (!caption_.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        // The one-pixel inset keeps the text off the edge, and TextSingleLine stops the caption
        // from wrapping.
        p.drawText(rect().adjusted(1, 1, -1, -1), int(alignment_ | Qt::AlignVCenter) | Qt::TextSingleLine,
                   caption_);
    }
}

TBevel::TBevel(QWidget* parent) : QWidget(parent) {
    // Mouse events go to the widget underneath, so the frame can lie over other controls without
    // blocking them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Shadow top-left and highlight bottom-right give the lowered look, the reverse of TPanel.
    drawEdge(p, rect(), kShadow, kHighlight);
}

TLabel::TLabel(QWidget* parent) : QWidget(parent) {
    // Starts with the parent's window colour so the label blends in. Without a parent, color_
    // keeps its default, and paintEvent fills only when that colour is valid.
    if (parent) color_ = parent->palette().color(QPalette::Window);
}

void TLabel::setCaption(std::string caption) {
    // An equal caption returns early, skipping the resize and the repaint.
    if (caption == caption_) return;
    caption_ = std::move(caption);
    adjustToCaption();
    update();
}

QString TLabel::displayText() const {
    // Both adjustToCaption and paintEvent use this, so the measured text and the drawn text always
    // match.
    return symbolHeight_ > 0 ? symbols::toQString(caption_) : codepage::toQString(caption_);
}

void TLabel::setSymbolHeight(int height) {
    symbolHeight_ = height;
    adjustToCaption();
    update();
}

// Turning auto-size on resizes at once; turning it off keeps the current size.
void TLabel::setAutoSize(bool on) {
    autoSize_ = on;
    adjustToCaption();
}

void TLabel::setColor(const QColor& c) {
    color_ = c;
    update();
}

void TLabel::setTextColor(const QColor& c) {
    textColor_ = c;
    update();
}

void TLabel::changeEvent(QEvent* e) {
    // A new font changes the text metrics, so the size is recomputed before the base class handles
    // the event.
    if (e->type() == QEvent::FontChange) adjustToCaption();
    QWidget::changeEvent(e);
}

void TLabel::adjustToCaption() {
    // Only auto-sized labels change size; the others keep the size their owner gave them.
    if (!autoSize_) return;
    if (symbolHeight_ > 0) {
        resize(symbols::captionSize(caption_, symbolHeight_));
        return;
    }
    const QFontMetrics fm(font());
    // Width is the advance of the decoded text and height is the font's line height. For example,
    // an advance of 42 with a height of 13 gives a 42x13 label.
    resize(fm.horizontalAdvance(displayText()), fm.height());
}

void TLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // An invalid colour leaves the background unpainted.
    if (color_.isValid()) p.fillRect(rect(), color_);
    if (symbolHeight_ > 0) {
        symbols::drawCaption(p, rect(), caption_, symbolHeight_, textColor_, false);
        return;
    }
    p.setPen(textColor_);
    p.setFont(font());
    // An auto-sized label is exactly as wide as its text, so left alignment fits. A fixed-size
    // label centres its text instead.
    const int flags = Qt::TextSingleLine | Qt::AlignTop | (autoSize_ ? Qt::AlignLeft : Qt::AlignHCenter);
    p.drawText(rect(), flags, displayText());
}

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The pixmap is drawn at its natural size from the top-left corner, with no scaling.
    p.drawPixmap(0, 0, picture_);
}

TButton::TButton(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
}

// symbol_ keeps the code for painting. setText still gives the base class a text to use when
// symbolHeight_ is zero.
void TButton::setSymbol(char code, int height) {
    symbol_ = code;
    symbolHeight_ = height;
    setText(symbols::toQString(std::string_view(&code, 1)));
}

void TButton::paintEvent(QPaintEvent* e) {
    // A zero height keeps the standard button painting, caption included.
    if (symbolHeight_ == 0) {
        QPushButton::paintEvent(e);
        return;
    }
    // The style draws the button without its caption; the picture goes on top,
    // in the button-text colour as any caption would be.
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);
    // A disabled button takes the disabled button-text colour, so the picture greys out as text
    // would.
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    symbols::drawCaption(p, rect(), std::string_view(&symbol_, 1), symbolHeight_,
                         palette().color(group, QPalette::ButtonText), true);
}

void TButton::keyPressEvent(QKeyEvent* e) {
    // Return or Enter clicks on the first press only; auto-repeats are ignored, so holding the key
    // gives one click.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
        click();
        return;
    }
    QPushButton::keyPressEvent(e);
}

void TButton::keyReleaseEvent(QKeyEvent* e) {
    // Releases of these keys are not passed on, matching the press handling above.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
    QPushButton::keyReleaseEvent(e);
}

TMemo::TMemo(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMemo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    drawEdge(p, rect(), kShadow, kHighlight);
    // A second edge one pixel further in gives a double-line sunken frame.
    drawEdge(p, rect().adjusted(1, 1, -1, -1), QColor(64, 64, 64), QColor(212, 208, 200));
    if (hasFocus()) {
        p.setPen(palette().color(QPalette::Text));
        p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

// Opens its own painter on the widget, so any other painter on that widget must be ended first.
void drawFlatBorder(QWidget& field) {
    QPainter p(&field);
    p.setPen(kShadow);
    // Shrinking by one keeps the right and bottom lines inside the widget, because drawRect with a
    // one-pixel pen reaches one pixel past the given size.
    p.drawRect(field.rect().adjusted(0, 0, -1, -1));
}

TComboBox::TComboBox(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TComboBox::addItem(const QString& text) {
    items_.append(text);
    update();
}

void TComboBox::setCurrentIndex(int index) {
    // Any out-of-range index, -1 included, clears the selection, so index_ is always -1 or a valid
    // item.
    index_ = index >= 0 && index < count() ? index : -1;
    update();
}

QString TComboBox::currentText() const {
    return index_ >= 0 ? items_[index_] : QString();
}

void TComboBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    // The arrow button is as wide as it is tall, inset by 2. For a 21-pixel-high box it is 17 by
    // 17 at x = width - 19.
    const int arrowWidth = height() - 4;
    const QRect button(width() - arrowWidth - 2, 2, arrowWidth, height() - 4);
    p.fillRect(button, pal.color(QPalette::Button));
    drawEdge(p, button, kHighlight, kShadow);
    const QPoint c = button.center();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? QColor(Qt::black) : kShadow);
    p.drawPolygon(QPolygon({QPoint(c.x() - 3, c.y() - 1), QPoint(c.x() + 4, c.y() - 1), QPoint(c.x(), c.y() + 3)}));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.setFont(font());
    // The text starts 3 pixels in from the left and stops 4 pixels before the arrow button.
    p.drawText(rect().adjusted(3, 0, -arrowWidth - 4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               currentText());
    if (hasFocus()) p.drawRect(rect().adjusted(1, 1, -arrowWidth - 4, -2));
    // The painter is ended here because drawFlatBorder opens its own. The border is drawn last so
    // it sits over the fill.
    p.end();
    drawFlatBorder(*this);
}

void TComboBox::mousePressEvent(QMouseEvent* e) {
    // Only the left button opens the list; other presses are not handed to the base class.
    if (e->button() == Qt::LeftButton) popup();
}

void TComboBox::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    // Up from -1 or 0 lands on 0. Down from -1 goes to 0 and stops at the last item. With no
    // items, both keys produce an out-of-range index, which clears the selection.
    case Qt::Key_Up: setCurrentIndex(std::max(0, index_ - 1)); break;
    case Qt::Key_Down: setCurrentIndex(std::min(count() - 1, index_ + 1)); break;
    default: QWidget::keyPressEvent(e);
    }
}

void TComboBox::popup() {
    // Built on first use only: the list is seldom opened.
    if (!menu_) menu_ = new QMenu(this);
    // The actions are rebuilt on every opening so the menu shows items added since the last one.
    // Clearing deletes the menu's old actions along with their connections.
    menu_->clear();
    for (int i = 0; i < count(); ++i) {
        QAction* a = menu_->addAction(items_[i]);
        // Each action captures its own index, so choosing it selects that item.
        connect(a, &QAction::triggered, this, [this, i] { setCurrentIndex(i); });
    }
    // The list opens just below the box and is at least as wide as the box.
    menu_->setMinimumWidth(width());
    menu_->popup(mapToGlobal(QPoint(0, height())));
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setTextMargins(2, 1, 1, 1);
    // Lifts QLineEdit's default cap of 32767 characters.
    setMaxLength(std::numeric_limits<int>::max());
    setValidator(new NoLineBreaks(this));
}

void TEdit::paintEvent(QPaintEvent* e) {
    QLineEdit::paintEvent(e);
    drawFlatBorder(*this);
}

void TEdit::mousePressEvent(QMouseEvent* e) {
    // Remembers whether a left press began here; the release handler needs this to recognise a
    // click.
    pressedInside_ = e->button() == Qt::LeftButton;
    QLineEdit::mousePressEvent(e);
}

// The second press of a double click is a click like any other.
void TEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    pressedInside_ = e->button() == Qt::LeftButton;
    QLineEdit::mouseDoubleClickEvent(e);
}

void TEdit::mouseReleaseEvent(QMouseEvent* e) {
    // A click needs a left press that began in this field and a left release inside its rect;
    // pressing, dragging out and releasing outside gives none.
    const bool click = pressedInside_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressedInside_ = false;
    QLineEdit::mouseReleaseEvent(e);
    // clicked is emitted after the base class has handled the release, so the cursor and selection
    // are already updated.
    if (click) emit clicked();
}

}  // namespace qvox
