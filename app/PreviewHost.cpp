/*
 * Connects the engine's renderer to a Qt widget. The constructor registers a table of static
 * callbacks with the engine, which calls them from its own threads to learn the client size,
 * report where its child window sits, hand over finished pictures, and ask for cursor, capture or
 * focus changes. What the engine writes (child, place, picture) sits behind mutex_, while size and
 * capture are atomics, and anything that must touch the widget is queued to the GUI thread.
 * paintEvent draws the latest picture at the reported place. The Qt input handlers turn mouse and
 * key events into window messages posted to the child, with coordinates relative to that place.
 */
#include "app/PreviewHost.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <cmath>

#include "app/LowInterface.h"
#include "mervane/HostWindow.h"

namespace app {
namespace {

// Message numbers in the Win32 numbering that the engine's child windows receive: key messages
// first, then mouse ones.
constexpr uint32_t kKeyDown = 0x0100, kKeyUp = 0x0101, kChar = 0x0102;
constexpr uint32_t kMouseMove = 0x0200, kLeftDown = 0x0201, kLeftUp = 0x0202,
                   kLeftDouble = 0x0203, kRightDown = 0x0204, kRightUp = 0x0205,
                   kMiddleDown = 0x0207, kMiddleUp = 0x0208, kWheel = 0x020A,
                   kCaptureChanged = 0x0215;
// wParam flags of mouse messages.
constexpr uint32_t kMkLeft = 0x01, kMkRight = 0x02, kMkShift = 0x04, kMkControl = 0x08,
                   kMkMiddle = 0x10;

// Builds the button and modifier bits that a mouse message carries in its wParam; Alt has no bit
// and is dropped. Example: the left button held with Shift gives 0x01 | 0x04 = 0x05.
uint32_t MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    uint32_t flags = 0;
    if (buttons & Qt::LeftButton) flags |= kMkLeft;
    if (buttons & Qt::RightButton) flags |= kMkRight;
    if (buttons & Qt::MiddleButton) flags |= kMkMiddle;
    if (modifiers & Qt::ShiftModifier) flags |= kMkShift;
    if (modifiers & Qt::ControlModifier) flags |= kMkControl;
    return flags;
}

// Packs client coordinates with x in the low 16 bits and y in the high 16, each truncated to 16
// bits, so negative values keep their two's-complement pattern. Example: x = -3, y = 5 gives
// 0x0005FFFD.
intptr_t PackPoint(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                                 static_cast<uint16_t>(x));
}

}  // namespace

PreviewHost::PreviewHost(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("palRender"));
    // paintEvent fills the whole rect before drawing, so Qt does not need to clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Tracking lets moves with no button pressed reach mouseMoveEvent, so they are forwarded as
    // hover.
    setMouseTracking(true);
    setAutoFillBackground(false);
    setMinimumSize(64, 48);
    // Value-initialised, so any service slot not assigned below stays null; context is this
    // widget, and every static callback gets it back.
    MervaneHostWindow window{};
    window.size = sizeof(window);
    window.context = this;
    window.getClientSize = &PreviewHost::GetClientSize;
    window.placeChild = &PreviewHost::PlaceChild;
    window.presentChild = &PreviewHost::PresentChild;
    window.setCursor = &PreviewHost::SetCursorService;
    window.setCapture = &PreviewHost::SetCaptureService;
    window.getCapture = &PreviewHost::GetCaptureService;
    window.setFocus = &PreviewHost::SetFocusService;
    // If the engine gives a null handle, the destructor skips DestroyHostWindow.
    handle_ = Low().CreateHostWindow(&window);
    // Seeds the atomics that GetClientSize reads; until this runs they hold 0 and the service
    // reports no usable size.
    UpdateClientSize();
}

PreviewHost::~PreviewHost() {
    if (handle_) Low().DestroyHostWindow(handle_);
}

HWND PreviewHost::child() const {
    QMutexLocker lock(&mutex_);
    return child_;
}

QImage PreviewHost::picture() const {
    QMutexLocker lock(&mutex_);
    // A deep copy taken under the lock, so the caller never sees a frame that PresentChild is
    // still writing.
    return picture_.copy();
}

// Resets everything the engine set, so the next player starts from a blank host. Only the dark
// background is painted, ForwardMouse and ForwardKey find no child to send to, and any capture is
// dropped without a capture-changed message.
void PreviewHost::Clear() {
    {
        QMutexLocker lock(&mutex_);
        child_ = nullptr;
        place_ = {};
        picture_ = {};
    }
    capture_.store(nullptr);
    unsetCursor();
    update();
}

