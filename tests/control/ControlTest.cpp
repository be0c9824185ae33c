// The control as a host sees it: creation, properties, the timer sink advancing exactly the due
// frames, InvalidateRect only on change, drawing into a BGRX buffer, and hostile movies.
#include <gtest/gtest.h>

#include <random>

#include "tests/display/DisplayFixtures.h"
#include "flash/control/Control.h"
#include "flash/control/Imports.h"
#include "flash/control/PlayerVersion.h"
#include "tests/support/TempDir.h"

namespace {

using namespace display_fixtures;
using namespace flash;

// A host site: windowless in-place site, service provider and timer service. The timer's time
// is `now`; the advised sink is kept for the test to call.
class TestSite final : public IOleClientSite,
                       public IOleInPlaceSiteWindowless,
                       public IServiceProvider,
                       public ITimerService,
                       public ITimerEx {
public:
    // When false, QueryInterface refuses IServiceProvider, so the control finds no timer service
    // through this site.
    bool offerTimer = true;
    // When false, GetTime fails with kNotImpl. The test below shows the control then reading its
    // load time from the import table's clock.
    bool timeWorks = true;
    // The time GetTime reports. Tick sets it just before delivering the same value to the sink.
    uint32_t now = 0;
    // Counts InvalidateRect calls, which the tests read as how often the control asked to be
    // redrawn.
    int invalidations = 0;
    // The sink the control passed to Advise, held with one reference of the site's own. Advise
    // replaces it and Unadvise drops it.
    ITimerSink* sink = nullptr;

    // Drops the site's reference to a sink that was never unadvised.
    ~TestSite() override {
        if (sink) sink->Release();
    }

    // Gives the client-site interfaces and all four in-place site interfaces from the same object.
    // IServiceProvider is given only while offerTimer is set, and anything else gets nullptr with
    // kNoInterface.
    HRESULT QueryInterface(const Guid& iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
            *object = static_cast<IOleClientSite*>(this);
        } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite ||
                   iid == IID_IOleInPlaceSiteEx || iid == IID_IOleInPlaceSiteWindowless) {
            *object = static_cast<IOleInPlaceSiteWindowless*>(this);
        } else if (iid == IID_IServiceProvider && offerTimer) {
            *object = static_cast<IServiceProvider*>(this);
        } else {
            *object = nullptr;
            return kNoInterface;
        }
        return kOk;
    }
    // The site lives as a local or a Hosted member, not on reference counts, so AddRef and Release
    // count nothing and return fixed values.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }

    // IOleClientSite
    HRESULT SaveObject() override { return kNotImpl; }
    HRESULT GetMoniker(uint32_t, uint32_t, IUnknown** m) override {
        *m = nullptr;
        return kNotImpl;
    }
    HRESULT GetContainer(IUnknown** c) override {
        if (c) *c = nullptr;
        return kNoInterface;
    }
    HRESULT ShowObject() override { return kOk; }
    HRESULT OnShowWindow(int32_t) override { return kNotImpl; }
    HRESULT RequestNewObjectLayout() override { return kNotImpl; }
    // IOleInPlaceSiteWindowless and bases, answering as the engine's site does.
    HRESULT GetWindow(HWND*) override { return kFail; }
    HRESULT ContextSensitiveHelp(int32_t) override { return kNotImpl; }
    HRESULT CanInPlaceActivate() override { return kNotImpl; }
    HRESULT OnInPlaceActivate() override { return kNotImpl; }
    HRESULT OnUIActivate() override { return kOk; }
    HRESULT GetWindowContext(IUnknown**, IUnknown**, Rect*, Rect*, void*) override {
        return kUnexpected;
    }
    HRESULT Scroll(int32_t, int32_t) override { return kNotImpl; }
    HRESULT OnUIDeactivate(int32_t) override { return kOk; }
    HRESULT OnInPlaceDeactivate() override { return kOk; }
    HRESULT DiscardUndoState() override { return kNotImpl; }
    HRESULT DeactivateAndUndo() override { return kNotImpl; }
    HRESULT OnPosRectChange(const Rect*) override { return kNotImpl; }
    // Sets the no-redraw flag to 0, so the control is not told to skip drawing when it activates.
    HRESULT OnInPlaceActivateEx(int32_t* noRedraw, uint32_t) override {
        if (noRedraw) *noRedraw = 0;
        return kOk;
    }
    HRESULT OnInPlaceDeactivateEx(int32_t) override { return kNotImpl; }
    HRESULT RequestUIActivate() override { return kNotImpl; }
    // Returning kOk accepts windowless activation, the mode the whole fixture hosts the control
    // in.
    HRESULT CanWindowlessActivate() override { return kOk; }
    HRESULT GetCapture() override { return kNotImpl; }
    HRESULT SetCapture(int32_t) override { return kOk; }
    HRESULT GetFocus() override { return kOk; }
    HRESULT SetFocus(int32_t) override { return kOk; }
    // There is no device context to hand out. The tests draw through IViewObjectEx::Draw with
    // their own DeviceContext instead.
    HRESULT GetDC(const Rect*, uint32_t, HDC* dc) override {
        *dc = nullptr;
        return kOk;
    }
    HRESULT ReleaseDC(HDC) override { return kOk; }
    HRESULT InvalidateRect(const Rect*, int32_t) override {
        ++invalidations;
        return kOk;
    }
    HRESULT InvalidateRgn(void*, int32_t) override { return kNotImpl; }
    HRESULT ScrollRect(int32_t, int32_t, const Rect*, const Rect*) override { return kNotImpl; }
    HRESULT AdjustRect(Rect*) override { return kNotImpl; }
    HRESULT OnDefWindowMessage(uint32_t, uintptr_t, intptr_t, intptr_t*) override {
        return kNotImpl;
    }
    // IServiceProvider
    HRESULT QueryService(const Guid& service, const Guid&, void** object) override {
        // Only the timer service is offered. The control can reach QueryService only after
        // QueryInterface has given out IServiceProvider.
        if (service == IID_ITimerService) {
            *object = static_cast<ITimerService*>(this);
            return kOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // ITimerService
    HRESULT CreateTimer(ITimer*, ITimer** timer) override {
        *timer = static_cast<ITimerEx*>(this);
        return kOk;
    }
    HRESULT GetNamedTimer(const Guid&, ITimer**) override { return kNotImpl; }
    HRESULT SetNamedTimer(const Guid&, ITimer*) override { return kNotImpl; }
    // ITimerEx
    HRESULT Advise(Variant, Variant, Variant, uint32_t, ITimerSink* s, uintptr_t* cookie) override {
        // Keeps only the latest sink: the previous one is released before the new one is held, and
        // the sink pointer also serves as the cookie.
        if (sink) sink->Release();
        sink = s;
        sink->AddRef();
        *cookie = reinterpret_cast<uintptr_t>(s);
        return kOk;
    }
    HRESULT Unadvise(uintptr_t) override {
        if (sink) sink->Release();
        sink = nullptr;
        return kOk;
    }
    HRESULT Freeze(int32_t) override { return kNotImpl; }
    HRESULT GetTime(Variant* time) override {
        // Reports now as an unsigned 32-bit variant, or fails while timeWorks is false.
        if (!timeWorks) return kNotImpl;
        *time = {VT_UI4, now};
        return kOk;
    }
    HRESULT SetMode(uint32_t) override { return kOk; }

    // Sets the site's clock, then delivers one timer event carrying that same time. The assert
    // fails the test if the control never advised a sink.
    void Tick(uint32_t time) {
        now = time;
        ASSERT_NE(sink, nullptr);
        sink->OnTimer({VT_UI4, time});
    }
};

// A control created and hosted the way the engine does it, with a movie loaded from a file.
struct Hosted {
    // Holds the movie files Load writes, one per name.
    testing_support::TempDir dir;
    TestSite site;
    // Interfaces queried from the one control instance, each holding a reference the destructor
    // releases.
    IShockwaveFlash* flash = nullptr;
    IOleObject* object = nullptr;
    IOleInPlaceObjectWindowless* inPlace = nullptr;
    IViewObjectEx* view = nullptr;
    // The rectangle Show passes as both position and clip. Tests may change it before calling
    // Show.
    Rect bounds{0, 0, 100, 100};

    // Creates the control, queries its object, in-place and view interfaces, and only then
    // attaches the site. The release test below shows a sink already advised right after
    // SetClientSite.
    explicit Hosted(bool offerTimer = true) {
        site.offerTimer = offerTimer;
        EXPECT_EQ(CreateFlashInstance(CLSID_ShockwaveFlash, IID_IShockwaveFlash,
                                      reinterpret_cast<void**>(&flash)),
                  kOk);
        flash->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object));
        flash->QueryInterface(IID_IOleInPlaceObjectWindowless, reinterpret_cast<void**>(&inPlace));
        flash->QueryInterface(IID_IViewObjectEx, reinterpret_cast<void**>(&view));
        EXPECT_EQ(object->SetClientSite(&site), kOk);
    }
    // Detaches the site first, then closes the control and releases the interfaces in the reverse
    // of the order they were queried.
    ~Hosted() {
        object->SetClientSite(nullptr);
        object->Close(OLECLOSE_NOSAVE);
        view->Release();
        inPlace->Release();
        object->Release();
        flash->Release();
    }
    // Writes the bytes into the temporary folder and hands that path to put_Movie. The wide copy
    // widens each byte on its own, so only ASCII paths carry over unchanged.
    HRESULT Load(const std::vector<uint8_t>& movie, const std::string& name = "movie.swf") {
        const std::string path = dir.File(name);
        testing_support::WriteBytes(path, movie);
        std::u16string wide(path.begin(), path.end());
        return flash->put_Movie(wide.c_str());
    }
    void Show() {
        EXPECT_EQ(inPlace->SetObjectRects(&bounds, &bounds), kOk);
        EXPECT_EQ(object->DoVerb(OLEIVERB_SHOW, nullptr, &site, 0, nullptr, nullptr), kOk);
    }
    // Returns the 0-based current frame, or -1 if get_FrameNum leaves it unset.
    int Frame() {
        int32_t frame = -1;
        flash->get_FrameNum(&frame);
        return frame;
    }
    // Draws into a zeroed BGRX buffer of the given size with a stride of four bytes per pixel, and
    // expects Draw to succeed.
    Picture Draw(int width = 100, int height = 100) {
        Picture picture;
        picture.width = width;
        picture.height = height;
        picture.bgrx.assign(size_t(width) * height * 4, 0);
        DeviceContext dc{picture.bgrx.data(), width, height, width * 4};
        EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &dc, nullptr, nullptr,
                             nullptr, 0),
                  kOk);
        return picture;
    }
};

