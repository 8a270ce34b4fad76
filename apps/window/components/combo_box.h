// A drop-down list to choose from, with no typing: the chosen item's text on
// a flat field, and a menu of the items when it is pressed.
#pragma once

#include <QStringList>
#include <QWidget>

class QMenu;

namespace qvox::window::components {

class TComboBox : public QWidget {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent = nullptr);

    void addItem(const QString& text);
    int count() const noexcept { return static_cast<int>(items_.size()); }
    // The chosen item's number from 0, or -1 when none is chosen.
    int currentIndex() const noexcept { return index_; }
    void setCurrentIndex(int index);
    // The chosen item's text, or empty when none is chosen.
    QString currentText() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void popup();

    QStringList items_;
    int index_ = -1;
    QMenu* menu_ = nullptr;
};

}  // namespace qvox::window::components
