// The preview renderer: fitting, newest-frame presentation, scaling and the routing of input.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/platform/SharedWord.h"
#include "engine/player/PlayerThread.h"
#include "engine/player/PlayerMessages.h"
#include "engine/player/PreviewRenderer.h"
#include "engine/player/VirtualClock.h"
#include "tests/player/PreviewHarness.h"

namespace mervane {
namespace {

using ::testing_support::PreviewHarness;
using ::testing_support::Received;

// Each case is movie size, client size, and the expected fit. Worked examples: 640x480 into
// 320x400 scales by 0.5 to 320x240, with top (400-240)/2 = 80. Into 400x200, the width is
// 640*200/480 = 266, with left (400-266)/2 = 67. Into 1000x1000 it is not enlarged, so it sits
// centred at (180, 260).
TEST(FitPreview, NeverEnlargesAndKeepsTheAspectRatioCentred) {
    struct Case {
        int mw, mh, cw, ch;
        PreviewFit fit;
    } cases[] = {
        {640, 480, 1000, 1000, {180, 260, 640, 480}},
        {640, 480, 320, 400, {0, 80, 320, 240}},
        {640, 480, 400, 200, {67, 0, 266, 200}},
        {640, 480, 640, 480, {0, 0, 640, 480}},
        {640, 480, 639, 480, {0, 0, 639, 479}},
        {100, 400, 300, 200, {125, 0, 50, 200}},
        {640, 480, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const PreviewFit fit = FitPreview(c.mw, c.mh, c.cw, c.ch);
        EXPECT_EQ(fit.left, c.fit.left) << c.cw << "x" << c.ch;
        EXPECT_EQ(fit.top, c.fit.top) << c.cw << "x" << c.ch;
        EXPECT_EQ(fit.width, c.fit.width) << c.cw << "x" << c.ch;
        EXPECT_EQ(fit.height, c.fit.height) << c.cw << "x" << c.ch;
    }
}

// The stripe case expects each output pixel halfway between 0 and 200, that is 100. The ramp case
// expects an exact copy at equal size.
TEST(ScaleBilinear, FlatStaysFlatAndHalvingAveragesNeighbours) {
    std::vector<uint8_t> flat(8 * 6 * 4, 0x5A), out(3 * 2 * 4, 0);
    ScaleBilinear(flat.data(), 8, 6, 32, out.data(), 3, 2, 12);
    for (uint8_t v : out) EXPECT_EQ(v, 0x5A);

    // Columns alternating 0 and 200: halving samples between each pair.
    std::vector<uint8_t> stripes(4 * 2 * 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) std::memset(&stripes[(y * 4 + x) * 4], x % 2 ? 200 : 0, 4);
    std::vector<uint8_t> half(2 * 1 * 4);
    ScaleBilinear(stripes.data(), 4, 2, 16, half.data(), 2, 1, 8);
    EXPECT_EQ(half[0], 100);
    EXPECT_EQ(half[4], 100);

    // Same size is a copy.
    std::vector<uint8_t> ramp(5 * 3 * 4), copy(5 * 3 * 4);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i * 7);
    ScaleBilinear(ramp.data(), 5, 3, 20, copy.data(), 5, 3, 20);
    EXPECT_EQ(copy, ramp);
}

class RendererTest : public ::testing::Test {
protected:
    // The four frames are filled flat with 10, 20, 30 and 40. Frame 2 therefore reads 0x1E1E1E and
    // frame 3 reads 0x282828.
    void SetUp() override {
        g_Player = {};
        g_Player.playerWidth = 40;
        g_Player.playerHeight = 30;
        g_Player.previewHost = ui_.host();
        ResetClock(4);
        frames_.resize(4, std::vector<uint8_t>(40 * 30 * 4));
        for (size_t i = 0; i < frames_.size(); ++i) {
            std::fill(frames_[i].begin(), frames_[i].end(), uint8_t(10 * (i + 1)));
        }
    }
    void TearDown() override {
        StopRenderer();
        for (HWND w : {eventWindow_, messageWindow_}) {
            if (w) DestroyWindow(w);
        }
        // Clearing g_Player again leaves later tests a zeroed player.
        g_Player = {};
    }
    // Only the buffer's address travels in wParam, so frames_ must stay alive while the renderer
    // may still read it.
    void PostFrame(size_t i) {
        PostMessage(g_Player.rendererWindow, WM_RENDERER_FRAME,
                    reinterpret_cast<WPARAM>(frames_[i].data()), 0);
    }

