// The control site hosting our player: creation, clock-driven frames, invalidation, timers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/Records.h"
#include "engine/core/WideString.h"
#include "engine/player/ControlSite.h"
#include "engine/player/VirtualClock.h"
#include "flash/swf/ShapeBuilder.h"
#include "flash/swf/Writer.h"
#include "tests/core/LoggedRun.h"
#include "tests/support/MovieBuilder.h"

namespace mervane {
namespace {

using namespace flash::swf;

// 100x80 at 25 fps: a red square sliding one pixel per frame over 30 frames; no actions.
std::vector<uint8_t> SlidingSquare() {
    // The 100 x 80 pixel stage at 25 fps holds 30 frames; shape sizes are in twips, 20 per pixel.
    testing_support::MovieBuilder movie(100, 80, 25, 30);
    movie.Add(SetBackgroundColor{Rgba::FromRgb(0x0000FF)});
    ShapeBuilder shape;
    // 400 x 400 twips is a 20-pixel square.
    shape.Fill1(shape.AddSolidFill(Rgba::FromRgb(0xFF0000))).Rectangle(0, 0, 400, 400);
    movie.Add(shape.Build(1));
    for (int f = 0; f < 30; ++f) {
        Matrix m;
        // 20 twips per frame moves the square one pixel; ty 200 puts its top at pixel 10.
        m.tx = f * 20;
        m.ty = 200;
        // Frame 0 places character 1; later frames pass no character and set the move flag, so
        // only the matrix changes.
        movie.Place(1, f == 0 ? std::optional<uint16_t>(1) : std::nullopt, f > 0, m).ShowFrame();
    }
    return movie.Write();
}

// Each test writes the sliding-square movie to a temp file and points a zeroed g_TaskInfo at it
// before creating the global control.
class FlashSite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::WriteBytes(dir_.File("square.swf"), SlidingSquare()));
        std::memset(&g_TaskInfo, 0, sizeof(g_TaskInfo));
        CopyBounded(g_TaskInfo.m_FlashFile, FromUtf8(dir_.File("square.swf")));
        // The placeholder shows that CreateControl replaces the header count with the control's
        // own count of 30.
        g_TaskInfo.m_TotalFrames = 999;  // the header's count, replaced by the control's
        g_TaskInfo.m_FrameRate = 4;
        ResetClock(4);
        // 4 bytes per pixel, with a 400-byte row stride in the device context.
        pixels_.assign(100 * 80 * 4, 0);
        dc_ = {pixels_.data(), 100, 80, 400};
    }
    // The global control is released after each test, so the next CreateControl starts afresh.
    void TearDown() override { g_Flash.ReleaseControl(); }

    uint32_t Pixel(int x, int y) const {
        uint32_t p;
        // Reads the pixel as a 32-bit word and drops the top byte, leaving the 0xRRGGBB-style
        // value the tests compare.
        std::memcpy(&p, &pixels_[(y * 100 + x) * 4], 4);
        return p & 0xFFFFFF;
    }
    int32_t Frame() {
        // Stays -1 if get_FrameNum does not fill it in.
        int32_t frame = -1;
        g_Flash.m_pShockwaveFlash->get_FrameNum(&frame);
        return frame;
    }

    testing_support::TempDir dir_;
    std::vector<uint8_t> pixels_;
    flash::DeviceContext dc_;
};

TEST_F(FlashSite, CreatesTheControlAndDrawsTheFirstFrame) {
    ASSERT_EQ(g_Flash.CreateControl(100, 80), 0);
    EXPECT_EQ(g_TaskInfo.m_TotalFrames, 30);
    EXPECT_EQ(g_Flash.m_BKColor, 0x0000FF);
    EXPECT_NE(g_Flash.m_pTimerSink, nullptr);
    EXPECT_EQ(Frame(), 0);
    g_Flash.m_hdc = &dc_;
    ASSERT_EQ(g_Flash.Draw(), 0);
    // The square spans x 0..20 and y 10..30 on frame 0, so (5, 15) lies inside it.
    EXPECT_EQ(Pixel(5, 15), 0xFF0000u);  // the square at (0, 10)..(20, 30)
    EXPECT_EQ(Pixel(50, 5), 0x0000FFu);  // background
}

