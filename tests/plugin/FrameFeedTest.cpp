// The feed plug-in loaded as the decoder loads it, with the test in the encoders' and the
// engine's place: the slot table, queuing to one or two rings, waiting for free slots, the end of
// the stream and the window records.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/ipc/Ipc.h"
#include "engine/platform/UniqueFd.h"
#include "framefeed/FrameFeed.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/tools/EncoderHarness.h"

namespace {

using namespace encoder_harness;
using mervane::ipc::Interlocked;
using testing_support::TempDir;
namespace blocks = mervane::blocks;

// Asks for the child's exit without reaping it: WNOWAIT leaves the child waitable for WaitChild
// later, and with WNOHANG a child still running leaves the zeroed si_pid at 0, so only an exited
// child matches.
bool HasExited(pid_t child) {
    siginfo_t info{};
    return ::waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == child;
}

// Fixture that stands in for the decoder, the encoders and the engine: SetUp loads a fresh library
// and fills feed_, MakeBlocks builds the shared rings and control block, and each test then calls
// the plug-in through feed_ and plays the encoder side on the rings.
class FrameFeed : public testing::Test {
protected:
    void SetUp() override {
        // A private copy of the library, so every test starts from the state at load.
        const std::string copy = dir_.File("libframefeed.so");
        std::filesystem::copy_file(testing_support::BinPath("libframefeed.so"), copy);
        // RTLD_NOW resolves every symbol at load, so an unresolved one fails this assertion
        // instead of failing partway through a test.
        library_ = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << ::dlerror();
        // The exported symbol is an array of function pointers indexed by ordinal; the feed table
        // is reached only through entry kOrdGetFeedTable.
        ordinals_ = static_cast<const FramefeedFunction*>(::dlsym(library_, "g_FramefeedOrdinals"));
        ASSERT_NE(ordinals_, nullptr);
        ASSERT_NE(ordinals_[kOrdGetFeedTable], nullptr);
        // Fills feed_, which every test then calls through; nothing else is looked up by name.
        reinterpret_cast<GetFeedTableFunction>(ordinals_[kOrdGetFeedTable])(0, &feed_);
    }
    void TearDown() override {
        // library_ stays null when dlopen failed, so there is nothing to close.
        if (library_) ::dlclose(library_);
    }

    // Rings of `encoders` transcode encoders (ring 0 holding the slots) and the control block.
    void MakeBlocks(int encoders, int width = 64, int height = 48) {
        width_ = width;
        height_ = height;
        // Ring 0 is built with slot storage and ring 1 without; the open test relies on this to
        // check that the plug-in refuses a slotless first ring.
        rings_[0] = std::make_unique<VideoRing>(width, height, true);
        rings_[1] = std::make_unique<VideoRing>(width, height, false);
        control_ = std::make_unique<SharedBlock>(sizeof(TranscodeControl));
        TranscodeControl& control = Control();
        control.m_cEncoders = encoders;
        control.m_Width = width;
        control.m_Height = height;
        // Only the first `encoders` entries get handles, so with one encoder entry 1 stays zero
        // unless a test sets it.
        for (int i = 0; i < encoders; ++i) control.m_hVideoStream[i] = rings_[i]->Handle();
        // The plug-in writes its window records into this pipe, and window_ reads them back.
        control.m_hwndMessage = window_.WriteEnd();
        // The job carries only the control block's handle; FeedOpen has to reach the size and both
        // rings through it.
        job_.m_hTranscodeControl = control_->Handle();
    }
    TranscodeControl& Control() { return control_->As<TranscodeControl>(); }
    VideoRingHeader& Ring(int i) { return rings_[i]->Header(); }

    // The encoder's part: everything consumed and released.
    void ReleaseAll(int i) {
        // Zeroing both counters makes the ring look empty, so the next FeedGetBuffer never waits
        // for a free slot.
        Interlocked(Ring(i).m_EntriesPending).store(0);
        Interlocked(Ring(i).m_SlotsInUse).store(0);
        // Consumes the ready signal so a later check of m_hFrameReady sees only signals raised
        // after this point.
        TakeSignal(Ring(i).m_hFrameReady);
    }

    void Deliver() {
        uint8_t* planes[3];
        int32_t strides[3];
        // One picture through the plug-in: take a slot, then submit it without writing the planes;
        // both calls must return 0.
        ASSERT_EQ(feed_.FeedGetBuffer(planes, strides, 0, 0), 0);
        ASSERT_EQ(feed_.FeedSubmit(0, 0, 0, 0), 0);
    }

