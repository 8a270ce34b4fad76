/*
 * Keeps progress inside minValue..maxValue at all times. setProgress clamps and repaints only on a
 * change; setRange raises a smaller maximum to the minimum and clamps again. paintEvent turns
 * percentDone into a fill height.
 */
#include "window/components/gauge.h"

#include <QPainter>
#include <algorithm>

#include "window/components/look.h"
#include "window/components/style.h"

namespace qvox::window::components {

TGauge::TGauge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGauge::setProgress(int value) {
    value = std::clamp(value, minValue_, maxValue_);
    if (value == progress_) return;
    progress_ = value;
    update();
}

void TGauge::setRange(int minValue, int maxValue) {
    minValue_ = minValue;
    maxValue_ = std::max(minValue, maxValue);
    progress_ = std::clamp(progress_, minValue_, maxValue_);
    update();
}

void TGauge::setForeColor(const QColor& c) {
    changeLook(*this, foreColor_, c);
}

void TGauge::setBackColor(const QColor& c) {
    changeLook(*this, backColor_, c);
}

int TGauge::percentDone() const noexcept {
    // 64-bit arithmetic keeps the span and product from overflowing near the int limits; an empty
    // range reads as 0 percent.
    const long long span = static_cast<long long>(maxValue_) - minValue_;
    if (span == 0) return 0;
    return static_cast<int>((static_cast<long long>(progress_) - minValue_) * 100 / span);
}

void TGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect outer = rect();
    p.fillRect(outer, QColor(style::kBlack));
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    if (inner.isEmpty()) return;
    p.fillRect(inner, backColor_);
    // Rounds down: at 33 of 0..100 with an inner height of 58, 58 * 33 / 100 gives 19 pixels.
    const int filled = inner.height() * percentDone() / 100;
    if (filled > 0) p.fillRect(QRect(inner.left(), inner.bottom() - filled + 1, inner.width(), filled), foreColor_);
}

}  // namespace qvox::window::components
