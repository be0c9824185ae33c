// The Flash control: our SWF player as a windowless, COM-shaped control. A host creates it, hands
// it a client site, sets its properties, loads a movie with put_Movie, places it with
// SetObjectRects, shows it with DoVerb(OLEIVERB_SHOW) and asks it to Draw into a 32-bit BGRX
// buffer. The control's sense of time comes only from the site's timer service (one advised
// sink, called with each frame time) and from the clock functions of its import table
// (flash/Imports.h); it never starts a system timer of its own.
//
// The interfaces keep the names, method order and HRESULT values of their Windows namesakes, so a
// host reads like one written for the ActiveX control. Differences: strings are UTF-16
// (char16_t), a device context is a plain description of a caller's pixel buffer, and cookies
// are pointer-sized.
//
// Threading: every method, and every call the control makes into its site, happens on the thread
// that created the control. Only the import table's functions may be called from the control's
// own threads (sound).
#pragma once

#include <cstdint>

extern "C" {
// An opaque reference to a message target (the same declaration as the engine's).
typedef struct HWND__* HWND;
}

namespace flash {

using HRESULT = int32_t;
using VARIANT_BOOL = int16_t;

inline constexpr HRESULT kOk = 0;
inline constexpr HRESULT kFalse = 1;
inline constexpr HRESULT kNotImpl = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT kPointer = static_cast<HRESULT>(0x80004003);
inline constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT kUnexpected = static_cast<HRESULT>(0x8000FFFF);
inline constexpr HRESULT kOutOfMemory = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT kInvalidArg = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154);

inline constexpr VARIANT_BOOL kVariantTrue = -1;
inline constexpr VARIANT_BOOL kVariantFalse = 0;

inline bool Succeeded(HRESULT hr) {
    return hr >= 0;
}
inline bool Failed(HRESULT hr) {
    return hr < 0;
}

// A COM GUID with its usual memory layout.
struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
bool operator==(const Guid& a, const Guid& b);

// Class and interface identifiers (the Windows values).
extern const Guid CLSID_ShockwaveFlash;             // {D27CDB6E-AE6D-11CF-96B8-444553540000}
extern const Guid IID_IUnknown;                     // {00000000-0000-0000-C000-000000000046}
extern const Guid IID_IShockwaveFlash;              // {D27CDB6C-AE6D-11CF-96B8-444553540000}
extern const Guid IID_IOleObject;                   // {00000112-0000-0000-C000-000000000046}
extern const Guid IID_IOleWindow;                   // {00000114-0000-0000-C000-000000000046}
extern const Guid IID_IOleInPlaceObject;            // {00000113-0000-0000-C000-000000000046}
extern const Guid IID_IOleInPlaceObjectWindowless;  // {1C2056CC-5EF4-101B-8BC8-00AA003E3B29}
extern const Guid IID_IViewObject;                  // {0000010D-0000-0000-C000-000000000046}
extern const Guid IID_IViewObject2;                 // {00000127-0000-0000-C000-000000000046}
extern const Guid IID_IViewObjectEx;                // {3AF24292-0C96-11CE-A0CF-00AA00600AB8}
extern const Guid IID_IOleClientSite;               // {00000118-0000-0000-C000-000000000046}
extern const Guid IID_IOleInPlaceSite;              // {00000119-0000-0000-C000-000000000046}
extern const Guid IID_IOleInPlaceSiteEx;            // {9C2CAD80-3424-11CF-B670-00AA004CD6D8}
extern const Guid IID_IOleInPlaceSiteWindowless;    // {922EADA0-3424-11CF-B670-00AA004CD6D8}
extern const Guid IID_IServiceProvider;             // {6D5140C1-7436-11CE-8034-00AA006009FA}
extern const Guid IID_IHlinkFrame;                  // {79EAC9C5-BAF9-11CE-8C82-00AA004BA90B}
extern const Guid IID_ITimerService;                // {3050F35F-98B5-11CF-BB82-00AA00BDCE0B}
extern const Guid IID_ITimer;                       // {3050F360-98B5-11CF-BB82-00AA00BDCE0B}
extern const Guid IID_ITimerEx;                     // {30510414-98B5-11CF-BB82-00AA00BDCE0B}
extern const Guid IID_ITimerSink;                   // {3050F361-98B5-11CF-BB82-00AA00BDCE0B}
// Our own extension (not a Windows interface): IFlashDiagnostics below.
extern const Guid IID_IFlashDiagnostics;  // {6A1E3C52-8F0B-4D6E-9B2A-52C0F1D7A911}

