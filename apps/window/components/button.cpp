#include "window/components/button.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "window/components/style.h"
#include "window/components/symbol_painter.h"

namespace qvox::window::components {

TButton::TButton(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
}

void TButton::setSymbol(char code, int height) {
    symbol_ = code;
    symbolHeight_ = height;
    setText(symbols::toQString(std::string_view(&code, 1)));
}

void TButton::paintEvent(QPaintEvent* e) {
    if (symbolHeight_ == 0) {
        QPushButton::paintEvent(e);
    } else {
        // The style draws the button without its caption; the picture goes on
        // top, in the button-text colour as any caption would be.
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        p.drawControl(QStyle::CE_PushButton, option);
        const std::string_view code(&symbol_, 1);
        if (isEnabled()) {
            symbols::drawCaption(p, rect(), code, symbolHeight_,
                                 palette().color(QPalette::Active, QPalette::ButtonText), true);
        } else {
            // Embossed: a shadow-grey picture over a white one a pixel lower
            // and to the right. It reads as out of use and stays legible.
            symbols::drawCaption(p, rect().translated(1, 1), code, symbolHeight_, QColor(style::kHighlight), true);
            symbols::drawCaption(p, rect(), code, symbolHeight_, QColor(style::kShadow), true);
        }
    }
    if (hasFocus()) {
        // The dotted focus mark inside the edge, whether the focus came by
        // mouse, by Tab or with the window: Enter and Space press this button.
        QPainter p(this);
        QPen dots(QColor(style::kBlack), 1);
        dots.setDashPattern({1, 1});
        p.setPen(dots);
        p.drawRect(rect().adjusted(4, 4, -5, -5));
    }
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

}  // namespace qvox::window::components
