// Editing the trim rectangle and the watermark position with the mouse on the preview.
#include <gtest/gtest.h>

#include <vector>

#include "engine/capture/FrameOps.h"
#include "engine/core/Records.h"
#include "engine/player/Editors.h"
#include "engine/player/PlayerThread.h"
#include "engine/player/PlayerMessages.h"
#include "tests/player/PreviewHarness.h"

namespace mervane {
namespace {

using ::testing_support::PreviewHarness;

class EditorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Player = {};
        g_Player.playerWidth = 320;
        g_Player.playerHeight = 240;
        g_Player.previewHost = ui_.host();
        // Stand-ins for the renderer (capture holder) and the player event window.
        renderer_ = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        events_ = CreateMessageWindow([this](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
            if (m == WM_PLAYER_REDRAW) ++redraws_;
            return 0;
        });
        g_Player.rendererWindow = renderer_;
        g_Player.eventWindow = events_;
        g_Player.notifyWindow = ui_.notify();
        g_TaskInfo = {};
        g_TaskInfo.m_SrcWidth = 320;
        g_TaskInfo.m_SrcHeight = 240;
        SetTrim(0, 0, 320, 240);
        ResetEditors();
    }
    void TearDown() override {
        DestroyWindow(renderer_);
        DestroyWindow(events_);
        g_Player = {};
    }
    void SetTrim(int l, int t, int w, int h) {
        g_TaskInfo.m_TrimLeft = l;
        g_TaskInfo.m_TrimTop = t;
        g_TaskInfo.m_TrimWidth = w;
        g_TaskInfo.m_TrimHeight = h;
    }
    std::vector<int> Trim() const {
        return {g_TaskInfo.m_TrimLeft, g_TaskInfo.m_TrimTop, g_TaskInfo.m_TrimWidth,
                g_TaskInfo.m_TrimHeight};
    }
    size_t Moved(UINT message) {
        ui_.PumpFor(0);
        return PreviewHarness::Count(ui_.notifications, message);
    }
    void Drag(void (*editor)(UINT, int32_t, int32_t), int x0, int y0, int x1, int y1) {
        editor(WM_LBUTTONDOWN, x0, y0);
        editor(WM_MOUSEMOVE, x1, y1);
        editor(WM_LBUTTONUP, x1, y1);
    }

    PreviewHarness ui_;
    HWND renderer_ = nullptr;
    HWND events_ = nullptr;
    int redraws_ = 0;
};

TEST_F(EditorsTest, HitTestFindsCornersEdgesInsideAndOutside) {
    SetTrim(100, 50, 100, 80);  // right 200, bottom 130
    struct Case {
        int x, y;
        TrimDragKind kind;
        uintptr_t cursor;
    } cases[] = {
        {98, 50, kTrimNewSelection, MERVANE_CURSOR_CROP},  // two left of the edge
        {99, 49, kTrimTopLeft, MERVANE_CURSOR_SIZENWSE},   // the grown pixel counts
        {105, 55, kTrimTopLeft, MERVANE_CURSOR_SIZENWSE},
        {100, 124, kTrimBottomLeft, MERVANE_CURSOR_SIZENESW},
        {194, 55, kTrimTopRight, MERVANE_CURSOR_SIZENESW},
        {200, 130, kTrimBottomRight, MERVANE_CURSOR_SIZENWSE},
        {201, 130, kTrimNewSelection, MERVANE_CURSOR_CROP},
        {102, 90, kTrimLeft, MERVANE_CURSOR_SIZEWE},
        {150, 52, kTrimTop, MERVANE_CURSOR_SIZENS},
        {197, 90, kTrimRight, MERVANE_CURSOR_SIZEWE},
        {150, 127, kTrimBottom, MERVANE_CURSOR_SIZENS},
        {150, 90, kTrimMove, MERVANE_CURSOR_SIZEALL},
    };
    for (const Case& c : cases) {
        uintptr_t cursor = 0;
        EXPECT_EQ(TrimHitTest(c.x, c.y, &cursor), c.kind) << c.x << "," << c.y;
        EXPECT_EQ(cursor, c.cursor) << c.x << "," << c.y;
    }
    // Hovering sets the cursor only.
    TrimEditor(WM_MOUSEMOVE, 150, 52);
    EXPECT_EQ(ui_.cursor.load(), MERVANE_CURSOR_SIZENS);
    EXPECT_EQ(Trim(), (std::vector<int>{100, 50, 100, 80}));
    EXPECT_EQ(redraws_, 0);
}

TEST_F(EditorsTest, APressInsideTheWholeMovieSelectsAnewAndMovesOnceSmaller) {
    Drag(TrimEditor, 100, 100, 150, 140);
    EXPECT_EQ(Trim(), (std::vector<int>{100, 100, 50, 40}));
    EXPECT_EQ(Moved(WM_PLAYER_TRIM_MOVED), 1u);
    EXPECT_EQ(redraws_, 1);
    EXPECT_EQ(ui_.capture.load(), nullptr);
    // The same kind of press inside now moves the rectangle, which stops at the movie's edge.
    Drag(TrimEditor, 120, 120, 400, 90);
    EXPECT_EQ(Trim(), (std::vector<int>{270, 70, 50, 40}));
}