// A rectangle in device pixels; right and bottom are exclusive.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// What a device context stands for here: a caller's 32-bit pixel buffer, bytes B, G, R, X per
// pixel, rows `stride` bytes apart. The control writes X as 0xFF.
struct DeviceContext {
    uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
};
using HDC = DeviceContext*;

// The part of VARIANT that timers exchange.
inline constexpr uint16_t VT_EMPTY = 0;
inline constexpr uint16_t VT_UI4 = 19;
struct Variant {
    uint16_t vt = VT_EMPTY;
    uint32_t ulVal = 0;
};

// Verbs, close options, draw aspects and windowless activation flags used with the control.
inline constexpr int32_t OLEIVERB_SHOW = -1;
inline constexpr int32_t OLEIVERB_INPLACEACTIVATE = -5;
inline constexpr uint32_t OLECLOSE_SAVEIFDIRTY = 0;
inline constexpr uint32_t OLECLOSE_NOSAVE = 1;
inline constexpr uint32_t DVASPECT_CONTENT = 1;
inline constexpr uint32_t ACTIVATE_WINDOWLESS = 1;

// Window messages the control understands in OnWindowMessage (Win32 numbers; lParam of mouse
// messages holds client x in its low and y in its high 16 bits, both signed).
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
// The edit commands for the focused input text field: the selection to and from the control's
// own clipboard.
inline constexpr uint32_t WM_CUT = 0x0300;
inline constexpr uint32_t WM_COPY = 0x0301;
inline constexpr uint32_t WM_PASTE = 0x0302;
// Our own messages (WM_APP range), for hosts that replay input. WM_FLASH_SETCLIPBOARD: lParam
// points to the new clipboard text (UTF-16, terminated). WM_FLASH_TEXTCOMMAND: wParam is one of
// the TEXTCOMMAND_ values, what the editing keys do to the focused text field.
inline constexpr uint32_t WM_FLASH_SETCLIPBOARD = 0x8001;
inline constexpr uint32_t WM_FLASH_TEXTCOMMAND = 0x8002;
inline constexpr uintptr_t TEXTCOMMAND_LEFT = 0, TEXTCOMMAND_RIGHT = 1, TEXTCOMMAND_UP = 2,
                           TEXTCOMMAND_DOWN = 3, TEXTCOMMAND_HOME = 4, TEXTCOMMAND_END = 5,
                           TEXTCOMMAND_SELECTLEFT = 6, TEXTCOMMAND_SELECTRIGHT = 7,
                           TEXTCOMMAND_SELECTUP = 8, TEXTCOMMAND_SELECTDOWN = 9,
                           TEXTCOMMAND_SELECTHOME = 10, TEXTCOMMAND_SELECTEND = 11,
                           TEXTCOMMAND_BACKSPACE = 12, TEXTCOMMAND_DELETE = 13,
                           TEXTCOMMAND_ENTER = 14, TEXTCOMMAND_SELECTALL = 15;

