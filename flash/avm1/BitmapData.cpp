// flash.display.BitmapData: a script's own pixels. Flash Player's AVM1 methods answer -1 when
// `this` is no live BitmapData or an argument is missing, and a method's own negative codes when
// an object argument is of the wrong kind; those codes are kept here as movies can see them.
//
// Sizes: 1..2880 on each side before SWF 10; from SWF 10 on up to 8191 on a side and 16777215
// pixels in all. A size out of range makes `new` give undefined.
#include "flash/avm1/BitmapData.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>

#include "flash/avm1/Builtins.h"
#include "flash/avm1/Function.h"
#include "flash/avm1/InterpreterCore.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"
#include "flash/avm1/Stage.h"
#include "flash/display/DisplayBitmap.h"
#include "flash/display/DisplayObject.h"
#include "flash/display/Library.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"
#include "flash/render/Renderer.h"

namespace flash::avm1 {

// Scales each colour channel by alpha/255, rounding to the nearest value; an opaque pixel comes
// back unchanged. Example: 0x80FF0000 has a=128, so red becomes (255*128+127)/255 = 128, giving
// 0x80800000.
uint32_t PremultiplyArgb(uint32_t argb) {
    const uint32_t a = argb >> 24;
    if (a == 255) return argb;
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul((argb >> 16) & 255) << 16) | (mul((argb >> 8) & 255) << 8) |
           mul(argb & 255);
}

// Divides each colour channel by alpha/255, capped at 255. Alpha 0 gives 0, so a fully transparent
// pixel keeps no colour. Example: 0x80800000 gives red (2*128*255+127)/256 = 255, returning
// 0x80FF0000, which is the input of the PremultiplyArgb example.
uint32_t UnpremultiplyArgb(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    // The nearest colour, halves rounding down.
    auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (2 * c * 255 + a - 1) / (2 * a)); };
    return (a << 24) | (un((p >> 16) & 255) << 16) | (un((p >> 8) & 255) << 8) | un(p & 255);
}

namespace {
// Total bytes of pixel storage held by all BitmapPixels, at 4 bytes a pixel. Constructors add to
// it and the destructor and Dispose take away. Construct and Clone check it against kMaxLiveBytes
// before they allocate. Being std::atomic, its updates do not race with each other.
std::atomic<int64_t> liveBytes{0};
}  // namespace

// Store reads transparent_, which the initializer list has already set when the body runs, so the
// fill is premultiplied or forced opaque to match the bitmap. counted_ remembers exactly what was
// added to liveBytes, so the destructor subtracts the same amount.
BitmapPixels::BitmapPixels(int width, int height, bool transparent, uint32_t fill)
    : width_(width), height_(height), transparent_(transparent) {
    pixels_.assign(size_t(width) * size_t(height), Store(fill));
    counted_ = int64_t(pixels_.size()) * 4;
    liveBytes += counted_;
}

// Copies the size, flags and stored pixels but not snapshot_, so the copy builds its own render
// bitmap on its first Current. A copy of a disposed bitmap stays disposed with no pixels and
// counts 0 bytes.
BitmapPixels::BitmapPixels(const BitmapPixels& other)
    : display::BitmapSource(),
      width_(other.width_),
      height_(other.height_),
      transparent_(other.transparent_),
      disposed_(other.disposed_),
      pixels_(other.pixels_) {
    counted_ = int64_t(pixels_.size()) * 4;
    liveBytes += counted_;
}

// Dispose sets counted_ to 0 after subtracting it, so a disposed bitmap is never subtracted a
// second time here.
BitmapPixels::~BitmapPixels() { liveBytes -= counted_; }

int64_t BitmapPixels::LiveBytes() { return liveBytes; }

// Frees the pixel vector and the cached snapshot. Afterwards Current returns null, and
// BitmapDataOf, SelfObject and SourceCode all treat the object as gone.
void BitmapPixels::Dispose() {
    disposed_ = true;
    pixels_ = {};
    snapshot_.reset();
    liveBytes -= counted_;
    counted_ = 0;
}

// Converts a script ARGB value to the stored form: premultiplied when transparent, otherwise alpha
// forced to 255. Example for an opaque bitmap: 0x00123456 is stored as 0xFF123456.
uint32_t BitmapPixels::Store(uint32_t argb) const {
    return transparent_ ? PremultiplyArgb(argb) : (argb | 0xFF000000u);
}

// Inverse of Store. An opaque bitmap's stored alpha is already 255, so its raw value is returned
// unchanged.
uint32_t BitmapPixels::Get(int x, int y) const {
    return transparent_ ? UnpremultiplyArgb(Raw(x, y)) : Raw(x, y);
}

void BitmapPixels::Set(int x, int y, uint32_t argb) { SetRaw(x, y, Store(argb)); }

// Builds the render bitmap from the stored pixels the first time it is asked for and returns that
// cached snapshot while snapshot_ holds it. A disposed bitmap gives null.
render::BitmapPtr BitmapPixels::Current() {
    if (disposed_) return nullptr;
    if (!snapshot_) snapshot_ = render::Bitmap::Create(width_, height_, pixels_);
    return snapshot_;
}

// Gives the shared pixels of a usable BitmapData. Non-objects, other kinds of object, objects
// without pixels and disposed bitmaps all give null.
std::shared_ptr<BitmapPixels> BitmapDataOf(const Value& value) {
    auto* object = dynamic_cast<BitmapDataObject*>(value.GetObject());
    if (!object || !object->pixels || object->pixels->Disposed()) return nullptr;
    return object->pixels;
}

