// The recording job: one play-through of the movie becomes the live encoder's streams. Every clock
// step of the player delivers exactly one frame (new or repeated) and one frame's worth of sound.
// The frame a step delivers is the picture that was current when the step began, the one its
// sound belongs to: the picture the player shows when it is ready (the movie's first frame, or
// the clip's) is the first recorded frame, and a picture drawn by a step waits for the next one.
// Frames wait in an overflow queue in memory while the encoder is behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/capture/FrameOps.h"
#include "engine/capture/Job.h"
#include "engine/capture/Recording.h"
#include "engine/capture/RenderTarget.h"
#include "engine/core/Folders.h"
#include "engine/core/Log.h"
#include "engine/core/Records.h"
#include "engine/core/WideString.h"
#include "engine/ipc/Ipc.h"
#include "engine/platform/SharedWord.h"
#include "engine/platform/UniqueFd.h"
#include "engine/player/InputReplay.h"
#include "engine/player/PlayerThread.h"
#include "engine/player/PlayerMessages.h"
#include "engine/player/PreviewRenderer.h"

namespace mervane {
namespace {

using namespace blocks;
using ipc::Interlocked;

constexpr size_t kOverflowLimit = 128;

struct OverflowFrame {
    std::unique_ptr<uint8_t[]> bytes;  // F bytes: Y, then U at + W x H, then V at + W x H x 5 / 4
    int32_t repeats = 1;               // queue entries still owed, the frame itself included
    bool inRing = false;
};

// Owned by the player thread while recording.
struct LiveState {
    CropGeometry crop;
    int32_t frameBytes = 0;  // F
    uint8_t* slotY[kSlotCount] = {};
    uint32_t entryCounter = 0;
    int32_t currentSlot = -1;
    std::deque<OverflowFrame> overflow;
    std::vector<std::unique_ptr<uint8_t[]>> freeList;
    uint32_t audioBytes = 0;
    // The picture the next clock step records, as I420; fresh until it has been queued once.
    std::unique_ptr<uint8_t[]> pending;
    bool pendingFresh = false;
    RenderTarget target;
    std::vector<uint8_t> cropOutput;
};

LiveState g_Live;

VideoRingHeader* Video() {
    return g_Job.videoRings[0].header();
}

bool RingHasRoom() {
    VideoRingHeader* ring = Video();
    return Interlocked(ring->m_SlotsInUse).load() < kSlotCount &&
           Interlocked(ring->m_EntriesPending).load() < kQueueEntries;
}

void QueueEntry(bool newFrame) {
    VideoRingHeader* ring = Video();
    ring->m_SlotQueue[g_Live.entryCounter] = static_cast<uint8_t>(g_Live.currentSlot);
    if (newFrame) Interlocked(ring->m_SlotsInUse).fetch_add(1);
    Interlocked(ring->m_EntriesPending).fetch_add(1);
    ipc::SetEvent(ring->m_hFrameReady);
    g_Live.entryCounter = (g_Live.entryCounter + 1) & (kQueueEntries - 1);
}

uint8_t* NextSlot() {
    g_Live.currentSlot = (g_Live.currentSlot + 1) & (kSlotCount - 1);
    return g_Live.slotY[g_Live.currentSlot];
}

void Pop() {
    g_Live.freeList.push_back(std::move(g_Live.overflow.front().bytes));
    g_Live.overflow.pop_front();
}

void DrainOne() {
    OverflowFrame& head = g_Live.overflow.front();
    if (!head.inRing) {
        std::memcpy(NextSlot(), head.bytes.get(), size_t(g_Live.frameBytes));
        QueueEntry(true);
        if (head.repeats > 1) {
            --head.repeats;
            head.inRing = true;
        } else {
            Pop();
        }
        return;
    }
    if (head.repeats > 1) {
        --head.repeats;
    } else {
        Pop();
    }
    QueueEntry(false);
}

// Without an encoder to take them, held frames are dropped rather than waited for.
void DropOverflow() {
    while (!g_Live.overflow.empty()) Pop();
}

void SendProgress(HWND window, int32_t done, int32_t initial) {
    if (initial > 0) SendMessage(window, WM_WAIT_PROGRESS, WPARAM(done * 100 / initial), 0);
}

void DrainAll(HWND window) {
    const int32_t initial = static_cast<int32_t>(g_Live.overflow.size());
    while (!g_Live.overflow.empty()) {
        if (!LiveEncoderAlive()) {
            DropOverflow();
            break;
        }
        // Waits in short steps, so an encoder that dies meanwhile is noticed.
        ipc::WaitEvent(Video()->m_hFrameTaken, 200);
        if (RingHasRoom()) {
            DrainOne();
            SendProgress(window, initial - static_cast<int32_t>(g_Live.overflow.size()), initial);
        }
    }
}

void WaitEncoder(HWND window) {
    VideoRingHeader* ring = Video();
    const int32_t initial = Interlocked(ring->m_EntriesPending).load();
    int32_t previous = initial;
    while (Interlocked(ring->m_EntriesPending).load() != 0 && LiveEncoderAlive()) {
        ipc::SetEvent(ring->m_hFrameReady);
        const bool taken = ipc::WaitEvent(ring->m_hFrameTaken, previous < 10 ? 2000 : 200);
        const int32_t pending = Interlocked(ring->m_EntriesPending).load();
        if (pending != previous) {
            previous = pending;
            SendProgress(window, initial - previous, initial);
        } else if (!taken && previous < 10) {
            break;
        }
    }
}

void WaitingWindow() {
    if (!LiveEncoderAlive()) {
        DropOverflow();
        return;
    }
    // The task window names the window that shows the wait; the player thread waits for its
    // answer while still serving commands sent to it.
    HWND waiting = nullptr;
    UniqueFd answered(ipc::CreateEvent());
    if (PostMessage(g_Player.notifyWindow, WM_WAIT_REQUEST, reinterpret_cast<WPARAM>(&waiting),
                    answered.get())) {
        // The receiver fills `waiting`, then sets the event: taking the event (it resets)
        // orders that write before the read below.
        if (WaitServingSentMessages(answered.get(), -1) == 1) ipc::WaitEvent(answered.get(), 0);
    }
    SendMessage(waiting, WM_WAIT_BEGIN, 0, 0);
    DrainAll(waiting);
    WaitEncoder(waiting);
    SendMessage(waiting, WM_WAIT_END, 0, 0);
}

void ReleaseRenderTarget() {
    g_Live.target.Release();
    g_Live.cropOutput.clear();
    g_Live.cropOutput.shrink_to_fit();
}

// Effects, watermark, crop copy and preview shading; shows the frame. Returns the picture to
// record (output size, stride W x 4).
const uint8_t* ProcessFrame() {
    std::lock_guard lock(FrameLock());
    uint8_t* render = g_Live.target.pixels();
    const int32_t pw = g_Live.target.width(), ph = g_Live.target.height();
    g_Live.target.Adjust();
    // The watermark's rectangle is in output pixels: drawn into the output picture after the
    // crop copy, and into the shown frame where that picture lies in it.
    const int32_t markLeft = Word(g_TaskInfo.m_WatermarkLeft).load();
    const int32_t markTop = Word(g_TaskInfo.m_WatermarkTop).load();
    const int32_t markWidth = Word(g_TaskInfo.m_WatermarkWidth).load();
    const int32_t markHeight = Word(g_TaskInfo.m_WatermarkHeight).load();
    const uint8_t* result = render;
    const CropGeometry& c = g_Live.crop;
    if (!c.active) {
        g_Live.target.DrawWatermark(render, pw, ph, markLeft, markTop, markWidth, markHeight);
    } else {
        const int32_t w = g_Job.width;
        for (int32_t row = 0; row < c.contentHeight; ++row) {
            const int32_t sy = c.cropY + row, dy = c.offsetY + row;
            if (sy < 0 || sy >= ph || dy < 0 || dy >= g_Job.height) continue;
            const int32_t columns = std::min({c.contentWidth, pw - c.cropX, w - c.offsetX});
            if (columns <= 0 || c.cropX < 0 || c.offsetX < 0) continue;
            std::memcpy(&g_Live.cropOutput[(size_t(dy) * w + c.offsetX) * 4],
                        render + (size_t(sy) * pw + c.cropX) * 4, size_t(columns) * 4);
        }
        g_Live.target.DrawWatermark(g_Live.cropOutput.data(), w, g_Job.height, markLeft, markTop,
                                    markWidth, markHeight);
        TrimShading(render, pw, ph, c.cropX, c.cropY, c.cropX + c.contentWidth,
                    c.cropY + c.contentHeight);
        g_Live.target.DrawWatermark(render, pw, ph, markLeft - c.offsetX + c.cropX,
                                    markTop - c.offsetY + c.cropY, markWidth, markHeight);
        result = g_Live.cropOutput.data();
    }
    PostMessage(std::atomic_ref<HWND>(g_Player.rendererWindow).load(), WM_RENDERER_FRAME,
                reinterpret_cast<WPARAM>(render), 0);
    return result;
}

void Convert(const uint8_t* picture, uint8_t* target) {
    const int32_t w = g_Job.width, h = g_Job.height;
    ConvertToI420(picture, w, h, w * 4, target, target + size_t(w) * h,
                  target + size_t(w) * h * 5 / 4, w, w / 2);
}

std::unique_ptr<uint8_t[]> TakeBuffer() {
    if (g_Live.freeList.empty()) {
        return std::unique_ptr<uint8_t[]>(new uint8_t[size_t(g_Live.frameBytes)]);
    }
    std::unique_ptr<uint8_t[]> buffer = std::move(g_Live.freeList.back());
    g_Live.freeList.pop_back();
    return buffer;
}

// The pending picture becomes a new queue entry: into the next slot, or (handed over, not
// copied) to the overflow queue.
void QueuePendingAsNewFrame() {
    g_Live.pendingFresh = false;
    if (!g_Live.overflow.empty() || !RingHasRoom()) {
        OverflowFrame frame;
        frame.bytes = std::move(g_Live.pending);
        g_Live.overflow.push_back(std::move(frame));
        g_Live.pending = TakeBuffer();
        return;
    }
    std::memcpy(NextSlot(), g_Live.pending.get(), size_t(g_Live.frameBytes));
    QueueEntry(true);
}

void QueueRepeat() {
    if (!g_Live.overflow.empty()) {
        ++g_Live.overflow.back().repeats;
        if (RingHasRoom()) DrainOne();
        return;
    }
    if (Interlocked(Video()->m_EntriesPending).load() >= kQueueEntries) WaitingWindow();
    if (!LiveEncoderAlive()) return;
    QueueEntry(false);
}

// One clock step's frame: the pending picture, new or repeated.
void RecordPending() {
    // Nothing was drawn yet: there is no frame to record.
    if (!g_Live.pending) return;
    ++g_Job.framesRecorded;
    if (!Video() || !g_Live.slotY[0] || !LiveEncoderAlive()) return;
    if (!g_Live.pendingFresh) {
        QueueRepeat();
        return;
    }
    if (!g_Live.overflow.empty() && RingHasRoom()) DrainOne();
    if (g_Live.overflow.size() >= kOverflowLimit) WaitingWindow();
    if (!LiveEncoderAlive()) return;
    QueuePendingAsNewFrame();
}

// ---- Player callbacks ------------------------------------------------------------------------

int RecordStart() {
    ArmInputScript();
    g_Live.entryCounter = 0;
    g_Job.framesRecorded = 0;
    g_Live.overflow.clear();
    g_Live.freeList.clear();
    g_Live.currentSlot = -1;
    g_Live.audioBytes = 0;
    g_Live.pending.reset();
    g_Live.pendingFresh = false;
    const int32_t w = g_Job.width, h = g_Job.height;
    g_Live.frameBytes = w * h * 3 / 2;
    for (int32_t k = 0; k < kSlotCount; ++k) {
        uint8_t* slots = g_Job.videoRings[0].slots();
        g_Live.slotY[k] = slots ? slots + size_t(k) * g_Live.frameBytes : nullptr;
    }
    g_Live.target.Create(g_Player.playerWidth, g_Player.playerHeight);
    if (g_Live.crop.active) g_Live.cropOutput.assign(size_t(w) * h * 4, 0);
    g_Live.target.ChooseEffects();
    g_Live.target.PrepareWatermark();
    return 0;
}

int RecordCommand(UINT) {
    return 0;
}

int RecordDrawDC(flash::HDC* dc) {
    *dc = g_Live.target.dc();
    return 0;
}

// Once the clip or the movie has ended, the steps until the stop arrives are not part of the
// recording: the desktop run stops from its window's next turn, which may come many steps later
// on a busy machine.
bool RecordingEnded() {
    return Word(g_Player.finished).load() != 0;
}

int RecordFrame(BOOL32 forced) {
    if (!g_Live.target.pixels() || RecordingEnded()) return 0;
    const uint8_t* picture = ProcessFrame();
    // A clock step's draw: the step records the picture it began with. Redraws, seeks and the
    // first picture only replace the picture the next step records.
    if (!forced) RecordPending();
    if (!g_Live.pending) g_Live.pending = TakeBuffer();
    Convert(picture, g_Live.pending.get());
    g_Live.pendingFresh = true;
    return 0;
}

int RepeatLastFrame() {
    if (RecordingEnded()) return 0;
    RecordPending();
    return 0;
}

int RecordAudio(const uint8_t* data, UINT bytes) {
    if (RecordingEnded()) return 0;
    AudioRing& ring = g_Job.audioRings[0];
    if (g_Job.tempAudio) {
        [[maybe_unused]] ssize_t n = ::write(g_Job.tempAudio.get(), data, bytes);
    }
    AudioRingHeader* header = ring.header();
    uint8_t* bytesAt = ring.data();
    if (!header || !LiveEncoderAlive()) return 0;
    if (!g_Live.overflow.empty() && RingHasRoom()) DrainOne();
    if (int64_t{Interlocked(header->m_BytesQueued).load()} + bytes > kAudioRingSize) {
        WaitingWindow();
    }
    const uint32_t at = g_Live.audioBytes & kAudioRingMask;
    const uint32_t first = std::min<uint32_t>(bytes, kAudioRingSize - at);
    std::memcpy(bytesAt + at, data, first);
    if (first < bytes) std::memcpy(bytesAt, data + first, bytes - first);
    Interlocked(header->m_BytesQueued).fetch_add(static_cast<int32_t>(bytes));
    ipc::SetEvent(header->m_hDataReady);
    g_Live.audioBytes += bytes;
    return 0;
}

int RecordEnd() {
    DisarmInputScript();
    if (!g_Live.overflow.empty()) {
        HWND lifecycle = std::atomic_ref<HWND>(g_Player.lifecycleWindow).load();
        SendMessage(lifecycle, WM_WAIT_BEGIN, 0, 0);
        DrainAll(lifecycle);
        SendMessage(lifecycle, WM_WAIT_END, 0, 0);
    }
    DropOverflow();
    g_Live.freeList.clear();
    // The picture the stop came before is not part of the recording.
    g_Live.pending.reset();
    ReleaseRenderTarget();
    FinishLiveEncoder();
    return 0;
}

// "<root>/<name>", or "<root>/<name>(n)" with the first n that names nothing yet.
std::u16string FreeFolderName(std::u16string_view root, std::u16string_view name) {
    std::u16string candidate = std::u16string(root) + u"/" + std::u16string(name);
    for (int n = 1; std::filesystem::exists(
             std::filesystem::symlink_status(std::filesystem::path(ToUtf8(candidate))));
         ++n) {
        candidate = std::u16string(root) + u"/" + std::u16string(name) + u"(" +
                    FromUtf8(std::to_string(n)) + u")";
    }
    return candidate;
}

}  // namespace

extern "C" int32_t StartRecording(HWND lifecycle, HWND host, HWND task) {
    if (PlayerThreadRunning()) {
        LogMessage(kLogError, "The player is still running; stop it before recording\n");
        g_Job.result.store(kRecordingPlayerBusy);
        return 0;
    }
    g_Job.Reset();
    g_Live.crop = {};
    std::memset(g_OutputPath, 0, sizeof(g_OutputPath));
    g_Player = {};
    g_Player.previewHost = host;
    g_Player.notifyWindow = task;

    const std::u16string base = TitleFromPath(View(g_TaskInfo.m_FlashFile));
    const std::u16string folder = FreeFolderName(View(g_Settings.m_OutputFolder), base);
    CopyBounded(g_OutputPath, folder);
    if (::mkdir(ToUtf8(View(g_OutputPath)).c_str(), 0777) != 0) {
        LogMessage(kLogError, "Faild(%d) to CreateDirectory:%s\n", errno,
                   ToUtf8(View(g_OutputPath)).c_str());
        g_Job.result.store(kRecordingNoFolder);
        return 0;
    }
    const BOOL32 switches[3] = {g_TaskInfo.m_bWebM, g_TaskInfo.m_bMP4, g_TaskInfo.m_bOgg};
    for (int32_t index : kFormatOrder) {
        if (switches[index]) g_Job.formats[g_Job.formatCount++] = index;
    }
    if (g_Job.formatCount >= 2) {
        // Nameless, so it goes away with the process whatever happens.
        g_Job.tempAudio =
            UniqueFd(::open(TempFolder().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (!g_Job.tempAudio) {
            std::string pattern = TempFolder() + "/tempaudioXXXXXX";
            g_Job.tempAudio = UniqueFd(::mkostemp(pattern.data(), O_CLOEXEC));
            if (g_Job.tempAudio) ::unlink(pattern.c_str());
        }
    }
    g_Live.crop = ComputeCropGeometry(
        g_TaskInfo.m_SrcWidth, g_TaskInfo.m_SrcHeight, g_TaskInfo.m_TrimLeft, g_TaskInfo.m_TrimTop,
        g_TaskInfo.m_TrimWidth, g_TaskInfo.m_TrimHeight, g_TaskInfo.m_Width, g_TaskInfo.m_Height);
    g_Job.width = g_TaskInfo.m_Width;
    g_Job.height = g_TaskInfo.m_Height;
    CreateVideoRing(g_Job.videoRings[0], true, g_Job.width, g_Job.height);
    CreateAudioRing(g_Job.audioRings[0], true);
    StartEncoder(g_Job.formats[0], 0, 0);
    g_Player.playerWidth = g_Live.crop.playerWidth;
    g_Player.playerHeight = g_Live.crop.playerHeight;
    g_PlayerCallbacks = {RecordStart,     RecordCommand, RecordDrawDC, RecordFrame,
                         RepeatLastFrame, RecordAudio,   RecordEnd};
    StartPlayerThread(lifecycle);
    return 0;
}

}  // namespace mervane
