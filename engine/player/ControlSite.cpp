/*
 * Hosts the SWF control without a window. CreateControl resets the site, creates the control
 * through the engine's factory and applies its settings. It then takes the in-place, OLE and view
 * interfaces, registers the site as client, loads g_TaskInfo's movie and shows it. While the
 * control runs it calls back into the site: GetDC hands it m_hdc, InvalidateRect records that a
 * redraw is due and when, and the timer interfaces, all answered by the site itself, keep one sink
 * and report the virtual clock's frame time. Draw renders into m_hdc, and ReleaseControl stops
 * playback and lets go of each interface.
 */
#include "engine/player/ControlSite.h"

#include <atomic>

#include "engine/core/Log.h"
#include "engine/core/Records.h"
#include "engine/platform/SharedWord.h"
#include "engine/player/VirtualClock.h"

namespace mervane {

// The single site instance; CreateControl resets the fields it relies on, so each creation starts
// from the same state.
CFlash g_Flash;

namespace {

using flash::HRESULT;

// A failing step: the line with the call's text, source "Flash" and its line number. The numbers
// passed here are the fixed values the log format carries for each call (see LogFailedCall), not
// lines of this file.
HRESULT Check(HRESULT hr, const char* call, int line) {
    if (flash::Failed(hr)) LogFailedCall(hr, call, "Flash", line);
    return hr;
}

// Releases a held interface and nulls the pointer, so a second call, or one on a pointer never
// set, does nothing.
template <typename T>
void ReleaseAndClear(T*& pointer) {
    if (pointer) {
        pointer->Release();
        pointer = nullptr;
    }
}

}  // namespace

// Each identity is answered by a cast to the matching base so the pointer carries that base's
// vtable; IUnknown and all the in-place window interfaces share the IOleInPlaceSiteWindowless
// base, giving IUnknown one fixed address.
HRESULT CFlash::QueryInterface(const flash::Guid& iid, void** object) {
    if (!object) return flash::kPointer;
    using namespace flash;
    void* answer = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceSite ||
        iid == IID_IOleInPlaceSiteEx || iid == IID_IOleInPlaceSiteWindowless) {
        answer = static_cast<IOleInPlaceSiteWindowless*>(this);
    } else if (iid == IID_IOleClientSite) {
        answer = static_cast<IOleClientSite*>(this);
    } else if (iid == IID_IServiceProvider) {
        answer = static_cast<IServiceProvider*>(this);
    } else if (iid == IID_IHlinkFrame) {
        answer = static_cast<IHlinkFrame*>(this);
    } else if (iid == IID_ITimerService) {
        answer = static_cast<ITimerService*>(this);
    } else if (iid == IID_ITimer || iid == IID_ITimerEx) {
        answer = static_cast<ITimerEx*>(this);
    }
    *object = answer;
    // An unknown iid leaves *object null and adds no reference.
    if (!answer) return kNoInterface;
    // Every successful answer carries a reference the caller must Release.
    AddRef();
    return kOk;
}

uint32_t CFlash::AddRef() {
    // Atomic read-modify-write through std::atomic_ref, so concurrent AddRef and Release calls
    // lose no updates; the result is the new count.
    return static_cast<uint32_t>(std::atomic_ref<int32_t>(references_).fetch_add(1) + 1);
}

uint32_t CFlash::Release() {
    // The site is never deleted; the count only serves the control.
    return static_cast<uint32_t>(std::atomic_ref<int32_t>(references_).fetch_sub(1) - 1);
}

// The site has no window to offer.
HRESULT CFlash::GetWindow(HWND* window) {
    if (window) *window = nullptr;
    return flash::kFail;
}

HRESULT CFlash::OnInPlaceActivateEx(int32_t* noRedraw, uint32_t) {
    if (noRedraw) *noRedraw = 0;
    return flash::kOk;
}

// The rectangle and flags are ignored: the control always gets the one DC held in m_hdc.
HRESULT CFlash::GetDC(const flash::Rect*, uint32_t, flash::HDC* dc) {
    if (dc) *dc = m_hdc;
    return flash::kOk;
}

