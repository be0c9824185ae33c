/*
 * Runs a renderer thread that owns a window placed in the preview host and shows the newest frame
 * the player posts. Each frame is copied into a player-sized surface under FrameLock, scaled
 * bilinearly when the fitted size differs, and presented. WM_RENDERER_FIT refits the window to the
 * host's client area and publishes the display size in g_Player. Mouse and key input goes to the
 * editors' window while a mouse mode is active, otherwise to the movie's event window while the
 * clock runs. StartRenderer and StopRenderer hand off through eventfds and serve sent messages
 * while they wait, because the renderer sends messages to windows on other threads.
 */
#include "engine/player/PreviewRenderer.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/HostWindows.h"
#include "engine/platform/SharedWord.h"
#include "engine/platform/UniqueFd.h"
#include "engine/player/PlayerThread.h"
#include "engine/player/PlayerMessages.h"
#include "engine/player/VirtualClock.h"

namespace mervane {
namespace {

// Owned by the renderer thread.
struct RendererState {
    HWND window = nullptr;
    HWND host = nullptr;
    int32_t width = 0;  // player size: the frames posted and the surface
    int32_t height = 0;
    // Sized width * height * 4 at thread start; each upload copies exactly that many bytes.
    std::vector<uint8_t> surface;  // the newest frame
    std::vector<uint8_t> display;  // the surface scaled to the display size
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
};

std::thread g_RendererThread;
// Set by the renderer thread itself; StopRenderer posts WM_QUIT to it.
DWORD g_RendererThreadId = 0;
// Readable once the renderer thread has finished its work and only ends.
UniqueFd g_RendererEnded;

void Present(RendererState& r) {
    // A zero fit, e.g. a 0x0 client area, shows nothing.
    if (r.displayWidth <= 0 || r.displayHeight <= 0) return;
    // At its own size the surface is presented directly, without the display buffer.
    if (r.displayWidth == r.width && r.displayHeight == r.height) {
        HostPresent(r.host, r.window, r.surface.data(), r.width, r.height, r.width * 4);
        return;
    }
    // Resizing reuses the buffer across frames of an unchanged size.
    r.display.resize(size_t(r.displayWidth) * r.displayHeight * 4);
    ScaleBilinear(r.surface.data(), r.width, r.height, r.width * 4, r.display.data(),
                  r.displayWidth, r.displayHeight, r.displayWidth * 4);
    HostPresent(r.host, r.window, r.display.data(), r.displayWidth, r.displayHeight,
                r.displayWidth * 4);
}

void Fit(RendererState& r) {
    int32_t cw = 0, ch = 0;
    // If the host's size cannot be read, the previous placement and display size stay.
    if (!HostClientSize(r.host, &cw, &ch)) return;
    const PreviewFit fit = FitPreview(r.width, r.height, cw, ch);
    HostPlaceChild(r.host, r.window, fit.left, fit.top, fit.width, fit.height);
    r.displayWidth = fit.width;
    r.displayHeight = fit.height;
    Word(g_Player.displayWidth).store(fit.width);
    Word(g_Player.displayHeight).store(fit.height);
    // Repaints at once at the new size, without waiting for the next frame.
    Present(r);
}

void Upload(RendererState& r, WPARAM frame) {
    // Only the newest frame is shown; frames that queued up meanwhile are skipped.
    MSG newer;
    // Drains the frame messages already queued for this window and keeps the last address. A quit
    // request comes out of PeekMessage whatever the filter, so it is posted again for the message
    // loop.
    while (PeekMessage(&newer, r.window, WM_RENDERER_FRAME, WM_RENDERER_FRAME, PM_REMOVE)) {
        if (newer.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(newer.wParam));
            break;
        }
        frame = newer.wParam;
    }
    const auto* pixels = reinterpret_cast<const uint8_t*>(frame);
    if (!pixels) return;
    {
        std::lock_guard lock(FrameLock());
        // The posted frame must be at player size with packed rows, matching the surface byte for
        // byte.
        std::memcpy(r.surface.data(), pixels, r.surface.size());
    }
    Present(r);
}

void RouteInput(const RendererState& r, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages in the listed ranges move the host's focus to this window before any routing.
    if ((message >= WM_LBUTTONDOWN && message <= 0x0209) || message == 0x020C) {
        HostSetFocus(r.host, r.window);
    }
    // While editing, only mouse and capture-loss messages reach the editors' window; everything
    // else is dropped and the movie gets nothing.
    if (Word(g_Player.mouseMode).load() != kMouseModeNone) {
        if (message == WM_CAPTURECHANGED || message == WM_CANCELMODE || IsMouseMessage(message)) {
            SendMessage(Word(g_Player.messageWindow).load(), message, wParam, lParam);
        }
        return;
    }
    // The movie gets input only while the clock runs, and never right-button down or up.
    if (!Word(g_Clock.running).load()) return;
    if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) return;
    SendMessage(Word(g_Player.eventWindow).load(), message, wParam, lParam);
}

