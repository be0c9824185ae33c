// The feed plug-in: the decoder's picture output. Pictures are decoded straight into the frame
// slots of transcode encoder 0's video ring (shared by both transcode encoders) and queued to every
// transcode encoder's ring; the plug-in does no pixel work of its own. Single-threaded within the
// decoder; the ring counters are shared with the encoders and changed with interlocked operations.
#include "framefeed/FrameFeed.h"

#include <clocale>
#include <cstdlib>

#include "engine/ipc/Ipc.h"
#include "engine/platform/Mapping.h"

namespace {

using mervane::ipc::Interlocked;
namespace blocks = mervane::blocks;

constexpr int kMaxEncoders = 2;

struct SlotPlanes {
    uint8_t* planes[3];
    int32_t strides[3];
};

// Process-global state, zero at load. Nothing is unmapped: the process's end releases the views.
TranscodeControl* g_Control = nullptr;
VideoRingHeader* g_Rings[kMaxEncoders] = {};
int g_RingCount = 0;
int32_t g_Width = 0;
int32_t g_Height = 0;
SlotPlanes g_Slots[blocks::kSlotCount] = {};
int g_FillSlot = 0;
int g_EntryCounter = 0;

// Makes the C library's locale the user's, so narrow text converts the way the desktop does.
__attribute__((constructor)) void SelectUserLocale() {
    std::setlocale(LC_ALL, "");
}

// A view of at least minimumSize bytes, kept until the decoder's process ends; null otherwise.
void* MapView(int32_t handle, size_t minimumSize) {
    mervane::Mapping view = mervane::Mapping::WholeFile(handle);
    if (view.size() < minimumSize) return nullptr;
    return view.Release();
}

int32_t FeedOpen(const DecoderJob* job) {
    if (!job) return -1;
    auto* control =
        static_cast<TranscodeControl*>(MapView(job->m_hTranscodeControl, sizeof(TranscodeControl)));
    if (!control) return -1;
    g_Control = control;
    const int32_t encoders = control->m_cEncoders;
    const int32_t width = control->m_Width;
    const int32_t height = control->m_Height;
    if (encoders < 1 || encoders > kMaxEncoders || width <= 0 || height <= 0) return -1;
    for (int i = 0; i < encoders; ++i) {
        // Ring 0 holds the frame slots of every transcode encoder.
        const size_t needed =
            i == 0 ? blocks::VideoRingSize(width, height) : sizeof(VideoRingHeader);
        auto* ring = static_cast<VideoRingHeader*>(MapView(control->m_hVideoStream[i], needed));
        if (!ring) return -1;
        g_Rings[i] = ring;
    }
    g_RingCount = encoders;
    g_Width = width;
    g_Height = height;

    const size_t area = size_t(width) * size_t(height);
    uint8_t* base = reinterpret_cast<uint8_t*>(g_Rings[0]) + blocks::kVideoSlotsOffset;
    for (int k = 0; k < blocks::kSlotCount; ++k) {
        uint8_t* y = base + (3 * area * size_t(k)) / 2;
        g_Slots[k] = {{y, y + area, y + (5 * area) / 4}, {width, width / 2, width / 2}};
    }
    return 0;
}

int32_t FeedNop1(intptr_t, intptr_t) {
    return 0;
}
int32_t FeedNop2(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                 intptr_t) {
    return 0;
}
int32_t FeedNop3(intptr_t, intptr_t, intptr_t) {
    return 0;
}
int32_t FeedNop6(intptr_t) {
    return 0;
}

int32_t FeedCheckSize(int32_t flag, int32_t w1, int32_t h1, int32_t w2, int32_t h2) {
    const bool accepted =
        flag == 0 && w1 == g_Width && w2 == g_Width && h1 == g_Height && h2 == g_Height;
    return accepted ? 0 : -1;
}

void FeedGetFormat(int32_t* format, int32_t* width, int32_t* height) {
    *format = 0;
    *width = g_Width;
    *height = g_Height;
}

int32_t FeedGetBuffer(uint8_t* planes[3], int32_t strides[3], intptr_t, intptr_t) {
    for (int i = 0; i < g_RingCount; ++i) {
        VideoRingHeader& ring = *g_Rings[i];
        while (Interlocked(ring.m_SlotsInUse).load() >= blocks::kSlotCount) {
            mervane::ipc::WaitEvent(ring.m_hFrameTaken);
        }
    }
    const SlotPlanes& slot = g_Slots[g_FillSlot];
    for (int p = 0; p < 3; ++p) {
        planes[p] = slot.planes[p];
        strides[p] = slot.strides[p];
    }
    return 0;
}

int32_t FeedSubmit(intptr_t, intptr_t, intptr_t, intptr_t) {
    for (int i = 0; i < g_RingCount; ++i) {
        VideoRingHeader& ring = *g_Rings[i];
        ring.m_SlotQueue[g_EntryCounter] = uint8_t(g_FillSlot);
        Interlocked(ring.m_SlotsInUse).fetch_add(1);
        Interlocked(ring.m_EntriesPending).fetch_add(1);
        mervane::ipc::SetEvent(ring.m_hFrameReady);
    }
    // The plug-in is the only writer; the desktop application reads it without locking.
    auto current = Interlocked(g_Control->m_CurrentFrame);
    current.store(current.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    g_FillSlot = (g_FillSlot + 1) & (blocks::kSlotCount - 1);
    g_EntryCounter = (g_EntryCounter + 1) & (blocks::kQueueEntries - 1);
    return 0;
}

// Ends each ring in order and waits until its encoder has released every slot, tells the
// encoding window that all frames are delivered, and ends the process.
[[noreturn]] void FeedEnd() {
    for (int i = 0; i < g_RingCount; ++i) {
        VideoRingHeader& ring = *g_Rings[i];
        Interlocked(ring.m_bEndOfStream).exchange(1);
        mervane::ipc::SetEvent(ring.m_hFrameReady);
        while (Interlocked(ring.m_SlotsInUse).load() != 0) {
            mervane::ipc::WaitEvent(ring.m_hFrameTaken);
        }
    }
    if (g_Control) {
        mervane::ipc::PostWindowRecord(g_Control->m_hwndMessage, blocks::WM_TRANSCODE_DONE, 0, 0);
    }
    std::exit(0);
}

int32_t FeedError(intptr_t) {
    if (g_Control) {
        mervane::ipc::PostWindowRecord(g_Control->m_hwndMessage, blocks::WM_TRANSCODE_DONE,
                                       ~uint64_t(0), 0);
    }
    return 0;
}

void GetFeedTable(intptr_t, FramefeedTable* table) {
    *table = FramefeedTable{
        &FeedOpen, &FeedNop1,      &FeedNop2,   &FeedNop3, &FeedCheckSize, &FeedGetFormat,
        &FeedNop6, &FeedGetBuffer, &FeedSubmit, &FeedNop1, &FeedEnd,       &FeedError,
    };
}

}  // namespace

extern "C" __attribute__((visibility("default")))
const FramefeedFunction g_FramefeedOrdinals[kFramefeedOrdinalCount] = {
    nullptr,                                             // 0
    reinterpret_cast<FramefeedFunction>(&GetFeedTable),  // 1 GetFeedTable
};
