/*
 * Centres a top-level window, frame included, on the primary screen. shown centres it once by the
 * frame size the widget knows; on an X display a native event filter then waits for the window
 * manager to set _NET_FRAME_EXTENTS on the window, and once it reads non-zero widths it queues
 * centreWithin, which removes the filter and places the client area so that the framed size is
 * centred.
 */
#include "window/frame_centring.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace qvox::window {
namespace {

// xcb replies are malloc'd buffers that the caller must free.
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

}  // namespace

// Example: a 1920 x 1080 screen and an 808 x 628 frame give (556, 226); a frame wider than the
// screen is pinned to the screen's left edge.
QPoint centredPosition(const QRect& screen, const QSize& frame) {
    return {std::max(screen.x(), screen.x() + (screen.width() - frame.width()) / 2),
            std::max(screen.y(), screen.y() + (screen.height() - frame.height()) / 2)};
}

std::optional<QMargins> frameFromExtents(const quint32* values, std::size_t count) {
    if (!values || count != 4) return std::nullopt;
    // The widths are CARDINALs; one that reads as negative is garbage.
    for (std::size_t i = 0; i < 4; ++i)
        if (values[i] > 0x7FFFFFFF) return std::nullopt;
    // The property lists left, right, top, bottom, while QMargins takes left, top, right, bottom,
    // hence the index order.
    const QMargins frame{static_cast<int>(values[0]), static_cast<int>(values[2]), static_cast<int>(values[1]),
                         static_cast<int>(values[3])};
    // All-zero widths mean there is no frame yet, so watching goes on.
    if (frame.isNull()) return std::nullopt;
    return frame;
}

FrameCentring::FrameCentring(QWidget& window) : window_(window) {
    // Only an X display has window managers that frame the window later.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    connection_ = x11->connection();
    const char name[] = "_NET_FRAME_EXTENTS";
    ReplyPtr<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr),
        &std::free);
    if (!atom) return;
    extentsAtom_ = atom->atom;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

FrameCentring::~FrameCentring() {
    stopWatching();
}

void FrameCentring::stopWatching() {
    // Zero marks the filter as removed, so a second call, as from the destructor after
    // centreWithin, does nothing.
    if (extentsAtom_ == 0) return;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    extentsAtom_ = 0;
}

void FrameCentring::shown() {
    if (shown_) return;
    shown_ = true;
    // The widget's position is that of the frame the platform knows of now.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window_.move(centredPosition(screen->geometry(), window_.frameGeometry().size()));
}

bool FrameCentring::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!shown_ || framed_ || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Masking 0x80 drops the flag set on events sent by other clients.
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY) return false;
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (change->atom != extentsAtom_ || change->window != static_cast<xcb_window_t>(window_.winId())) return false;
    if (const std::optional<QMargins> frame = readExtents()) {
        framed_ = true;
        // Qt's own handling of this event comes after; the move waits for it.
        QMetaObject::invokeMethod(
            this, [this, margins = *frame] { centreWithin(margins); }, Qt::QueuedConnection);
    }
    // Returning false on every path lets Qt handle each event too.
    return false;
}

std::optional<QMargins> FrameCentring::readExtents() const {
    const auto window = static_cast<xcb_window_t>(window_.winId());
    ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, extentsAtom_, XCB_ATOM_CARDINAL, 0, 4), nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32) return std::nullopt;
    // The length is in bytes; frameFromExtents needs exactly four 32-bit values.
    return frameFromExtents(static_cast<const quint32*>(xcb_get_property_value(reply.get())),
                            static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4);
}

void FrameCentring::centreWithin(const QMargins& frame) {
    stopWatching();
    QWindow* handle = window_.windowHandle();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!handle || !screen) return;
    // The widget may not know of the frame yet, so the window itself is
    // placed, by its client area.
    const QPoint corner = centredPosition(screen->geometry(), window_.size().grownBy(frame));
    // Example: an 800 x 600 client with frame 4, 24, 4, 4 grows to 808 x 628, centred at (556,
    // 226), so the client goes to (560, 250).
    handle->setPosition(corner + QPoint(frame.left(), frame.top()));
}

}  // namespace qvox::window