namespace {

using display::DisplayObject;

// Follows the global flash.display.BitmapData.prototype chain. If any link is missing or not an
// object, for example after a script replaced `flash`, it falls back to the Object prototype.
Object* BitmapDataProto(Machine& m) {
    Object* flash = m.Global()->Get("flash").GetObject();
    Object* pkg = flash ? flash->Get("display").GetObject() : nullptr;
    Object* ctor = pkg ? pkg->Get("BitmapData").GetObject() : nullptr;
    Object* proto = ctor ? ctor->Get("prototype").GetObject() : nullptr;
    return proto ? proto : m.Protos().objectProto;
}

// Constructs flash.geom.<name> with the given arguments. All Rectangle results of this file are
// made through here.
Value GeomNew(Machine& m, std::string_view name, std::span<const Value> args) {
    Object* flash = m.Global()->Get("flash").GetObject();
    Object* geom = flash ? flash->Get("geom").GetObject() : nullptr;
    return m.Construct(geom ? geom->Get(name) : Value(), args);
}

// An object made by flash.geom.<name> (its prototype chain holds that class's prototype).
bool IsGeomInstance(Machine& m, const Value& value, std::string_view name) {
    Object* flash = m.Global()->Get("flash").GetObject();
    Object* geom = flash ? flash->Get("geom").GetObject() : nullptr;
    Object* ctor = geom ? geom->Get(name).GetObject() : nullptr;
    Object* proto = ctor ? ctor->Get("prototype").GetObject() : nullptr;
    Object* object = value.GetObject();
    if (!proto || !object) return false;
    // The search starts at the object's prototype, so the class prototype itself is not counted as
    // an instance. The depth limit of 256 stops a cyclic prototype chain from looping forever.
    int depth = 0;
    for (Object* at = object->Proto(); at && depth < 256; at = at->Proto(), ++depth) {
        if (at == proto) return true;
    }
    return false;
}

// Takes int64 values so width * height cannot overflow. Example for SWF 10: 4096x4096 = 16777216
// is one pixel over the limit and is refused, while 8191x2048 = 16775168 passes.
bool SizeAllowed(int swfVersion, int64_t width, int64_t height) {
    if (width < 1 || height < 1) return false;
    if (swfVersion < 10) return width <= 2880 && height <= 2880;
    return width <= 8191 && height <= 8191 && width * height <= 16777215;
}

// A rectangle argument: an object with x, y, width and height.
struct IntRect {
    // All zero, so a rectangle that is never read is empty.
    int x = 0, y = 0, width = 0, height = 0;
};
// All four properties must be present or the argument is refused, and the caller answers its own
// negative code. A zero or negative width or height is accepted here and left to clipping.
bool RectArg(Machine& m, const Value& value, IntRect& out) {
    Object* o = value.GetObject();
    if (!o || !o->HasProperty("x") || !o->HasProperty("y") || !o->HasProperty("width") ||
        !o->HasProperty("height")) {
        return false;
    }
    out.x = m.ToInt32(o->Get("x"));
    out.y = m.ToInt32(o->Get("y"));
    out.width = m.ToInt32(o->Get("width"));
    out.height = m.ToInt32(o->Get("height"));
    return true;
}

struct IntPoint {
    int x = 0, y = 0;
};
// On failure `out` is left untouched, so callers keep their defaults; CopyPixels relies on this
// for an alpha point of (0, 0).
bool PointArg(Machine& m, const Value& value, IntPoint& out) {
    Object* o = value.GetObject();
    if (!o || !o->HasProperty("x") || !o->HasProperty("y")) return false;
    out.x = m.ToInt32(o->Get("x"));
    out.y = m.ToInt32(o->Get("y"));
    return true;
}

// A destination point as the copying methods read it: x and y of any object (missing ones and
// non-objects as 0).
IntPoint LenientPoint(Machine& m, const Value& value) {
    // Any object is accepted, including one with no x or y; a non-object gives (0, 0).
    Object* o = value.GetObject();
    if (!o) return {};
    return {m.ToInt32(o->Get("x")), m.ToInt32(o->Get("y"))};
}

// The source bitmap of the copying methods: 0 when usable, else the method's answer (-2 for
// no BitmapData, -3 for a disposed one).
int SourceCode(const Value& value) {
    auto* object = dynamic_cast<BitmapDataObject*>(value.GetObject());
    // An object without pixels counts as no BitmapData at all, so it gets -2, not -3.
    if (!object || !object->pixels) return -2;
    return object->pixels->Disposed() ? -3 : 0;
}

// `rect` of `source` clipped to it, and the destination `at` moved along, then clipped to
// `dest`; false when nothing is left.
bool ClipCopy(const BitmapPixels& source, const BitmapPixels& dest, IntRect& rect, IntPoint& at) {
    // Works in int64 so that adding the offsets cannot overflow int. Example: a 100x100 source, a
    // 50x50 destination, rect (-10, 0, 40, 20) and at (5, 5) end as rect (0, 0, 30, 20) and at
    // (15, 5).
    int64_t sx = rect.x, sy = rect.y, w = rect.width, h = rect.height, dx = at.x, dy = at.y;
    // A source rectangle starting left of or above the bitmap is trimmed, and the destination
    // moves by the same amount, so source and destination pixels stay paired.
    if (sx < 0) { w += sx; dx -= sx; sx = 0; }
    if (sy < 0) { h += sy; dy -= sy; sy = 0; }
    w = std::min<int64_t>(w, source.Width() - sx);
    h = std::min<int64_t>(h, source.Height() - sy);
    // A destination left of or above the target is trimmed the same way, moving the source start
    // forward.
    if (dx < 0) { w += dx; sx -= dx; dx = 0; }
    if (dy < 0) { h += dy; sy -= dy; dy = 0; }
    w = std::min<int64_t>(w, dest.Width() - dx);
    h = std::min<int64_t>(h, dest.Height() - dy);
    // A rectangle with zero or negative size, or one wholly outside either bitmap, ends here. On
    // false, rect and at are left as they were.
    if (w <= 0 || h <= 0) return false;
    rect = {int(sx), int(sy), int(w), int(h)};
    at = {int(dx), int(dy)};
    return true;
}

// A rectangle clipped to the bitmap.
bool ClipRect(const BitmapPixels& bitmap, IntRect& rect) {
    // Uses the bitmap as both source and destination, with the destination at the rectangle's own
    // corner, so both clipping passes apply to the same bounds and the result stays in place.
    IntPoint at{rect.x, rect.y};
    return ClipCopy(bitmap, bitmap, rect, at);
}

// Same tests as BitmapDataOf, but it returns the object itself so Dispose can reach its pixels
// pointer.
BitmapDataObject* SelfObject(const Value& self) {
    auto* object = dynamic_cast<BitmapDataObject*>(self.GetObject());
    if (!object || !object->pixels || object->pixels->Disposed()) return nullptr;
    return object;
}

// The raw pointer is borrowed from the object's shared pointer for the length of one call.
BitmapPixels* Self(const Value& self) {
    BitmapDataObject* object = SelfObject(self);
    return object ? object->pixels.get() : nullptr;
}

// Every method that writes pixels calls this once after its last write. It marks the pixels with
// Touch and asks the player, if there is one, to redraw.
void Changed(Machine& m, BitmapPixels& pixels) {
    pixels.Touch();
    if (display::MoviePlayer* player = m.Player()) player->MarkChanged();
}

// The -1 answer for a dead `this` or too few arguments.
const Value kFail(-1);

// The Park-Miller generator Flash Player's noise functions draw from.
class Random {
public:
    // A negative seed is negated and reduced modulo 2147483647. Zero becomes 1, because a
    // multiplicative generator started at 0 would stay 0. int64 lets INT32_MIN be negated:
    // 2147483648 % 2147483647 = 1.
    explicit Random(int32_t seed) {
        int64_t s = seed;
        if (s < 0) s = -s;
        s %= 2147483647;
        state_ = s == 0 ? 1 : s;
    }
    // state_ stays below 2^31, so the product with 16807 fits in int64. Results lie in
    // 1..2147483646.
    uint32_t Next() {
        state_ = (state_ * 16807) % 2147483647;
        return uint32_t(state_);
    }

private:
    int64_t state_;
};

// Maps one channel flag (the RED_CHANNEL..ALPHA_CHANNEL values set at install) to its bit shift in
// an ARGB word. Any other value, including combined flags such as 3, gives -1.
int ChannelShift(int channel) {
    switch (channel) {
        case 1: return 16;
        case 2: return 8;
        case 4: return 0;
        case 8: return 24;
        default: return -1;
    }
}

// ---- drawing into a bitmap ----

void DrawInto(Machine& m, BitmapPixels& target, const Value& source, const render::Matrix& matrix,
              const render::ColorTransform& colors, const IntRect* clip, bool smoothing) {
    // Renders straight into the target's own stored pixels, with no scratch copy, so the
    // renderer's output becomes the bitmap's stored form.
    std::vector<uint32_t>& pixels = target.RawPixels();
    render::RenderTarget rt;
    rt.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    rt.width = target.Width();
    rt.height = target.Height();
    rt.stride = ptrdiff_t(target.Width()) * 4;
    rt.format = render::PixelFormat::PremultipliedBgra;
    // A fresh software renderer is made for each call.
    auto renderer = render::CreateSoftwareRenderer();
    renderer->BeginFrame(rt);
    // A negative clip width or height is treated as 0, giving an empty clip.
    if (clip) {
        renderer->SetClip(render::PixelRect{clip->x, clip->y, clip->x + std::max(0, clip->width),
                                            clip->y + std::max(0, clip->height)});
    }
    // A usable BitmapData source is drawn from its current snapshot. Other objects are drawn only
    // when they are display objects, and anything else draws nothing.
    if (auto bitmap = BitmapDataOf(source)) {
        if (render::BitmapPtr shown = bitmap->Current()) {
            renderer->DrawBitmap(shown, matrix, colors, smoothing);
        }
    } else if (Object* object = source.GetObject()) {
        if (DisplayObject* shown = object->AsDisplayObject()) {
            display::RenderContext context{*renderer};
            // The display object's coordinates are combined with a 0.05 scale before the script
            // matrix, so 20 of its units become one bitmap pixel. The same matrix goes into both
            // the context and the world transform.
            context.stageToDevice = matrix * render::Matrix::Scale(0.05, 0.05);
            display::WorldTransform world;
            world.matrix = matrix * render::Matrix::Scale(0.05, 0.05);
            world.colorTransform = colors;
            shown->Render(context, world);
        }
    }
    renderer->EndFrame();
    // On an opaque target the render can leave alpha below 255. Each pixel is un-premultiplied and
    // forced opaque. Example: 0x80400000 becomes 0xFF7F0000.
    if (!target.Transparent()) {
        for (uint32_t& p : pixels) p = PremultiplyArgb(UnpremultiplyArgb(p) | 0xFF000000u);
    }
    Changed(m, target);
}

// A non-object gives the default Matrix. A missing or non-finite field takes the identity value: a
// and d take 1, the rest take 0.
render::Matrix MatrixArg(Machine& m, const Value& value) {
    Object* o = value.GetObject();
    if (!o) return {};
    auto number = [&](std::string_view name, double fallback) {
        if (!o->HasProperty(name)) return fallback;
        const double n = m.ToNumber(o->Get(name));
        return std::isfinite(n) ? n : fallback;
    };
    return render::Matrix{number("a", 1), number("b", 0), number("c", 0),
                          number("d", 1), number("tx", 0), number("ty", 0)};
}

// Field order is the red, green, blue and alpha multipliers, then the four offsets. Non-finite
// multipliers become 0. Offsets are clamped to plus or minus 1e6 before the int conversion so it
// cannot overflow, and non-finite offsets become 0. An unreadable value gives the default
// transform.
render::ColorTransform ColorsArg(const Value& value) {
    std::array<double, 8> f{};
    render::ColorTransform ct;
    if (!ColorTransformFields(value, f)) return ct;
    auto add = [](double v) { return std::isfinite(v) ? int(std::clamp(v, -1e6, 1e6)) : 0; };
    auto mul = [](double v) { return std::isfinite(v) ? v : 0.0; };
    ct.mulR = mul(f[0]);
    ct.mulG = mul(f[1]);
    ct.mulB = mul(f[2]);
    ct.mulA = mul(f[3]);
    ct.addR = add(f[4]);
    ct.addG = add(f[5]);
    ct.addB = add(f[6]);
    ct.addA = add(f[7]);
    return ct;
}

// The class: `new` gives undefined when the constructor refuses its arguments, where other
// native classes give the object made.
class BitmapDataClass final : public NativeFunctionObject {
public:
    using NativeFunctionObject::NativeFunctionObject;
    // The native Construct below returns undefined when it refuses its arguments. The result is
    // kept only when it is a BitmapDataObject, so `new BitmapData(0, 0)` gives undefined.
    Value Construct(std::span<const Value> args) override {
        const Value made = NativeFunctionObject::Construct(args);
        return dynamic_cast<BitmapDataObject*>(made.GetObject()) ? made : Value();
    }
};

// ---- the methods ----

Value Construct(Machine& m, const Value& self, std::span<const Value> args) {
    // Fewer than two arguments is a refusal, and `new` then gives undefined.
    if (args.size() < 2) return Value();
    const int64_t width = m.ToInt32(args[0]);
    const int64_t height = m.ToInt32(args[1]);
    // transparent defaults to true and the fill to opaque white 0xFFFFFFFF.
    const bool transparent = args.size() < 3 || m.ToBoolean(args[2]);
    const uint32_t fill = args.size() < 4 ? 0xFFFFFFFFu : uint32_t(m.ToInt32(args[3]));
    // The int64 copies keep width * height * 4 in the next check from overflowing. The largest
    // allowed bitmap, 16777215 pixels, needs about 67 MB.
    if (!SizeAllowed(m.SwfVersion(), width, height)) return Value();
    // The budget covers the pixels of all live bitmaps together, not just this one.
    if (BitmapPixels::LiveBytes() + width * height * 4 > BitmapPixels::kMaxLiveBytes) {
        m.Log("BitmapData: the pixels of all bitmaps passed the memory limit; no bitmap made");
        return Value();
    }
    // When `this` is an object, the new bitmap takes its prototype and copies its own properties
    // with their flags. Otherwise it gets the BitmapData prototype.
    Object* made = self.GetObject();
    auto* bitmap = m.New<BitmapDataObject>(made ? made->Proto() : BitmapDataProto(m));
    if (made) {
        std::vector<std::string> names;
        made->AllOwnNames(names);
        for (const std::string& name : names) {
            if (const Property* p = made->FindOwn(name)) bitmap->Define(name, p->value, p->flags);
        }
    }
    // The int casts are in range because SizeAllowed has passed.
    bitmap->pixels = std::make_shared<BitmapPixels>(int(width), int(height), transparent, fill);
    return Value(static_cast<Object*>(bitmap));
}

// A point outside the bitmap gives 0, not -1. getPixel32 returns a signed int, so opaque white
// comes out as -1, while getPixel gives 16777215. On a transparent bitmap the value is
// un-premultiplied, so the colour may differ slightly from the one set.
Value GetPixel(Machine& m, const Value& self, std::span<const Value> args, bool withAlpha) {
    BitmapPixels* b = Self(self);
    if (!b || args.size() < 2) return kFail;
    const int x = m.ToInt32(args[0]), y = m.ToInt32(args[1]);
    if (!b->Contains(x, y)) return Value(0);
    const uint32_t argb = b->Get(x, y);
    return withAlpha ? Value(int32_t(argb)) : Value(int32_t(argb & 0xFFFFFF));
}

// setPixel keeps the pixel's current alpha. On a transparent bitmap a fully transparent pixel
// stays at alpha 0, and Store then premultiplies its colour to 0. A point outside the bitmap
// returns undefined and does not call Changed.
Value SetPixel(Machine& m, const Value& self, std::span<const Value> args, bool withAlpha) {
    BitmapPixels* b = Self(self);
    if (!b || args.size() < 3) return kFail;
    const int x = m.ToInt32(args[0]), y = m.ToInt32(args[1]);
    uint32_t color = uint32_t(m.ToInt32(args[2]));
    if (!b->Contains(x, y)) return Value();
    if (!withAlpha) color = (b->Get(x, y) & 0xFF000000u) | (color & 0xFFFFFF);
    b->Set(x, y, color);
    Changed(m, *b);
    return Value();
}

// The colour is converted to stored form once, then written raw. A rectangle wholly outside the
// bitmap changes nothing and calls no redraw.
Value FillRect(Machine& m, const Value& self, std::span<const Value> args) {
    BitmapPixels* b = Self(self);
    if (!b || args.size() < 2) return kFail;
    IntRect rect;
    if (!RectArg(m, args[0], rect)) return Value(-2);
    const uint32_t stored = b->Store(uint32_t(m.ToInt32(args[1])));
    if (ClipRect(*b, rect)) {
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
            for (int x = rect.x; x < rect.x + rect.width; ++x) b->SetRaw(x, y, stored);
        }
        Changed(m, *b);
    }
    return Value();
}

