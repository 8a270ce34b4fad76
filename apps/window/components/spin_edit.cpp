#include "window/components/spin_edit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <algorithm>
#include <limits>

namespace qvox::window::components {

bool textToInt(const QString& text, int& value) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    if (i == text.size()) return false;
    long long n = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9') return false;
        n = n * 10 + (c.unicode() - u'0');
        if (n > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return false;
    }
    if (negative) n = -n;
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(n);
    return true;
}

TSpinEdit::TSpinEdit(QWidget* parent)
    : FlatField(parent), up_(new SpinButton(true, this)), down_(new SpinButton(false, this)) {
    setAcceptDrops(false);  // only typing and pasting put text here
    connect(up_, &QAbstractButton::clicked, this, [this] { step(+increment_); });
    connect(down_, &QAbstractButton::clicked, this, [this] { step(-increment_); });
}

int TSpinEdit::Value() const {
    int v = 0;
    return textToInt(text(), v) ? v : minValue_;
}

void TSpinEdit::setValue(int value) {
    setText(QString::number(std::clamp(value, minValue_, maxValue_)));
}

void TSpinEdit::setRange(int minValue, int maxValue) {
    minValue_ = minValue;
    maxValue_ = std::max(minValue, maxValue);
}

bool TSpinEdit::isValidChar(QChar c) {
    static const QString separator = QLocale().decimalPoint();
    if (c >= u'0' && c <= u'9') return true;
    if (c == u'+' || c == u'-' || separator.contains(c)) return true;
    return c.unicode() < 0x20 && c != u'\r';
}

void TSpinEdit::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Up: step(+increment_); return;
    case Qt::Key_Down: step(-increment_); return;
    default: break;
    }
    // A key pressed with Ctrl types a control character (Ctrl+V pastes, for
    // one), whatever text the platform reports with it; Ctrl+M is a carriage
    // return, refused like Enter.
    const QString typed = e->text();
    const bool control = e->modifiers().testFlag(Qt::ControlModifier);
    const bool carriageReturn = typed.contains(u'\r') || (control && e->key() == Qt::Key_M);
    if (carriageReturn || (!control && !typed.isEmpty() && !std::all_of(typed.begin(), typed.end(), isValidChar))) {
        refuse();
        return;
    }
    FlatField::keyPressEvent(e);
}

// Composed characters (dead keys, an input method) arrive here, not as keys.
void TSpinEdit::inputMethodEvent(QInputMethodEvent* e) {
    const QString typed = e->commitString();
    if (!std::all_of(typed.begin(), typed.end(), isValidChar)) {
        refuse();
        return;
    }
    FlatField::inputMethodEvent(e);
}

void TSpinEdit::refuse() {
    QApplication::beep();
    emit refused();
}

void TSpinEdit::focusOutEvent(QFocusEvent* e) {
    // Only a move of the focus to another control of the window counts as
    // leaving; the window losing activation or a menu opening does not.
    const bool leaving = e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
    int v = 0;
    if (leaving && textToInt(text(), v) && std::clamp(v, minValue_, maxValue_) != v) setValue(v);
    FlatField::focusOutEvent(e);
}

void TSpinEdit::resizeEvent(QResizeEvent* e) {
    FlatField::resizeEvent(e);
    const int w = 15;
    const int half = height() / 2;
    up_->setGeometry(width() - w - 1, 1, w, half - 1);
    down_->setGeometry(width() - w - 1, half, w, height() - half - 1);
    setTextMargins(2, 1, w + 1, 1);
}

void TSpinEdit::step(int delta) {
    setValue(static_cast<int>(std::clamp<long long>(static_cast<long long>(Value()) + delta,
                                                    std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
}

}  // namespace qvox::window::components
