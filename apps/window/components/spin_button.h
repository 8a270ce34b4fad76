// One of the code field's two small step buttons: a raised face with an
// arrow; holding it down repeats the step. It never takes the focus.
#pragma once

#include <QAbstractButton>

namespace qvox::window::components {

class SpinButton : public QAbstractButton {
    Q_OBJECT
public:
    SpinButton(bool up, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool up_;
};

}  // namespace qvox::window::components