// A 4-connected fill over pixels whose stored value equals the start pixel's exactly. It uses an
// explicit stack, so a large area does not deepen the call stack.
Value FloodFill(Machine& m, const Value& self, std::span<const Value> args) {
    BitmapPixels* b = Self(self);
    if (!b || args.size() < 3) return kFail;
    const int x0 = m.ToInt32(args[0]), y0 = m.ToInt32(args[1]);
    const uint32_t stored = b->Store(uint32_t(m.ToInt32(args[2])));
    if (!b->Contains(x0, y0)) return Value();
    const uint32_t from = b->Raw(x0, y0);
    // Without this return, recoloured pixels would still equal `from`, would be pushed again and
    // again, and the loop would never end.
    if (from == stored) return Value();
    // Each pixel is recoloured when first reached, so it enters the list at most once.
    std::vector<std::pair<int, int>> pending{{x0, y0}};
    b->SetRaw(x0, y0, stored);
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        const std::pair<int, int> next[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const auto& [nx, ny] : next) {
            if (!b->Contains(nx, ny) || b->Raw(nx, ny) != from) continue;
            b->SetRaw(nx, ny, stored);
            pending.push_back({nx, ny});
        }
    }
    Changed(m, *b);
    return Value();
}

// The copy constructor copies the stored pixels and counts their bytes. The new object always gets
// the BitmapData prototype, not `this`'s.
Value Clone(Machine& m, const Value& self, std::span<const Value>) {
    BitmapPixels* b = Self(self);
    if (!b) return kFail;
    if (BitmapPixels::LiveBytes() + int64_t(b->Width()) * b->Height() * 4 > BitmapPixels::kMaxLiveBytes) {
        m.Log("BitmapData: the pixels of all bitmaps passed the memory limit; no clone made");
        return Value();
    }
    auto copy = std::make_shared<BitmapPixels>(*b);
    copy->Touch();
    return Value(NewBitmapData(m, std::move(copy)));
}

// The object stays, but from now on every method treats it as dead and answers -1.
Value Dispose(Machine& m, const Value& self, std::span<const Value>) {
    BitmapDataObject* object = SelfObject(self);
    if (!object) return kFail;
    object->pixels->Dispose();
    if (display::MoviePlayer* player = m.Player()) player->MarkChanged();
    return Value();
}