// A 100 by 100 movie of count empty frames. rate256 is the frame rate in 8.8 fixed point, so 25 <<
// 8 is 25 frames a second and (12 << 8) | 128 is 12.5.
std::vector<uint8_t> EmptyFrames(int count, uint16_t rate256) {
    std::vector<swf::TagBody> tags(count, swf::ShowFrame{});
    return Movie(tags, 100, 100, rate256);
}

TEST(Control, ReportsItsVersionAndProperties) {
    Hosted host;
    int32_t version = 0;
    EXPECT_EQ(host.flash->FlashVersion(&version), kOk);
    EXPECT_EQ(uint32_t(version), kPlayerVersion);
    EXPECT_GE(version >> 16, 11);
    // The host's property sequence succeeds.
    EXPECT_EQ(host.flash->put_WMode(u"windowless"), kOk);
    EXPECT_EQ(host.flash->put_WMode(u"direct"), kOk);
    EXPECT_EQ(host.flash->put_WMode(u"opaque"), kOk);
    EXPECT_EQ(host.flash->put_ScaleMode(0), kOk);
    EXPECT_EQ(host.flash->put_Scale(u"showAll"), kOk);
    EXPECT_EQ(host.flash->put_EmbedMovie(kVariantTrue), kOk);
    EXPECT_EQ(host.flash->put_Quality(1), kOk);
    EXPECT_EQ(host.flash->put_Quality2(u"best"), kOk);
    EXPECT_EQ(host.flash->put_Loop(kVariantFalse), kOk);
    EXPECT_EQ(host.flash->put_AllowScriptAccess(u"never"), kOk);
    EXPECT_EQ(host.flash->put_AllowFullScreen(u"false"), kOk);
    EXPECT_EQ(host.flash->put_Scale(u"sideways"), kInvalidArg);

    IShockwaveFlash* other = nullptr;
    EXPECT_EQ(CreateShockwaveFlash(9u << 16, IID_IShockwaveFlash, reinterpret_cast<void**>(&other)),
              kOk);
    other->FlashVersion(&version);
    EXPECT_EQ(version, 9 << 16);
    other->Release();
    void* nothing = nullptr;
    EXPECT_EQ(CreateFlashInstance(IID_ITimer, IID_IUnknown, &nothing), kClassNotRegistered);
    EXPECT_EQ(nothing, nullptr);
}