// Stored in device pixels because the engine works in physical coordinates. Example: a 400 x 300
// widget at ratio 1.5 reports 600 x 450; lround keeps fractional ratios from losing a pixel to
// truncation.
void PreviewHost::UpdateClientSize() {
    const qreal ratio = devicePixelRatioF();
    clientWidth_.store(static_cast<int32_t>(std::lround(width() * ratio)));
    clientHeight_.store(static_cast<int32_t>(std::lround(height() * ratio)));
}

int32_t PreviewHost::GetClientSize(void* context, int32_t* width, int32_t* height) {
    auto* self = static_cast<PreviewHost*>(context);
    *width = self->clientWidth_.load();
    *height = self->clientHeight_.load();
    // Returns 1 only when both sides are positive, so a widget that has no size yet reports
    // failure, with zeros in the outputs.
    return *width > 0 && *height > 0 ? 1 : 0;
}

void PreviewHost::PlaceChild(void* context, HWND child, int32_t left, int32_t top, int32_t width,
                             int32_t height) {
    static_cast<PreviewHost*>(context)->PlaceChildAt(child, QRect(left, top, width, height));
}

void PreviewHost::PlaceChildAt(HWND child, const QRect& place) {
    {
        QMutexLocker lock(&mutex_);
        child_ = child;
        place_ = place;
    }
    // Called from engine threads, so the repaint is queued to the widget's thread instead of
    // calling update directly.
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void PreviewHost::PresentChild(void* context, HWND child, const uint8_t* pixels, int32_t width,
                               int32_t height, int32_t stride) {
    auto* self = static_cast<PreviewHost*>(context);
    // Empty or null frames are ignored, and the previous picture stays on screen.
    if (width <= 0 || height <= 0 || !pixels) return;
    {
        // Bytes B, G, R, X are Qt's RGB32 on a little-endian machine.
        QMutexLocker lock(&self->mutex_);
        self->child_ = child;
        // The image is reallocated only when the frame size changes; a frame of the same size is
        // written into the existing buffer.
        if (self->picture_.size() != QSize(width, height)) {
            self->picture_ = QImage(width, height, QImage::Format_RGB32);
        }
        // Rows are copied one at a time because the engine's stride may exceed width * 4, and only
        // the first width * 4 bytes of each source row are read. Example: width 100 with stride
        // 416 copies 400 bytes per row and skips 16.
        for (int y = 0; y < height; ++y) {
            std::memcpy(self->picture_.scanLine(y), pixels + ptrdiff_t{y} * stride,
                        size_t(width) * 4);
        }
    }
    QMetaObject::invokeMethod(self, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void PreviewHost::SetCursorService(void* context, HWND, uintptr_t cursor) {
    auto* self = static_cast<PreviewHost*>(context);
    // The cursor value is captured by copy and applied on the GUI thread, because setCursor must
    // not run on the engine's thread.
    QMetaObject::invokeMethod(self, [self, cursor] { self->ApplyCursor(cursor); },
                              Qt::QueuedConnection);
}

void PreviewHost::SetCaptureService(void* context, HWND child) {
    // Only records the holder; nothing is grabbed at the Qt level, and ForwardMouse routes
    // messages to it.
    static_cast<PreviewHost*>(context)->SetCaptureChild(child);
}

HWND PreviewHost::GetCaptureService(void* context) {
    return static_cast<PreviewHost*>(context)->capture_.load();
}

void PreviewHost::SetFocusService(void* context, HWND) {
    auto* self = static_cast<PreviewHost*>(context);
    // Focus is requested with a mouse reason, queued because the call arrives on an engine thread.
    QMetaObject::invokeMethod(self, [self] { self->setFocus(Qt::MouseFocusReason); },
                              Qt::QueuedConnection);
}

void PreviewHost::ApplyCursor(uintptr_t cursor) {
    switch (cursor) {
        case MERVANE_CURSOR_ARROW: setCursor(Qt::ArrowCursor); return;
        case MERVANE_CURSOR_IBEAM: setCursor(Qt::IBeamCursor); return;
        case MERVANE_CURSOR_SIZENWSE: setCursor(Qt::SizeFDiagCursor); return;
        case MERVANE_CURSOR_SIZENESW: setCursor(Qt::SizeBDiagCursor); return;
        case MERVANE_CURSOR_SIZEWE: setCursor(Qt::SizeHorCursor); return;
        case MERVANE_CURSOR_SIZENS: setCursor(Qt::SizeVerCursor); return;
        case MERVANE_CURSOR_SIZEALL: setCursor(Qt::SizeAllCursor); return;
        case MERVANE_CURSOR_HAND: setCursor(Qt::PointingHandCursor); return;
        case MERVANE_CURSOR_CROP: {
            // Built once on first use and kept for the life of the process; this includes the
            // cross fallback when the engine has no image.
            static const QCursor crop = [] {
                const uint8_t* bits = Low().GetCropCursorImage();
                if (!bits) return QCursor(Qt::CrossCursor);
                // Wraps the engine's square ARGB buffer without copying it; the copy() below
                // detaches the pixels, so the cursor does not depend on that buffer. The hotspot
                // is the top-left corner.
                QImage image(bits, MERVANE_CROP_CURSOR_SIZE, MERVANE_CROP_CURSOR_SIZE,
                             MERVANE_CROP_CURSOR_SIZE * 4, QImage::Format_ARGB32);
                return QCursor(QPixmap::fromImage(image.copy()), 0, 0);
            }();
            setCursor(crop);
            return;
        }
        // Unknown values clear the widget's own cursor, so it inherits its parent's.
        default: unsetCursor(); return;
    }
}

void PreviewHost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Filled first, outside the lock, so the background shows wherever the picture does not cover,
    // or everywhere when there is no picture.
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    QMutexLocker lock(&mutex_);
    if (picture_.isNull() || place_.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    // place_ is in device pixels and QPainter works in logical ones, so each side is divided by
    // the ratio. Example: place (0, 0, 1280, 720) at ratio 2 draws into 640 x 360. If the image's
    // own size differs, it is scaled to this rect.
    const QRectF target(place_.x() / ratio, place_.y() / ratio, place_.width() / ratio,
                        place_.height() / ratio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture_);
}

void PreviewHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateClientSize();
    // Emitted after the atomics are updated, so listeners that prompt the engine see the new size.
    emit resized();
}

bool PreviewHost::ForwardMouse(uint32_t message, const QPointF& position, Qt::MouseButtons buttons,
                               Qt::KeyboardModifiers modifiers, uint32_t highWord) {
    // A child holding the capture takes precedence over the child that is shown.
    HWND target = capture_.load();
    QRect place;
    {
        QMutexLocker lock(&mutex_);
        // place is copied under the lock, so the coordinate math below runs without holding it.
        place = place_;
        if (!target) target = child_;
    }
    if (!target) return false;
    const qreal ratio = devicePixelRatioF();
    // The position is converted to device pixels, floored, then made relative to the child's
    // origin. Example: ratio 2, position (10.3, 5) and place at (4, 0) give x = 20 - 4 = 16 and y
    // = 10.
    const int x = static_cast<int>(std::floor(position.x() * ratio)) - place.x();
    const int y = static_cast<int>(std::floor(position.y() * ratio)) - place.y();
    const bool inside = x >= 0 && y >= 0 && x < place.width() && y < place.height();
    // Points outside the child are dropped unless a capture holds or the message is a button
    // release, so a drag that ends outside still delivers its up message.
    if (!inside && !capture_.load() && message != kLeftUp && message != kRightUp &&
        message != kMiddleUp) {
        return false;
    }
    // highWord carries the signed wheel delta for kWheel and is 0 for every other message.
    const uintptr_t wParam = MouseFlags(buttons, modifiers) | (uintptr_t{highWord} << 16);
    Low().PostWindowMessage(target, message, wParam, PackPoint(x, y));
    return true;
}

void PreviewHost::mousePressEvent(QMouseEvent* event) {
    uint32_t message = kLeftDown;
    if (event->button() == Qt::RightButton) message = kRightDown;
    if (event->button() == Qt::MiddleButton) message = kMiddleDown;
    ForwardMouse(message, event->position(), event->buttons(), event->modifiers());
}

void PreviewHost::mouseReleaseEvent(QMouseEvent* event) {
    uint32_t message = kLeftUp;
    if (event->button() == Qt::RightButton) message = kRightUp;
    if (event->button() == Qt::MiddleButton) message = kMiddleUp;
    ForwardMouse(message, event->position(), event->buttons(), event->modifiers());
}

// Qt delivers a double click in place of the second press. Only the left button has a double-click
// message here, so right and middle send another plain press.
void PreviewHost::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        ForwardMouse(kLeftDouble, event->position(), event->buttons(), event->modifiers());
    } else {
        mousePressEvent(event);
    }
}