// Checks run in this order: -1 for this or too few arguments, then the source code, then -4 for a
// bad rectangle. `asked` keeps the unclipped rectangle so the alpha bitmap's offset is measured
// from the requested corner.
Value CopyPixels(Machine& m, const Value& self, std::span<const Value> args) {
    BitmapPixels* b = Self(self);
    if (!b || args.size() < 3) return kFail;
    if (const int code = SourceCode(args[0])) return Value(code);
    auto source = BitmapDataOf(args[0]);
    IntRect rect;
    if (!RectArg(m, args[1], rect)) return Value(-4);
    IntPoint at = LenientPoint(m, args[2]);
    auto alpha = args.size() > 3 ? BitmapDataOf(args[3]) : nullptr;
    IntPoint alphaAt;
    if (alpha && args.size() > 4) PointArg(m, args[4], alphaAt);
    const bool merge = args.size() > 5 && m.ToBoolean(args[5]);
    const IntRect asked = rect;
    if (!ClipCopy(*source, *b, rect, at)) return Value();
    // When copying within one bitmap, the source is copied first so overlapping areas read the
    // original pixels. The 1x1 bitmap only gives `copy` a value in the other case.
    const BitmapPixels copy = source.get() == b ? *source : BitmapPixels(1, 1, true, 0);
    const BitmapPixels& from = source.get() == b ? copy : *source;
    for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
            uint32_t p = from.Raw(rect.x + x, rect.y + y);
            if (alpha) {
                // Example: asked.x = -5 clipped to rect.x = 0 gives ax = alphaAt.x + 5 for the
                // first column, so the alpha bitmap stays aligned with the requested rectangle.
                const int ax = alphaAt.x + (rect.x + x - asked.x), ay = alphaAt.y + (rect.y + y - asked.y);
                // Points outside the alpha bitmap count as alpha 0, which zeroes the source pixel.
                const uint32_t factor = alpha->Contains(ax, ay) ? alpha->Raw(ax, ay) >> 24 : 0;
                auto scale = [factor](uint32_t c) { return (c * factor + 127) / 255; };
                // All four premultiplied channels are scaled by the same factor, so the pixel
                // stays premultiplied.
                p = (scale(p >> 24) << 24) | (scale((p >> 16) & 255) << 16) |
                    (scale((p >> 8) & 255) << 8) | scale(p & 255);
            }
            const int dx = at.x + x, dy = at.y + y;
            // Source-over blending of premultiplied values, used for mergeAlpha or an alpha bitmap
            // into a transparent target; otherwise the source replaces the pixel. Example: p =
            // 0x80800000 over d = 0xFF0000FF gives 0xFF80007F.
            if (merge || (alpha && b->Transparent())) {
                const uint32_t d = b->Raw(dx, dy);
                const uint32_t inv = 255 - (p >> 24);
                auto over = [&](int shift) {
                    return std::min<uint32_t>(255, ((p >> shift) & 255) + (((d >> shift) & 255) * inv + 127) / 255);
                };
                p = (over(24) << 24) | (over(16) << 16) | (over(8) << 8) | over(0);
            }
            // Keeps an opaque target's stored alpha at 255 after blending or scaling.
            if (!b->Transparent()) p = PremultiplyArgb(UnpremultiplyArgb(p) | 0xFF000000u);
            b->SetRaw(dx, dy, p);
        }
    }
    Changed(m, *b);
    return Value();
}

// Works on un-premultiplied values through Get and Set. The source is copied by value first, so
// copying between two channels of the same bitmap reads unchanged values.
Value CopyChannel(Machine& m, const Value& self, std::span<const Value> args) {
    BitmapPixels* b = Self(self);
    if (!b || args.size() < 5) return kFail;
    if (const int code = SourceCode(args[0])) return Value(code);
    auto* sourceObject = dynamic_cast<BitmapDataObject*>(args[0].GetObject());
    IntRect rect;
    if (!RectArg(m, args[1], rect)) return Value(-4);
    IntPoint at = LenientPoint(m, args[2]);
    // An unknown source channel copies zeros; an unknown destination channel changes nothing.
    const int from = ChannelShift(m.ToInt32(args[3]));
    const int to = ChannelShift(m.ToInt32(args[4]));
    if (to < 0) return kFail;
    const BitmapPixels source = *sourceObject->pixels;
    if (!ClipCopy(source, *b, rect, at)) return kFail;
    for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
            // Example: with from = 16 (red), a source pixel reading 0x80FF2000 gives 0xFF.
            const uint32_t value = from < 0 ? 0 : (source.Get(rect.x + x, rect.y + y) >> from) & 255;
            // Alpha written into an opaque bitmap is skipped pixel by pixel, leaving it unchanged.
            if (to == 24 && !b->Transparent()) continue;
            uint32_t d = b->Get(at.x + x, at.y + y);
            // Clears the destination channel's byte and puts the value in its place; the other
            // three bytes are kept.
            d = (d & ~(255u << to)) | (value << to);
            b->Set(at.x + x, at.y + y, d);
        }
    }
    Changed(m, *b);
    return kFail;
}

// The fields are read twice: once to decide the -3 answer, then again through ColorsArg to build
// the transform.
Value ColorTransformMethod(Machine& m, const Value& self, std::span<const Value> args) {
    BitmapPixels* b = Self(self);
    if (!b || args.size() < 2) return kFail;
    IntRect rect;
    if (!RectArg(m, args[0], rect)) return Value(-2);
    std::array<double, 8> f{};
    if (!ColorTransformFields(args[1], f)) return Value(-3);
    const render::ColorTransform ct = ColorsArg(args[1]);
    if (ClipRect(*b, rect)) {
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
            for (int x = rect.x; x < rect.x + rect.width; ++x) {
                const uint32_t c = b->Get(x, y);
                // Rgba is built in r, g, b, a order from the un-premultiplied ARGB word, and
                // reassembled in ARGB order below.
                const render::Rgba in{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)};
                const render::Rgba out = ct.Apply(in);
                b->Set(x, y, (uint32_t(out.a) << 24) | (uint32_t(out.r) << 16) |
                                 (uint32_t(out.g) << 8) | out.b);
            }
        }
        Changed(m, *b);
    }
    return kFail;
}

// Answers -2 for no usable BitmapData, -3 when widths differ, -4 when heights differ, and 0 for
// the same object or equal pixels. Otherwise it answers a new transparent bitmap of the
// differences.
Value Compare(Machine& m, const Value& self, std::span<const Value> args) {
    BitmapPixels* b = Self(self);
    if (!b || args.empty()) return kFail;
    auto other = BitmapDataOf(Arg(args, 0));
    if (!other) return Value(-2);
    if (other.get() == b) return Value(0);
    if (b->Width() != other->Width()) return Value(-3);
    if (b->Height() != other->Height()) return Value(-4);
    auto diff = std::make_shared<BitmapPixels>(b->Width(), b->Height(), true, 0);
    bool same = true;
    for (int y = 0; y < b->Height(); ++y) {
        for (int x = 0; x < b->Width(); ++x) {
            // Un-premultiplied values are compared, so two pixels stored differently can still be
            // equal here.
            const uint32_t p = b->Get(x, y), q = other->Get(x, y);
            if (p == q) continue;
            same = false;
            uint32_t out;
            if ((p & 0xFFFFFF) != (q & 0xFFFFFF)) {
                // Per-channel difference modulo 256. Example: p = 0xFF102030 and q = 0xFF203010
                // give 0xFFF0F020.
                auto d = [&](int shift) { return (((p >> shift) & 255) - ((q >> shift) & 255)) & 255; };
                out = 0xFF000000u | (d(16) << 16) | (d(8) << 8) | d(0);
            } else {
                // When only alpha differs, the colour is white and the alpha is the difference
                // modulo 256.
                out = ((((p >> 24) - (q >> 24)) & 255) << 24) | 0xFFFFFF;
            }
            diff->SetRaw(x, y, out);
        }
    }
    if (same) return Value(0);
    return Value(NewBitmapData(m, std::move(diff)));
}

