#include "window/components/symbol_codes.h"

namespace qvox::window::components::symbols {
namespace {

// Thousandths of a height, rounded to whole pixels as the font engine does.
int pixels(int height, int thousandths) {
    return (height * thousandths + 500) / 1000;
}

}  // namespace

QSize cellSize(char code, int height) {
    const Metrics* m = find(code);
    return {m ? pixels(height, m->advance) : 0, pixels(height, m ? m->lineHeight : kLineHeight)};
}

QSize captionSize(std::string_view codes, int height) {
    QSize size(0, pixels(height, kLineHeight));
    for (char c : codes) {
        const QSize cell = cellSize(c, height);
        size.rwidth() += cell.width();
        size.setHeight(std::max(size.height(), cell.height()));
    }
    return size;
}

}  // namespace qvox::window::components::symbols