TEST(Control, TimerAdvancesExactlyTheDueFrames) {
    struct Case {
        uint16_t rate256;
        std::vector<uint32_t> times;
        std::vector<int> frames;  // 0-based frame after each time
    };
    // Frame n is due at n periods after the load at time 0, and one tick may pass several frames.
    // At 12 fps the period is 83.3 ms, so 120 and 160 reach only frame 1 and 1000 reaches frame
    // 12. At 24 fps, 41 stays on frame 0 and 42 passes the 41.67 due time. At 12.5 fps the period
    // is 80 ms.
    const Case cases[] = {
        {25 << 8, {40, 80, 120, 160}, {1, 2, 3, 4}},
        {12 << 8, {40, 80, 120, 160, 1000}, {0, 0, 1, 1, 12}},
        {30 << 8, {40, 80, 120, 160}, {1, 2, 3, 4}},
        {24 << 8, {10, 41, 42, 83, 84, 500, 500, 1000}, {0, 0, 1, 1, 2, 12, 12, 24}},
        {(12 << 8) | 128, {79, 80, 160, 400}, {0, 1, 2, 5}},
        {1 << 8, {999, 1000, 1500, 3000}, {0, 1, 1, 3}},
    };
    for (const auto& c : cases) {
        Hosted host;
        // Sixty frames keep every case short of the last frame, so no case loops.
        ASSERT_EQ(host.Load(EmptyFrames(60, c.rate256)), kOk);
        host.Show();
        EXPECT_EQ(host.Frame(), 0);
        for (size_t i = 0; i < c.times.size(); ++i) {
            host.site.Tick(c.times[i]);
            EXPECT_EQ(host.Frame(), c.frames[i]) << "rate " << c.rate256 << " at " << c.times[i];
        }
    }
}