    TempDir dir_;
    void* library_ = nullptr;
    const FramefeedFunction* ordinals_ = nullptr;
    FramefeedTable feed_{};
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<VideoRing> rings_[2];
    std::unique_ptr<SharedBlock> control_;
    WindowPipe window_;
    DecoderJob job_{};
};

TEST_F(FrameFeed, TableComesThroughOrdinalOneOnly) {
    // Ordinal 0 is empty; ordinal one is the only way in.
    EXPECT_EQ(ordinals_[0], nullptr);
    // The entry points are not exported under their own names, only through the table.
    EXPECT_EQ(::dlsym(library_, "GetFeedTable"), nullptr);
    EXPECT_EQ(::dlsym(library_, "FeedOpen"), nullptr);
    // Reads the table as 12 pointer-sized entries and expects each one to be filled.
    const auto* entries = reinterpret_cast<void* const*>(&feed_);
    for (int i = 0; i < 12; ++i) EXPECT_NE(entries[i], nullptr) << i;
    // Both entries point to the same function.
    EXPECT_EQ(reinterpret_cast<void*>(feed_.FeedNop1Again),
              reinterpret_cast<void*>(feed_.FeedNop1));
    EXPECT_EQ(feed_.FeedNop1(1, 2), 0);
    EXPECT_EQ(feed_.FeedNop2(1, 2, 3, 4, 5, 6, 7, 8, 9), 0);
    EXPECT_EQ(feed_.FeedNop3(1, 2, 3), 0);
    EXPECT_EQ(feed_.FeedNop6(1), 0);
}

TEST_F(FrameFeed, OpenTakesTheSizeFromTheControlBlock) {
    MakeBlocks(2, 64, 48);
    ASSERT_EQ(feed_.FeedOpen(&job_), 0);
    int32_t format = -1, width = 0, height = 0;
    // The format is 0, and the size comes from the control block that MakeBlocks filled with 64 x
    // 48.
    feed_.FeedGetFormat(&format, &width, &height);
    EXPECT_EQ(format, 0);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
}

// name becomes the instance's test name; result is what FeedCheckSize must return for the five
// arguments.
struct CheckSizeCase {
    const char* name;
    int32_t flag, w1, h1, w2, h2;
    int32_t result;
};

// Lets gtest print a failing case as its arguments and expected result instead of raw bytes.
void PrintTo(const CheckSizeCase& c, std::ostream* out) {
    *out << "(" << c.flag << ", " << c.w1 << ", " << c.h1 << ", " << c.w2 << ", " << c.h2 << ") -> "
         << c.result;
}

class FrameFeedCheckSize : public FrameFeed, public testing::WithParamInterface<CheckSizeCase> {};

TEST_P(FrameFeedCheckSize, AcceptsOnlyItsOwnSizeWithFlagZero) {
    MakeBlocks(1, 64, 48);
    ASSERT_EQ(feed_.FeedOpen(&job_), 0);
    const CheckSizeCase& c = GetParam();
    // Opened at 64 x 48, so only flag 0 with both sizes equal to 64 x 48 returns 0; any other flag
    // or either size differing returns -1.
    EXPECT_EQ(feed_.FeedCheckSize(c.flag, c.w1, c.h1, c.w2, c.h2), c.result);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameFeedCheckSize,
                         testing::Values(CheckSizeCase{"Own", 0, 64, 48, 64, 48, 0},
                                         CheckSizeCase{"FlagOne", 1, 64, 48, 64, 48, -1},
                                         CheckSizeCase{"SecondTaller", 0, 64, 48, 64, 50, -1},
                                         CheckSizeCase{"FirstTaller", 0, 64, 50, 64, 48, -1},
                                         CheckSizeCase{"FirstNarrower", 0, 62, 48, 64, 48, -1},
                                         CheckSizeCase{"SecondWider", 0, 64, 48, 66, 48, -1}),
                         [](const testing::TestParamInfo<CheckSizeCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(FrameFeed, OpenFailsWhenAViewCannotBeMapped) {
    MakeBlocks(2);
    DecoderJob noControl{};
    const mervane::UniqueFd event(mervane::ipc::CreateEvent());
    // An event descriptor where a mapping is expected, so mapping the control block fails.
    noControl.m_hTranscodeControl = event.get();  // not a mapping
    EXPECT_EQ(feed_.FeedOpen(&noControl), -1);

    // A descriptor number the test assumes is not open, so mapping ring 1 fails even though ring 0
    // is valid.
    Control().m_hVideoStream[1] = 987;  // not open
    EXPECT_EQ(feed_.FeedOpen(&job_), -1);

    // Ring 0 must hold the frame slots.
    Control().m_hVideoStream[1] = rings_[1]->Handle();
    // Both entries name the ring built without slots.
    Control().m_hVideoStream[0] = rings_[1]->Handle();
    EXPECT_EQ(feed_.FeedOpen(&job_), -1);
}

// Where picture n's planes lie in ring 0, as offsets from the ring's start.
struct SlotOffsets {
    size_t y, u, v;
};
// Each slot holds one 4:2:0 picture of area * 3 / 2 bytes, with 16 slots chosen by n & 15; U
// follows Y at +area and V at +area * 5 / 4. For 64 x 48, area is 3072, so n = 17 uses slot 1 at
// kVideoSlotsOffset + 4608 with U 3072 and V 3840 further on. For the odd 65 x 49, 3 * 3185 / 2
// rounds 4777.5 down to 4777.
SlotOffsets ExpectedSlot(int width, int height, int n) {
    const size_t area = size_t(width) * size_t(height);
    const size_t y = blocks::kVideoSlotsOffset + (3 * area * size_t(n & 15)) / 2;
    return {y, y + area, y + (5 * area) / 4};
}

class FrameFeedSlots : public FrameFeed, public testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(FrameFeedSlots, PicturesGoToTheSlotsInTurnAndTheSeventeenthReusesSlotZero) {
    const auto [width, height] = GetParam();
    MakeBlocks(2, width, height);
    ASSERT_EQ(feed_.FeedOpen(&job_), 0);
    uint8_t* ring0 = reinterpret_cast<uint8_t*>(&Ring(0));
    for (int n = 0; n < 17; ++n) {
        SCOPED_TRACE(n);
        uint8_t* planes[3] = {};
        int32_t strides[3] = {};
        ASSERT_EQ(feed_.FeedGetBuffer(planes, strides, 0, 0), 0);
        // The chroma strides are width / 2 rounded down, so 32 for a width of 65.
        EXPECT_EQ(strides[0], width);
        EXPECT_EQ(strides[1], width / 2);
        EXPECT_EQ(strides[2], width / 2);
        // Marks written through the plug-in's addresses show up at the slot's offsets.
        const uint8_t mark = uint8_t(n + 1);
        // Writes through the plug-in's pointers, read back through the test's own mapping of ring
        // 0, so both must address the same slot.
        planes[0][0] = mark;
        planes[1][0] = uint8_t(mark + 100);
        planes[2][0] = uint8_t(mark + 200);
        const SlotOffsets expected = ExpectedSlot(width, height, n);
        EXPECT_EQ(ring0[expected.y], mark);
        EXPECT_EQ(ring0[expected.u], uint8_t(mark + 100));
        EXPECT_EQ(ring0[expected.v], uint8_t(mark + 200));
        ASSERT_EQ(feed_.FeedSubmit(0, 0, 0, 0), 0);
        // Queue entry n names the slot that picture n used, in both rings; the seventeenth picture
        // (n = 16) puts slot 0 back in use.
        EXPECT_EQ(Ring(0).m_SlotQueue[n], uint8_t(n & 15));
        EXPECT_EQ(Ring(1).m_SlotQueue[n], uint8_t(n & 15));
        // Freeing both rings after each picture keeps GetBuffer from waiting for a free slot.
        ReleaseAll(0);
        ReleaseAll(1);
    }
}

// 65 x 49 checks the odd sizes, whose half-width strides and slot offsets round down.
INSTANTIATE_TEST_SUITE_P(Sizes, FrameFeedSlots,
                         testing::Values(std::pair{64, 48}, std::pair{65, 49}, std::pair{640, 480}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& param) {
                             return std::to_string(param.param.first) + "x" +
                                    std::to_string(param.param.second);
                         });

TEST_F(FrameFeed, SubmitQueuesEachPictureOnceToBothRings) {
    MakeBlocks(2);
    ASSERT_EQ(feed_.FeedOpen(&job_), 0);
    // Nothing is released, so the counters show every submit.
    for (int n = 0; n < 3; ++n) Deliver();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Each submit counts one slot in use and one pending entry on each ring, and queues the
        // same slot index to both.
        EXPECT_EQ(Ring(i).m_SlotsInUse, 3);
        EXPECT_EQ(Ring(i).m_EntriesPending, 3);
        EXPECT_EQ(Ring(i).m_SlotQueue[0], 0);
        EXPECT_EQ(Ring(i).m_SlotQueue[1], 1);
        EXPECT_EQ(Ring(i).m_SlotQueue[2], 2);
        EXPECT_EQ(Ring(i).m_bEndOfStream, 0);
        // Submit set each ring's ready signal.
        EXPECT_TRUE(TakeSignal(Ring(i).m_hFrameReady));
    }
    // The control block counts every submitted picture.
    EXPECT_EQ(Control().m_CurrentFrame, 3);
}

TEST_F(FrameFeed, TheSubmitAfter1024WritesQueueEntryZeroAgain) {
    MakeBlocks(2);
    ASSERT_EQ(feed_.FeedOpen(&job_), 0);
    for (int n = 0; n < 1025; ++n) {
        Deliver();
        // Overwriting entry 0 after the first picture means the final check passes only if a later
        // submit wrote entry 0 again.
        if (n == 0) Ring(0).m_SlotQueue[0] = Ring(1).m_SlotQueue[0] = 0xEE;
        ReleaseAll(0);
        ReleaseAll(1);
    }
    // The 1025th picture (n = 1024) lands in queue entry 0 and uses slot 1024 & 15 = 0.
    EXPECT_EQ(Ring(0).m_SlotQueue[0], 1024 & 15);
    EXPECT_EQ(Ring(1).m_SlotQueue[0], 1024 & 15);
    // Entry 1 still holds slot 1 from the second picture, so the wrap rewrote only entry 0.
    EXPECT_EQ(Ring(0).m_SlotQueue[1], 1);
    EXPECT_EQ(Control().m_CurrentFrame, 1025);
}

class FrameFeedFullRing : public FrameFeed, public testing::WithParamInterface<int> {};

TEST_P(FrameFeedFullRing, GetBufferWaitsUntilTheEncoderFreesASlot) {
    const int full = GetParam();
    MakeBlocks(2);
    ASSERT_EQ(feed_.FeedOpen(&job_), 0);
    // 16 slots in use is a full ring.
    Interlocked(Ring(full).m_SlotsInUse).store(16);
    const int taken = Ring(full).m_hFrameTaken;

    std::atomic<bool> returned{false};
    uint8_t* planes[3] = {};
    int32_t strides[3] = {};
    // Runs GetBuffer on its own thread because it blocks while either ring is full.
    std::thread decoder([&] {
        feed_.FeedGetBuffer(planes, strides, 0, 0);
        returned = true;
    });
    // A signal without a free slot: the plug-in reads it, finds the ring still full and waits.
    mervane::ipc::SetEvent(taken);
    // The signal must be consumed by the plug-in while GetBuffer has still not returned.
    EXPECT_TRUE(WaitSignalTaken(taken, [&] { return returned.load(); }));
    EXPECT_FALSE(returned.load());

    // Frees one slot; the next signal lets GetBuffer return.
    Interlocked(Ring(full).m_SlotsInUse).store(15);
    mervane::ipc::SetEvent(taken);
    decoder.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(strides[0], width_);
    planes[0][0] = 0x5A;
    // No picture was submitted before, so the buffer it returned is slot 0 at the start of the
    // slot area.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&Ring(0))[blocks::kVideoSlotsOffset], 0x5A);
}

INSTANTIATE_TEST_SUITE_P(Rings, FrameFeedFullRing, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& param) {
                             return "Ring" + std::to_string(param.param);
                         });

TEST_F(FrameFeed, EndDrainsRingZeroThenRingOneThenReportsAndExits) {
    MakeBlocks(2);
    ASSERT_EQ(feed_.FeedOpen(&job_), 0);
    // Three pictures stay in use on each ring; the ready signals are taken so the next one comes
    // from FeedEnd.
    for (int n = 0; n < 3; ++n) Deliver();
    for (int i = 0; i < 2; ++i) TakeSignal(Ring(i).m_hFrameReady);

    // Flushes stdio before fork so buffered output is not written twice.
    std::fflush(nullptr);
    // FeedEnd ends the process it runs in, so it runs in a child while the parent plays the
    // encoders.
    const pid_t child = ::fork();
    if (child == 0) {
        feed_.FeedEnd();
        ::_exit(99);  // not reached
    }
    ASSERT_GT(child, 0);
    // Ring 0 ends first; ring 1 waits until ring 0 has released every slot.
    ASSERT_TRUE(mervane::ipc::WaitEvent(Ring(0).m_hFrameReady));
    EXPECT_EQ(Ring(0).m_bEndOfStream, 1);
    EXPECT_EQ(Ring(1).m_bEndOfStream, 0);

    // One slot is still in use on ring 0, so ring 1 must not be ended yet.
    Interlocked(Ring(0).m_SlotsInUse).store(1);
    mervane::ipc::SetEvent(Ring(0).m_hFrameTaken);
    // The child takes the signal, finds a slot still in use and keeps waiting instead of exiting.
    EXPECT_TRUE(WaitSignalTaken(Ring(0).m_hFrameTaken, [&] { return HasExited(child); }));
    EXPECT_EQ(Ring(1).m_bEndOfStream, 0);
    EXPECT_FALSE(window_.HasRecord());

    // Ring 0 is fully released, so the child moves on and ends ring 1.
    Interlocked(Ring(0).m_SlotsInUse).store(0);
    mervane::ipc::SetEvent(Ring(0).m_hFrameTaken);
    ASSERT_TRUE(mervane::ipc::WaitEvent(Ring(1).m_hFrameReady));
    EXPECT_EQ(Ring(1).m_bEndOfStream, 1);
    EXPECT_FALSE(window_.HasRecord());
    // The child is still waiting for ring 1's slots before it reports.
    EXPECT_FALSE(HasExited(child));

    Interlocked(Ring(1).m_SlotsInUse).store(0);
    mervane::ipc::SetEvent(Ring(1).m_hFrameTaken);
    MervaneWindowRecord record{};
    // Only after ring 1 is released does the done record arrive, with wParam and lParam both 0,
    // and the child exits with 0.
    ASSERT_TRUE(window_.ReadOne(&record));
    EXPECT_EQ(record.message, blocks::WM_TRANSCODE_DONE);
    EXPECT_EQ(record.wParam, 0u);
    EXPECT_EQ(record.lParam, 0);
    EXPECT_EQ(WaitChild(child), 0);
}

TEST_F(FrameFeed, OneEncoderLeavesTheSecondRingUntouched) {
    MakeBlocks(1);
    // A real ring in the second entry shows whether the plug-in touches it.
    Control().m_hVideoStream[1] = rings_[1]->Handle();
    ASSERT_EQ(feed_.FeedOpen(&job_), 0);
    for (int n = 0; n < 2; ++n) Deliver();
    EXPECT_EQ(Ring(0).m_EntriesPending, 2);
    // Ring 0 is released before the end, so FeedEnd can finish without the parent doing anything
    // more.
    Interlocked(Ring(0).m_SlotsInUse).store(0);

    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        feed_.FeedEnd();
        ::_exit(99);
    }
    ASSERT_GT(child, 0);
    EXPECT_EQ(WaitChild(child), 0);
    EXPECT_EQ(Ring(0).m_bEndOfStream, 1);
    const VideoRingHeader& second = Ring(1);
    // With one encoder every field of ring 1 keeps its zero start, and its ready signal is never
    // set.
    EXPECT_EQ(second.m_SlotsInUse, 0);
    EXPECT_EQ(second.m_EntriesPending, 0);
    EXPECT_EQ(second.m_bEndOfStream, 0);
    EXPECT_EQ(second.m_SlotQueue[0], 0);
    EXPECT_FALSE(IsSignalled(second.m_hFrameReady));
    const auto records = window_.ReadAllAfterClose();
    // The end sends exactly one record, the done message with wParam 0.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, blocks::WM_TRANSCODE_DONE);
    EXPECT_EQ(records[0].wParam, 0u);
}

TEST_F(FrameFeed, ErrorReportsMinusOneAndLeavesTheRingsAlone) {
    MakeBlocks(2);
    ASSERT_EQ(feed_.FeedOpen(&job_), 0);
    Deliver();
    // FeedError returns 0 itself but reports the failure as a done record whose wParam has every
    // bit set.
    EXPECT_EQ(feed_.FeedError(0), 0);
    MervaneWindowRecord record{};
    ASSERT_TRUE(window_.ReadOne(&record));
    EXPECT_EQ(record.message, blocks::WM_TRANSCODE_DONE);
    EXPECT_EQ(record.wParam, ~uint64_t(0));
    EXPECT_EQ(record.lParam, 0);
    for (int i = 0; i < 2; ++i) {
        // The delivered picture stays in use and no end of stream is marked: an error does not
        // drain or end the rings.
        EXPECT_EQ(Ring(i).m_SlotsInUse, 1);
        EXPECT_EQ(Ring(i).m_bEndOfStream, 0);
    }
}

}  // namespace