class IUnknown {
public:
    virtual HRESULT QueryInterface(const Guid& iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

// ---- What the host implements ------------------------------------------------------------

class ITimerSink : public IUnknown {
public:
    // `time` is VT_UI4: the frame time in milliseconds.
    virtual HRESULT OnTimer(Variant time) = 0;
};

class ITimer : public IUnknown {
public:
    virtual HRESULT Advise(Variant min, Variant max, Variant interval, uint32_t flags,
                           ITimerSink* sink, uintptr_t* cookie) = 0;
    virtual HRESULT Unadvise(uintptr_t cookie) = 0;
    virtual HRESULT Freeze(int32_t freeze) = 0;
    virtual HRESULT GetTime(Variant* time) = 0;
};

class ITimerEx : public ITimer {
public:
    virtual HRESULT SetMode(uint32_t mode) = 0;
};

class ITimerService : public IUnknown {
public:
    virtual HRESULT CreateTimer(ITimer* reference, ITimer** timer) = 0;
    virtual HRESULT GetNamedTimer(const Guid& name, ITimer** timer) = 0;
    virtual HRESULT SetNamedTimer(const Guid& name, ITimer* timer) = 0;
};

class IServiceProvider : public IUnknown {
public:
    virtual HRESULT QueryService(const Guid& service, const Guid& iid, void** object) = 0;
};

// Navigation requests of the movie (getURL and the like) go to the site's IHlinkFrame service.
class IHlinkFrame : public IUnknown {
public:
    virtual HRESULT SetBrowseContext(IUnknown* context) = 0;
    virtual HRESULT GetBrowseContext(IUnknown** context) = 0;
    // `url` is the target address (UTF-16, terminated); the remaining arguments are unused.
    virtual HRESULT Navigate(uint32_t flags, void* bindContext, void* bindStatusCallback,
                             const char16_t* url) = 0;
    virtual HRESULT OnNavigate(uint32_t flags, void* target, void* bindStatusCallback,
                               const char16_t* location, const char16_t* friendlyName,
                               uint32_t reserved) = 0;
    virtual HRESULT UpdateHlink(uint32_t id, void* target, const char16_t* location,
                                const char16_t* friendlyName) = 0;
};

class IOleClientSite : public IUnknown {
public:
    virtual HRESULT SaveObject() = 0;
    virtual HRESULT GetMoniker(uint32_t assign, uint32_t whichMoniker, IUnknown** moniker) = 0;
    virtual HRESULT GetContainer(IUnknown** container) = 0;
    virtual HRESULT ShowObject() = 0;
    virtual HRESULT OnShowWindow(int32_t show) = 0;
    virtual HRESULT RequestNewObjectLayout() = 0;
};

class IOleWindow : public IUnknown {
public:
    virtual HRESULT GetWindow(HWND* window) = 0;
    virtual HRESULT ContextSensitiveHelp(int32_t enterMode) = 0;
};

class IOleInPlaceSite : public IOleWindow {
public:
    virtual HRESULT CanInPlaceActivate() = 0;
    virtual HRESULT OnInPlaceActivate() = 0;
    virtual HRESULT OnUIActivate() = 0;
    // Frame, document window and frame information are not modelled; all out pointers may be
    // null and are cleared by a site that answers.
    virtual HRESULT GetWindowContext(IUnknown** frame, IUnknown** document, Rect* position,
                                     Rect* clip, void* frameInfo) = 0;
    virtual HRESULT Scroll(int32_t cx, int32_t cy) = 0;
    virtual HRESULT OnUIDeactivate(int32_t undoable) = 0;
    virtual HRESULT OnInPlaceDeactivate() = 0;
    virtual HRESULT DiscardUndoState() = 0;
    virtual HRESULT DeactivateAndUndo() = 0;
    virtual HRESULT OnPosRectChange(const Rect* position) = 0;
};

class IOleInPlaceSiteEx : public IOleInPlaceSite {
public:
    virtual HRESULT OnInPlaceActivateEx(int32_t* noRedraw, uint32_t flags) = 0;
    virtual HRESULT OnInPlaceDeactivateEx(int32_t noRedraw) = 0;
    virtual HRESULT RequestUIActivate() = 0;
};

class IOleInPlaceSiteWindowless : public IOleInPlaceSiteEx {
public:
    virtual HRESULT CanWindowlessActivate() = 0;
    virtual HRESULT GetCapture() = 0;
    virtual HRESULT SetCapture(int32_t capture) = 0;
    virtual HRESULT GetFocus() = 0;
    virtual HRESULT SetFocus(int32_t focus) = 0;
    virtual HRESULT GetDC(const Rect* rect, uint32_t flags, HDC* dc) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    // Called whenever what the control would draw has changed (rect null: everything).
    virtual HRESULT InvalidateRect(const Rect* rect, int32_t erase) = 0;
    virtual HRESULT InvalidateRgn(void* region, int32_t erase) = 0;
    virtual HRESULT ScrollRect(int32_t dx, int32_t dy, const Rect* scroll, const Rect* clip) = 0;
    virtual HRESULT AdjustRect(Rect* rect) = 0;
    virtual HRESULT OnDefWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                       intptr_t* result) = 0;
};

// ---- What the control implements ---------------------------------------------------------

class IShockwaveFlash : public IUnknown {
public:
    // Frame numbers are 0-based, as in the ActiveX control (frame 1 of the movie is 0).
    virtual HRESULT get_ReadyState(int32_t* state) = 0;  // 4 once a movie is loaded
    virtual HRESULT get_TotalFrames(int32_t* frames) = 0;
    virtual HRESULT get_Playing(VARIANT_BOOL* playing) = 0;
    virtual HRESULT put_Playing(VARIANT_BOOL playing) = 0;
    virtual HRESULT get_Quality(int32_t* quality) = 0;
    virtual HRESULT put_Quality(int32_t quality) = 0;  // 0 low, 1 high, 2 autolow, 3 autohigh
    virtual HRESULT get_ScaleMode(int32_t* mode) = 0;
    virtual HRESULT put_ScaleMode(int32_t mode) = 0;          // 0 showAll, 1 noBorder, 2 exactFit,
                                                              // 3 noScale
    virtual HRESULT get_BackgroundColor(int32_t* color) = 0;  // 0x00RRGGBB; -1 when unset
    virtual HRESULT put_BackgroundColor(int32_t color) = 0;   // -1: the movie's own
    virtual HRESULT get_Loop(VARIANT_BOOL* loop) = 0;
    virtual HRESULT put_Loop(VARIANT_BOOL loop) = 0;
    virtual HRESULT get_Movie(char16_t* buffer, int32_t capacity) = 0;
    virtual HRESULT put_Movie(const char16_t* path) = 0;
    virtual HRESULT get_FrameNum(int32_t* frame) = 0;
    virtual HRESULT put_FrameNum(int32_t frame) = 0;
    virtual HRESULT Play() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Back() = 0;
    virtual HRESULT Forward() = 0;
    virtual HRESULT Rewind() = 0;
    virtual HRESULT StopPlay() = 0;
    virtual HRESULT GotoFrame(int32_t frame) = 0;
    virtual HRESULT CurrentFrame(int32_t* frame) = 0;
    virtual HRESULT IsPlaying(VARIANT_BOOL* playing) = 0;
    virtual HRESULT PercentLoaded(int32_t* percent) = 0;
    virtual HRESULT FrameLoaded(int32_t frame, VARIANT_BOOL* loaded) = 0;
    virtual HRESULT FlashVersion(int32_t* version) = 0;  // major version in the upper 16 bits
    virtual HRESULT get_WMode(char16_t* buffer, int32_t capacity) = 0;
    virtual HRESULT put_WMode(const char16_t* mode) = 0;  // "window", "opaque", "transparent", ...
    virtual HRESULT get_Scale(char16_t* buffer, int32_t capacity) = 0;
    virtual HRESULT put_Scale(const char16_t* scale) = 0;  // "showAll", "noBorder", "exactFit",
                                                           // "noScale"
    virtual HRESULT put_Quality2(const char16_t* quality) = 0;  // "low", "medium", "high", "best"
    virtual HRESULT put_EmbedMovie(VARIANT_BOOL embed) = 0;
    virtual HRESULT put_AllowScriptAccess(const char16_t* access) = 0;  // "always", "never", ...
    virtual HRESULT put_AllowFullScreen(const char16_t* allow) = 0;     // "true", "false"
};

class IOleObject : public IUnknown {
public:
    virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
    virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
    virtual HRESULT Close(uint32_t saveOption) = 0;
    // `message` (a MSG*) is not used; `position` is the in-place rectangle when given.
    virtual HRESULT DoVerb(int32_t verb, const void* message, IOleClientSite* site, int32_t index,
                           HWND parent, const Rect* position) = 0;
};

class IOleInPlaceObject : public IOleWindow {
public:
    virtual HRESULT InPlaceDeactivate() = 0;
    virtual HRESULT UIDeactivate() = 0;
    // `position` is where the control draws in the device context; `clip` limits it.
    virtual HRESULT SetObjectRects(const Rect* position, const Rect* clip) = 0;
    virtual HRESULT ReactivateAndUndo() = 0;
};

class IOleInPlaceObjectWindowless : public IOleInPlaceObject {
public:
    // Mouse and keyboard input as Win32-numbered messages with client coordinates. `result`
    // receives the message's result; kFalse when the control did not handle the message.
    virtual HRESULT OnWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                    intptr_t* result) = 0;
    virtual HRESULT GetDropTarget(IUnknown** target) = 0;
};

