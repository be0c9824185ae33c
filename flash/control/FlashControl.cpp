// The control object: the COM-shaped face of the player (flash/Control.h). It owns a MoviePlayer,
// the ActionScript machine that runs its movies' scripts and a software renderer, keeps the host's
// site, timer and in-place rectangles, turns timer calls into movie frames and reports changes
// with InvalidateRect.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "common/text/Utf.h"
#include "flash/avm1/Machine.h"
#include "flash/control/Control.h"
#include "flash/control/Imports.h"
#include "flash/control/PlayerVersion.h"
#include "flash/control/SoundThread.h"
#include "flash/display/MoviePlayer.h"
#include "flash/render/Renderer.h"

namespace flash {
namespace {

using display::MoviePlayer;
using display::ScaleMode;

// The control's Quality values: 0 low, 1 high, 2 automatic starting low, 3 automatic high.
constexpr int32_t kQualityLow = 0;

// Copies a terminated UTF-16 string up to its first zero. A null pointer gives an empty string, so
// callers that must reject null check for it before calling.
std::u16string Copy(const char16_t* text) {
    std::u16string out;
    if (text) {
        for (size_t i = 0; text[i]; ++i) out += text[i];
    }
    return out;
}

// Compares a UTF-16 string with an ASCII literal, folding only A to Z to lower case on both sides;
// all other characters must match exactly and both strings must end together. So "ShowAll" equals
// "showall", but "showall " with a trailing space does not.
bool EqualsAscii(const std::u16string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char16_t x = a[i];
        char y = b[i];
        if (x >= u'A' && x <= u'Z') x = char16_t(x - u'A' + u'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != char16_t(y)) return false;
    }
    return i == a.size() && !b[i];
}

// Writes at most capacity − 1 characters and always adds a terminator, so capacity 1 yields just
// the terminator. A null buffer or a capacity of zero or less gives kPointer and writes nothing.
HRESULT CopyOut(const std::u16string& value, char16_t* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0) return kPointer;
    const size_t n = std::min(value.size(), size_t(capacity) - 1);
    std::copy_n(value.begin(), n, buffer);
    buffer[n] = 0;
    return kOk;
}

// Copies the fields one for one, in the same left, top, right, bottom order.
render::PixelRect ToPixels(const Rect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

class FlashControl;

// The timer sink the control advises: a separate object so that the host's reference to it
// does not keep the control alive. It forwards to the control while the control exists.
class TimerSink final : public ITimerSink {
public:
    // owner_ is a raw back pointer. The control clears it with Detach in its destructor before
    // dropping its own reference, so any later OnTimer call does nothing.
    explicit TimerSink(FlashControl* owner) : owner_(owner) {}
    HRESULT QueryInterface(const Guid& iid, void** object) override {
        if (!object) return kPointer;
        if (iid == IID_IUnknown || iid == IID_ITimerSink) {
            *object = static_cast<ITimerSink*>(this);
            AddRef();
            return kOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t AddRef() override { return ++references_; }
    // The count starts at one, which is the reference kept in the control's sink_; the sink
    // deletes itself when the last reference is released.
    uint32_t Release() override {
        const uint32_t left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT OnTimer(Variant time) override;
    void Detach() { owner_ = nullptr; }

private:
    ~TimerSink() override = default;
    FlashControl* owner_;
    std::atomic<uint32_t> references_{1};
};

class FlashControl final : public IShockwaveFlash,
                           public IOleObject,
                           public IOleInPlaceObjectWindowless,
                           public IViewObjectEx,
                           public IFlashDiagnostics {
public:
    // The version goes to the player, which reports it through FlashVersion; machine_, player_ and
    // renderer_ are built in declaration order.
    explicit FlashControl(uint32_t version)
        : machine_(std::make_unique<avm1::Machine>()),
          player_(version),
          renderer_(render::CreateSoftwareRenderer()) {
        // The sink's initial reference belongs to the control and is released only in its
        // destructor.
        sink_ = new TimerSink(this);
        // This matches loop_'s default of true, so get_Loop and the player agree before any
        // put_Loop.
        player_.SetLoop(true);
        // Trace and log lines from both the player and the machine pass through Trace and LogLine,
        // which drop them while no output is set.
        player_.SetTraceOutput([this](std::string_view line) { Trace(line); });
        player_.SetLogOutput([this](std::string_view message) { LogLine(message); });
        // The machine reports where the player does; its clock is the movie's own: the frames
        // played so far at the movie's frame rate.
        machine_->SetTraceOutput([this](std::string_view line) { Trace(line); });
        machine_->SetLogOutput([this](std::string_view message) { LogLine(message); });
        // The machine's clock is MovieTime, so scripts see time advance only as frames are played,
        // not as wall time passes.
        machine_->SetClock([this] { return MovieTime(); });
        player_.SetScriptMachine(machine_.get());
        // The sound thread pulls samples through player_.MixSound, asks SoundPlaying whether to
        // keep running, and sends its problems to the player's log.
        sound_ = std::make_unique<display::SoundThread>(
            [this](int16_t* out, size_t frames) { player_.MixSound(out, frames); },
            [this] { return player_.SoundPlaying(); },
            [this](std::string_view message) { player_.Log(message); });
        // This callback dereferences sound_, so it is installed only after sound_ has been created
        // just above.
        player_.SetSoundStarted([this] { sound_->Wake(); });
    }

    // ---- IUnknown ----
    HRESULT QueryInterface(const Guid& iid, void** object) override {
        // Each interface is returned through a static_cast to the matching base, so the caller
        // gets that base's vtable. IOleWindow and IOleInPlaceObject share the windowless object's
        // pointer, and IViewObject and IViewObject2 share IViewObjectEx's.
        if (!object) return kPointer;
        if (iid == IID_IUnknown || iid == IID_IShockwaveFlash) {
            *object = static_cast<IShockwaveFlash*>(this);
        } else if (iid == IID_IOleObject) {
            *object = static_cast<IOleObject*>(this);
        } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject ||
                   iid == IID_IOleInPlaceObjectWindowless) {
            *object = static_cast<IOleInPlaceObjectWindowless*>(this);
        } else if (iid == IID_IViewObject || iid == IID_IViewObject2 || iid == IID_IViewObjectEx) {
            *object = static_cast<IViewObjectEx*>(this);
        } else if (iid == IID_IFlashDiagnostics) {
            *object = static_cast<IFlashDiagnostics*>(this);
        } else {
            *object = nullptr;
            // For an unknown iid, the out pointer is cleared and no reference is added.
            return kNoInterface;
        }
        // Each successful query adds one reference, which the caller must release.
        AddRef();
        return kOk;
    }
    uint32_t AddRef() override { return ++references_; }
    // Reaching zero deletes the object, which runs the private destructor's teardown.
    uint32_t Release() override {
        const uint32_t left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // ---- IShockwaveFlash ----
    HRESULT get_ReadyState(int32_t* state) override {
        // Answers 4 when a movie is loaded and 0 otherwise, with no intermediate states.
        if (!state) return kPointer;
        *state = player_.Loaded() ? 4 : 0;
        return kOk;
    }
    HRESULT get_TotalFrames(int32_t* frames) override {
        // Root() is dereferenced only after Loaded() is true, here and in the getters below.
        if (!frames) return kPointer;
        *frames = player_.Loaded() ? int32_t(player_.Root()->TotalFrames()) : 0;
        return kOk;
    }
    HRESULT get_Playing(VARIANT_BOOL* playing) override {
        if (!playing) return kPointer;
        *playing = player_.Loaded() && player_.Root()->Playing() ? kVariantTrue : kVariantFalse;
        return kOk;
    }
    // Any nonzero value plays, not just kVariantTrue; both paths return kUnexpected while no movie
    // is loaded.
    HRESULT put_Playing(VARIANT_BOOL playing) override { return playing ? Play() : Stop(); }
    HRESULT get_Quality(int32_t* quality) override {
        if (!quality) return kPointer;
        *quality = quality_;
        return kOk;
    }
    HRESULT put_Quality(int32_t quality) override {
        // Only 0 to 3 are accepted. Draw checks only whether the value equals kQualityLow.
        if (quality < 0 || quality > 3) return kInvalidArg;
        quality_ = quality;
        return kOk;
    }
    HRESULT get_ScaleMode(int32_t* mode) override {
        if (!mode) return kPointer;
        *mode = static_cast<int32_t>(scaleMode_);
        return kOk;
    }
    HRESULT put_ScaleMode(int32_t mode) override {
        if (mode < 0 || mode > 3) return kInvalidArg;
        // The range check above keeps the cast within the four ScaleMode values that get_Scale
        // indexes.
        SetScaleMode(static_cast<ScaleMode>(mode));
        return kOk;
    }
    HRESULT get_BackgroundColor(int32_t* color) override {
        if (!color) return kPointer;
        // The channels are packed as 0x00RRGGBB: r 0x12, g 0x34, b 0x56 give 0x123456.
        const render::Rgba c = player_.EffectiveBackground();
        *color = int32_t(c.r) << 16 | int32_t(c.g) << 8 | int32_t(c.b);
        return kOk;
    }
    HRESULT put_BackgroundColor(int32_t color) override {
        // Only -1 restores the movie's own colour. Any other value keeps its low 24 bits, so
        // 0xFF112233 sets 0x112233.
        if (color == -1) {
            player_.SetBackgroundOverride(std::nullopt);
        } else {
            player_.SetBackgroundOverride(render::Rgba::FromRgb(uint32_t(color) & 0xFFFFFF));
        }
        // If the new colour changes the picture, the player's changed flag lets NotifyIfChanged
        // invalidate.
        NotifyIfChanged();
        return kOk;
    }
    HRESULT get_Loop(VARIANT_BOOL* loop) override {
        if (!loop) return kPointer;
        *loop = loop_ ? kVariantTrue : kVariantFalse;
        return kOk;
    }
    HRESULT put_Loop(VARIANT_BOOL loop) override {
        // Any nonzero value counts as true.
        loop_ = loop != kVariantFalse;
        player_.SetLoop(loop_);
        return kOk;
    }
    HRESULT get_Movie(char16_t* buffer, int32_t capacity) override {
        // Returns the path exactly as last given to put_Movie, even if that load failed.
        return CopyOut(movie_, buffer, capacity);
    }
    HRESULT put_Movie(const char16_t* path) override;
    HRESULT get_FrameNum(int32_t* frame) override { return CurrentFrame(frame); }
    HRESULT put_FrameNum(int32_t frame) override { return GotoFrame(frame); }
    HRESULT Play() override {
        if (!player_.Loaded()) return kUnexpected;
        // Play and Stop only set the root timeline's playing state; frames move on at the next
        // OnTimer, so nothing is reported here.
        player_.Root()->Play();
        return kOk;
    }
    HRESULT Stop() override {
        if (!player_.Loaded()) return kUnexpected;
        player_.Root()->Stop();
        return kOk;
    }
    HRESULT Back() override {
        if (!player_.Loaded()) return kUnexpected;
        // Unlike Play and Stop, a step runs the new frame's actions at once and reports the
        // change.
        player_.Root()->PreviousFrame();
        return AfterTimelineChange();
    }
    HRESULT Forward() override {
        if (!player_.Loaded()) return kUnexpected;
        player_.Root()->NextFrame();
        return AfterTimelineChange();
    }
    HRESULT Rewind() override {
        if (!player_.Loaded()) return kUnexpected;
        // The root's frame numbers are 1-based, so 1 is the movie's first frame.
        player_.Root()->GotoFrame(1, true);
        return AfterTimelineChange();
    }
    HRESULT StopPlay() override { return Stop(); }
    HRESULT GotoFrame(int32_t frame) override {
        if (!player_.Loaded()) return kUnexpected;
        if (frame < 0) return kInvalidArg;
        // Host frames are 0-based: 0 goes to movie frame 1, and anything above 65534 is clamped,
        // so 70000 goes to frame 65535.
        player_.Root()->GotoFrame(uint32_t(std::min<int32_t>(frame, 65534)) + 1, true);
        return AfterTimelineChange();
    }
    HRESULT CurrentFrame(int32_t* frame) override {
        // Converts the root's 1-based frame back to 0-based; without a movie the answer is 0, the
        // same as for the first frame.
        if (!frame) return kPointer;
        *frame = player_.Loaded() ? int32_t(player_.Root()->CurrentFrame()) - 1 : 0;
        return kOk;
    }
    HRESULT IsPlaying(VARIANT_BOOL* playing) override { return get_Playing(playing); }
    HRESULT PercentLoaded(int32_t* percent) override {
        // All or nothing: 100 whenever a movie is loaded, 0 otherwise.
        if (!percent) return kPointer;
        *percent = player_.Loaded() ? 100 : 0;
        return kOk;
    }
    HRESULT FrameLoaded(int32_t frame, VARIANT_BOOL* loaded) override {
        // frame is 0-based: for a 10-frame movie, 0 to 9 count as loaded and 10 does not.
        if (!loaded) return kPointer;
        *loaded = player_.Loaded() && frame >= 0 && uint32_t(frame) < player_.Root()->TotalFrames()
                      ? kVariantTrue
                      : kVariantFalse;
        return kOk;
    }
    HRESULT FlashVersion(int32_t* version) override {
        if (!version) return kPointer;
        *version = int32_t(player_.Version());
        return kOk;
    }
    HRESULT get_WMode(char16_t* buffer, int32_t capacity) override {
        return CopyOut(wmode_, buffer, capacity);
    }
    HRESULT put_WMode(const char16_t* mode) override {
        // The text is stored as given; in this code it is read back only by get_WMode.
        if (!mode) return kInvalidArg;
        wmode_ = Copy(mode);
        return kOk;
    }
    HRESULT get_Scale(char16_t* buffer, int32_t capacity) override {
        // The table's order matches ScaleMode values 0 to 3.
        static const char16_t* const kNames[] = {u"showAll", u"noBorder", u"exactFit", u"noScale"};
        return CopyOut(kNames[static_cast<int>(scaleMode_)], buffer, capacity);
    }
    HRESULT put_Scale(const char16_t* scale) override {
        if (!scale) return kInvalidArg;
        const std::u16string value = Copy(scale);
        // Both an empty string and "showall" in any capitalisation select showAll.
        if (EqualsAscii(value, "showall") || value.empty()) {
            SetScaleMode(ScaleMode::ShowAll);
        } else if (EqualsAscii(value, "noborder")) {
            SetScaleMode(ScaleMode::NoBorder);
        } else if (EqualsAscii(value, "exactfit")) {
            SetScaleMode(ScaleMode::ExactFit);
        } else if (EqualsAscii(value, "noscale")) {
            SetScaleMode(ScaleMode::NoScale);
        } else {
            return kInvalidArg;
        }
        return kOk;
    }
    HRESULT put_Quality2(const char16_t* quality) override {
        if (!quality) return kInvalidArg;
        const std::u16string value = Copy(quality);
        // Text maps to the Quality numbers: medium and autolow give 2, and high, best and autohigh
        // give 1. Any other text returns kInvalidArg and leaves quality_ unchanged.
        if (EqualsAscii(value, "low")) {
            quality_ = kQualityLow;
        } else if (EqualsAscii(value, "medium") || EqualsAscii(value, "autolow")) {
            quality_ = 2;
        } else if (EqualsAscii(value, "high") || EqualsAscii(value, "best") ||
                   EqualsAscii(value, "autohigh")) {
            quality_ = 1;
        } else {
            return kInvalidArg;
        }
        return kOk;
    }
    HRESULT put_EmbedMovie(VARIANT_BOOL embed) override {
        embedMovie_ = embed != kVariantFalse;
        return kOk;
    }
    HRESULT put_AllowScriptAccess(const char16_t* access) override {
        if (!access) return kInvalidArg;
        allowScriptAccess_ = Copy(access);
        return kOk;
    }
    HRESULT put_AllowFullScreen(const char16_t* allow) override {
        if (!allow) return kInvalidArg;
        // Only "true", in any capitalisation, turns the flag on; any other text, including "1",
        // turns it off.
        allowFullScreen_ = EqualsAscii(Copy(allow), "true");
        return kOk;
    }

    // ---- IOleObject ----
    HRESULT SetClientSite(IOleClientSite* site) override;
    HRESULT GetClientSite(IOleClientSite** site) override {
        if (!site) return kPointer;
        *site = site_;
        // The caller gets its own reference, or null when no site is set.
        if (site_) site_->AddRef();
        return kOk;
    }
    HRESULT Close(uint32_t) override {
        // Deactivates and gives up the timer but keeps the client site, which
        // SetClientSite(nullptr) or the destructor releases.
        InPlaceDeactivate();
        ReleaseTimer();
        return kOk;
    }
    HRESULT DoVerb(int32_t verb, const void*, IOleClientSite* site, int32_t, HWND,
                   const Rect* position) override;

    // ---- IOleWindow / IOleInPlaceObject(Windowless) ----
    HRESULT GetWindow(HWND* window) override {
        if (window) *window = nullptr;
        return kFail;  // windowless: there is no window
    }
    HRESULT ContextSensitiveHelp(int32_t) override { return kNotImpl; }
    HRESULT InPlaceDeactivate() override {
        // Repeated calls do nothing. The in-place site taken in DoVerb is told of the
        // deactivation, then its reference is released.
        if (!active_) return kOk;
        active_ = false;
        if (inPlaceSite_) {
            inPlaceSite_->OnInPlaceDeactivate();
            inPlaceSite_->Release();
            inPlaceSite_ = nullptr;
        }
        return kOk;
    }
    HRESULT UIDeactivate() override { return kOk; }
    HRESULT SetObjectRects(const Rect* position, const Rect* clip) override {
        if (!position) return kPointer;
        // A null clip means the whole position rectangle.
        const Rect newClip = clip ? *clip : *position;
        // memcmp over the four int32 fields detects any change to either rectangle.
        const bool moved = std::memcmp(position, &position_, sizeof(Rect)) != 0 ||
                           std::memcmp(&newClip, &clip_, sizeof(Rect)) != 0;
        position_ = *position;
        clip_ = newClip;
        if (moved) {
            // MarkChanged forces a report even when the frame is unchanged, because the picture
            // has moved. While inactive, NotifyIfChanged leaves the flag set for later.
            player_.MarkChanged();
            NotifyIfChanged();
        }
        return kOk;
    }
    HRESULT ReactivateAndUndo() override { return kNotImpl; }
    HRESULT OnWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                            intptr_t* result) override;
    HRESULT GetDropTarget(IUnknown** target) override {
        if (target) *target = nullptr;
        return kNotImpl;
    }

    // ---- IViewObjectEx ----
    HRESULT Draw(uint32_t aspect, int32_t, void*, const void*, HDC, HDC draw, const Rect* bounds,
                 const Rect*, int (*)(uintptr_t), uintptr_t) override {
        if (aspect != DVASPECT_CONTENT) return kInvalidArg;
        // The stride must hold a full row of 4-byte pixels; for example, width 100 needs a stride
        // of at least 400 bytes.
        if (!draw || !draw->bits || draw->width <= 0 || draw->height <= 0 ||
            draw->stride < draw->width * 4) {
            return kInvalidArg;
        }
        // Explicit bounds also serve as the clip. Otherwise the SetObjectRects rectangles are
        // used, and these are all zero until that call.
        const Rect area = bounds ? *bounds : position_;
        const Rect clip = bounds ? *bounds : clip_;
        render::RenderTarget target;
        target.pixels = draw->bits;
        target.width = draw->width;
        target.height = draw->height;
        target.stride = draw->stride;
        target.format = render::PixelFormat::Bgrx;
        // Low quality draws without anti-aliasing; the automatic qualities are never short
        // of time here, so they draw as high.
        renderer_->SetAntialiased(quality_ != kQualityLow);
        // Drawing reports no change itself; reports come only from the paths that alter state.
        player_.Render(*renderer_, target, ToPixels(area), ToPixels(clip), scaleMode_);
        return kOk;
    }

    // ---- IFlashDiagnostics ----
    HRESULT MixSound(int16_t* out, uint32_t frames) override {
        if (!out) return kPointer;
        // Samples are added into out, so a caller starting from silence must zero the buffer
        // first.
        player_.MixSound(out, frames);
        return kOk;
    }
    HRESULT SetOutput(IFlashOutput* output) override {
        // The pointer is stored without a reference; Trace and LogLine check it for null on every
        // line.
        output_ = output;
        return kOk;
    }
    HRESULT GetLoadError(char* buffer, int32_t capacity) override {
        if (!buffer || capacity <= 0) return kPointer;
        // Same truncation and termination rules as CopyOut, counted in bytes.
        const size_t n = std::min(loadError_.size(), size_t(capacity) - 1);
        std::memcpy(buffer, loadError_.data(), n);
        buffer[n] = 0;
        return kOk;
    }

    // ---- Timer ----
    void OnTimer(uint32_t time);

private:
    ~FlashControl() {
        // The sound thread is shut first, because its callbacks call into player_ and must not run
        // during teardown.
        sound_->Shut();
        InPlaceDeactivate();
        // Unadvising happens here, before the site is released and the sink detached, so the host
        // stops calling the sink.
        ReleaseTimer();
        if (site_) site_->Release();
        // Detach comes before Release so that references the host still holds reach a sink that no
        // longer forwards.
        sink_->Detach();
        sink_->Release();
    }

    void SetScaleMode(ScaleMode mode) {
        // Setting the current mode again neither marks nor reports anything.
        if (mode == scaleMode_) return;
        scaleMode_ = mode;
        player_.MarkChanged();
        NotifyIfChanged();
    }

    // After a goto or step made by the host: the target frame's actions run now.
    HRESULT AfterTimelineChange() {
        // The target frame's actions run before the report, so drawing changes made by its scripts
        // are included in the same invalidation.
        player_.RunActions();
        NotifyIfChanged();
        return kOk;
    }

    void Trace(std::string_view line) {
        // A string_view need not be terminated, so it is copied to get a terminated c_str for the
        // output.
        if (output_) output_->OnTrace(std::string(line).c_str());
    }
    void LogLine(std::string_view message) {
        if (output_) output_->OnLog(std::string(message).c_str());
    }
    // Milliseconds of movie time: frames advanced since the movie loaded times the frame time
    // (12 frames a second for a movie without a rate).
    double MovieTime() const {
        // FrameRate256 is frames per second times 256. At 24 fps the rate is 6144, so 48 frames
        // advanced give 48 × 256000 / 6144 = 2000 ms.
        const uint32_t rate = player_.FrameRate256();
        return double(player_.FramesAdvanced()) * 256000.0 / (rate ? rate : 12 * 256);
    }

    // The time base of frame timing: the timer's time when the host gave one, else the clock
    // of the import table.
    uint32_t Now() {
        // OnTimer measures elapsed time against baseTime_ using the timer's own times, so Now
        // reads the timer too when there is one. A failed call or a non-VT_UI4 answer falls back
        // to imports::timeGetTime.
        if (timer_) {
            Variant time;
            if (Succeeded(timer_->GetTime(&time)) && time.vt == VT_UI4) return time.ulVal;
        }
        return imports::timeGetTime();
    }
    void RestartClock() {
        // Called after a successful load and after a timer is advised with a movie loaded, so time
        // before that point never counts as frames due.
        baseTime_ = Now();
        framesSinceBase_ = 0;
    }

    void AdviseTimer();
    void ReleaseTimer() {
        // Unadvise happens only when Advise succeeded; the timer reference is released either way
        // and the cookie is reset.
        if (timer_) {
            if (advised_) timer_->Unadvise(cookie_);
            timer_->Release();
            timer_ = nullptr;
        }
        advised_ = false;
        cookie_ = 0;
    }

    // Tells the site when what Draw would produce has changed since the last report.
    void NotifyIfChanged() {
        // While inactive or without an in-place site, nothing is reported and the changed flag
        // stays set, so the first report after activation still covers it.
        if (!active_ || !inPlaceSite_) return;
        // The whole in-place rectangle is invalidated, not just the clip, with no erase.
        if (player_.ConsumeChanged()) inPlaceSite_->InvalidateRect(&position_, 0);
    }

    std::atomic<uint32_t> references_{1};
    // Declared before the player, which uses it until the player is gone.
    std::unique_ptr<avm1::Machine> machine_;
    MoviePlayer player_;
    std::unique_ptr<render::Renderer> renderer_;
    // Declared after player_, so it is destroyed before the player. The destructor also shuts it
    // explicitly first.
    std::unique_ptr<display::SoundThread> sound_;
    // Holds a reference, taken in SetClientSite and released on replacement or destruction.
    IOleClientSite* site_ = nullptr;
    // Holds the reference from DoVerb's query until InPlaceDeactivate releases it.
    IOleInPlaceSiteWindowless* inPlaceSite_ = nullptr;
    // Holds the timer created from the site's timer service; cookie_ and advised_ have meaning
    // only while it is set.
    ITimer* timer_ = nullptr;
    TimerSink* sink_ = nullptr;
    uintptr_t cookie_ = 0;
    bool advised_ = false;
    bool active_ = false;
    // These are device pixels in the draw buffer; clip_ equals position_ when no clip was given.
    Rect position_{};
    Rect clip_{};
    IFlashOutput* output_ = nullptr;

    std::u16string movie_;
    std::string loadError_;
    std::u16string wmode_ = u"window";
    std::u16string allowScriptAccess_ = u"sameDomain";
    ScaleMode scaleMode_ = ScaleMode::ShowAll;
    // The cursor last asked of the host: the hand over buttons, else the arrow.
    bool handCursor_ = false;
    // 1 is high, the starting quality.
    int32_t quality_ = 1;
    bool loop_ = true;
    bool embedMovie_ = false;
    bool allowFullScreen_ = false;

    // OnTimer counts frames due from baseTime_ and subtracts framesSinceBase_, the frames already
    // played since that point.
    uint32_t baseTime_ = 0;
    uint64_t framesSinceBase_ = 0;
};

HRESULT TimerSink::OnTimer(Variant time) {
    // ulVal is passed on as milliseconds; after Detach the call is ignored and still returns kOk.
    if (owner_) owner_->OnTimer(time.ulVal);
    return kOk;
}

// Frames further behind than this are dropped instead of played at once.
constexpr uint64_t kMaxCatchUpFrames = 1000;

void FlashControl::OnTimer(uint32_t time) {
    // Without a movie, ticks are ignored and the base stays put; put_Movie restarts the clock.
    if (!player_.Loaded()) return;
    // The unsigned difference read as signed survives 32-bit wraparound: base 0xFFFFFFF0 and time
    // 5 give 21.
    const int32_t elapsed = static_cast<int32_t>(time - baseTime_);
    if (elapsed < 0) {
        // The clock went back: start counting again from here.
        baseTime_ = time;
        framesSinceBase_ = 0;
        return;
    }
    const uint32_t rate = player_.FrameRate256();
    uint64_t due = 0;
    if (rate == 0) {
        // No frame rate: one frame per timer call.
        due = framesSinceBase_ + 1;
    } else {
        // Frames due since the base are elapsed ms × rate / 256000. At 24 fps (rate 6144) after
        // 1000 ms, 24 are due; if 20 were already played, 4 play now.
        due = uint64_t(uint32_t(elapsed)) * rate / (1000u * 256u);
    }
    // A tick that comes before the next frame's time plays nothing.
    if (due <= framesSinceBase_) return;
    uint64_t count = due - framesSinceBase_;
    // When more than 1000 frames are due, the backlog is dropped: the base moves to now and a
    // single frame plays. With rate 0, count is always 1, so this never triggers.
    if (count > kMaxCatchUpFrames) {
        player_.Log("frame timing fell " + std::to_string(count) + " frames behind; skipped");
        baseTime_ = time;
        framesSinceBase_ = 0;
        count = 1;
    } else {
        framesSinceBase_ = due;
    }
    // All due frames are played before a single report.
    for (uint64_t i = 0; i < count; ++i) player_.AdvanceFrame();
    NotifyIfChanged();
}

// Win32 messages beyond those Control.h names.
constexpr uint32_t kLButtonDblClk = 0x0203;
constexpr uint32_t kMouseWheel = 0x020A;
constexpr uint32_t kSysKeyDown = 0x0104;
constexpr uint32_t kSysKeyUp = 0x0105;
// Cursor ids as the host's SetCursor takes them (Windows' IDC_ARROW and IDC_HAND).
constexpr uintptr_t kCursorArrow = 32512;
constexpr uintptr_t kCursorHand = 32649;

// The character a key types when nothing else says (WM_CHAR refines it): letters in lower
// case, digits, space, and the control characters of Enter, Tab, Backspace and Escape.
uint32_t KeyCharacter(uintptr_t key) {
    // Letter key codes equal the capital ASCII letters, so key 65 types 'a'; shifted and other
    // characters come from WM_CHAR.
    if (key >= 'A' && key <= 'Z') return uint32_t(key - 'A' + 'a');
    if ((key >= '0' && key <= '9') || key == ' ') return uint32_t(key);
    switch (key) {
        case 8:
        case 9:
        case 13:
        case 27:
            return uint32_t(key);
        // 46 maps to 127; any key not listed types nothing (0).
        case 46:
            return 127;
        default:
            return 0;
    }
}

HRESULT FlashControl::OnWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                      intptr_t* result) {
    // result is 0 whether or not the message is handled; the HRESULT carries the difference.
    if (result) *result = 0;
    // Without a movie, no message is handled.
    if (!player_.Loaded()) return kFalse;
    // Client pixels to stage twips through the fit the control draws with.
    auto stagePoint = [&] {
        // The low and high words are read as signed, so points left of or above the client area
        // stay negative. Subtracting position_ makes them relative to the drawn rectangle.
        const double x = int16_t(lParam & 0xFFFF) - position_.left;
        const double y = int16_t((lParam >> 16) & 0xFFFF) - position_.top;
        // The viewport is built from the in-place size and scale mode, as Draw uses them with null
        // bounds, so its inverse maps a device pixel back to the stage point drawn there.
        const render::Viewport viewport = player_.ViewportFor(
            position_.right - position_.left, position_.bottom - position_.top, scaleMode_);
        return viewport.stageToDevice.Inverted().Apply(render::Point{x, y});
    };
    display::Interaction& input = player_.Input();
    switch (message) {
        case WM_MOUSEMOVE:
            input.MouseMove(stagePoint());
            break;
        case WM_LBUTTONDOWN:
        // A double click is treated as another press.
        case kLButtonDblClk:
            input.MouseDown(stagePoint());
            break;
        case WM_LBUTTONUP:
            input.MouseUp(stagePoint());
            break;
        case kMouseWheel:
            // Flash's delta counts lines: three for each notch of 120.
            input.MouseWheel(input.MousePosition(), int16_t((wParam >> 16) & 0xFFFF) / 40);
            break;
        case WM_KEYDOWN:
        case kSysKeyDown:
            // Key codes of 256 and above are ignored but still reported as handled.
            if (wParam < 256) input.KeyDown(int(wParam), KeyCharacter(wParam));
            break;
        case WM_KEYUP:
        case kSysKeyUp:
            if (wParam < 256) input.KeyUp(int(wParam));
            break;
        case WM_CHAR:
            input.TextInput(uint32_t(wParam));
            break;
        case WM_CUT:
            input.EditText(display::TextCommand::Cut);
            break;
        case WM_COPY:
            input.EditText(display::TextCommand::Copy);
            break;
        case WM_PASTE:
            input.EditText(display::TextCommand::Paste);
            break;
        case WM_FLASH_SETCLIPBOARD: {
            const auto* text = reinterpret_cast<const char16_t*>(lParam);
            std::u16string clipboard;
            // A bound on the text taken, against hosts passing unterminated buffers.
            for (size_t i = 0; text && text[i] && i < (size_t(1) << 24); ++i) clipboard += text[i];
            input.SetClipboardText(std::move(clipboard));
            break;
        }
        case WM_FLASH_TEXTCOMMAND:
            // The values follow display::TextCommand up to SelectAll.
            if (wParam > TEXTCOMMAND_SELECTALL) return kFalse;
            input.EditText(static_cast<display::TextCommand>(wParam));
            break;
        default:
            // Unlisted messages, including the right-button ones, return kFalse without touching
            // the cursor or reporting a change.
            return kFalse;
    }
    // The host's cursor is set only when the wanted shape changes; since handCursor_ starts false,
    // the first call comes when something first wants the hand.
    const bool hand = input.WantsHandCursor();
    if (hand != handCursor_) {
        handCursor_ = hand;
        imports::SetCursor(reinterpret_cast<CursorHandle>(hand ? kCursorHand : kCursorArrow));
    }
    NotifyIfChanged();
    return kOk;
}

HRESULT FlashControl::put_Movie(const char16_t* path) {
    if (!path) return kInvalidArg;
    // movie_ is updated before loading, so get_Movie returns the path even when the load fails.
    movie_ = Copy(path);
    std::string file = text::ToUtf8(path);
    if (file.rfind("file://", 0) == 0) file.erase(0, 7);
    // Cleared first so a success leaves GetLoadError empty; a failure the loader leaves
    // unexplained gets a default message.
    loadError_.clear();
    if (!player_.LoadFile(file, &loadError_)) {
        if (loadError_.empty()) loadError_ = "cannot load " + file;
        // A failed load still reports any change the player has flagged.
        NotifyIfChanged();
        return kFail;
    }
    // The clock restarts so time spent before the load does not count as frames due.
    RestartClock();
    NotifyIfChanged();
    return kOk;
}

HRESULT FlashControl::SetClientSite(IOleClientSite* site) {
    // Setting the same site again keeps the activation and the timer.
    if (site == site_) return kOk;
    // Everything tied to the old site, in-place activation and timer, is dropped before the old
    // site's reference is released.
    InPlaceDeactivate();
    ReleaseTimer();
    if (site_) site_->Release();
    site_ = site;
    if (!site_) return kOk;
    site_->AddRef();
    // AdviseTimer reads site_, so it runs only after the new site is stored and referenced.
    AdviseTimer();
    return kOk;
}

void FlashControl::AdviseTimer() {
    IServiceProvider* services = nullptr;
    // With no service provider, timer service or timer, no timer calls arrive, so frames do not
    // advance on their own.
    if (Failed(site_->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services))) ||
        !services) {
        return;
    }
    ITimerService* timerService = nullptr;
    const HRESULT found = services->QueryService(IID_ITimerService, IID_ITimerService,
                                                 reinterpret_cast<void**>(&timerService));
    // Each intermediate interface is released as soon as the next one is obtained.
    services->Release();
    if (Failed(found) || !timerService) return;
    ITimer* timer = nullptr;
    const HRESULT created = timerService->CreateTimer(nullptr, &timer);
    timerService->Release();
    if (Failed(created) || !timer) return;
    // timer_ is kept even if Advise fails, so Now can still read its time.
    timer_ = timer;

    Variant zero{VT_UI4, 0};
    Variant interval{VT_UI4, 0};
    // The interval in ms comes from the rate: 24 fps (6144) gives 256000 / 6144 = 41 ms after
    // truncation; with rate 0 it stays 0.
    if (const uint32_t rate = player_.FrameRate256()) interval.ulVal = 256000u / rate;
    advised_ = Succeeded(timer_->Advise(zero, zero, interval, 0, sink_, &cookie_));
    // Frame timing now follows this timer.
    if (player_.Loaded()) RestartClock();
}

HRESULT FlashControl::DoVerb(int32_t verb, const void*, IOleClientSite* site, int32_t, HWND,
                             const Rect* position) {
    // Only showing and in-place activation are supported; any other verb returns kNotImpl.
    if (verb != OLEIVERB_SHOW && verb != OLEIVERB_INPLACEACTIVATE) return kNotImpl;
    // A site passed here is adopted only when none is set yet.
    if (!site_ && site) SetClientSite(site);
    if (!site_) return kUnexpected;
    // A given position serves as both the position and the clip.
    if (position) SetObjectRects(position, position);
    if (!active_) {
        IOleInPlaceSiteWindowless* inPlace = nullptr;
        // The site must offer the windowless in-place interface. The reference obtained here is
        // kept in inPlaceSite_ until InPlaceDeactivate.
        if (Failed(site_->QueryInterface(IID_IOleInPlaceSiteWindowless,
                                         reinterpret_cast<void**>(&inPlace))) ||
            !inPlace) {
            return kNoInterface;
        }
        inPlaceSite_ = inPlace;
        // The answers to CanWindowlessActivate and OnInPlaceActivateEx are not checked; activation
        // goes ahead regardless.
        inPlaceSite_->CanWindowlessActivate();
        int32_t noRedraw = 0;
        inPlaceSite_->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS);
        active_ = true;
        // Marked changed so the NotifyIfChanged below invalidates the whole rectangle and the host
        // draws the first picture.
        player_.MarkChanged();
    }
    NotifyIfChanged();
    return kOk;
}

}  // namespace