// `first` is where this bitmap's top-left corner sits in shared coordinates. Pixels pass when
// their stored alpha is at least the threshold, so a threshold of 0 passes every pixel.
Value HitTest(Machine& m, const Value& self, std::span<const Value> args) {
    BitmapPixels* b = Self(self);
    if (!b || args.size() < 3) return kFail;
    IntPoint first;
    if (!PointArg(m, args[0], first)) return Value(-2);
    const uint32_t threshold = uint32_t(std::clamp(m.ToInt32(args[1]), 0, 255));
    auto passes = [](uint32_t p, uint32_t limit) { return (p >> 24) >= limit; };
    // The third argument's kind picks the test: another BitmapData, then a rectangle, then a
    // point. Rectangles are tried before points because a rectangle also has x and y.
    if (auto* otherObject = dynamic_cast<BitmapDataObject*>(args[2].GetObject())) {
        auto other = BitmapDataOf(args[2]);
        // A disposed BitmapData gives -3.
        if (!other) return Value(-3);
        // The second bitmap's point: (0, 0) when not passed; a bad one is -4 after a
        // flash.geom.Point first point, else -2.
        IntPoint second;
        if (args.size() > 3 && !PointArg(m, args[3], second)) {
            return Value(IsGeomInstance(m, args[0], "Point") ? -4 : -2);
        }
        // The second bitmap's threshold defaults to 1, so any nonzero alpha passes.
        const uint32_t secondThreshold =
            args.size() > 4 ? uint32_t(std::clamp(m.ToInt32(args[4]), 0, 255)) : 1;
        (void)otherObject;
        // The other bitmap's origin in this bitmap's pixels. Example: first (10, 10) and second
        // (15, 5) give dx = 5 and dy = -5. The scan then covers only the overlap and stops at the
        // first pair that both pass.
        const int dx = second.x - first.x, dy = second.y - first.y;
        const int x0 = std::max(0, dx), y0 = std::max(0, dy);
        const int x1 = std::min(b->Width(), dx + other->Width());
        const int y1 = std::min(b->Height(), dy + other->Height());
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (passes(b->Raw(x, y), threshold) &&
                    passes(other->Raw(x - dx, y - dy), secondThreshold)) {
                    return Value(true);
                }
            }
        }
        return Value(false);
    }
    IntRect rect;
    if (RectArg(m, args[2], rect)) {
        // Moves the rectangle into this bitmap's pixel coordinates before clipping.
        rect.x -= first.x;
        rect.y -= first.y;
        if (!ClipRect(*b, rect)) return Value(false);
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
            for (int x = rect.x; x < rect.x + rect.width; ++x) {
                if (passes(b->Raw(x, y), threshold)) return Value(true);
            }
        }
        return Value(false);
    }
    IntPoint point;
    if (!PointArg(m, args[2], point)) return Value(-3);
    // A point outside the bitmap gives false, not an error code.
    const int x = point.x - first.x, y = point.y - first.y;
    return Value(b->Contains(x, y) && passes(b->Raw(x, y), threshold));
}

// Answers the number of pixels that matched. Comparisons are unsigned on the masked stored value,
// so the alpha byte decides first. Example: mask 0xFF000000, threshold 0x80000000 and "<" replace
// every pixel whose stored alpha is below 128.
Value Threshold(Machine& m, const Value& self, std::span<const Value> args) {
    BitmapPixels* b = Self(self);
    if (!b || args.size() < 5) return kFail;
    if (const int code = SourceCode(args[0])) return Value(code);
    auto source = BitmapDataOf(args[0]);
    IntRect rect;
    if (!RectArg(m, args[1], rect)) return Value(-4);
    IntPoint at = LenientPoint(m, args[2]);
    const std::string op = m.ToString(args[3]);
    const uint32_t threshold = uint32_t(m.ToInt32(args[4]));
    const uint32_t color = args.size() > 5 ? uint32_t(m.ToInt32(args[5])) : 0;
    const uint32_t mask = args.size() > 6 ? uint32_t(m.ToInt32(args[6])) : 0xFFFFFFFFu;
    const bool copySource = args.size() > 7 && m.ToBoolean(args[7]);
    // Unknown operations compare with "<".
    int which = 0;
    // Any other string, including "<", leaves `which` at 0.
    if (op == "<=") which = 1;
    else if (op == ">") which = 2;
    else if (op == ">=") which = 3;
    else if (op == "==") which = 4;
    else if (op == "!=") which = 5;
    // The source is copied first, so thresholding a bitmap into itself reads original values.
    const BitmapPixels from = *source;
    // When clipping leaves nothing, the answer is 0 and Changed is not called.
    if (!ClipCopy(from, *b, rect, at)) return Value(0);
    const uint32_t limit = threshold & mask;
    // The replacement colour is premultiplied whatever the target's transparency.
    const uint32_t stored = PremultiplyArgb(color);
    int count = 0;
    for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
            // The stored (premultiplied) pixels are compared, written and copied as they are,
            // even into an opaque bitmap.
            const uint32_t p = from.Raw(rect.x + x, rect.y + y);
            const uint32_t v = p & mask;
            bool hit = false;
            switch (which) {
                case 0: hit = v < limit; break;
                case 1: hit = v <= limit; break;
                case 2: hit = v > limit; break;
                case 3: hit = v >= limit; break;
                case 4: hit = v == limit; break;
                default: hit = v != limit; break;
            }
            if (hit) {
                b->SetRaw(at.x + x, at.y + y, stored);
                ++count;
            } else if (copySource) {
                b->SetRaw(at.x + x, at.y + y, p);
            }
        }
    }
    Changed(m, *b);
    return Value(count);
}

// Every pixel is redrawn. Colour channels not chosen are 0, and alpha is 255 unless bit 8 is set;
// on an opaque bitmap Store forces alpha back to 255. Draws are taken in red, green, blue, alpha
// order from one sequence, so the same arguments give the same image.
Value Noise(Machine& m, const Value& self, std::span<const Value> args) {
    BitmapPixels* b = Self(self);
    if (!b || args.empty()) return kFail;
    Random random(m.ToInt32(args[0]));
    const uint32_t low = args.size() > 1 ? uint32_t(m.ToInt32(args[1])) & 255 : 0;
    uint32_t high = args.size() > 2 ? uint32_t(m.ToInt32(args[2])) & 255 : 255;
    const uint32_t channels = args.size() > 3 ? uint32_t(m.ToInt32(args[3])) : 7;
    const bool gray = args.size() > 4 && m.ToBoolean(args[4]);
    // If high is below low it is raised to low, so the range is at least 1. Example: low 100 and
    // high 50 give every chosen channel 100.
    high = std::max(high, low);
    const uint32_t range = high - low + 1;
    for (int y = 0; y < b->Height(); ++y) {
        for (int x = 0; x < b->Width(); ++x) {
            uint32_t a = 255, r = 0, g = 0, bl = 0;
            if (gray) {
                // Gray uses one draw for all three colour channels.
                r = g = bl = low + random.Next() % range;
            } else {
                if (channels & 1) r = low + random.Next() % range;
                if (channels & 2) g = low + random.Next() % range;
                if (channels & 4) bl = low + random.Next() % range;
            }
            if (channels & 8) a = low + random.Next() % range;
            b->Set(x, y, (a << 24) | (r << 16) | (g << 8) | bl);
        }
    }
    Changed(m, *b);
    return Value();
}

// The whole bitmap is copied, then pasted at (dx, dy). The strip the move uncovers keeps its old
// pixels. Example: a 100x50 bitmap scrolled by (10, 0) copies rect (0, 0, 90, 50) to (10, 0), and
// columns 0 to 9 are unchanged.
Value Scroll(Machine& m, const Value& self, std::span<const Value> args) {
    BitmapPixels* b = Self(self);
    if (!b || args.size() < 2) return kFail;
    const int dx = m.ToInt32(args[0]), dy = m.ToInt32(args[1]);
    const BitmapPixels copy = *b;
    IntRect rect{0, 0, b->Width(), b->Height()};
    IntPoint at{dx, dy};
    if (!ClipCopy(copy, *b, rect, at)) return Value();
    for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) b->SetRaw(at.x + x, at.y + y, copy.Raw(rect.x + x, rect.y + y));
    }
    Changed(m, *b);
    return Value();
}

