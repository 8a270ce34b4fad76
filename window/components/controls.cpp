#include "controls.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QValidator>
#include <limits>

#include "../codepage.h"
#include "../symbols.h"

namespace qvox {
namespace {

const QColor kHighlight(255, 255, 255);
const QColor kShadow(128, 128, 128);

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
    State validate(QString& input, int&) const override {
        for (QChar& c : input)
            if (c == u'\r' || c == u'\n') c = u' ';
        return Acceptable;
    }
};

}  // namespace

TPanel::TPanel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::setColor(const QColor& c) {
    color_ = c;
    update();
}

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
        p.drawText(rect().adjusted(1, 1, -1, -1), int(alignment_ | Qt::AlignVCenter) | Qt::TextSingleLine,
                   caption_);
    }
}

TBevel::TBevel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawEdge(p, rect(), kShadow, kHighlight);
}

TLabel::TLabel(QWidget* parent, Charset charset) : QWidget(parent), charset_(charset) {
    if (parent) color_ = parent->palette().color(QPalette::Window);
}

void TLabel::setCaption(std::string caption) {
    if (caption == caption_) return;
    caption_ = std::move(caption);
    adjustToCaption();
    update();
}

QString TLabel::displayText() const {
    return charset_ == Charset::Symbol ? symbols::toQString(caption_) : codepage::toQString(caption_);
}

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
    if (e->type() == QEvent::FontChange) adjustToCaption();
    QWidget::changeEvent(e);
}

void TLabel::adjustToCaption() {
    if (!autoSize_) return;
    const QFontMetrics fm(font());
    resize(fm.horizontalAdvance(displayText()), fm.height());
}

void TLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (color_.isValid()) p.fillRect(rect(), color_);
    p.setPen(textColor_);
    p.setFont(font());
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
    p.drawPixmap(0, 0, picture_);
}

TButton::TButton(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
}

void TButton::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
        click();
        return;
    }
    QPushButton::keyPressEvent(e);
}

void TButton::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
    QPushButton::keyReleaseEvent(e);
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(std::numeric_limits<int>::max());
    setValidator(new NoLineBreaks(this));
}

void TEdit::mousePressEvent(QMouseEvent* e) {
    pressedInside_ = e->button() == Qt::LeftButton;
    QLineEdit::mousePressEvent(e);
}

void TEdit::mouseReleaseEvent(QMouseEvent* e) {
    const bool click = pressedInside_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressedInside_ = false;
    QLineEdit::mouseReleaseEvent(e);
    if (click) emit clicked();
}

}  // namespace qvox
