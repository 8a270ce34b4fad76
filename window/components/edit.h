// The identity field. It reports a click when the left button is pressed and
// released inside it (entering by Tab reports none). Its text goes unescaped
// into a line of the results file, so it holds no control character: each
// one that reaches the text, typed, pasted or set, becomes one blank.
#pragma once

#include <QLineEdit>

namespace qvox {

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr);

    // Whether the field turns the character into a blank: the C0 controls
    // (CR, LF, VT, FF, NUL, 0x1A, the separators 0x1C..0x1F, ...), DEL and
    // the C1 controls.
    static bool isBlanked(QChar c);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool pressedInside_ = false;
};

}  // namespace qvox
