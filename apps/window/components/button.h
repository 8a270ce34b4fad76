// A push button in the desktop's colours; a focused one is pressed by Space
// and by Enter. No button is the window's default.
#pragma once

#include <QPushButton>

namespace qvox::window::components {

class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent = nullptr);

    // The caption becomes one symbol code drawn at this character height;
    // text() gives its picture as a character.
    void setSymbol(char code, int height);
    char symbol() const noexcept { return symbol_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    char symbol_ = 0;
    int symbolHeight_ = 0;  // 0: a text caption
};

}  // namespace qvox::window::components