LRESULT RendererProc(RendererState& r, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_RENDERER_FRAME:
            Upload(r, wParam);
            return 0;
        case WM_RENDERER_CURSOR:
            HostSetCursor(r.host, r.window, wParam);
            return 0;
        case WM_RENDERER_FIT:
            Fit(r);
            return 0;
        case WM_PAINT:
            Present(r);
            return 0;
        case WM_ERASEBKGND:
            // Returning 1 skips erasing; Present draws the picture.
            return 1;
        case WM_CLOSE:
            // Ends the message loop; the window is destroyed after the loop.
            PostQuitMessage(0);
            return 0;
        default:
            if (IsInputMessage(message)) {
                RouteInput(r, message, wParam, lParam);
                return 0;
            }
            return DefWindowProc(window, message, wParam, lParam);
    }
}

void RendererThread(int readyFd, std::atomic<int>* started) {
    RendererState r;
    r.host = Word(g_Player.previewHost).load();
    r.width = g_Player.playerWidth;
    r.height = g_Player.playerHeight;
    g_RendererThreadId = GetCurrentThreadId();
    EnsureMessageQueue();
    // The descriptor first: once the outcome is stored the starter may close it.
    auto signal = [&](int outcome) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(readyFd, &one, sizeof(one));
        started->store(outcome);
    };
    // Negative sizes count as zero. The 2^31-byte cap rejects oversized players; 1920x1080 needs
    // 8,294,400 bytes and passes.
    const size_t bytes =
        size_t(r.width > 0 ? r.width : 0) * size_t(r.height > 0 ? r.height : 0) * 4;
    if (bytes == 0 || bytes > (size_t{1} << 31)) {
        LogRaw("Unsupported this D3D FORMAT.\n");
        signal(-1);
        return;
    }
    r.surface.assign(bytes, 0);
    r.window = CreateMessageWindow(
        [&r](HWND w, UINT m, WPARAM wp, LPARAM lp) { return RendererProc(r, w, m, wp, lp); });
    // Published before Fit, so the player thread and ResizePreview can reach the window.
    Word(g_Player.rendererWindow).store(r.window);
    // Until the host tells its size, the frame is shown at its own size.
    r.displayWidth = r.width;
    r.displayHeight = r.height;
    Word(g_Player.displayWidth).store(r.width);
    Word(g_Player.displayHeight).store(r.height);
    Fit(r);
    // The arrow is set before the starter hears of the start, so that it is there when
    // StartRenderer returns.
    HostSetCursor(r.host, r.window, MERVANE_CURSOR_ARROW);
    // Tells StartRenderer that setup succeeded (1); failure signals -1.
    signal(1);

    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);

    // Cleared before the window is destroyed, so later readers do not get a destroyed window.
    Word(g_Player.rendererWindow).store(nullptr);
    DestroyWindow(r.window);
    uint64_t one = 1;
    // Wakes StopRenderer, which is waiting on this descriptor.
    [[maybe_unused]] ssize_t n = ::write(g_RendererEnded.get(), &one, sizeof(one));
}

}  // namespace

std::mutex& FrameLock() {
    static std::mutex lock;
    return lock;
}

PreviewFit FitPreview(int32_t mw, int32_t mh, int32_t cw, int32_t ch) {
    PreviewFit fit;
    if (cw >= mw && ch >= mh) {
        fit.width = mw;
        fit.height = mh;
    } else if (int64_t{mw} * ch < int64_t{mh} * cw) {
        fit.height = ch;
        fit.width = mh > 0 ? static_cast<int32_t>(int64_t{mw} * ch / mh) : 0;
    } else {
        fit.width = cw;
        fit.height = mw > 0 ? static_cast<int32_t>(int64_t{mh} * cw / mw) : 0;
    }
    // With the previous example, left = 0 and top = (400-300)/2 = 50.
    fit.left = (cw - fit.width) / 2;
    fit.top = (ch - fit.height) / 2;
    return fit;
}

