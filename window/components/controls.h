// The plain controls of the window, drawn the way the layout describes them:
// panels with a raised edge, lowered frames, labels that size themselves to
// their caption, a picture, buttons pressed by Space and Enter, and the
// identity field that reports a click and never holds a line break.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <string>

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
    enum class Charset { Western, Symbol };
    explicit TLabel(QWidget* parent = nullptr, Charset charset = Charset::Western);

    const std::string& Caption() const noexcept { return caption_; }
    void setCaption(std::string caption);
    // The caption as drawn.
    QString displayText() const;

    void setAutoSize(bool on);
    bool autoSize() const noexcept { return autoSize_; }
    void setColor(const QColor& c);
    void setTextColor(const QColor& c);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    void adjustToCaption();

    Charset charset_;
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

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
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
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool pressedInside_ = false;
};

}  // namespace qvox
