// A one-line field drawn flat: no frame of the style's, and a thin one-pixel
// border over its edge. The identity field and the code field are both.
#pragma once

#include <QLineEdit>

namespace qvox::window::components {

class FlatField : public QLineEdit {
    Q_OBJECT
public:
    explicit FlatField(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace qvox::window::components