// Only records that a redraw is due; the rectangle and erase flag are ignored and nothing is drawn
// here.
HRESULT CFlash::InvalidateRect(const flash::Rect*, int32_t) {
    m_bInvalidated = 1;
    // The real time, not the movie's virtual clock.
    m_InvalidateTime = flash::platform::timeGetTime();
    return flash::kOk;
}

HRESULT CFlash::GetMoniker(uint32_t, uint32_t, flash::IUnknown** moniker) {
    if (moniker) *moniker = nullptr;
    return flash::kNotImpl;
}

HRESULT CFlash::GetContainer(flash::IUnknown** container) {
    if (container) *container = nullptr;
    return flash::kNoInterface;
}

HRESULT CFlash::QueryService(const flash::Guid& service, const flash::Guid&, void** object) {
    if (!object) return flash::kPointer;
    // The service alone decides; the interface asked for is not looked at.
    if (service == flash::IID_IHlinkFrame) {
        *object = static_cast<flash::IHlinkFrame*>(this);
    } else if (service == flash::IID_ITimerService) {
        *object = static_cast<flash::ITimerService*>(this);
    } else {
        *object = nullptr;
        return flash::kNoInterface;
    }
    // As in QueryInterface, each answer holds a reference.
    AddRef();
    return flash::kOk;
}

// Every request gets the site itself as the timer, whatever reference timer is passed, so the
// control only sees the virtual clock's time.
HRESULT CFlash::CreateTimer(flash::ITimer*, flash::ITimer** timer) {
    if (!timer) return flash::kPointer;
    *timer = static_cast<flash::ITimerEx*>(this);
    AddRef();
    return flash::kOk;
}

// Keeps one sink: the new one gains its reference before the old one is released, so advising the
// same sink twice does not drop its count to zero. The cookie is the sink's address.
HRESULT CFlash::Advise(flash::Variant, flash::Variant, flash::Variant, uint32_t,
                       flash::ITimerSink* sink, uintptr_t* cookie) {
    if (sink) sink->AddRef();
    ReleaseAndClear(m_pTimerSink);
    m_pTimerSink = sink;
    if (cookie) *cookie = reinterpret_cast<uintptr_t>(sink);
    return flash::kOk;
}

// Any cookie removes the current sink.
HRESULT CFlash::Unadvise(uintptr_t) {
    ReleaseAndClear(m_pTimerSink);
    return flash::kOk;
}

// The frame time is read through std::atomic_ref because the word is shared, and is returned as an
// unsigned 4-byte variant.
HRESULT CFlash::GetTime(flash::Variant* time) {
    if (!time) return flash::kPointer;
    time->vt = flash::VT_UI4;
    time->ulVal = std::atomic_ref<uint32_t>(g_Clock.frameTime).load();
    return flash::kOk;
}

// Stops at the first failing setting and returns its HRESULT; a null control gives kPointer. Of
// the three WMode calls, the last one, opaque, stays in force. Each setting is checked on its own,
// so a failure is logged with that call's text and number.
HRESULT CFlash::SetFlashProperties() {
    flash::IShockwaveFlash* f = m_pShockwaveFlash;
    if (!f) return flash::kPointer;
    HRESULT hr;
    if (flash::Failed(hr = Check(f->put_WMode(u"windowless"),
                                 "m_pShockwaveFlash->put_WMode(L\"windowless\")", 412)))
        return hr;
    if (flash::Failed(
            hr = Check(f->put_WMode(u"direct"), "m_pShockwaveFlash->put_WMode(L\"direct\")", 413)))
        return hr;
    if (flash::Failed(
            hr = Check(f->put_WMode(u"opaque"), "m_pShockwaveFlash->put_WMode(L\"opaque\")", 414)))
        return hr;
    if (flash::Failed(hr = Check(f->put_ScaleMode(0), "m_pShockwaveFlash->put_ScaleMode(0)", 415)))
        return hr;
    if (flash::Failed(hr = Check(f->put_Scale(u"showAll"),
                                 "m_pShockwaveFlash->put_Scale(L\"showAll\")", 416)))
        return hr;
    if (flash::Failed(hr = Check(f->put_EmbedMovie(flash::kVariantTrue),
                                 "m_pShockwaveFlash->put_EmbedMovie(VARIANT_TRUE)", 417)))
        return hr;
    if (flash::Failed(hr = Check(f->put_Quality(1), "m_pShockwaveFlash->put_Quality(1)", 418)))
        return hr;
    if (flash::Failed(hr = Check(f->put_Quality2(u"best"),
                                 "m_pShockwaveFlash->put_Quality2(L\"best\")", 419)))
        return hr;
    if (flash::Failed(hr = Check(f->put_Loop(flash::kVariantFalse),
                                 "m_pShockwaveFlash->put_Loop(VARIANT_FALSE)", 420)))
        return hr;
    if (flash::Failed(hr = Check(f->put_AllowScriptAccess(u"never"),
                                 "m_pShockwaveFlash->put_AllowScriptAccess(L\"never\")", 421)))
        return hr;
    return Check(f->put_AllowFullScreen(u"false"),
                 "m_pShockwaveFlash->put_AllowFullScreen(L\"false\")", 422);
}

