// The audio endpoint interfaces: how the player's sound reaches a host. They keep the names,
// method order and HRESULT values of their Windows Core Audio namesakes (IMMDeviceEnumerator,
// IMMDevice, IPropertyStore, IAudioClient, IAudioRenderClient, IAudioSessionControl), so a
// client reads like one written for Windows. Differences: strings are UTF-16 (char16_t), and the
// event handle given to SetEventHandle is an eventfd descriptor: the endpoint sets the event by
// writing 1 to it, the client waits by polling it and resets it by reading it.
//
// The player reaches an endpoint by creating CLSID_MMDeviceEnumerator with IID_IMMDeviceEnumerator
// through its import table (imports::CoCreateInstance), asking for the default render endpoint,
// activating IAudioClient on it and rendering in shared, event-driven mode:
//   Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, ..., &format, nullptr),
//   SetEventHandle(eventfd), GetService(IID_IAudioRenderClient), Start();
//   on every event: GetCurrentPadding, GetBuffer for the free space (buffer size - padding),
//   fill it, ReleaseBuffer; Stop when no sound plays.
//
// Memory that an endpoint hands out belongs to the caller: formats from IsFormatSupported and
// GetMixFormat are freed with CoTaskMemFree, property values with PropVariantClear.
#pragma once

#include <cstddef>
#include <cstdint>

#include "flash/control/Control.h"
#include "flash/control/Imports.h"