// Compares masked un-premultiplied values. With find true (the default) it bounds the matching
// pixels; with false, the non-matching ones. Bounds are inclusive. Example: only (3, 4) found
// gives Rectangle(3, 4, 1, 1); none found gives Rectangle(0, 0, 0, 0).
Value GetColorBoundsRect(Machine& m, const Value& self, std::span<const Value> args) {
    BitmapPixels* b = Self(self);
    if (!b || args.size() < 2) return kFail;
    const uint32_t mask = uint32_t(m.ToInt32(args[0]));
    const uint32_t color = uint32_t(m.ToInt32(args[1]));
    const bool find = args.size() < 3 || m.ToBoolean(args[2]);
    int x0 = b->Width(), y0 = b->Height(), x1 = -1, y1 = -1;
    for (int y = 0; y < b->Height(); ++y) {
        for (int x = 0; x < b->Width(); ++x) {
            const bool match = (b->Get(x, y) & mask) == (color & mask);
            if (match != find) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) {
        const Value none[] = {Value(0), Value(0), Value(0), Value(0)};
        return GeomNew(m, "Rectangle", none);
    }
    const Value rect[] = {Value(x0), Value(y0), Value(x1 - x0 + 1), Value(y1 - y0 + 1)};
    return GeomNew(m, "Rectangle", rect);
}

Value PixelDissolve(Machine& m, const Value& self, std::span<const Value> args) {
    // A bad source answers -1 and a bad rectangle -4; a call without a seed does nothing.
    BitmapPixels* b = Self(self);
    if (!b || args.size() < 4) return kFail;
    auto source = BitmapDataOf(args[0]);
    if (!source) return kFail;
    IntRect rect;
    if (!RectArg(m, args[1], rect)) return Value(-4);
    IntPoint at = LenientPoint(m, args[2]);
    const int32_t seed = args.size() > 3 ? m.ToInt32(args[3]) : 0;
    const IntRect asked = rect;
    // The default count is a thirtieth of the requested area, and any count is clamped to 0..area
    // before clipping.
    const int64_t area = int64_t(std::max(0, asked.width)) * std::max(0, asked.height);
    int64_t count = args.size() > 4 ? m.ToInt32(args[4]) : area / 30;
    count = std::clamp<int64_t>(count, 0, area);
    const uint32_t fill = args.size() > 5 ? uint32_t(m.ToInt32(args[5])) : 0;
    // The source is copied first. When source and target are the same bitmap, the fill colour is
    // written instead of copying.
    const BitmapPixels from = *source;
    const bool same = source.get() == b;
    if (!ClipCopy(from, *b, rect, at)) return Value(0);
    const int64_t clipped = int64_t(rect.width) * rect.height;
    // ClipCopy returned true, so `clipped` is at least 1; the modulo below cannot divide by zero,
    // and count is at least 0. At most `clipped` pixels are written, that is count + 1.
    count = std::min(count, clipped - 1);
    // Pixels visited in a fixed pseudo-random order from the seed: every pixel once per
    // `clipped` steps; the next call goes on from the returned seed.
    int64_t index = (seed < 0 ? -int64_t(seed) : int64_t(seed)) % clipped;
    // A step coprime with the area walks every pixel.
    int64_t step = std::max<int64_t>(1, clipped / 2 + 1);
    while (std::gcd(step, clipped) != 1) ++step;
    // The pixel at the seed's position, then `count` more along the order; the next call goes
    // on from the last one written.
    for (int64_t i = 0;; ++i) {
        // Index to position by rows. Example: in a clipped rectangle 5 wide, index 7 is (2, 1).
        const int x = int(index % rect.width), y = int(index / rect.width);
        if (same) {
            b->Set(at.x + x, at.y + y, fill);
        } else {
            b->SetRaw(at.x + x, at.y + y, from.Raw(rect.x + x, rect.y + y));
        }
        if (i == count) break;
        index = (index + step) % clipped;
    }
    Changed(m, *b);
    // Answers the last index written, which a script passes back as the next seed.
    return Value(double(index));
}

// Multipliers are read per channel in red, green, blue, alpha order and masked to a byte. Each
// channel becomes (s*m + d*(256-m))/256 on un-premultiplied values. Example: m = 128, s = 200 and
// d = 100 give 150; m = 0 keeps the destination.
Value Merge(Machine& m, const Value& self, std::span<const Value> args) {
    BitmapPixels* b = Self(self);
    if (!b || args.size() < 7) return kFail;
    if (const int code = SourceCode(args[0])) return Value(code);
    auto source = BitmapDataOf(args[0]);
    IntRect rect;
    if (!RectArg(m, args[1], rect)) return Value(-4);
    IntPoint at = LenientPoint(m, args[2]);
    const uint32_t mult[4] = {uint32_t(m.ToInt32(args[3])) & 255, uint32_t(m.ToInt32(args[4])) & 255,
                              uint32_t(m.ToInt32(args[5])) & 255, uint32_t(m.ToInt32(args[6])) & 255};
    // The source is copied first, so merging a bitmap with itself reads unchanged values.
    const BitmapPixels from = *source;
    if (!ClipCopy(from, *b, rect, at)) return Value();
    for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
            const uint32_t s = from.Get(rect.x + x, rect.y + y);
            const uint32_t d = b->Get(at.x + x, at.y + y);
            const int shifts[4] = {16, 8, 0, 24};
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c) {
                const uint32_t sv = (s >> shifts[c]) & 255, dv = (d >> shifts[c]) & 255;
                out |= ((sv * mult[c] + dv * (256 - mult[c])) / 256) << shifts[c];
            }
            b->Set(at.x + x, at.y + y, out);
        }
    }
    Changed(m, *b);
    return Value();
}

// Each table entry is a whole ARGB word, read from indices "0" to "255". A channel with a table
// adds its table entry, and a channel without one adds its own value in place. The four are
// summed, not ORed, so an entry should hold bits only in its own channel's byte, or the sum can
// spill into the others.
Value PaletteMap(Machine& m, const Value& self, std::span<const Value> args) {
    BitmapPixels* b = Self(self);
    if (!b || args.size() < 3) return kFail;
    if (const int code = SourceCode(args[0])) return Value(code);
    auto source = BitmapDataOf(args[0]);
    IntRect rect;
    if (!RectArg(m, args[1], rect)) return Value(-4);
    IntPoint at = LenientPoint(m, args[2]);
    // Tables for red, green, blue and alpha; a missing table keeps the channel.
    std::array<std::vector<uint32_t>, 4> tables;
    for (size_t c = 0; c < 4; ++c) {
        Object* array = Arg(args, 3 + c).GetObject();
        if (!array) continue;
        tables[c].resize(256);
        for (int i = 0; i < 256; ++i) tables[c][i] = uint32_t(m.ToInt32(array->Get(std::to_string(i))));
    }
    // The source is copied first, so mapping a bitmap into itself reads original values.
    const BitmapPixels from = *source;
    if (!ClipCopy(from, *b, rect, at)) return Value();
    const int shifts[4] = {16, 8, 0, 24};
    for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
            const uint32_t s = from.Get(rect.x + x, rect.y + y);
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c) {
                const uint32_t v = (s >> shifts[c]) & 255;
                out += tables[c].empty() ? (v << shifts[c]) : tables[c][v];
            }
            b->Set(at.x + x, at.y + y, out);
        }
    }
    Changed(m, *b);
    return Value();
}

// Arguments are source, matrix, colour transform, then a clip rectangle (taken only when it has
// all four fields) and smoothing. The fourth argument is not read.
Value Draw(Machine& m, const Value& self, std::span<const Value> args) {
    BitmapPixels* b = Self(self);
    if (!b || args.empty()) return kFail;
    const render::Matrix matrix = MatrixArg(m, Arg(args, 1));
    const render::ColorTransform colors = ColorsArg(Arg(args, 2));
    IntRect clip;
    const bool clipped = RectArg(m, Arg(args, 4), clip);
    const bool smoothing = args.size() > 5 && m.ToBoolean(args[5]);
    DrawInto(m, *b, args[0], matrix, colors, clipped ? &clip : nullptr, smoothing);
    return Value();
}

// Answers -5 when the filter object cannot be read. It answers 0 both when the destination area
// clips to nothing and on success.
Value ApplyFilter(Machine& m, const Value& self, std::span<const Value> args) {
    BitmapPixels* b = Self(self);
    if (!b || args.size() < 4) return kFail;
    if (const int code = SourceCode(args[0])) return Value(code);
    auto source = BitmapDataOf(args[0]);
    IntRect rect;
    if (!RectArg(m, args[1], rect)) return Value(-4);
    IntPoint at = LenientPoint(m, args[2]);
    render::Filter filter;
    if (!FilterFromObject(m, args[3], filter)) return Value(-5);
    // The source's rectangle drawn through a layer with the filter, onto a cleared copy of the
    // destination's area.
    IntRect area{at.x, at.y, rect.width, rect.height};
    if (!ClipRect(*b, area)) return Value(0);
    // A zeroed scratch the size of the whole target, so the filtered result replaces the area
    // instead of blending into old pixels.
    std::vector<uint32_t> scratch(size_t(b->Width()) * b->Height(), 0);
    render::RenderTarget rt;
    rt.pixels = reinterpret_cast<uint8_t*>(scratch.data());
    rt.width = b->Width();
    rt.height = b->Height();
    rt.stride = ptrdiff_t(b->Width()) * 4;
    rt.format = render::PixelFormat::PremultipliedBgra;
    auto renderer = render::CreateSoftwareRenderer();
    renderer->BeginFrame(rt);
    render::LayerEffects effects;
    effects.filters.push_back(filter);
    renderer->PushLayer(effects);
    // While drawing, the clip limits the source to the requested rectangle placed at `at`.
    // Example: rect (10, 10, 20, 20) at (0, 0) draws with a (-10, -10) translation.
    renderer->SetClip(render::PixelRect{at.x, at.y, at.x + rect.width, at.y + rect.height});
    if (render::BitmapPtr shown = source->Current()) {
        renderer->DrawBitmap(shown, render::Matrix::Translate(at.x - rect.x, at.y - rect.y), {}, false);
    }
    renderer->ResetClip();
    // The clip is switched to the destination area before PopLayer, so the filtered layer is
    // composited only inside it, where its spread may reach past the source rectangle.
    renderer->SetClip(render::PixelRect{area.x, area.y, area.x + area.width, area.y + area.height});
    renderer->PopLayer();
    renderer->EndFrame();
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            uint32_t p = scratch[size_t(y) * b->Width() + x];
            // Keeps an opaque target's stored alpha at 255 after filtering.
            if (!b->Transparent()) p = PremultiplyArgb(UnpremultiplyArgb(p) | 0xFF000000u);
            b->SetRaw(x, y, p);
        }
    }
    Changed(m, *b);
    return Value(0);
}