// The pointers are cleared first, so after a failed step ReleaseControl finds only the interfaces
// actually obtained.
HRESULT CFlash::CreateControl(int32_t playerWidth, int32_t playerHeight) {
    m_pShockwaveFlash = nullptr;
    m_pViewObjectEx = nullptr;
    m_pOleObject = nullptr;
    m_pOleInPlaceObjectWindowless = nullptr;
    m_pTimerSink = nullptr;
    m_Bounds = {0, 0, playerWidth, playerHeight};
    // The task's background colour is the default until the movie reports one of its own.
    m_BKColor = Word(g_TaskInfo.m_BkColor).load();
    references_ = 1;
    m_hdc = nullptr;
    m_LastReportedFrame = 0;
    m_bInvalidated = 0;

    HRESULT hr;
    if (flash::Failed(hr = Check(flash::CreateFlashInstance(
                                     flash::CLSID_ShockwaveFlash, flash::IID_IShockwaveFlash,
                                     reinterpret_cast<void**>(&m_pShockwaveFlash)),
                                 "CoCreateInstance(__uuidof(ShockwaveFlash), 0, "
                                 "CLSCTX_INPROC_SERVER, __uuidof(IShockwaveFlash), (void "
                                 "**)&m_pShockwaveFlash)",
                                 449)))
        return hr;
    if (flash::Failed(hr = Check(SetFlashProperties(), "SetFlashProperties()", 450))) return hr;
    if (flash::Failed(
            hr = Check(m_pShockwaveFlash->QueryInterface(
                           flash::IID_IOleInPlaceObjectWindowless,
                           reinterpret_cast<void**>(&m_pOleInPlaceObjectWindowless)),
                       "m_pShockwaveFlash->QueryInterface(__uuidof(IOleInPlaceObjectWindowless), "
                       "(void **)&m_pOleInPlaceObjectWindowless)",
                       452)))
        return hr;
    if (flash::Failed(hr =
                          Check(m_pShockwaveFlash->QueryInterface(
                                    flash::IID_IOleObject, reinterpret_cast<void**>(&m_pOleObject)),
                                "m_pShockwaveFlash->QueryInterface(__uuidof(IOleObject), (void "
                                "**)&m_pOleObject)",
                                453)))
        return hr;
    // From here on the control can call back into the site for its DC, timer service and
    // invalidations.
    if (flash::Failed(hr = Check(m_pOleObject->SetClientSite(this),
                                 "m_pOleObject->SetClientSite(static_cast<IOleClientSite *>(this))",
                                 454)))
        return hr;
    if (flash::Failed(
            hr = Check(m_pShockwaveFlash->QueryInterface(
                           flash::IID_IViewObjectEx, reinterpret_cast<void**>(&m_pViewObjectEx)),
                       "m_pShockwaveFlash->QueryInterface(__uuidof(IViewObjectEx), (void "
                       "**)&m_pViewObjectEx)",
                       455)))
        return hr;
    if (flash::Failed(hr = Check(m_pShockwaveFlash->put_Movie(g_TaskInfo.m_FlashFile),
                                 "m_pShockwaveFlash->put_Movie(g_TaskInfo.m_FlashFile)", 457)))
        return hr;
    int32_t totalFrames = 0;
    if (flash::Failed(hr = Check(m_pShockwaveFlash->get_TotalFrames(&totalFrames),
                                 "m_pShockwaveFlash->get_TotalFrames(&lTotalFrame)", 459)))
        return hr;
    // The frame count is published to the shared task record.
    Word(g_TaskInfo.m_TotalFrames).store(totalFrames);
    // A nonzero clip start jumps to that frame and plays; the results of these two calls are not
    // checked.
    if (const int32_t clipStart = Word(g_TaskInfo.m_ClipStart).load(); clipStart != 0) {
        m_pShockwaveFlash->GotoFrame(clipStart);
        m_pShockwaveFlash->Play();
    }
    // Read into a local rather than m_BKColor, so a negative answer leaves the task colour in
    // place.
    int32_t background = 0;
    if (flash::Failed(hr =
                          Check(m_pShockwaveFlash->get_BackgroundColor(&background),
                                "m_pShockwaveFlash->get_BackgroundColor((long *)&m_BKColor)", 467)))
        return hr;
    // A movie without a background colour of its own keeps the task's.
    if (background >= 0) m_BKColor = background;
    // The settings are applied again after the movie loads and again after showing; each repeat is
    // logged under its own number.
    if (flash::Failed(hr = Check(SetFlashProperties(), "SetFlashProperties()", 468))) return hr;
    // The position and the clip rectangle are both the full player bounds set above.
    if (flash::Failed(hr =
                          Check(m_pOleInPlaceObjectWindowless->SetObjectRects(&m_Bounds, &m_Bounds),
                                "m_pOleInPlaceObjectWindowless->SetObjectRects((LPCRECT)&m_Bounds, "
                                "(LPCRECT)&m_Bounds)",
                                469)))
        return hr;
    // Activates the control in place against this site, with no message, parent window or
    // rectangle.
    if (flash::Failed(hr = Check(m_pOleObject->DoVerb(flash::OLEIVERB_SHOW, nullptr, this, 0,
                                                      nullptr, nullptr),
                                 "m_pOleObject->DoVerb(OLEIVERB_SHOW, NULL, "
                                 "static_cast<IOleClientSite *>(this), 0, NULL, NULL)",
                                 470)))
        return hr;
    if (flash::Failed(hr = Check(SetFlashProperties(), "SetFlashProperties()", 471))) return hr;
    return flash::kOk;
}

