// A caption drawn on one line over the label's colour. The caption is kept as
// the bytes the program works with: Windows-1252 text, or symbol codes. A
// self-sizing label takes the size of its caption and keeps its left and top;
// a fixed one centres its caption across its top.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <string>

namespace qvox::window::components {

class TLabel : public QWidget {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr);

    const std::string& Caption() const noexcept { return caption_; }
    void setCaption(std::string caption);
    // The caption as drawn.
    QString displayText() const;

    // From now on the caption holds symbol codes, drawn at this character
    // height (see symbol_codes.h).
    void setSymbolHeight(int height);

    void setAutoSize(bool on);
    void setColor(const QColor& c);
    void setTextColor(const QColor& c);

signals:
    // The label has just been painted (with the caption it holds now).
    void painted();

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

}  // namespace qvox::window::components