TEST(Control, FrameTimesCountFromTheTimeTheMovieLoaded) {
    Hosted host;
    host.site.now = 5000;
    ASSERT_EQ(host.Load(EmptyFrames(10, 10 << 8)), kOk);
    host.Show();
    // At 10 fps the period is 100 ms, counted from the load at 5000, so frame 1 is due at 5100 and
    // not at 100.
    host.site.Tick(5099);
    EXPECT_EQ(host.Frame(), 0);
    host.site.Tick(5100);
    EXPECT_EQ(host.Frame(), 1);
    host.site.Tick(4000);  // the clock went back: counting restarts there
    EXPECT_EQ(host.Frame(), 1);
    // After the clock went back to 4000, the next frame is due one period later, at 4100.
    host.site.Tick(4100);
    EXPECT_EQ(host.Frame(), 2);
}

TEST(Control, InvalidatesOnlyWhenThePictureChanges) {
    const auto movie =
        Movie({RectShape(1, 0, 0, 400, 400, 0xFF0000FF), Place(1, 1), swf::ShowFrame{},
               swf::ShowFrame{}, Move(1, Translate(200, 0)), swf::ShowFrame{}, swf::ShowFrame{}},
              100, 100, 10 << 8);
    Hosted host;
    ASSERT_EQ(host.Load(movie), kOk);
    host.flash->put_Loop(kVariantFalse);
    // The four frames place a shape, keep it, move it, and keep it again, so only the first
    // picture and the move change what is drawn.
    host.Show();
    EXPECT_EQ(host.site.invalidations, 1) << "the first picture";

    host.site.Tick(100);  // frame 2: nothing changed
    EXPECT_EQ(host.Frame(), 1);
    EXPECT_EQ(host.site.invalidations, 1);
    host.site.Tick(150);  // no frame due
    EXPECT_EQ(host.site.invalidations, 1);
    host.site.Tick(200);  // frame 3: the shape moved
    EXPECT_EQ(host.site.invalidations, 2);
    host.site.Tick(300);  // frame 4: nothing changed
    EXPECT_EQ(host.site.invalidations, 2);

    Rect moved{10, 10, 110, 110};
    // Moving the rectangle shifts where the picture lands and asks for one redraw. Setting the
    // same rectangle again changes nothing and asks for none.
    host.inPlace->SetObjectRects(&moved, &moved);
    EXPECT_EQ(host.site.invalidations, 3) << "a new place draws differently";
    host.inPlace->SetObjectRects(&moved, &moved);
    EXPECT_EQ(host.site.invalidations, 3);

    // Frame 0 has the shape at its first position, which differs from the moved picture now on
    // show.
    host.flash->GotoFrame(0);
    EXPECT_EQ(host.site.invalidations, 4) << "going back moves the shape";
}

