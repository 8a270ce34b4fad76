// The identity field. It reports a click when the left button is pressed and
// released inside it (entering by Tab reports none). Its text goes into line
// based files, so it holds no control character: each one that reaches the
// text, typed, pasted or set, becomes one blank at once, by the engine's
// rule (engine/identity.h), so that the field shows what will be saved.
#pragma once

#include "window/components/flat_field.h"

namespace qvox::window::components {

class TEdit : public FlatField {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    bool event(QEvent* e) override;

private:
    bool pressedInside_ = false;
};

}  // namespace qvox::window::components