TEST_F(FlashSite, ClockStepsAdvanceOneFrameAndInvalidate) {
    ASSERT_EQ(g_Flash.CreateControl(100, 80), 0);
    g_Flash.m_pShockwaveFlash->Play();
    g_Flash.m_bInvalidated = 0;
    for (int step = 1; step <= 5; ++step) {
        // While playing, each step through the timer sink moves one frame and sets m_bInvalidated.
        ClockStep(g_Flash.m_pTimerSink);
        EXPECT_EQ(Frame(), step);
        EXPECT_EQ(g_Flash.m_bInvalidated, 1) << step;
        g_Flash.m_bInvalidated = 0;
    }
    // The timer's time is the frame time, not the creeping clock reads.
    flash::Variant time;
    // This read creeps the clock to 201, yet GetTime still reports the frame time: 5 steps of 40
    // give 200.
    ftimeGetTime();
    ASSERT_EQ(g_Flash.GetTime(&time), 0);
    EXPECT_EQ(time.ulVal, 200u);
    // Stopped, a step changes nothing and invalidates nothing.
    g_Flash.m_pShockwaveFlash->Stop();
    ClockStep(g_Flash.m_pTimerSink);
    EXPECT_EQ(Frame(), 5);
    EXPECT_EQ(g_Flash.m_bInvalidated, 0);
}

TEST_F(FlashSite, ClipStartMovesAndPlaysBeforeTheFirstDraw) {
    // A nonzero clip start makes CreateControl jump to that frame and start playing.
    g_TaskInfo.m_ClipStart = 12;
    ASSERT_EQ(g_Flash.CreateControl(100, 80), 0);
    EXPECT_EQ(Frame(), 12);
    flash::VARIANT_BOOL playing = 0;
    g_Flash.m_pShockwaveFlash->get_Playing(&playing);
    EXPECT_NE(playing, 0);
}

TEST_F(FlashSite, ZeroClipStartLeavesTheMovieAtItsStart) {
    ASSERT_EQ(g_Flash.CreateControl(100, 80), 0);
    EXPECT_EQ(Frame(), 0);
}

TEST_F(FlashSite, UnreadableMovieFailsWithTheLoggedStep) {
    testing_support::IsolatedHome home;
    // Three bytes that are not a movie make put_Movie fail.
    ASSERT_TRUE(testing_support::WriteBytes(dir_.File("square.swf"), {'x', 'y', 'z'}));
    int code = -1;
    std::string log = testing_support::RunLogged(
        home,
        [] {
            const auto hr = g_Flash.CreateControl(100, 80);
            g_Flash.ReleaseControl();
            // A failed HRESULT exits with 0; success exits with 1 and fails the check on code.
            std::_Exit(flash::Failed(hr) ? 0 : 1);
        },
        &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(log.find("on m_pShockwaveFlash->put_Movie(g_TaskInfo.m_FlashFile), FILE:Flash, "
                       "LINE:457\n"),
              std::string::npos)
        << log;
}

TEST(FlashSiteInterfaces, TimersServicesAndRegions) {
    CFlash site;
    void* object = nullptr;
    // Only ITimerService is served, and the pointer returned is the site's own ITimerService base.
    EXPECT_EQ(site.QueryService(flash::IID_ITimerService, flash::IID_IUnknown, &object), 0);
    EXPECT_EQ(object, static_cast<flash::ITimerService*>(&site));
    EXPECT_EQ(site.QueryService(flash::IID_IOleObject, flash::IID_ITimerService, &object),
              flash::kNoInterface);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(site.QueryInterface(flash::IID_IViewObjectEx, &object), flash::kNoInterface);

    // Unadvise accepts a cookie that was never issued and leaves the sink empty.
    EXPECT_EQ(site.Unadvise(12345), 0);  // nothing stored: still fine
    EXPECT_EQ(site.m_pTimerSink, nullptr);
    // Region invalidation is not implemented and does not mark the site, whereas a rectangle with
    // null arguments does.
    EXPECT_EQ(site.InvalidateRgn(nullptr, 0), flash::kNotImpl);
    EXPECT_EQ(site.m_bInvalidated, 0);
    EXPECT_EQ(site.InvalidateRect(nullptr, 0), 0);
    EXPECT_EQ(site.m_bInvalidated, 1);
    EXPECT_EQ(site.Navigate(0, nullptr, nullptr, u"http://example.org/"), 0);
    HWND window = reinterpret_cast<HWND>(1);
    // The site has no window of its own to give, so GetWindow fails.
    EXPECT_EQ(site.GetWindow(&window), flash::kFail);
}

}  // namespace
}  // namespace mervane
