// The plain controls of the window, drawn the way the layout describes them:
// panels with a raised edge, lowered frames, labels that size themselves to
// their caption, a picture, buttons pressed by Space and Enter, and the
// identity field that reports a click and never holds a line break.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <string>

class QMenu;

namespace qvox {

// Filled with its colour, a raised one-pixel edge, a caption on one line
// centred in height: at the left or centred across.
class TPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr);
    void setColor(const QColor& c);
    void setCaption(const QString& caption, Qt::Alignment horizontal = Qt::AlignLeft);
    QString caption() const { return caption_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_{192, 192, 192};
    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

// A lowered frame whose inside is not filled.
class TBevel : public QWidget {
    Q_OBJECT
public:
    explicit TBevel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A caption drawn on one line over the label's colour. The caption is kept as
// the bytes the program works with: Windows-1252 text, or the codes of a
// picture font. A self-sizing label takes the size of its caption and keeps
// its left and top; a fixed one centres its caption across its top.
class TLabel : public QWidget {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr);

    const std::string& Caption() const noexcept { return caption_; }
    void setCaption(std::string caption);
    // The caption as drawn.
    QString displayText() const;

    // From now on the caption holds picture codes, drawn at this character
    // height (see symbols.h).
    void setSymbolHeight(int height);

    void setAutoSize(bool on);
    void setColor(const QColor& c);
    void setTextColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    void adjustToCaption();

    int symbolHeight_ = 0;  // 0: Windows-1252 text in the label's font
    std::string caption_;
    QColor color_;
    QColor textColor_{Qt::black};
    bool autoSize_ = true;
};

// A picture drawn at its own size at the control's top-left corner.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const noexcept { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap picture_;
};

// A push button in the desktop's colours; a focused one is pressed by Space
// and by Enter. No button is the window's default.
class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent = nullptr);

    // The caption becomes one picture code drawn at this character height;
    // text() gives its picture as a character.
    void setSymbol(char code, int height);

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    char symbol_ = 0;
    int symbolHeight_ = 0;  // 0: a text caption
};

// A memo the taker never sees (it lies under a panel) but can reach by Tab:
// a sunken box holding one empty line; it takes no typing, so nothing typed
// into it can reach the test.
class TMemo : public QWidget {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// Draws the thin one-pixel border of a flat field over its edge.
void drawFlatBorder(QWidget& field);

// A drop-down list to choose from, with no typing: the chosen item's text on
// a flat field, and a menu of the items when it is pressed.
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

// The identity field. It reports a click when the left button is pressed and
// released inside it (entering by Tab reports none). Each CR and each LF that
// reaches its text, typed, pasted or set, becomes one blank: the text goes
// unescaped into a line of the results file.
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