TEST(Control, LoopFalseStopsAtTheLastFrame) {
    Hosted host;
    ASSERT_EQ(host.Load(EmptyFrames(3, 10 << 8)), kOk);
    host.flash->put_Loop(kVariantFalse);
    host.Show();
    VARIANT_BOOL playing = 0;
    // Six 100 ms ticks would reach frame 6, but with Loop false playing stops at the last frame,
    // index 2, and Playing turns false.
    for (uint32_t t = 100; t <= 600; t += 100) host.site.Tick(t);
    EXPECT_EQ(host.Frame(), 2);
    host.flash->get_Playing(&playing);
    EXPECT_EQ(playing, kVariantFalse);
    int32_t total = 0;
    host.flash->get_TotalFrames(&total);
    EXPECT_EQ(total, 3);
}

TEST(Control, GotoFrameThenPlayAsTheHostStartsAClip) {
    Hosted host;
    ASSERT_EQ(host.Load(EmptyFrames(10, 10 << 8)), kOk);
    // GotoFrame before Show jumps to frame 5 and leaves the movie stopped. Play resumes it, one
    // period later frame 6 is shown, and Stop then holds it there.
    EXPECT_EQ(host.flash->GotoFrame(5), kOk);
    VARIANT_BOOL playing = kVariantTrue;
    host.flash->get_Playing(&playing);
    EXPECT_EQ(playing, kVariantFalse);
    EXPECT_EQ(host.flash->Play(), kOk);
    host.Show();
    host.site.Tick(100);
    EXPECT_EQ(host.Frame(), 6);
    EXPECT_EQ(host.flash->Stop(), kOk);
    host.site.Tick(200);
    EXPECT_EQ(host.Frame(), 6);
}

TEST(Control, DrawsAtTheInPlaceRectangleOnly) {
    Hosted host;
    ASSERT_EQ(host.Load(Movie({Background(0x00FF00), swf::ShowFrame{}}, 20, 20)), kOk);
    host.bounds = {10, 10, 30, 30};
    host.Show();
    int32_t background = 0;
    host.flash->get_BackgroundColor(&background);
    EXPECT_EQ(background, 0x00FF00);
    Picture picture;
    picture.width = picture.height = 40;
    // A 20 by 20 movie shown at 10,10 to 30,30 inside a 40 by 40 buffer prefilled with 0x11. Pixel
    // 20,20 lies inside and gets the background colour, while pixels outside keep the fill.
    picture.bgrx.assign(40 * 40 * 4, 0x11);
    DeviceContext dc{picture.bgrx.data(), 40, 40, 40 * 4};
    ASSERT_EQ(host.view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &dc, nullptr,
                              nullptr, nullptr, 0),
              kOk);
    EXPECT_EQ(picture.At(20, 20), 0x00FF00u);
    EXPECT_EQ(picture.At(5, 5), 0x111111u) << "outside the rectangle: untouched";
    EXPECT_EQ(picture.At(35, 35), 0x111111u);
    // Draw with no device context is refused with kInvalidArg.
    EXPECT_EQ(host.view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, 0),
              kInvalidArg);
}

TEST(Control, WithoutATimerClockReadsGoThroughTheImportTable) {
    // The site's timer has no time: the control's time base is the import table's clock.
    static uint32_t fakeNow = 0;
    // The unary plus turns the captureless lambda into a plain function pointer that the slot can
    // hold.
    ImportSlotOf(Import::TimeGetTime)
        .address.store(reinterpret_cast<ImportFunction>(+[]() -> uint32_t { return fakeNow; }));
    // fakeNow stays at 7000 and fixes the load time. Frames still advance because each Tick passes
    // its time in OnTimer: 7100 is frame 1's due time, and 7350 lies between frame 3 at 7300 and
    // frame 4 at 7400.
    fakeNow = 7000;
    {
        Hosted host;
        host.site.timeWorks = false;
        ASSERT_EQ(host.Load(EmptyFrames(10, 10 << 8)), kOk);
        host.Show();
        host.site.Tick(7100);
        EXPECT_EQ(host.Frame(), 1);
        host.site.Tick(7350);
        EXPECT_EQ(host.Frame(), 3);
    }
    // Puts the real platform functions back, so later tests read the real clock.
    ResetImportTable();
}

