#include "window/components/edit.h"

#include <QMouseEvent>
#include <QValidator>
#include <limits>

#include "engine/identity.h"

namespace qvox::window::components {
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

TEdit::TEdit(QWidget* parent) : FlatField(parent) {
    setTextMargins(2, 1, 1, 1);
    setMaxLength(std::numeric_limits<int>::max());
    setValidator(new NoControlCharacters(this));
}

bool TEdit::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:  // the second press of a double click is a click too
        pressedInside_ = static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
        break;
    case QEvent::MouseButtonRelease: {
        const auto* release = static_cast<QMouseEvent*>(e);
        const bool click =
            pressedInside_ && release->button() == Qt::LeftButton && rect().contains(release->position().toPoint());
        pressedInside_ = false;
        const bool handled = FlatField::event(e);
        if (click) emit clicked();
        return handled;
    }
    default: break;
    }
    return FlatField::event(e);
}

}  // namespace qvox::window::components