namespace flash {

using REFERENCE_TIME = int64_t;  // 100-nanosecond units

// An eventfd descriptor (see above); -1 is no event.
using EventHandle = int;
inline constexpr EventHandle kNoEvent = -1;

// ---- Identifiers (the Windows values) ----------------------------------------------------

extern const Guid CLSID_MMDeviceEnumerator;   // {BCDE0395-E52F-467C-8E3D-C4579291692E}
extern const Guid IID_IMMDeviceEnumerator;    // {A95664D2-9614-4F35-A746-DE8DB63617E6}
extern const Guid IID_IMMDevice;              // {D666063F-1587-4E43-81F1-B948E807363F}
extern const Guid IID_IMMDeviceCollection;    // {0BD7A1BE-7A1A-44DB-8397-CC5392387B5E}
extern const Guid IID_IMMNotificationClient;  // {7991EEC9-7E89-4D85-8390-6C703CEC60C0}
extern const Guid IID_IPropertyStore;         // {886D8EEB-8CF2-4446-8D02-CDBA1DBDCF99}
extern const Guid IID_IAudioClient;           // {1CB9AD4C-DBFA-4C32-B178-C2F568A703B2}
extern const Guid IID_IAudioRenderClient;     // {F294ACFC-3146-4483-A7BF-ADDCA7C260E2}
extern const Guid IID_IAudioSessionControl;   // {F4B1A599-7266-4319-A8CA-E70ACB11E8CD}
extern const Guid IID_IAudioSessionEvents;    // {24918ACC-64B3-37C1-8CA9-74A66E9957A8}

// ---- Constants ---------------------------------------------------------------------------

enum EDataFlow : int32_t { eRender = 0, eCapture = 1, eAll = 2 };
enum ERole : int32_t { eConsole = 0, eMultimedia = 1, eCommunications = 2 };
enum AUDCLNT_SHAREMODE : int32_t { AUDCLNT_SHAREMODE_SHARED = 0, AUDCLNT_SHAREMODE_EXCLUSIVE = 1 };
enum AudioSessionState : int32_t {
    AudioSessionStateInactive = 0,
    AudioSessionStateActive = 1,
    AudioSessionStateExpired = 2
};

inline constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr uint32_t CLSCTX_ALL = 0x17;
inline constexpr uint32_t STGM_READ = 0;
inline constexpr uint32_t DEVICE_STATE_ACTIVE = 0x1;

inline constexpr uint32_t AUDCLNT_STREAMFLAGS_EVENTCALLBACK = 0x00040000;
inline constexpr uint32_t AUDCLNT_BUFFERFLAGS_SILENT = 0x2;

inline constexpr HRESULT AUDCLNT_E_UNSUPPORTED_FORMAT = static_cast<HRESULT>(0x88890008);

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;
// A WAVEFORMATEX is 18 bytes; WaveFormatEx carries two bytes of padding after them, which are
// never compared.
inline constexpr size_t kWaveFormatExBytes = 18;

// ---- Property keys and values ------------------------------------------------------------

struct PropertyKey {  // PROPERTYKEY
    Guid fmtid;
    uint32_t pid;
};
bool operator==(const PropertyKey& a, const PropertyKey& b);

// The endpoint's display name, e.g. "Speaker" (VT_BSTR).
extern const PropertyKey PKEY_Device_FriendlyName;  // {A45C254E-DF1C-4EFD-8020-67D146A850E0}, 14

inline constexpr uint16_t VT_BSTR = 8;

// The part of PROPVARIANT that property stores exchange here: VT_EMPTY, VT_UI4 and VT_BSTR.
struct PropVariant {
    uint16_t vt = VT_EMPTY;
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
    uint16_t reserved3 = 0;
    union {
        uint32_t ulVal;
        char16_t* bstrVal = nullptr;  // from SysAllocString; owned by the value
    };
};

// Frees what the value owns and leaves it VT_EMPTY. S_OK.
HRESULT PropVariantClear(PropVariant* value);

// ---- Memory handed across the interfaces -------------------------------------------------

// Task memory (formats): malloc-compatible, never null for a size above 0 unless memory ran out.
void* CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(void* memory);

// BSTR strings: terminated UTF-16 with the length in bytes stored just before the first
// character. SysAllocString(nullptr) gives null; SysFreeString(nullptr) does nothing.
char16_t* SysAllocString(const char16_t* text);
void SysFreeString(char16_t* text);
// Number of characters, 0 for null.
uint32_t SysStringLen(const char16_t* text);

// ---- Interfaces --------------------------------------------------------------------------

// Implemented by clients that want device changes; an endpoint may hold it without calling it.
class IMMNotificationClient : public IUnknown {};
// Implemented by clients that want session changes; an endpoint may hold it without calling it.
class IAudioSessionEvents : public IUnknown {};
// A list of endpoints (not offered by every enumerator).
class IMMDeviceCollection : public IUnknown {};

class IMMDevice;
class IPropertyStore;

class IMMDeviceEnumerator : public IUnknown {
public:
    virtual HRESULT EnumAudioEndpoints(EDataFlow dataFlow, uint32_t stateMask,
                                       IMMDeviceCollection** devices) = 0;
    virtual HRESULT GetDefaultAudioEndpoint(EDataFlow dataFlow, ERole role,
                                            IMMDevice** endpoint) = 0;
    virtual HRESULT GetDevice(const char16_t* id, IMMDevice** device) = 0;
    virtual HRESULT RegisterEndpointNotificationCallback(IMMNotificationClient* client) = 0;
    virtual HRESULT UnregisterEndpointNotificationCallback(IMMNotificationClient* client) = 0;
};

class IMMDevice : public IUnknown {
public:
    // `activationParameters` may be null.
    virtual HRESULT Activate(const Guid& iid, uint32_t context, PropVariant* activationParameters,
                             void** object) = 0;
    virtual HRESULT OpenPropertyStore(uint32_t access, IPropertyStore** store) = 0;
    virtual HRESULT GetId(char16_t** id) = 0;
    virtual HRESULT GetState(uint32_t* state) = 0;
};

class IPropertyStore : public IUnknown {
public:
    virtual HRESULT GetCount(uint32_t* count) = 0;
    virtual HRESULT GetAt(uint32_t index, PropertyKey* key) = 0;
    virtual HRESULT GetValue(const PropertyKey& key, PropVariant* value) = 0;
    virtual HRESULT SetValue(const PropertyKey& key, const PropVariant& value) = 0;
    virtual HRESULT Commit() = 0;
};

class IAudioClient : public IUnknown {
public:
    // `sessionGuid` may be null.
    virtual HRESULT Initialize(AUDCLNT_SHAREMODE shareMode, uint32_t streamFlags,
                               REFERENCE_TIME bufferDuration, REFERENCE_TIME periodicity,
                               const WaveFormatEx* format, const Guid* sessionGuid) = 0;
    // Sizes and padding count frames (one frame = one sample of every channel).
    virtual HRESULT GetBufferSize(uint32_t* frames) = 0;
    virtual HRESULT GetStreamLatency(REFERENCE_TIME* latency) = 0;
    virtual HRESULT GetCurrentPadding(uint32_t* frames) = 0;
    // `closest` may be null; a format stored there is freed with CoTaskMemFree.
    virtual HRESULT IsFormatSupported(AUDCLNT_SHAREMODE shareMode, const WaveFormatEx* format,
                                      WaveFormatEx** closest) = 0;
    virtual HRESULT GetMixFormat(WaveFormatEx** format) = 0;
    virtual HRESULT GetDevicePeriod(REFERENCE_TIME* defaultPeriod,
                                    REFERENCE_TIME* minimumPeriod) = 0;
    virtual HRESULT Start() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Reset() = 0;
    // The endpoint sets `event` whenever the client shall render the next buffer.
    virtual HRESULT SetEventHandle(EventHandle event) = 0;
    virtual HRESULT GetService(const Guid& iid, void** object) = 0;
};

class IAudioRenderClient : public IUnknown {
public:
    // Where the next `frames` frames go; valid until ReleaseBuffer.
    virtual HRESULT GetBuffer(uint32_t frames, uint8_t** data) = 0;
    virtual HRESULT ReleaseBuffer(uint32_t frames, uint32_t flags) = 0;
};

class IAudioSessionControl : public IUnknown {
public:
    virtual HRESULT GetState(AudioSessionState* state) = 0;
    virtual HRESULT GetDisplayName(char16_t** name) = 0;
    virtual HRESULT SetDisplayName(const char16_t* name, const Guid* eventContext) = 0;
    virtual HRESULT GetIconPath(char16_t** path) = 0;
    virtual HRESULT SetIconPath(const char16_t* path, const Guid* eventContext) = 0;
    virtual HRESULT GetGroupingParam(Guid* grouping) = 0;
    virtual HRESULT SetGroupingParam(const Guid* grouping, const Guid* eventContext) = 0;
    virtual HRESULT RegisterAudioSessionNotification(IAudioSessionEvents* events) = 0;
    virtual HRESULT UnregisterAudioSessionNotification(IAudioSessionEvents* events) = 0;
};

}  // namespace flash
