// A picture drawn at its own size at the control's top-left corner; the rest
// of the control shows its parent beneath.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace qvox::window::components {

class TImage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const noexcept { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap picture_;
};

}  // namespace qvox::window::components