// Grows the rectangle by the filter's margins, each rounded up, and does not look at any pixels.
// Example: margins of 4.5 on every side turn (0, 0, 100, 100) into (-5, -5, 110, 110).
Value GenerateFilterRect(Machine& m, const Value& self, std::span<const Value> args) {
    BitmapPixels* b = Self(self);
    if (!b || args.size() < 2) return kFail;
    IntRect rect;
    if (!RectArg(m, args[0], rect)) return Value(-2);
    render::Filter filter;
    if (!FilterFromObject(m, args[1], filter)) return Value(-3);
    const render::FilterMargins margins = render::MarginsOf(filter);
    const double x = rect.x - std::ceil(margins.left), y = rect.y - std::ceil(margins.top);
    const Value out[] = {Value(x), Value(y),
                         Value(rect.width + std::ceil(margins.left) + std::ceil(margins.right)),
                         Value(rect.height + std::ceil(margins.top) + std::ceil(margins.bottom))};
    return GeomNew(m, "Rectangle", out);
}

// perlinNoise(baseX, baseY, octaves, seed, stitch, fractal, channels, grayScale, offsets):
// gradient noise summed over octaves, each twice the frequency and half the weight of the last.
double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Every pixel is redrawn from four noise sums, one per channel, each computed even when its
// channel is unused. The fifth argument (stitch) is not read.
Value PerlinNoise(Machine& m, const Value& self, std::span<const Value> args) {
    BitmapPixels* b = Self(self);
    if (!b || args.size() < 6) return kFail;
    double baseX = m.ToNumber(args[0]), baseY = m.ToNumber(args[1]);
    // Octaves past the point where the work would stall the movie are dropped.
    const int64_t area = int64_t(b->Width()) * b->Height();
    // 2^26 pixel-octaves at most. Example: 2880x2880 allows 67108864 / 8294400 = 8 octaves, while
    // 512x512 reaches the cap of 32.
    const int maxOctaves = int(std::clamp<int64_t>((int64_t(1) << 26) / std::max<int64_t>(1, area), 1, 32));
    const int octaves = std::clamp(m.ToInt32(args[2]), 0, maxOctaves);
    Random random(m.ToInt32(args[3]));
    const bool fractal = m.ToBoolean(args[5]);
    const uint32_t channels = args.size() > 6 ? uint32_t(m.ToInt32(args[6])) : 7;
    const bool gray = args.size() > 7 && m.ToBoolean(args[7]);
    Object* offsets = Arg(args, 8).GetObject();
    // A zero or non-finite base is replaced by 1, so the divisions below stay finite.
    if (!std::isfinite(baseX) || baseX == 0) baseX = 1;
    if (!std::isfinite(baseY) || baseY == 0) baseY = 1;
    // A permutation of 0..255 shuffled from the seed, then repeated to 512 entries so lookups with
    // +1 stay in range.
    int perm[512];
    for (int i = 0; i < 256; ++i) perm[i] = i;
    for (int i = 255; i > 0; --i) std::swap(perm[i], perm[random.Next() % (i + 1)]);
    for (int i = 0; i < 256; ++i) perm[256 + i] = perm[i];
    // The low three bits of the hash pick one of eight gradients. The second term is doubled.
    auto grad = [](int hash, double x, double y) {
        const int h = hash & 7;
        const double u = h < 4 ? x : y, v = h < 4 ? y : x;
        return ((h & 1) ? -u : u) + ((h & 2) ? -2.0 * v : 2.0 * v);
    };
    // Finds the lattice cell, smooths the position within it with Fade, and blends the four corner
    // gradients. channel * 37 offsets the table lookup so each channel gets different noise from
    // the same table. The result is halved.
    auto noise = [&](double x, double y, int channel) {
        const double fx = std::floor(x), fy = std::floor(y);
        const int xi = int(int64_t(fx) & 255), yi = int(int64_t(fy) & 255);
        x -= fx;
        y -= fy;
        const double u = Fade(x), v = Fade(y);
        const int c = channel * 37;
        const int aa = perm[(perm[(xi + c) & 255] + yi) & 511], ab = perm[(perm[(xi + c) & 255] + yi + 1) & 511];
        const int ba = perm[(perm[(xi + 1 + c) & 255] + yi) & 511], bb = perm[(perm[(xi + 1 + c) & 255] + yi + 1) & 511];
        const double x1 = grad(aa, x, y) + u * (grad(ba, x - 1, y) - grad(aa, x, y));
        const double x2 = grad(ab, x, y - 1) + u * (grad(bb, x - 1, y - 1) - grad(ab, x, y - 1));
        return (x1 + v * (x2 - x1)) / 2;
    };
    // An optional array of points, one per octave. A missing point or a non-finite field adds 0
    // pixels.
    auto offset = [&](int octave, bool isY) {
        if (!offsets) return 0.0;
        Object* point = offsets->Get(std::to_string(octave)).GetObject();
        const double n = point ? m.ToNumber(point->Get(isY ? "y" : "x")) : 0;
        return std::isfinite(n) ? n : 0.0;
    };
    for (int y = 0; y < b->Height(); ++y) {
        for (int x = 0; x < b->Width(); ++x) {
            double sums[4] = {0, 0, 0, 0};
            for (int c = 0; c < 4; ++c) {
                double frequency = 1, weight = 1, total = 0;
                // Each octave doubles the frequency and halves the weight: three octaves weigh 1,
                // 0.5 and 0.25.
                for (int o = 0; o < octaves; ++o) {
                    const double n = noise((x + offset(o, false)) * frequency / baseX,
                                           (y + offset(o, true)) * frequency / baseY, c);
                    // Fractal mode keeps the signed sum; otherwise absolute values are summed,
                    // giving turbulence.
                    total += (fractal ? n : std::fabs(n)) * weight;
                    frequency *= 2;
                    weight /= 2;
                }
                sums[c] = total;
            }
            auto level = [&](double v) {
                // Fractal sums around -1..1 map to 0..255, so a sum of 0 gives 127. Turbulence
                // sums are scaled by 255. Both are clamped.
                const double scaled = fractal ? (v + 1) * 127.5 : v * 255;
                return uint32_t(std::clamp(scaled, 0.0, 255.0));
            };
            uint32_t r = 0, g = 0, bl = 0, a = 255;
            if (gray) {
                // Gray uses the red channel's sum for all three colour channels.
                r = g = bl = level(sums[0]);
            } else {
                if (channels & 1) r = level(sums[0]);
                if (channels & 2) g = level(sums[1]);
                if (channels & 4) bl = level(sums[2]);
            }
            if (channels & 8) a = level(sums[3]);
            b->Set(x, y, (a << 24) | (r << 16) | (g << 8) | bl);
        }
    }
    Changed(m, *b);
    return Value();
}