TEST_F(EditorsTest, RubberBandIsClampedToTheMovie) {
    Drag(TrimEditor, 100, 100, -50, 20);
    EXPECT_EQ(Trim(), (std::vector<int>{0, 20, 100, 80}));
}

TEST_F(EditorsTest, AClickWithoutMotionChangesAndSendsNothing) {
    TrimEditor(WM_LBUTTONDOWN, 60, 60);
    EXPECT_EQ(ui_.capture.load(), renderer_);
    TrimEditor(WM_MOUSEMOVE, 60, 60);
    TrimEditor(WM_LBUTTONUP, 60, 60);
    EXPECT_EQ(Trim(), (std::vector<int>{0, 0, 320, 240}));
    EXPECT_EQ(Moved(WM_PLAYER_TRIM_MOVED), 0u);
    EXPECT_EQ(redraws_, 0);
}

TEST_F(EditorsTest, CornersAndEdgesMoveOnlyTheirSidesAndKeepOnePixel) {
    struct Case {
        int x0, y0, x1, y1;
        std::vector<int> result;
    } cases[] = {
        {102, 52, 500, 500, {199, 129, 1, 1}},      // top-left past bottom-right
        {198, 128, -100, -100, {100, 50, 1, 1}},    // bottom-right past top-left
        {198, 128, 900, 900, {100, 50, 220, 190}},  // bottom-right out of the movie
        {101, 90, 80, 0, {79, 50, 121, 80}},        // left edge: x only
        {150, 51, 0, 30, {100, 29, 100, 101}},      // top edge: y only
        {102, 128, 90, 135, {88, 50, 112, 87}},     // bottom-left
        {198, 52, 210, 40, {100, 38, 112, 92}},     // top-right
        {150, 90, -300, -300, {0, 0, 100, 80}},     // move keeps the size
    };
    for (const Case& c : cases) {
        SetTrim(100, 50, 100, 80);
        Drag(TrimEditor, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(Trim(), c.result) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    }
}

TEST_F(EditorsTest, CancelOrLostCapturePutsTheRectangleBack) {
    SetTrim(100, 50, 100, 80);
    TrimEditor(WM_LBUTTONDOWN, 150, 90);
    TrimEditor(WM_MOUSEMOVE, 170, 100);
    EXPECT_EQ(Trim(), (std::vector<int>{120, 60, 100, 80}));
    TrimEditor(WM_CANCELMODE, 0, 0);
    EXPECT_EQ(Trim(), (std::vector<int>{100, 50, 100, 80}));
    EXPECT_EQ(ui_.capture.load(), nullptr);

    // Someone else took the capture: the next move restores instead of dragging.
    TrimEditor(WM_LBUTTONDOWN, 150, 90);
    TrimEditor(WM_MOUSEMOVE, 170, 100);
    ui_.capture.store(nullptr);
    TrimEditor(WM_MOUSEMOVE, 190, 110);
    EXPECT_EQ(Trim(), (std::vector<int>{100, 50, 100, 80}));
    // The drag is over: a further move only hit-tests.
    TrimEditor(WM_MOUSEMOVE, 10, 10);
    EXPECT_EQ(Trim(), (std::vector<int>{100, 50, 100, 80}));
}

TEST_F(EditorsTest, ReleasingTheButtonKeepsTheResultDespiteTheCaptureNotice) {
    // The host tells the child of the released capture; the editor must not restore then.
    SetTrim(100, 50, 100, 80);
    TrimEditor(WM_LBUTTONDOWN, 150, 90);
    TrimEditor(WM_MOUSEMOVE, 160, 90);
    TrimEditor(WM_LBUTTONUP, 160, 90);
    TrimEditor(WM_CAPTURECHANGED, 0, 0);
    EXPECT_EQ(Trim(), (std::vector<int>{110, 50, 100, 80}));
}

TEST_F(EditorsTest, WatermarkDragsInsideTheMovieAndRestoresOnCancel) {
    g_TaskInfo.m_WatermarkLeft = 10;
    g_TaskInfo.m_WatermarkTop = 20;
    g_TaskInfo.m_WatermarkWidth = 50;
    g_TaskInfo.m_WatermarkHeight = 30;
    WatermarkEditor(WM_MOUSEMOVE, 30, 30);
    EXPECT_EQ(ui_.cursor.load(), MERVANE_CURSOR_SIZEALL);
    WatermarkEditor(WM_MOUSEMOVE, 5, 5);
    EXPECT_EQ(ui_.cursor.load(), MERVANE_CURSOR_ARROW);

    WatermarkEditor(WM_LBUTTONDOWN, 5, 5);  // outside: nothing
    EXPECT_EQ(ui_.capture.load(), nullptr);

    Drag(WatermarkEditor, 30, 30, 40, 50);
    EXPECT_EQ(g_TaskInfo.m_WatermarkLeft, 20);
    EXPECT_EQ(g_TaskInfo.m_WatermarkTop, 40);
    EXPECT_EQ(Moved(WM_PLAYER_WATERMARK_MOVED), 1u);

    Drag(WatermarkEditor, 30, 50, -100, 900);
    EXPECT_EQ(g_TaskInfo.m_WatermarkLeft, 0);
    EXPECT_EQ(g_TaskInfo.m_WatermarkTop, 210);

    WatermarkEditor(WM_RBUTTONDOWN, 10, 220);
    WatermarkEditor(WM_MOUSEMOVE, 100, 100);
    EXPECT_EQ(g_TaskInfo.m_WatermarkLeft, 90);
    WatermarkEditor(WM_CAPTURECHANGED, 0, 0);
    EXPECT_EQ(g_TaskInfo.m_WatermarkLeft, 0);
    EXPECT_EQ(g_TaskInfo.m_WatermarkTop, 210);
}

TEST_F(EditorsTest, AWatermarkLargerThanTheMovieIsPinnedToItsRightAndBottom) {
    g_TaskInfo.m_WatermarkLeft = 0;
    g_TaskInfo.m_WatermarkTop = 0;
    g_TaskInfo.m_WatermarkWidth = 400;
    g_TaskInfo.m_WatermarkHeight = 300;
    Drag(WatermarkEditor, 10, 10, 30, 30);
    EXPECT_EQ(g_TaskInfo.m_WatermarkLeft, 320 - 400);
    EXPECT_EQ(g_TaskInfo.m_WatermarkTop, 240 - 300);
}

// The watermark's rectangle is in output pixels; the preview shows the whole movie. With the
// right half trimmed away and a 640 x 480 output, the trim box (160 x 240) fills 320 x 480 of the
// output, centred with 160 to its left: one movie pixel is two output pixels.
TEST_F(EditorsTest, WatermarkIsHitAndDraggedThroughTheOutputView) {
    SetTrim(0, 0, 160, 240);
    g_TaskInfo.m_Width = 640;
    g_TaskInfo.m_Height = 480;
    g_TaskInfo.m_WatermarkLeft = 200;
    g_TaskInfo.m_WatermarkTop = 100;
    g_TaskInfo.m_WatermarkWidth = 40;
    g_TaskInfo.m_WatermarkHeight = 20;
    const MovieRect r = WatermarkInMovie();
    EXPECT_EQ(r.left, 20);   // (200 - 160) / 2
    EXPECT_EQ(r.top, 50);    // 100 / 2
    EXPECT_EQ(r.right, 40);  // (240 - 160) / 2
    EXPECT_EQ(r.bottom, 60);

    WatermarkEditor(WM_LBUTTONDOWN, 19, 55);  // left of it in the movie: nothing
    EXPECT_EQ(g_TaskInfo.m_WatermarkLeft, 200);
    Drag(WatermarkEditor, 25, 55, 35, 60);  // 10 and 5 movie pixels
    EXPECT_EQ(g_TaskInfo.m_WatermarkLeft, 220);
    EXPECT_EQ(g_TaskInfo.m_WatermarkTop, 110);
    // Kept inside the output frame, not the movie.
    Drag(WatermarkEditor, 35, 60, 300, 300);
    EXPECT_EQ(g_TaskInfo.m_WatermarkLeft, 640 - 40);
    EXPECT_EQ(g_TaskInfo.m_WatermarkTop, 480 - 20);
}

TEST(OutputView, MapsBothWaysAndIsIdentityOnlyForTheMovieAsItIs) {
    struct Case {
        int32_t sw, sh, tl, tt, tw, th, w, h;
        int32_t outX, movieX, outY, movieY;
        bool identity;
    };
    const Case cases[] = {
        {320, 240, 0, 0, 320, 240, 320, 240, 100, 100, 50, 50, true},
        // The whole movie stretched on each axis on its own.
        {320, 240, 0, 0, 320, 240, 640, 240, 100, 50, 50, 50, false},
        // The top-left quarter doubled.
        {320, 240, 0, 0, 160, 120, 320, 240, 288, 144, 216, 108, false},
        // A wide trim in a square output: letterboxed above and below.
        {320, 240, 40, 60, 200, 100, 200, 200, 0, 40, 50, 60, false},
        // A degenerate trim is no trim.
        {320, 240, 0, 0, 0, 0, 320, 240, 7, 7, 9, 9, true},
    };
    for (const Case& c : cases) {
        const OutputView v = ComputeOutputView(c.sw, c.sh, c.tl, c.tt, c.tw, c.th, c.w, c.h);
        SCOPED_TRACE(testing::Message() << c.tw << "x" << c.th << " in " << c.w << "x" << c.h);
        EXPECT_EQ(v.ToMovieX(c.outX), c.movieX);
        EXPECT_EQ(v.ToMovieY(c.outY), c.movieY);
        EXPECT_EQ(v.ToOutputX(c.movieX), c.outX);
        EXPECT_EQ(v.ToOutputY(c.movieY), c.outY);
        EXPECT_EQ(v.Identity(), c.identity);
    }
}

}  // namespace
}  // namespace mervane
