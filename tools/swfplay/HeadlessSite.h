// The smallest host a Flash control needs: a windowless in-place site whose timer service hands
// out one timer. The timer's time is whatever the player loop sets; Tick calls the advised sink
// with a frame time. Nothing is drawn until asked; invalidations are only counted.
#pragma once

#include <cstdint>

#include "flash/control/Control.h"

namespace swfplay {

class HeadlessSite final : public flash::IOleClientSite,
                           public flash::IOleInPlaceSiteWindowless,
                           public flash::IServiceProvider,
                           public flash::ITimerService,
                           public flash::ITimerEx {
public:
    HeadlessSite() = default;
    ~HeadlessSite() override;
    HeadlessSite(const HeadlessSite&) = delete;
    HeadlessSite& operator=(const HeadlessSite&) = delete;

    // Sets the time to `time` (ms) and calls the advised sink with it.
    void Tick(uint32_t time);
    int Invalidations() const { return invalidations_; }
    bool HasSink() const { return sink_ != nullptr; }

    // IUnknown (the site lives on the stack: reference counts are not used for its lifetime).
    flash::HRESULT QueryInterface(const flash::Guid& iid, void** object) override;
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override { return --references_; }

    // IOleClientSite
    flash::HRESULT SaveObject() override { return flash::kNotImpl; }
    flash::HRESULT GetMoniker(uint32_t, uint32_t, flash::IUnknown** moniker) override;
    flash::HRESULT GetContainer(flash::IUnknown** container) override;
    flash::HRESULT ShowObject() override { return flash::kOk; }
    flash::HRESULT OnShowWindow(int32_t) override { return flash::kNotImpl; }
    flash::HRESULT RequestNewObjectLayout() override { return flash::kNotImpl; }

    // IOleWindow, IOleInPlaceSite, IOleInPlaceSiteEx, IOleInPlaceSiteWindowless
    flash::HRESULT GetWindow(HWND* window) override;
    flash::HRESULT ContextSensitiveHelp(int32_t) override { return flash::kNotImpl; }
    flash::HRESULT CanInPlaceActivate() override { return flash::kOk; }
    flash::HRESULT OnInPlaceActivate() override { return flash::kOk; }
    flash::HRESULT OnUIActivate() override { return flash::kOk; }
    flash::HRESULT GetWindowContext(flash::IUnknown**, flash::IUnknown**, flash::Rect*,
                                    flash::Rect*, void*) override {
        return flash::kUnexpected;
    }
    flash::HRESULT Scroll(int32_t, int32_t) override { return flash::kNotImpl; }
    flash::HRESULT OnUIDeactivate(int32_t) override { return flash::kOk; }
    flash::HRESULT OnInPlaceDeactivate() override { return flash::kOk; }
    flash::HRESULT DiscardUndoState() override { return flash::kNotImpl; }
    flash::HRESULT DeactivateAndUndo() override { return flash::kNotImpl; }
    flash::HRESULT OnPosRectChange(const flash::Rect*) override { return flash::kNotImpl; }
    flash::HRESULT OnInPlaceActivateEx(int32_t* noRedraw, uint32_t) override;
    flash::HRESULT OnInPlaceDeactivateEx(int32_t) override { return flash::kOk; }
    flash::HRESULT RequestUIActivate() override { return flash::kOk; }
    flash::HRESULT CanWindowlessActivate() override { return flash::kOk; }
    flash::HRESULT GetCapture() override { return flash::kFalse; }
    flash::HRESULT SetCapture(int32_t) override { return flash::kOk; }
    flash::HRESULT GetFocus() override { return flash::kOk; }
    flash::HRESULT SetFocus(int32_t) override { return flash::kOk; }
    flash::HRESULT GetDC(const flash::Rect*, uint32_t, flash::HDC* dc) override;
    flash::HRESULT ReleaseDC(flash::HDC) override { return flash::kOk; }
    flash::HRESULT InvalidateRect(const flash::Rect*, int32_t) override {
        ++invalidations_;
        return flash::kOk;
    }
    flash::HRESULT InvalidateRgn(void*, int32_t) override { return flash::kNotImpl; }
    flash::HRESULT ScrollRect(int32_t, int32_t, const flash::Rect*, const flash::Rect*) override {
        return flash::kNotImpl;
    }
    flash::HRESULT AdjustRect(flash::Rect*) override { return flash::kNotImpl; }
    flash::HRESULT OnDefWindowMessage(uint32_t, uintptr_t, intptr_t, intptr_t*) override {
        return flash::kFalse;
    }

    // IServiceProvider
    flash::HRESULT QueryService(const flash::Guid& service, const flash::Guid& iid,
                                void** object) override;

    // ITimerService
    flash::HRESULT CreateTimer(flash::ITimer* reference, flash::ITimer** timer) override;
    flash::HRESULT GetNamedTimer(const flash::Guid&, flash::ITimer**) override {
        return flash::kNotImpl;
    }
    flash::HRESULT SetNamedTimer(const flash::Guid&, flash::ITimer*) override {
        return flash::kNotImpl;
    }

    // ITimer, ITimerEx
    flash::HRESULT Advise(flash::Variant, flash::Variant, flash::Variant, uint32_t,
                          flash::ITimerSink* sink, uintptr_t* cookie) override;
    flash::HRESULT Unadvise(uintptr_t) override;
    flash::HRESULT Freeze(int32_t) override { return flash::kNotImpl; }
    flash::HRESULT GetTime(flash::Variant* time) override;
    flash::HRESULT SetMode(uint32_t) override { return flash::kOk; }

private:
    uint32_t references_ = 1;
    uint32_t now_ = 0;
    int invalidations_ = 0;
    flash::ITimerSink* sink_ = nullptr;
};

}  // namespace swfplay