// Looks up the linkage name in the root clip's library. Undefined comes back when there is no
// player or root, the name is not exported, or the character has no bitmap.
Value LoadBitmap(Machine& m, const Value&, std::span<const Value> args) {
    display::MoviePlayer* player = m.Player();
    if (!player || args.empty()) return Value();
    display::MovieClip* root = player->Root();
    if (!root) return Value();
    const display::Library& library = root->GetLibrary();
    const auto id = library.Exported(m.ToString(args[0]));
    const auto character = id ? library.Find(*id) : nullptr;
    const render::BitmapPtr bitmap = character ? character->FillBitmap() : nullptr;
    if (!bitmap) return Value();
    // Copies width * height * 4 bytes as they are into a transparent bitmap, so they are taken as
    // its stored values.
    auto pixels = std::make_shared<BitmapPixels>(bitmap->Width(), bitmap->Height(), true, 0);
    std::memcpy(pixels->RawPixels().data(), bitmap->Pixels(),
                size_t(bitmap->Width()) * bitmap->Height() * 4);
    return Value(NewBitmapData(m, std::move(pixels)));
}

// Null when `this` is not a movie clip.
display::MovieClip* ClipOf(const Value& self) {
    Object* object = self.GetObject();
    DisplayObject* shown = object ? object->AsDisplayObject() : nullptr;
    return shown ? shown->AsMovieClip() : nullptr;
}

// attachBitmap(bitmap, depth, pixelSnapping, smoothing): the bitmap shown in the clip at `depth`,
// replacing what was there; it shows the BitmapData's pixels as they change.
Value AttachBitmap(Machine& m, const Value& self, std::span<const Value> args) {
    display::MovieClip* clip = ClipOf(self);
    display::MoviePlayer* player = m.Player();
    auto* bitmap = dynamic_cast<BitmapDataObject*>(Arg(args, 0).GetObject());
    // Only the pixels pointer is checked, so a disposed BitmapData is accepted. The third argument
    // (pixelSnapping) is not read.
    if (!clip || !player || !bitmap || !bitmap->pixels || args.size() < 2) return Value();
    // The bias is added in unsigned arithmetic, so a large depth wraps instead of overflowing a
    // signed int.
    const int32_t depth = int32_t(uint32_t(m.ToInt32(args[1])) + uint32_t(kDepthBias));
    const bool smoothing = args.size() > 3 && m.ToBoolean(args[3]);
    // Nothing is placed once the player already holds its limit of live objects.
    if (player->LiveObjects() >= display::MoviePlayer::kMaxObjects) return Value();
    // The shown bitmap shares the pixels pointer with the BitmapData.
    auto shown = std::make_shared<display::ScriptBitmapObject>(*player, bitmap->pixels, smoothing);
    clip->PlaceScripted(depth, std::move(shown));
    return Value();
}

// beginBitmapFill(bitmap, matrix, repeat, smoothing): the fill shows the BitmapData's pixels as
// they change (nothing once it is disposed); the matrix maps bitmap pixels into the clip's
// pixels.
Value BeginBitmapFill(Machine& m, const Value& self, std::span<const Value> args) {
    display::MovieClip* clip = ClipOf(self);
    if (!clip) return Value();
    auto pixels = BitmapDataOf(Arg(args, 0));
    if (!pixels) return Value();
    // Scale(20, 20) is combined with the script's matrix. A missing or non-object matrix gives the
    // default Matrix.
    const render::Matrix matrix = render::Matrix::Scale(20, 20) * MatrixArg(m, Arg(args, 1));
    // repeat defaults to true and smoothing to false.
    const bool repeat = args.size() < 3 || m.ToBoolean(args[2]);
    const bool smoothing = args.size() > 3 && m.ToBoolean(args[3]);
    // The fill gets the current snapshot together with the shared pixels pointer.
    clip->EditDrawing().BeginFill(
        render::FillStyle::BitmapFill(pixels->Current(), matrix, repeat, smoothing), pixels);
    if (display::MoviePlayer* player = m.Player()) player->MarkChanged();
    return Value();
}

}  // namespace

// Always uses the BitmapData prototype. Clone, compare and loadBitmap make their results through
// this.
Object* NewBitmapData(Machine& machine, std::shared_ptr<BitmapPixels> pixels) {
    auto* bitmap = machine.New<BitmapDataObject>(BitmapDataProto(machine));
    bitmap->pixels = std::move(pixels);
    return bitmap;
}

// Calling BitmapData without `new` returns undefined; `new` goes through Construct.
void InstallBitmapData(Machine& machine) {
    Object* proto = machine.NewObject();
    NativeFunctionObject* ctor = machine.New<BitmapDataClass>(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); }, Construct);
    // `prototype` is DontEnum and DontDelete; `constructor` links the prototype back to the class.
    ctor->Define("prototype", Value(proto), PropFlag::DontEnum | PropFlag::DontDelete);
    proto->Define("constructor", Value(static_cast<Object*>(ctor)), PropFlag::DontEnum);
    // When a Function constructor exists, the class's own constructor points to it.
    if (Object* functionCtor = machine.Protos().functionCtor) {
        ctor->Define("constructor", Value(functionCtor), PropFlag::DontEnum);
    }
    // Accessors with no setter. A dead `this` reads as -1.
    auto getter = [&machine, proto](std::string_view name, NativeFunction get) {
        proto->DefineAccessor(name, machine.NewNative(std::move(get)), nullptr, 0);
    };
    getter("width", [](Machine&, const Value& self, std::span<const Value>) {
        BitmapPixels* b = Self(self);
        return b ? Value(b->Width()) : kFail;
    });
    getter("height", [](Machine&, const Value& self, std::span<const Value>) {
        BitmapPixels* b = Self(self);
        return b ? Value(b->Height()) : kFail;
    });
    getter("transparent", [](Machine&, const Value& self, std::span<const Value>) {
        BitmapPixels* b = Self(self);
        return b ? Value(b->Transparent()) : kFail;
    });
    // A new Rectangle is made on each read.
    getter("rectangle", [](Machine& m, const Value& self, std::span<const Value>) {
        BitmapPixels* b = Self(self);
        if (!b) return kFail;
        const Value args[] = {Value(0), Value(0), Value(b->Width()), Value(b->Height())};
        return GeomNew(m, "Rectangle", args);
    });
    // Every method is DontEnum and DontDelete on the prototype.
    auto method = [proto](std::string_view name, NativeFunction f) {
        proto->DefineNative(name, std::move(f), PropFlag::DontEnum | PropFlag::DontDelete);
    };
    method("getPixel", [](Machine& m, const Value& s, std::span<const Value> a) {
        return GetPixel(m, s, a, false);
    });
    method("getPixel32", [](Machine& m, const Value& s, std::span<const Value> a) {
        return GetPixel(m, s, a, true);
    });
    method("setPixel", [](Machine& m, const Value& s, std::span<const Value> a) {
        return SetPixel(m, s, a, false);
    });
    method("setPixel32", [](Machine& m, const Value& s, std::span<const Value> a) {
        return SetPixel(m, s, a, true);
    });
    method("fillRect", FillRect);
    method("floodFill", FloodFill);
    method("clone", Clone);
    method("dispose", Dispose);
    method("copyPixels", CopyPixels);
    method("copyChannel", CopyChannel);
    method("colorTransform", ColorTransformMethod);
    method("compare", Compare);
    method("hitTest", HitTest);
    method("threshold", Threshold);
    method("noise", Noise);
    method("perlinNoise", PerlinNoise);
    method("scroll", Scroll);
    method("getColorBoundsRect", GetColorBoundsRect);
    method("pixelDissolve", PixelDissolve);
    method("merge", Merge);
    method("paletteMap", PaletteMap);
    method("draw", Draw);
    method("applyFilter", ApplyFilter);
    method("generateFilterRect", GenerateFilterRect);
    ctor->DefineNative("loadBitmap", LoadBitmap, PropFlag::DontEnum | PropFlag::DontDelete);
    // The channel flags that ChannelShift maps; noise and perlinNoise read the same values as bit
    // flags.
    ctor->Define("RED_CHANNEL", Value(1));
    ctor->Define("GREEN_CHANNEL", Value(2));
    ctor->Define("BLUE_CHANNEL", Value(4));
    ctor->Define("ALPHA_CHANNEL", Value(8));
    // attachBitmap and beginBitmapFill go on the MovieClip prototype, flagged OnlySwf8Up.
    if (Object* clipProto = machine.Protos().movieClipProto) {
        clipProto->DefineNative("attachBitmap", AttachBitmap, PropFlag::DontEnum | PropFlag::OnlySwf8Up);
        clipProto->DefineNative("beginBitmapFill", BeginBitmapFill, PropFlag::DontEnum | PropFlag::OnlySwf8Up);
    }
    PackageObject(machine, "flash.display")
        ->Define("BitmapData", Value(static_cast<Object*>(ctor)), PropFlag::DontEnum);
}

}  // namespace flash::avm1