class IViewObjectEx : public IUnknown {
public:
    // Draws the current frame into `draw`. With `bounds` null the control draws at its in-place
    // rectangle (SetObjectRects); otherwise into `bounds`. Pixels outside the rectangle and the
    // clip are not touched. aspect must be DVASPECT_CONTENT. The remaining arguments are unused.
    virtual HRESULT Draw(uint32_t aspect, int32_t index, void* aspectInfo, const void* targetDevice,
                         HDC targetDeviceContext, HDC draw, const Rect* bounds,
                         const Rect* windowBounds, int (*continueDrawing)(uintptr_t),
                         uintptr_t continueArgument) = 0;
};

// Our extension for developer tools: where trace() output and load problems go.
class IFlashOutput {
public:
    // One line of trace() output, UTF-8, without the line end.
    virtual void OnTrace(const char* line) = 0;
    // A problem met while loading or playing (damaged tags, content not played), UTF-8.
    virtual void OnLog(const char* message) = 0;

protected:
    ~IFlashOutput() = default;
};

class IFlashDiagnostics : public IUnknown {
public:
    // `output` (not reference-counted) receives output until replaced or cleared with null;
    // it must outlive the control or be cleared first.
    virtual HRESULT SetOutput(IFlashOutput* output) = 0;
    // Why the last put_Movie failed (UTF-8, terminated; empty after a success).
    virtual HRESULT GetLoadError(char* buffer, int32_t capacity) = 0;
    // Adds the next `frames` frames of the movie's sound (event and stream sounds, 44.1 kHz,
    // 16-bit, stereo, interleaved) to out and moves them on, for tools that take the sound
    // without an endpoint.
    virtual HRESULT MixSound(int16_t* out, uint32_t frames) = 0;
};

// Creates a control and returns the asked interface (one reference). `version` is the player
// version the control reports to movies and through FlashVersion, major version in the upper
// 16 bits; 0 means our own (kPlayerVersion of flash/PlayerVersion.h).
HRESULT CreateShockwaveFlash(uint32_t version, const Guid& iid, void** object);

// The class factory's answer for CLSID_ShockwaveFlash: the same with our own version.
// kClassNotRegistered for any other class.
HRESULT CreateFlashInstance(const Guid& clsid, const Guid& iid, void** object);

}  // namespace flash