// Compares every byte of the two structs.
bool operator==(const Guid& a, const Guid& b) {
    return std::memcmp(&a, &b, sizeof(Guid)) == 0;
}

// Each constant gives the braced value noted beside its declaration in Control.h, with data4
// holding the last eight bytes in order.
const Guid CLSID_ShockwaveFlash = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const Guid IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const Guid IID_IShockwaveFlash = {
    0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const Guid IID_IOleObject = {0x00000112, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const Guid IID_IOleWindow = {0x00000114, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const Guid IID_IOleInPlaceObject = {0x00000113, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const Guid IID_IOleInPlaceObjectWindowless = {
    0x1C2056CC, 0x5EF4, 0x101B, {0x8B, 0xC8, 0x00, 0xAA, 0x00, 0x3E, 0x3B, 0x29}};
const Guid IID_IViewObject = {0x0000010D, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const Guid IID_IViewObject2 = {0x00000127, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const Guid IID_IViewObjectEx = {
    0x3AF24292, 0x0C96, 0x11CE, {0xA0, 0xCF, 0x00, 0xAA, 0x00, 0x60, 0x0A, 0xB8}};
const Guid IID_IOleClientSite = {0x00000118, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const Guid IID_IOleInPlaceSite = {0x00000119, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const Guid IID_IOleInPlaceSiteEx = {
    0x9C2CAD80, 0x3424, 0x11CF, {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};
const Guid IID_IOleInPlaceSiteWindowless = {
    0x922EADA0, 0x3424, 0x11CF, {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};
const Guid IID_IServiceProvider = {
    0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};
const Guid IID_IHlinkFrame = {
    0x79EAC9C5, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
const Guid IID_ITimerService = {
    0x3050F35F, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
const Guid IID_ITimer = {
    0x3050F360, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
const Guid IID_ITimerEx = {
    0x30510414, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
const Guid IID_ITimerSink = {
    0x3050F361, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
const Guid IID_IFlashDiagnostics = {
    0x6A1E3C52, 0x8F0B, 0x4D6E, {0x9B, 0x2A, 0x52, 0xC0, 0xF1, 0xD7, 0xA9, 0x11}};

HRESULT CreateShockwaveFlash(uint32_t version, const Guid& iid, void** object) {
    if (!object) return kPointer;
    *object = nullptr;
    // Version 0 selects kPlayerVersion.
    auto* control = new FlashControl(version ? version : kPlayerVersion);
    // The new control starts with one reference, QueryInterface adds the caller's, and Release
    // drops the creator's. On success the caller holds the only reference; on failure the control
    // is deleted and object stays null.
    const HRESULT hr = control->QueryInterface(iid, object);
    control->Release();
    return hr;
}

HRESULT CreateFlashInstance(const Guid& clsid, const Guid& iid, void** object) {
    if (!object) return kPointer;
    *object = nullptr;
    // No control is created for any other class id.
    if (!(clsid == CLSID_ShockwaveFlash)) return kClassNotRegistered;
    return CreateShockwaveFlash(0, iid, object);
}

}  // namespace flash