    PreviewHarness ui_;
    std::vector<std::vector<uint8_t>> frames_;
    HWND eventWindow_ = nullptr;
    HWND messageWindow_ = nullptr;
};

TEST_F(RendererTest, FitsIntoTheHostAndRefitsWhenAsked) {
    ui_.SetClientSize(100, 100);
    ASSERT_TRUE(StartRenderer());
    PreviewFit placed = ui_.Placement();
    // A 40x30 picture is never enlarged, so in a 100x100 host it is centred: left = (100-40)/2 =
    // 30 and top = (100-30)/2 = 35.
    EXPECT_EQ(placed.left, 30);
    EXPECT_EQ(placed.top, 35);
    EXPECT_EQ(placed.width, 40);
    EXPECT_EQ(placed.height, 30);
    EXPECT_EQ(ui_.cursor.load(), MERVANE_CURSOR_ARROW);

    // A 20x30 client halves the picture to 20x15, with top = (30-15)/2 = 7 after truncation.
    ui_.SetClientSize(20, 30);
    ResizePreview();
    placed = ui_.Placement();
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.top, 7);
    EXPECT_EQ(placed.width, 20);
    EXPECT_EQ(placed.height, 15);
    EXPECT_EQ(g_Player.displayWidth, 20);
    EXPECT_EQ(g_Player.displayHeight, 15);
    PostFrame(2);
    // Frame 2 is filled with 30, which is 0x1E in each channel.
    ASSERT_TRUE(ui_.PumpUntil([&] { return ui_.PicturePixel(0, 0) == 0x1E1E1Eu; }));
    EXPECT_EQ(ui_.pictureWidth, 20);
    EXPECT_EQ(ui_.pictureHeight, 15);
}

// With the gate held, the present of frame 0 stalls while frames 1 to 3 queue. After release
// exactly two presents happen, and the second shows frame 3, whose value 40 is 0x28.
TEST_F(RendererTest, OnlyTheNewestOfTheFramesWaitingIsShown) {
    ASSERT_TRUE(StartRenderer());
    const int before = ui_.Presents();
    ui_.HoldPresents(true);
    PostFrame(0);
    // The renderer is now busy presenting frame 0; three more queue up meanwhile.
    ASSERT_TRUE(ui_.WaitForPresentBlocked(before));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PostFrame(1);
    PostFrame(2);
    PostFrame(3);
    ui_.HoldPresents(false);
    ASSERT_TRUE(ui_.WaitForPresents(before + 2));
    ui_.PumpFor(100);
    EXPECT_EQ(ui_.Presents(), before + 2);
    EXPECT_EQ(ui_.PicturePixel(3, 3), 0x282828u);
}

// With mouseMode 0, a left click or key reaches the movie only while the clock runs, and
// right-button messages go nowhere. With mouseMode 1 or 2, mouse, cancel and capture messages go
// to the editors whether or not the clock runs, and keys reach neither window.
TEST_F(RendererTest, InputGoesToTheMovieOnlyWhilePlayingAndToTheEditorsWhileEditing) {
    std::vector<Received> toMovie, toEditors;
    eventWindow_ = CreateMessageWindow([&](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        toMovie.push_back({m, w, l});
        return 0;
    });
    messageWindow_ = CreateMessageWindow([&](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        toEditors.push_back({m, w, l});
        return 0;
    });
    g_Player.eventWindow = eventWindow_;
    g_Player.messageWindow = messageWindow_;
    ASSERT_TRUE(StartRenderer());

    struct Case {
        int32_t mouseMode;
        int32_t running;
        UINT message;
        bool movie, editors;
    } cases[] = {
        {0, 0, WM_LBUTTONDOWN, false, false},   {0, 1, WM_LBUTTONDOWN, true, false},
        {0, 1, WM_RBUTTONDOWN, false, false},   {0, 1, WM_RBUTTONUP, false, false},
        {0, 1, WM_KEYFIRST, true, false},       {0, 0, WM_KEYFIRST, false, false},
        {1, 1, WM_RBUTTONDOWN, false, true},    {2, 0, WM_MOUSEMOVE, false, true},
        {1, 1, WM_CANCELMODE, false, true},     {1, 1, WM_KEYFIRST, false, false},
        {2, 1, WM_CAPTURECHANGED, false, true},
    };
    for (const Case& c : cases) {
        toMovie.clear();
        toEditors.clear();
        Word(g_Player.mouseMode).store(c.mouseMode);
        Word(g_Clock.running).store(c.running);
        // The position is x 5 in the low word and y 7 in the high word. Where the movie receives
        // it, it must arrive unchanged.
        PostMessage(g_Player.rendererWindow, c.message, 0, (7 << 16) | 5);
        // A message sent back to this thread is handled while pumping.
        ui_.PumpFor(30);
        EXPECT_EQ(toMovie.size(), c.movie ? 1u : 0u) << c.mouseMode << " " << c.message;
        EXPECT_EQ(toEditors.size(), c.editors ? 1u : 0u) << c.mouseMode << " " << c.message;
        if (!toMovie.empty()) {
            EXPECT_EQ(toMovie[0].lParam, (7 << 16) | 5);
        }
    }
    // Leaves the shared clock stopped for the tests that follow.
    Word(g_Clock.running).store(0);
}

// Shown at 320x240 for a 640x480 player, positions double: x 33 becomes 66 and y 101 becomes 202.
// In the negative case, -10 becomes -20 and -5 becomes -10, read back as signed 16-bit words.
TEST(MousePosition, IsScaledFromTheShownSizeToThePlayerSize) {
    g_Player = {};
    g_Player.playerWidth = 640;
    g_Player.playerHeight = 480;
    g_Player.displayWidth = 320;
    g_Player.displayHeight = 240;
    const LPARAM scaled = ScaleMousePosition((101 << 16) | 33);
    EXPECT_EQ(scaled & 0xFFFF, 66);
    EXPECT_EQ((scaled >> 16) & 0xFFFF, 202);
    // Negative positions (a drag that left the window) stay negative.
    const LPARAM left = ScaleMousePosition((uint16_t(-5) << 16) | uint16_t(-10));
    EXPECT_EQ(int16_t(left & 0xFFFF), -20);
    EXPECT_EQ(int16_t((left >> 16) & 0xFFFF), -10);
    g_Player = {};
}

}  // namespace
}  // namespace mervane
