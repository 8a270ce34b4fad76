// Centres the window on the primary screen, its outer frame included. At the
// first show the frame is not known yet: a window manager puts it around the
// window only once the window is mapped. So the window is centred at the
// first show with the frame the platform knows of then (none, on X), and
// once more when the manager publishes its frame (_NET_FRAME_EXTENTS). With
// no window manager the first centring is the only one.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;
struct xcb_connection_t;

namespace qvox::window {

// The top-left corner that centres a frame of this size on the screen; a
// coordinate that would be negative becomes the screen's edge.
QPoint centredPosition(const QRect& screen, const QSize& frame);

// The frame's widths from a _NET_FRAME_EXTENTS value (left, right, top,
// bottom); empty unless it holds four widths, none negative, not all 0.
std::optional<QMargins> frameFromExtents(const quint32* values, std::size_t count);

class FrameCentring : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit FrameCentring(QWidget& window);
    ~FrameCentring() override;

    // From the window's show event: centres it the first time.
    void shown();
    // Whether the window has been centred with its manager's frame.
    bool framed() const noexcept { return framed_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::optional<QMargins> readExtents() const;
    void centreWithin(const QMargins& frame);
    void stopWatching();

    QWidget& window_;
    xcb_connection_t* connection_ = nullptr;
    quint32 extentsAtom_ = 0;
    bool shown_ = false;
    bool framed_ = false;
};

}  // namespace qvox::window