void PreviewHost::mouseMoveEvent(QMouseEvent* event) {
    ForwardMouse(kMouseMove, event->position(), event->buttons(), event->modifiers());
}

void PreviewHost::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // Horizontal-only wheel motion has a y delta of 0 and is not forwarded.
    if (delta == 0) return;
    // The delta passes through int16 so that negative values keep their bit pattern in the high
    // word. Example: -120 becomes 0xFF88.
    ForwardMouse(kWheel, event->position(), event->buttons(), event->modifiers(),
                 static_cast<uint16_t>(static_cast<int16_t>(delta)));
}

uint32_t PreviewHost::VirtualKey(int key) {
    // Letters, digits and F1..F24 map by their offset from the start of their range. Example:
    // Qt::Key_C is two past Key_A, which gives 0x43.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 0x41 + uint32_t(key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x30 + uint32_t(key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + uint32_t(key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Backspace: return 0x08;
        case Qt::Key_Tab: case Qt::Key_Backtab: return 0x09;
        case Qt::Key_Return: case Qt::Key_Enter: return 0x0D;
        case Qt::Key_Shift: return 0x10;
        case Qt::Key_Control: return 0x11;
        case Qt::Key_Alt: return 0x12;
        case Qt::Key_Pause: return 0x13;
        case Qt::Key_CapsLock: return 0x14;
        case Qt::Key_Escape: return 0x1B;
        case Qt::Key_Space: return 0x20;
        case Qt::Key_PageUp: return 0x21;
        case Qt::Key_PageDown: return 0x22;
        case Qt::Key_End: return 0x23;
        case Qt::Key_Home: return 0x24;
        case Qt::Key_Left: return 0x25;
        case Qt::Key_Up: return 0x26;
        case Qt::Key_Right: return 0x27;
        case Qt::Key_Down: return 0x28;
        case Qt::Key_Insert: return 0x2D;
        case Qt::Key_Delete: return 0x2E;
        // A shifted and an unshifted symbol share one code, because Qt names the character
        // produced while the virtual key names the physical key.
        case Qt::Key_Semicolon: case Qt::Key_Colon: return 0xBA;
        case Qt::Key_Equal: case Qt::Key_Plus: return 0xBB;
        case Qt::Key_Comma: case Qt::Key_Less: return 0xBC;
        case Qt::Key_Minus: case Qt::Key_Underscore: return 0xBD;
        case Qt::Key_Period: case Qt::Key_Greater: return 0xBE;
        case Qt::Key_Slash: case Qt::Key_Question: return 0xBF;
        case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 0xC0;
        case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 0xDB;
        case Qt::Key_Backslash: case Qt::Key_Bar: return 0xDC;
        case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 0xDD;
        case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 0xDE;
        default: return 0;
    }
}

