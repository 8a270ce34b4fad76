#include "window/components/edit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QValidator>
#include <limits>

#include "engine/identity.h"
#include "window/components/style.h"

namespace qvox {
namespace {

// Every path into the text (typing, pasting, input methods, setText) passes
// the validator, so this is the one place that keeps controls out.
class NoControlCharacters : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar& c : input)
            if (isControlCharacter(c.unicode())) c = u' ';
        return Acceptable;
    }
};

}  // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setTextMargins(2, 1, 1, 1);
    setMaxLength(std::numeric_limits<int>::max());
    setValidator(new NoControlCharacters(this));
}

void TEdit::paintEvent(QPaintEvent* e) {
    QLineEdit::paintEvent(e);
    QPainter p(this);
    style::drawFlatBorder(p, rect());
}

void TEdit::mousePressEvent(QMouseEvent* e) {
    pressedInside_ = e->button() == Qt::LeftButton;
    QLineEdit::mousePressEvent(e);
}

// The second press of a double click is a click like any other.
void TEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    pressedInside_ = e->button() == Qt::LeftButton;
    QLineEdit::mouseDoubleClickEvent(e);
}

void TEdit::mouseReleaseEvent(QMouseEvent* e) {
    const bool click = pressedInside_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressedInside_ = false;
    QLineEdit::mouseReleaseEvent(e);
    if (click) emit clicked();
}

}  // namespace qvox
