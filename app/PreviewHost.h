// The preview host (`palRender`): the widget the engine's renderer shows its pictures in. It
// gives the engine the host services of mervane/HostWindow.h (client size, child placement,
// pictures, cursor, capture, focus; called from the engine's threads), paints the newest picture
// at the place the renderer chose, refits the preview on resize and forwards mouse and keyboard
// input over that place to the renderer's child window as Win32-numbered window messages.
#pragma once

#include <QImage>
#include <QMutex>
#include <QRect>
#include <QWidget>
#include <atomic>
#include <cstdint>

#include "mervane/Handles.h"

namespace app {

class PreviewHost : public QWidget {
    Q_OBJECT
public:
    explicit PreviewHost(QWidget* parent = nullptr);
    ~PreviewHost() override;

    // The engine's handle for this host (given to CreateTask, StartPlayer, StartRecording).
    HWND handle() const { return handle_; }
    // The engine child currently shown (null before the first placement).
    HWND child() const;
    // A copy of the picture shown now (empty before the first one).
    QImage picture() const;
    // Drops the picture and the child (the player stopped; another player may take the host).
    void Clear();

    // What the engine's services do, on the GUI thread: the child shown at `place` (device
    // pixels), and the child that holds the mouse capture (null: none).
    void PlaceChildAt(HWND child, const QRect& place);
    void SetCaptureChild(HWND child) { capture_.store(child); }

    // Win32 virtual-key code of a Qt key, 0 when there is none.
    static uint32_t VirtualKey(int qtKey);

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Engine services, on any thread.
    static int32_t GetClientSize(void* context, int32_t* width, int32_t* height);
    static void PlaceChild(void* context, HWND child, int32_t left, int32_t top, int32_t width,
                           int32_t height);
    static void PresentChild(void* context, HWND child, const uint8_t* pixels, int32_t width,
                             int32_t height, int32_t stride);
    static void SetCursorService(void* context, HWND child, uintptr_t cursor);
    static void SetCaptureService(void* context, HWND child);
    static HWND GetCaptureService(void* context);
    static void SetFocusService(void* context, HWND child);

    void ApplyCursor(uintptr_t cursor);
    // Forwards a mouse message to the child (or the child holding the capture), with child
    // client coordinates; false when the point is outside the child and no capture holds.
    bool ForwardMouse(uint32_t message, const QPointF& position, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers, uint32_t highWord = 0);
    void ForwardKey(QKeyEvent* event, bool down);
    void UpdateClientSize();

    HWND handle_ = nullptr;
    std::atomic<int32_t> clientWidth_{0};
    std::atomic<int32_t> clientHeight_{0};
    std::atomic<HWND> capture_{nullptr};
    mutable QMutex mutex_;  // guards child_, place_ and picture_
    HWND child_ = nullptr;
    QRect place_;  // in device pixels
    QImage picture_;
};

}  // namespace app
