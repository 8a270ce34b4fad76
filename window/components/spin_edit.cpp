/*
 * A whole-number field with up and down arrow buttons at its right edge. The text is parsed by
 * textToInt whenever a value is needed, and text that does not parse reads as the minimum. The
 * arrow buttons and the Up and Down keys go through step(), which adds the increment and clamps
 * the result to the range. Typed keys are filtered one character at a time. Leaving the field
 * clamps a parsed value that lies outside the range.
 */
#include "spin_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QToolButton>
#include <algorithm>
#include <limits>

namespace qvox {

// Accepts leading blanks, at most one sign and then one or more digits, and nothing else, so
// trailing blanks fail; on failure value is left untouched.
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
        // Allowing one past the int maximum lets "-2147483648" through and keeps n well inside
        // long long; "+2147483648" then fails the range test below.
        if (n > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return false;
    }
    if (negative) n = -n;
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(n);
    return true;
}

TSpinEdit::TSpinEdit(QWidget* parent)
    : QLineEdit(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    // The buttons take no focus, so the caret stays in the field, and auto-repeat makes a held
    // button step again and again.
    for (QToolButton* b : {up_, down_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setCursor(Qt::ArrowCursor);
        b->setStyleSheet(QStringLiteral("QToolButton { background: #c0c0c0; border: 1px outset #ffffff; padding: 0; }"));
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] { step(+increment_); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-increment_); });
}

int TSpinEdit::Value() const {
    int v = 0;
    // A parsed value outside the range is returned as typed; only text that does not parse falls
    // back to the minimum.
    return textToInt(text(), v) ? v : minValue_;
}

void TSpinEdit::setValue(int value) {
    setText(QString::number(std::clamp(value, minValue_, maxValue_)));
}

void TSpinEdit::setRange(int minValue, int maxValue) {
    minValue_ = minValue;
    // A maximum below the minimum is raised to it; the current text is not clamped again here.
    maxValue_ = std::max(minValue, maxValue);
}

bool TSpinEdit::isValidChar(QChar c) {
    // Read once, from the default locale, on the first call.
    static const QString separator = QLocale().decimalPoint();
    if (c >= u'0' && c <= u'9') return true;
    if (c == u'+' || c == u'-' || separator.contains(c)) return true;
    // Control characters other than CR, such as backspace, let editing keys through.
    return c.unicode() < 0x20 && c != u'\r';
}

void TSpinEdit::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Up:
        step(+increment_);
        return;
    case Qt::Key_Down:
        step(-increment_);
        return;
    default:
        break;
    }
    const QString typed = e->text();
    // Keys that produce no text, such as Left or Home, always pass.
    if (!typed.isEmpty() && !std::all_of(typed.begin(), typed.end(), isValidChar)) {
        QApplication::beep();
        emit refused();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TSpinEdit::focusOutEvent(QFocusEvent* e) {
    int v = 0;
    // Text that does not parse is left as it stands.
    if (textToInt(text(), v) && std::clamp(v, minValue_, maxValue_) != v) setValue(v);
    QLineEdit::focusOutEvent(e);
}

void TSpinEdit::resizeEvent(QResizeEvent* e) {
    QLineEdit::resizeEvent(e);
    const int w = 15;
    // Example: a height of 21 gives half 10, an up button from y 1 with height 9 and a down button
    // from y 10 with height 10.
    const int half = height() / 2;
    up_->setGeometry(width() - w - 1, 1, w, half - 1);
    down_->setGeometry(width() - w - 1, half, w, height() - half - 1);
    setTextMargins(0, 0, w, 0);
}

void TSpinEdit::step(int delta) {
    // The sum is taken in long long so that a value at an int limit cannot overflow, and setValue
    // then clamps it to the range; with range 0..100 and text "abc", Value() reads 0, so a step of
    // +5 gives 5.
    setValue(static_cast<int>(std::clamp<long long>(static_cast<long long>(Value()) + delta,
                                                    std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max())));
}

}  // namespace qvox