void ScaleBilinear(const uint8_t* source, int32_t sw, int32_t sh, int32_t sourceStride,
                   uint8_t* target, int32_t tw, int32_t th, int32_t targetStride) {
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return;
    // Sample positions in 16.16 fixed point, pixel centres mapped onto pixel centres.
    auto position = [](int32_t i, int32_t from, int32_t to) -> int64_t {
        // For sw=4 and tw=2, target 0 maps to 32768 (source 0.5) and target 1 to 163840 (source
        // 2.5), each blending two columns at weight 128.
        return ((int64_t{2} * i + 1) * from * 65536) / (int64_t{2} * to) - 32768;
    };
    std::vector<int32_t> x0(tw), fx(tw);
    for (int32_t x = 0; x < tw; ++x) {
        int64_t p = position(x, sw, tw);
        // Enlarging gives negative positions near the left edge; they are clamped to the first
        // pixel.
        if (p < 0) p = 0;
        int64_t i = p >> 16;
        // At the last column the weight is 0, so the right neighbour is never read past the row.
        if (i >= sw - 1) {
            x0[x] = sw - 1;
            fx[x] = 0;
        } else {
            x0[x] = static_cast<int32_t>(i);
            // The 16-bit fraction is cut to 8 bits, so weights run 0..255.
            fx[x] = static_cast<int32_t>(p & 0xFFFF) >> 8;
        }
    }
    for (int32_t y = 0; y < th; ++y) {
        int64_t p = position(y, sh, th);
        if (p < 0) p = 0;
        int64_t i = p >> 16;
        int32_t y0, fy;
        if (i >= sh - 1) {
            y0 = sh - 1;
            fy = 0;
        } else {
            y0 = static_cast<int32_t>(i);
            fy = static_cast<int32_t>(p & 0xFFFF) >> 8;
        }
        const uint8_t* row0 = source + size_t(y0) * sourceStride;
        const uint8_t* row1 = y0 + 1 < sh ? row0 + sourceStride : row0;
        uint8_t* out = target + size_t(y) * targetStride;
        for (int32_t x = 0; x < tw; ++x) {
            const int32_t a = x0[x] * 4;
            const int32_t b = x0[x] + 1 < sw ? a + 4 : a;
            const int32_t wx = fx[x];
            for (int c = 0; c < 4; ++c) {
                const int32_t top = row0[a + c] * (256 - wx) + row0[b + c] * wx;
                const int32_t bottom = row1[a + c] * (256 - wx) + row1[b + c] * wx;
                // Each of top and bottom carries a factor of 256, and the blend another 256.
                // Adding 32768 before shifting by 16 rounds to nearest; the maximum 255*65536 fits
                // in int32.
                out[x * 4 + c] =
                    static_cast<uint8_t>((top * (256 - fy) + bottom * fy + 32768) >> 16);
            }
        }
    }
}

bool StartRenderer() {
    // Closed when this function returns; the renderer writes it before storing the outcome, as its
    // lambda requires.
    UniqueFd ready(::eventfd(0, EFD_CLOEXEC));
    g_RendererEnded = UniqueFd(::eventfd(0, EFD_CLOEXEC));
    std::atomic<int> started{0};
    g_RendererThread = std::thread(RendererThread, ready.get(), &started);
    // The caller may be asked to do things meanwhile (a command sent to the player thread).
    while (started.load() == 0) WaitServingSentMessages(ready.get(), -1);
    if (started.load() < 0) {
        // The failing thread has already returned after signalling, so the join does not wait
        // long.
        g_RendererThread.join();
        g_RendererEnded.Close();
        return false;
    }
    return true;
}

void StopRenderer() {
    if (!g_RendererThread.joinable()) return;
    // Retried every 10 ms until the renderer thread's queue accepts the quit.
    while (!PostThreadMessage(g_RendererThreadId, WM_QUIT, 0, 0)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The renderer may be passing input to a window of this thread right now: serve it while
    // waiting, or neither side would move.
    WaitServingSentMessages(g_RendererEnded.get(), -1);
    g_RendererThread.join();
    g_RendererEnded.Close();
}

extern "C" int32_t ResizePreview() {
    // SendMessage returns only after Fit has run on the renderer thread.
    SendMessage(Word(g_Player.rendererWindow).load(), WM_RENDERER_FIT, 0, 0);
    return 0;
}

}  // namespace mervane