// The view interface is null before CreateControl obtains it and after ReleaseControl.
HRESULT CFlash::Draw() {
    if (!m_pViewObjectEx) return flash::kPointer;
    return m_pViewObjectEx->Draw(flash::DVASPECT_CONTENT, 0, nullptr, nullptr, nullptr, m_hdc,
                                 nullptr, nullptr, nullptr, 0);
}

// Playback is stopped first. The site is then detached and the OLE object closed before in-place
// deactivation, and the sink and the control pointer are released last. Each step is guarded, so a
// control left half-built by a failed CreateControl is torn down as far as it got, and a second
// call does nothing.
void CFlash::ReleaseControl() {
    if (m_pShockwaveFlash) {
        m_pShockwaveFlash->Stop();
        m_pShockwaveFlash->StopPlay();
    }
    ReleaseAndClear(m_pViewObjectEx);
    if (m_pOleObject) {
        m_pOleObject->SetClientSite(nullptr);
        m_pOleObject->Close(flash::OLECLOSE_NOSAVE);
        ReleaseAndClear(m_pOleObject);
    }
    if (m_pOleInPlaceObjectWindowless) {
        m_pOleInPlaceObjectWindowless->InPlaceDeactivate();
        ReleaseAndClear(m_pOleInPlaceObjectWindowless);
    }
    ReleaseAndClear(m_pTimerSink);
    ReleaseAndClear(m_pShockwaveFlash);
}

}  // namespace mervane
