// A memo the taker never sees (it lies under a panel) but can reach by Tab:
// a sunken box holding one empty line. It takes no typing, so nothing typed
// into it can reach the test.
#pragma once

#include <QWidget>

namespace qvox::window::components {

class TMemo : public QWidget {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace qvox::window::components
