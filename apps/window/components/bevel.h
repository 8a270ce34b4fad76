// A lowered frame whose inside is not filled; the mouse passes through it.
#pragma once

#include <QWidget>

namespace qvox::window::components {

class TBevel : public QWidget {
    Q_OBJECT
public:
    // The mouse reaches what lies under the frame.
    explicit TBevel(QWidget* parent = nullptr) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace qvox::window::components
