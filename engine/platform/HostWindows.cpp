#include "engine/platform/HostWindows.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace mervane {
namespace {

struct HostRegistry {
    std::mutex mutex;
    std::unordered_map<HWND, MervaneHostWindow> hosts;
};

HostRegistry& Hosts() {
    static HostRegistry* registry = new HostRegistry;
    return *registry;
}

std::optional<MervaneHostWindow> FindHost(HWND host) {
    if (!host) return std::nullopt;
    HostRegistry& registry = Hosts();
    std::lock_guard lock(registry.mutex);
    auto it = registry.hosts.find(host);
    if (it == registry.hosts.end()) return std::nullopt;
    return it->second;
}

}  // namespace

extern "C" HWND CreateHostWindow(const MervaneHostWindow* description) {
    if (!description || description->size < offsetof(MervaneHostWindow, handleMessage)) {
        return nullptr;
    }
    // A caller built against an older, shorter description gets the services it knows of.
    MervaneHostWindow copy{};
    std::memcpy(&copy, description, std::min<size_t>(description->size, sizeof(copy)));
    copy.size = sizeof(copy);
    const auto handler = copy.handleMessage;
    void* const context = copy.context;
    HWND window = CreateMessageWindow([handler, context](HWND w, UINT m, WPARAM wp, LPARAM lp) {
        return handler ? handler(context, w, m, wp, lp) : LRESULT{0};
    });
    HostRegistry& registry = Hosts();
    std::lock_guard lock(registry.mutex);
    registry.hosts[window] = copy;
    return window;
}

extern "C" BOOL32 DestroyHostWindow(HWND window) {
    if (!DestroyWindow(window)) return 0;
    HostRegistry& registry = Hosts();
    std::lock_guard lock(registry.mutex);
    registry.hosts.erase(window);
    return 1;
}

extern "C" int32_t GetQueueDescriptor() {
    return QueueWakeDescriptor();
}

extern "C" int32_t PumpMessages(int32_t timeoutMs) {
    pollfd p{QueueWakeDescriptor(), POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) return 0;
        DispatchMessage(&msg);
    }
    return 1;
}

extern "C" int32_t RemoveQueuedMessages(HWND window, uint32_t message, uintptr_t* lastWParam) {
    // Only posted messages for this window are taken; sent ones are handled on the way, as
    // PeekMessage always does.
    if (!window) return 0;
    int32_t removed = 0;
    MSG msg;
    while (PeekMessage(&msg, window, message, message, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (lastWParam) *lastWParam = msg.wParam;
        ++removed;
    }
    return removed;
}

extern "C" BOOL32 PostWindowMessage(HWND window, uint32_t message, uintptr_t wParam,
                                    intptr_t lParam) {
    return PostMessage(window, message, wParam, lParam) ? 1 : 0;
}

bool HostClientSize(HWND host, int32_t* width, int32_t* height) {
    auto h = FindHost(host);
    if (!h || !h->getClientSize) return false;
    return h->getClientSize(h->context, width, height) != 0;
}

void HostPlaceChild(HWND host, HWND child, int32_t left, int32_t top, int32_t width,
                    int32_t height) {
    auto h = FindHost(host);
    if (h && h->placeChild) h->placeChild(h->context, child, left, top, width, height);
}

void HostPresent(HWND host, HWND child, const uint8_t* pixels, int32_t width, int32_t height,
                 int32_t stride) {
    auto h = FindHost(host);
    if (h && h->presentChild) h->presentChild(h->context, child, pixels, width, height, stride);
}

void HostSetCursor(HWND host, HWND child, uintptr_t cursor) {
    auto h = FindHost(host);
    if (h && h->setCursor) h->setCursor(h->context, child, cursor);
}

void HostSetCapture(HWND host, HWND child) {
    auto h = FindHost(host);
    if (h && h->setCapture) h->setCapture(h->context, child);
}

HWND HostGetCapture(HWND host) {
    auto h = FindHost(host);
    return h && h->getCapture ? h->getCapture(h->context) : nullptr;
}

void HostReleaseCapture(HWND host) {
    auto h = FindHost(host);
    if (!h || !h->setCapture) return;
    HWND holder = h->getCapture ? h->getCapture(h->context) : nullptr;
    h->setCapture(h->context, nullptr);
    if (holder) SendMessage(holder, WM_CAPTURECHANGED, 0, 0);
}

void HostSetFocus(HWND host, HWND child) {
    auto h = FindHost(host);
    if (h && h->setFocus) h->setFocus(h->context, child);
}

namespace {

constexpr int kCursor = MERVANE_CROP_CURSOR_SIZE;

// Two interlocking right angles and a diagonal, black with a white outline.
std::array<uint8_t, kCursor * kCursor * 4> MakeCropCursor() {
    bool ink[kCursor][kCursor] = {};
    auto line = [&](int x0, int y0, int x1, int y1) {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) ink[y][x] = true;
    };
    line(7, 1, 8, 24);    // left arm of the first angle
    line(7, 23, 30, 24);  // its foot
    line(1, 7, 24, 8);    // top arm of the second angle
    line(23, 7, 24, 30);  // its right arm
    for (int i = 0; i < 12; ++i) {
        ink[21 - i][10 + i] = true;  // the diagonal between them
        ink[20 - i][10 + i] = true;
    }
    std::array<uint8_t, kCursor * kCursor * 4> image{};
    for (int y = 0; y < kCursor; ++y) {
        for (int x = 0; x < kCursor; ++x) {
            uint8_t* p = &image[(y * kCursor + x) * 4];
            if (ink[y][x]) {
                p[3] = 255;  // black
                continue;
            }
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    edge = nx >= 0 && ny >= 0 && nx < kCursor && ny < kCursor && ink[ny][nx];
                }
            if (edge) p[0] = p[1] = p[2] = p[3] = 255;
        }
    }
    return image;
}

}  // namespace

extern "C" const uint8_t* GetCropCursorImage() {
    static const auto image = MakeCropCursor();
    return image.data();
}

}  // namespace mervane