TEST(Control, HostileMoviesFailCleanlyOrPlayWhatIsValid) {
    // A fixed seed gives the same noise and flips on every run.
    std::mt19937 random(1234);
    auto noise = [&](size_t n) {
        std::vector<uint8_t> bytes(n);
        for (auto& b : bytes) b = uint8_t(random());
        return bytes;
    };
    // Not movies at all.
    for (const auto& bytes : {std::vector<uint8_t>{}, noise(3), noise(500),
                              std::vector<uint8_t>{'C', 'W', 'S', 10, 0xFF, 0xFF, 0xFF, 0x7F}}) {
        Hosted host;
        // Empty input, random bytes and a compressed-movie header claiming a huge length all fail
        // with a negative HRESULT. Show and Draw must still run afterwards, and the control
        // reports zero frames.
        EXPECT_LT(host.Load(bytes), 0);
        host.Show();
        host.Draw();
        int32_t total = -1;
        host.flash->get_TotalFrames(&total);
        EXPECT_EQ(total, 0);
    }
    {
        Hosted host;
        std::u16string missing = u"/nonexistent/folder/movie.swf";
        // A path to a file that does not exist also fails to load.
        EXPECT_LT(host.flash->put_Movie(missing.c_str()), 0);
    }
    // Real movies cut short, with flipped bytes, with random tag streams, with absurd headers.
    const auto good = Movie({Background(0x123456), RectShape(1, 0, 0, 400, 400, 0xFF0000FF),
                             Sprite(10, {Place(1, 1), swf::ShowFrame{}, swf::ShowFrame{}}),
                             Place(1, 10), Actions().Stop().Play().Build(), swf::ShowFrame{},
                             Move(1, Translate(40, 40)), swf::ShowFrame{}});
    std::vector<std::vector<uint8_t>> damaged;
    // Cuts at every seventh byte from 8 on, so the first copy keeps only the eight-byte header and
    // none is whole.
    for (size_t cut = 8; cut < good.size(); cut += 7) {
        damaged.emplace_back(good.begin(), good.begin() + cut);
    }
    for (int i = 0; i < 60; ++i) {
        auto copy = good;
        // Four single-bit flips per copy, each at a random position past the eight-byte header.
        for (int flips = 0; flips < 4; ++flips)
            copy[8 + random() % (copy.size() - 8)] ^= 1 << (random() % 8);
        damaged.push_back(copy);
    }
    for (int i = 0; i < 30; ++i) {
        // Keeps the first 21 bytes and appends 20 to 319 random bytes.
        auto copy = std::vector<uint8_t>(good.begin(), good.begin() + 21);
        auto tail = noise(20 + random() % 300);
        copy.insert(copy.end(), tail.begin(), tail.end());
        damaged.push_back(copy);
    }
    swf::MovieHeader absurd;
    // A frame rectangle near the coordinate limits, plus the largest 16-bit frame rate and frame
    // count, around one shown frame.
    absurd.frameSize = {-0x3FFFFFFF, 0x3FFFFFFF, 0, 1};
    absurd.frameRate = 0xFFFF;
    absurd.frameCount = 0xFFFF;
    swf::MovieWriter writer(absurd);
    writer.ShowFrame();
    damaged.push_back(writer.Finish());

    // Loading may succeed or fail. Either way Show and an odd-sized Draw must run through, and a
    // movie that loaded is also ticked nine times across two seconds, rewound and played.
    for (const auto& bytes : damaged) {
        Hosted host;
        const HRESULT hr = host.Load(bytes);
        host.Show();
        if (hr == kOk) {
            for (uint32_t t = 0; t <= 2000; t += 250) host.site.Tick(t);
            host.flash->GotoFrame(0);
            host.flash->Play();
        }
        host.Draw(37, 23);
    }
}

TEST(Control, ReleasingTheControlLeavesTheHostsSinkHarmless) {
    TestSite site;
    IOleObject* object = nullptr;
    ASSERT_EQ(CreateShockwaveFlash(0, IID_IOleObject, reinterpret_cast<void**>(&object)), kOk);
    // Attaching the site makes the control advise its sink at once. The test keeps that sink alive
    // with an extra reference.
    object->SetClientSite(&site);
    ASSERT_NE(site.sink, nullptr);
    ITimerSink* sink = site.sink;
    sink->AddRef();
    object->Release();  // the control goes; the host still holds a sink reference
    // The sink outlives the control and must still answer OnTimer with kOk.
    EXPECT_EQ(sink->OnTimer({VT_UI4, 1000}), kOk);
    sink->Release();
}

}  // namespace
