// A vertical bar gauge: a one-pixel black border around an area of the back
// colour, filled from the bottom with the fore colour in proportion to
// progress(), in whole percent of the range.
#pragma once

#include <QColor>
#include <QWidget>

namespace qvox::window::components {

class TGauge : public QWidget {
    Q_OBJECT
public:
    explicit TGauge(QWidget* parent = nullptr);

    int progress() const noexcept { return progress_; }
    // Values outside minValue()..maxValue() are stored as the nearer limit.
    void setProgress(int value);
    int minValue() const noexcept { return minValue_; }
    int maxValue() const noexcept { return maxValue_; }
    void setRange(int minValue, int maxValue);

    QColor foreColor() const { return foreColor_; }
    void setForeColor(const QColor& c);
    QColor backColor() const { return backColor_; }
    void setBackColor(const QColor& c);

    // Whole percent of the range that progress() covers, 0..100.
    int percentDone() const noexcept;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int progress_ = 0;
    int minValue_ = 0;
    int maxValue_ = 100;
    QColor foreColor_{Qt::black};
    QColor backColor_{Qt::white};
};

}  // namespace qvox::window::components
