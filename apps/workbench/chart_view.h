// A widget that shows one chart, scaled to its size: the text grows with
// the widget so that a maximised window on a projector stays readable.
#pragma once

#include <QWidget>
#include <functional>

#include "reports/charts/chart_style.h"

namespace qvox::workbench {

class ChartView : public QWidget {
public:
    using Painter = std::function<void(QPainter&, const QRectF&, const reports::charts::ChartFonts&)>;

    explicit ChartView(QWidget* parent = nullptr);

    void setPainter(Painter painter);
    // The body text height for a widget of this size, in pixels.
    static qreal unitFor(const QSize& size);

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override { return {640, 420}; }
    QSize minimumSizeHint() const override { return {320, 220}; }

private:
    Painter painter_;
};

}  // namespace qvox::workbench
