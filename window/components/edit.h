// The identity field. It reports a click when the left button is pressed and
// released inside it (entering by Tab reports none). Its text goes into line
// based files, so it holds no control character: each one that reaches the
// text, typed, pasted or set, becomes one blank at once, by the engine's
// rule (engine/identity.h), so that the field shows what will be saved.
#pragma once

#include <QLineEdit>

namespace qvox {

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr);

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