// A key may produce a key message, character messages or both; a key with no virtual code (0)
// sends only its characters.
void PreviewHost::ForwardKey(QKeyEvent* event, bool down) {
    const HWND target = child();
    if (!target) return;
    const uint32_t vk = VirtualKey(event->key());
    if (vk != 0) Low().PostWindowMessage(target, down ? kKeyDown : kKeyUp, vk, 1);
    if (down) {
        for (QChar c : event->text()) {
            // Control characters are filtered out except carriage return, backspace and tab. Each
            // UTF-16 unit is posted on its own, so a surrogate pair arrives as two messages.
            if (c.unicode() >= 0x20 || c == QLatin1Char('\r') || c == QLatin1Char('\b') ||
                c == QLatin1Char('\t')) {
                Low().PostWindowMessage(target, kChar, c.unicode(), 1);
            }
        }
    }
}

void PreviewHost::keyPressEvent(QKeyEvent* event) { ForwardKey(event, true); }

void PreviewHost::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat delivers release/press pairs. Skipping those releases leaves repeated key-downs
    // and a single key-up when the key is finally let go.
    if (!event->isAutoRepeat()) ForwardKey(event, false);
}

void PreviewHost::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Another window took the mouse or the keyboard while a drag ran in the preview.
    if (HWND holder = capture_.exchange(nullptr)) {
        Low().PostWindowMessage(holder, kCaptureChanged, 0, 0);
    }
}

}  // namespace app
