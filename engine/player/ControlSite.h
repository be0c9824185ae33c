// The site that hosts our SWF player without a window: it hands the control a device context to
// draw into, notes every invalidation, offers the one timer through which the virtual clock
// drives the control, and accepts and ignores navigation. One site per process, used only on the
// player thread.
#pragma once

#include <cstdint>

#include "flash/control/Control.h"

namespace mervane {

class CFlash final : public flash::IOleInPlaceSiteWindowless,
                     public flash::IOleClientSite,
                     public flash::IServiceProvider,
                     public flash::IHlinkFrame,
                     public flash::ITimerService,
                     public flash::ITimerEx {
public:
    using HRESULT = flash::HRESULT;

    // Creates the control for g_TaskInfo's movie at the player size, in the documented order;
    // 0 or the HRESULT of the first failing step (logged). Pointers taken before a failure stay
    // for ReleaseControl.
    HRESULT CreateControl(int32_t playerWidth, int32_t playerHeight);
    void ReleaseControl();
    HRESULT SetFlashProperties();
    // Draws the current frame into m_hdc at the in-place rectangle.
    HRESULT Draw();

    // State the player thread reads.
    flash::IShockwaveFlash* m_pShockwaveFlash = nullptr;
    flash::IViewObjectEx* m_pViewObjectEx = nullptr;
    flash::IOleObject* m_pOleObject = nullptr;
    flash::IOleInPlaceObjectWindowless* m_pOleInPlaceObjectWindowless = nullptr;
    flash::Rect m_Bounds;
    int32_t m_BKColor = 0;
    flash::HDC m_hdc = nullptr;
    int32_t m_LastReportedFrame = 0;
    int32_t m_bInvalidated = 0;
    uint32_t m_InvalidateTime = 0;  // real ms of the last InvalidateRect
    flash::ITimerSink* m_pTimerSink = nullptr;

    // IUnknown (shared by every base)
    HRESULT QueryInterface(const flash::Guid& iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // IOleWindow, IOleInPlaceSite, IOleInPlaceSiteEx, IOleInPlaceSiteWindowless
    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(int32_t) override { return flash::kNotImpl; }
    HRESULT CanInPlaceActivate() override { return flash::kNotImpl; }
    HRESULT OnInPlaceActivate() override { return flash::kNotImpl; }
    HRESULT OnUIActivate() override { return flash::kOk; }
    HRESULT GetWindowContext(flash::IUnknown**, flash::IUnknown**, flash::Rect*, flash::Rect*,
                             void*) override {
        return flash::kUnexpected;
    }
    HRESULT Scroll(int32_t, int32_t) override { return flash::kNotImpl; }
    HRESULT OnUIDeactivate(int32_t) override { return flash::kOk; }
    HRESULT OnInPlaceDeactivate() override { return flash::kOk; }
    HRESULT DiscardUndoState() override { return flash::kNotImpl; }
    HRESULT DeactivateAndUndo() override { return flash::kNotImpl; }
    HRESULT OnPosRectChange(const flash::Rect*) override { return flash::kNotImpl; }
    HRESULT OnInPlaceActivateEx(int32_t* noRedraw, uint32_t flags) override;
    HRESULT OnInPlaceDeactivateEx(int32_t) override { return flash::kNotImpl; }
    HRESULT RequestUIActivate() override { return flash::kNotImpl; }
    HRESULT CanWindowlessActivate() override { return flash::kOk; }
    HRESULT GetCapture() override { return flash::kNotImpl; }
    HRESULT SetCapture(int32_t) override { return flash::kOk; }
    HRESULT GetFocus() override { return flash::kOk; }
    HRESULT SetFocus(int32_t) override { return flash::kOk; }
    HRESULT GetDC(const flash::Rect* rect, uint32_t flags, flash::HDC* dc) override;
    HRESULT ReleaseDC(flash::HDC) override { return flash::kOk; }
    HRESULT InvalidateRect(const flash::Rect* rect, int32_t erase) override;
    HRESULT InvalidateRgn(void*, int32_t) override { return flash::kNotImpl; }
    HRESULT ScrollRect(int32_t, int32_t, const flash::Rect*, const flash::Rect*) override {
        return flash::kNotImpl;
    }
    HRESULT AdjustRect(flash::Rect*) override { return flash::kNotImpl; }
    HRESULT OnDefWindowMessage(uint32_t, uintptr_t, intptr_t, intptr_t*) override {
        return flash::kNotImpl;
    }

    // IOleClientSite
    HRESULT SaveObject() override { return flash::kNotImpl; }
    HRESULT GetMoniker(uint32_t, uint32_t, flash::IUnknown** moniker) override;
    HRESULT GetContainer(flash::IUnknown** container) override;
    HRESULT ShowObject() override { return flash::kOk; }
    HRESULT OnShowWindow(int32_t) override { return flash::kNotImpl; }
    HRESULT RequestNewObjectLayout() override { return flash::kNotImpl; }

    // IServiceProvider
    HRESULT QueryService(const flash::Guid& service, const flash::Guid& iid,
                         void** object) override;

    // IHlinkFrame: links the movie asks for go nowhere.
    HRESULT SetBrowseContext(flash::IUnknown*) override { return flash::kNotImpl; }
    HRESULT GetBrowseContext(flash::IUnknown**) override { return flash::kNotImpl; }
    HRESULT Navigate(uint32_t, void*, void*, const char16_t*) override { return flash::kOk; }
    HRESULT OnNavigate(uint32_t, void*, void*, const char16_t*, const char16_t*,
                       uint32_t) override {
        return flash::kOk;
    }
    HRESULT UpdateHlink(uint32_t, void*, const char16_t*, const char16_t*) override {
        return flash::kOk;
    }

    // ITimerService
    HRESULT CreateTimer(flash::ITimer* reference, flash::ITimer** timer) override;
    HRESULT GetNamedTimer(const flash::Guid&, flash::ITimer**) override { return flash::kNotImpl; }
    HRESULT SetNamedTimer(const flash::Guid&, flash::ITimer*) override { return flash::kNotImpl; }

    // ITimer, ITimerEx: the sink is called once per step of the virtual clock.
    HRESULT Advise(flash::Variant, flash::Variant, flash::Variant, uint32_t,
                   flash::ITimerSink* sink, uintptr_t* cookie) override;
    HRESULT Unadvise(uintptr_t cookie) override;
    HRESULT Freeze(int32_t) override { return flash::kNotImpl; }
    HRESULT GetTime(flash::Variant* time) override;
    HRESULT SetMode(uint32_t) override { return flash::kOk; }

private:
    int32_t references_ = 1;
};

extern CFlash g_Flash;

}  // namespace mervane
