/*
 * Shows a byte caption on one line, as Windows-1252 text in the widget's font or, once a symbol
 * height is set, as symbol pictures. Setters that change the caption, its kind or the font call
 * adjustToCaption, which resizes only a self-sizing label, and each repaint ends by emitting
 * painted.
 */
#include "window/components/label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "window/components/qt_text.h"
#include "window/components/look.h"
#include "window/components/symbol_codes.h"
#include "window/components/symbol_painter.h"

namespace qvox::window::components {

TLabel::TLabel(QWidget* parent) : QWidget(parent) {
    // With a parent, the label starts with the parent's window colour; otherwise the colour stays
    // invalid and paintEvent fills no background.
    if (parent) color_ = parent->palette().color(QPalette::Window);
}

void TLabel::setCaption(std::string caption) {
    if (caption == caption_) return;
    caption_ = std::move(caption);
    adjustToCaption();
    update();
}

QString TLabel::displayText() const {
    return symbolHeight_ > 0 ? symbols::toQString(caption_) : toQString(caption_);
}

void TLabel::setSymbolHeight(int height) {
    symbolHeight_ = height;
    adjustToCaption();
    update();
}

void TLabel::setAutoSize(bool on) {
    autoSize_ = on;
    adjustToCaption();
}

void TLabel::setColor(const QColor& c) {
    changeLook(*this, color_, c);
}

void TLabel::setTextColor(const QColor& c) {
    changeLook(*this, textColor_, c);
}

void TLabel::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) adjustToCaption();
    QWidget::changeEvent(e);
}

void TLabel::adjustToCaption() {
    if (!autoSize_) return;
    if (symbolHeight_ > 0) {
        // Example: one smile code at height 20 has a 20 x 22 cell, so the label becomes 20 x 22.
        resize(symbols::captionSize(caption_, symbolHeight_));
        return;
    }
    const QFontMetrics fm(font());
    resize(fm.horizontalAdvance(displayText()), fm.height());
}

void TLabel::paintEvent(QPaintEvent*) {
    {
        QPainter p(this);
        if (color_.isValid()) p.fillRect(rect(), color_);
        if (symbolHeight_ > 0) {
            symbols::drawCaption(p, rect(), caption_, symbolHeight_, textColor_, false);
        } else {
            p.setPen(textColor_);
            p.setFont(font());
            const int flags = Qt::TextSingleLine | Qt::AlignTop | (autoSize_ ? Qt::AlignLeft : Qt::AlignHCenter);
            p.drawText(rect(), flags, displayText());
        }
    }
    emit painted();
}

}  // namespace qvox::window::components
