#include "tools/swfplay/HeadlessSite.h"

namespace swfplay {

using namespace flash;

HeadlessSite::~HeadlessSite() {
    if (sink_) sink_->Release();
}

void HeadlessSite::Tick(uint32_t time) {
    now_ = time;
    if (sink_) sink_->OnTimer({VT_UI4, time});
}

HRESULT HeadlessSite::QueryInterface(const Guid& iid, void** object) {
    if (!object) return kPointer;
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
        *object = static_cast<IOleClientSite*>(this);
    } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite ||
               iid == IID_IOleInPlaceSiteEx || iid == IID_IOleInPlaceSiteWindowless) {
        *object = static_cast<IOleInPlaceSiteWindowless*>(this);
    } else if (iid == IID_IServiceProvider) {
        *object = static_cast<IServiceProvider*>(this);
    } else {
        *object = nullptr;
        return kNoInterface;
    }
    AddRef();
    return kOk;
}

HRESULT HeadlessSite::GetMoniker(uint32_t, uint32_t, IUnknown** moniker) {
    if (moniker) *moniker = nullptr;
    return kNotImpl;
}

HRESULT HeadlessSite::GetContainer(IUnknown** container) {
    if (container) *container = nullptr;
    return kNoInterface;
}

HRESULT HeadlessSite::GetWindow(HWND* window) {
    if (window) *window = nullptr;
    return kFail;
}

HRESULT HeadlessSite::OnInPlaceActivateEx(int32_t* noRedraw, uint32_t) {
    if (noRedraw) *noRedraw = 0;
    return kOk;
}

HRESULT HeadlessSite::GetDC(const Rect*, uint32_t, HDC* dc) {
    if (dc) *dc = nullptr;
    return kFail;
}

HRESULT HeadlessSite::QueryService(const Guid& service, const Guid&, void** object) {
    if (!object) return kPointer;
    if (service == IID_ITimerService) {
        *object = static_cast<ITimerService*>(this);
        AddRef();
        return kOk;
    }
    *object = nullptr;
    return kNoInterface;
}

HRESULT HeadlessSite::CreateTimer(ITimer*, ITimer** timer) {
    if (!timer) return kPointer;
    *timer = static_cast<ITimerEx*>(this);
    AddRef();
    return kOk;
}

HRESULT HeadlessSite::Advise(Variant, Variant, Variant, uint32_t, ITimerSink* sink,
                             uintptr_t* cookie) {
    if (!sink) return kInvalidArg;
    sink->AddRef();
    if (sink_) sink_->Release();
    sink_ = sink;
    if (cookie) *cookie = reinterpret_cast<uintptr_t>(sink);
    return kOk;
}

HRESULT HeadlessSite::Unadvise(uintptr_t) {
    if (sink_) sink_->Release();
    sink_ = nullptr;
    return kOk;
}

HRESULT HeadlessSite::GetTime(Variant* time) {
    if (!time) return kPointer;
    *time = {VT_UI4, now_};
    return kOk;
}

}  // namespace swfplay
