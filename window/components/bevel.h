// A lowered frame whose inside is not filled; the mouse passes through it.
#pragma once

#include <QWidget>

namespace qvox {

class TBevel : public QWidget {
    Q_OBJECT
public:
    explicit TBevel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace qvox
