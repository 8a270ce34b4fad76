/*
 * Pairs each wait cursor pushed with exactly one restore; on_ makes repeated begin or end calls do
 * nothing.
 */
#include "window/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace qvox::window {

BusyCursor::~BusyCursor() {
    end();
}

void BusyCursor::begin() {
    if (on_) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    on_ = true;
}

void BusyCursor::end() {
    if (!on_) return;
    QGuiApplication::restoreOverrideCursor();
    on_ = false;
}

}  // namespace qvox::window
