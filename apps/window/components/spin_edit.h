// A one-line number field with a pair of small step buttons at its right end.
// Typing is filtered, pasting is not: the text may hold anything, and Value
// reads as minValue() whenever it is not a whole number.
#pragma once

#include "window/components/flat_field.h"
#include "window/components/spin_button.h"

namespace qvox::window::components {

// The runtime's text-to-integer rule that the field reads by: leading blanks,
// an optional sign and decimal digits, within 32 bits. Returns false when the
// text does not convert.
bool textToInt(const QString& text, int& value);

class TSpinEdit : public FlatField {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    // The text as a number, not limited; minValue() when it does not convert.
    int Value() const;
    // Limits to minValue()..maxValue() and writes the number as decimal text.
    void setValue(int value);

    int minValue() const noexcept { return minValue_; }
    int maxValue() const noexcept { return maxValue_; }
    void setRange(int minValue, int maxValue);
    int increment() const noexcept { return increment_; }
    void setIncrement(int increment) { increment_ = increment; }

    SpinButton* upButton() const noexcept { return up_; }
    SpinButton* downButton() const noexcept { return down_; }

    // Whether typing accepts the character.
    static bool isValidChar(QChar c);

signals:
    // A typed character was refused (the field has beeped).
    void refused();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void step(int delta);
    void refuse();

    int minValue_ = 0;
    int maxValue_ = 100;
    int increment_ = 1;
    SpinButton* up_;
    SpinButton* down_;
};

}  // namespace qvox::window::components
