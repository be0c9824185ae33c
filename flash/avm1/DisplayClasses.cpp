// MovieClip, Button and TextField: their constructors and prototypes with the methods scripts
// call on clips, and the stage-side global functions (getTimer).
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "common/text/CaseCompare.h"
#include "flash/avm1/Builtins.h"
#include "flash/avm1/ClipObject.h"
#include "flash/avm1/Convert.h"
#include "flash/avm1/Geometry.h"
#include "flash/avm1/Loading.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"
#include "flash/avm1/Stage.h"
#include "flash/display/Button.h"
#include "flash/display/DisplayObject.h"
#include "flash/display/DisplayText.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"

namespace flash::avm1 {

namespace {

using display::DisplayObject;
using display::MovieClip;

// Bounds of an object without content, as Flash Player reports them.
constexpr double kInvalidBounds = 6710886.35;

// Gives null for a value that holds no object; otherwise whatever AsDisplayObject gives for it.
// Every method below starts here, so a call on a plain object quietly does nothing.
DisplayObject* DisplayOf(const Value& self) {
    Object* object = self.GetObject();
    return object ? object->AsDisplayObject() : nullptr;
}

// Narrows to movie clips. A button or text field gives null here, so the MovieClip-only methods do
// nothing when called on them.
MovieClip* ClipOf(const Value& self) {
    DisplayObject* object = DisplayOf(self);
    return object ? object->AsMovieClip() : nullptr;
}

// The script object the stage keeps for a display object. Gives undefined when the object is null
// or the stage has no script object for it.
Value ScriptValue(Machine& m, DisplayObject* object) {
    Object* script = object ? m.GetStage().ObjectOf(*object) : nullptr;
    return script ? Value(script) : Value();
}

// A script depth with the bias added, wrapping as Flash Player's 32-bit arithmetic does.
int32_t BiasedDepth(Machine& m, const Value& depth) {
    // The addition is done on unsigned values, so it wraps instead of overflowing. With a positive
    // bias, a script depth near the top of the 32-bit range comes out negative, and the callers'
    // `depth < 0` checks turn it away.
    return int32_t(uint32_t(m.ToInt32(depth)) + uint32_t(kDepthBias));
}

// The display object a script names: a clip object, or a target path from `base`.
DisplayObject* TargetObject(Machine& m, DisplayObject& base, const Value& target) {
    // A value holding an object is used as it is, giving null when it is no display object. Null
    // and undefined name nothing. Any other value becomes a string and is resolved as a path
    // relative to `base`.
    if (Object* object = target.GetObject()) return object->AsDisplayObject();
    if (target.IsNullish()) return nullptr;
    return m.GetStage().Resolve(&base, m.ToString(target));
}

// The empty timeline of clips made by createEmptyMovieClip.
const display::Timeline& EmptyTimeline() {
    // Built once, on first use, and shared by every clip that createEmptyMovieClip or
    // duplicateMovieClip makes. Those clips keep a pointer to it, so it must outlive them, which a
    // function-local static does.
    static const display::Timeline timeline = display::Timeline::Build({}, 1);
    return timeline;
}

// Checks the player's limits on live objects and on nesting before a script adds a child. On
// refusal it logs, and each caller returns undefined without making anything.
bool RoomFor(display::MoviePlayer& player, const DisplayObject& parent) {
    if (player.LiveObjects() >= display::MoviePlayer::kMaxObjects ||
        parent.NestingLevel() >= display::MoviePlayer::kMaxNesting) {
        player.Log("too many display objects; a script's clip was not made");
        return false;
    }
    return true;
}

// ---- timeline ----

// A frame given as a number or a string ("5", "label", "path:frame"); nullopt when it names no
// frame. Whole numbers wrap to 32 bits; other numbers are read as strings; a string is a frame
// number only when it is all digits, else a label. `clip` turns into the clip a path names.
std::optional<uint32_t> FrameOf(Machine& m, MovieClip*& clip, const Value& frame) {
    // Frames count from 1, so zero and negative numbers name no frame. Larger numbers are capped
    // at 0xFFFFFFF.
    auto frameNumber = [](int64_t n) -> std::optional<uint32_t> {
        if (n < 1) return std::nullopt;
        return uint32_t(std::min<int64_t>(n, 0xFFFFFFF));
    };
    // A whole number wraps through DoubleToInt32, so 4294967301 becomes 5 (frame 5). A fraction
    // such as 2.5 falls through to the string path, where "2.5" is not all digits and is looked up
    // as a label.
    if (frame.IsNumber() && std::trunc(frame.Number()) == frame.Number()) {
        return frameNumber(DoubleToInt32(frame.Number()));
    }
    std::string text = m.ToString(frame);
    // rfind takes the last colon, so "a:b:5" splits into the path "a:b" and the frame "5". The
    // path resolves from the clip, and the clip is replaced by the one the path names. A path that
    // names no clip names no frame.
    if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        DisplayObject* target = m.GetStage().Resolve(clip, text.substr(0, colon));
        clip = target ? target->AsMovieClip() : nullptr;
        if (!clip) return std::nullopt;
        text = text.substr(colon + 1);
    }
    // At most ten digits, so stoll always fits an int64. Leading zeros are accepted, so "007" is
    // frame 7. An empty string goes on to the label lookup.
    if (!text.empty() && text.size() <= 10 &&
        text.find_first_not_of("0123456789") == std::string::npos) {
        return frameNumber(std::stoll(text));
    }
    // The label is looked up in the timeline of the current `clip`, which may be the one a path
    // named.
    return clip->GetTimeline().FrameOfLabel(text);
}

// `stop` tells gotoAndStop from gotoAndPlay. Calls on non-clips, or with no arguments, return
// undefined without moving.
Value Goto(Machine& m, const Value& self, std::span<const Value> args, bool stop) {
    MovieClip* clip = ClipOf(self);
    if (!clip || args.empty()) return Value();
    if (args.size() >= 2) {
        // gotoAndPlay(scene, frame): the frame counts from the scene's first frame.
        const std::string scene = m.ToString(args[0]);
        // Scene names are compared exactly. An unknown scene moves nothing.
        const auto& scenes = clip->GetTimeline().scenes;
        auto it = std::find_if(scenes.begin(), scenes.end(),
                               [&](const auto& s) { return s.first == scene; });
        if (it == scenes.end()) return Value();
        const Value& frame = args[1];
        // A number, or a value that converts to one (such as "3"), counts from the scene's first
        // frame. For a scene starting at frame 10, frame 3 goes to 12 (10 + 3 - 1). A count
        // outside [1, 0xFFFFFFF) is ignored. Anything else is a label, searched in the whole
        // timeline.
        if (frame.IsNumber() || !std::isnan(m.ToNumber(frame))) {
            const double n = std::trunc(m.ToNumber(frame));
            if (n >= 1 && n < 0xFFFFFFF) clip->GotoFrame(it->second + uint32_t(n) - 1, stop);
        } else if (auto labelled = clip->GetTimeline().FrameOfLabel(m.ToString(frame))) {
            clip->GotoFrame(*labelled, stop);
        }
        return Value();
    }
    // FrameOf may redirect `target` to the clip a path names, and the goto then applies to that
    // clip rather than to `self`.
    MovieClip* target = clip;
    if (auto frame = FrameOf(m, target, args[0]); frame && target) target->GotoFrame(*frame, stop);
    return Value();
}

// ---- making clips ----

Value AttachMovie(Machine& m, const Value& self, std::span<const Value> args) {
    // Arguments are the exported name, the instance name, the depth and an optional init object.
    // Fewer than three arguments do nothing.
    MovieClip* clip = ClipOf(self);
    display::MoviePlayer* player = m.Player();
    if (!clip || !player || args.size() < 3) return Value();
    const std::string exported = m.ToString(args[0]);
    const std::string name = m.ToString(args[1]);
    const int32_t depth = BiasedDepth(m, args[2]);
    // Depths out of the script range are turned away before any lookup or creation.
    if (depth < 0 || depth > kMaxScriptDepth) return Value();
    // Names resolve in the dictionary of the clip's own movie (a loaded movie has its own).
    const display::Library& library = clip->GetLibrary();
    const auto id = library.Exported(exported);
    const auto character = id ? library.Find(*id) : nullptr;
    if (!character) {
        m.Log("attachMovie: nothing is exported as \"" + exported + "\"");
        return Value();
    }
    // The room check comes after the export lookup, so a missing export is reported by its own log
    // line.
    if (!RoomFor(*player, *clip)) return Value();
    display::DisplayObjectPtr object = character->CreateInstance(*player);
    if (!object) return Value();
    object->SetName(name);
    DisplayObject* placed = clip->PlaceScripted(depth, std::move(object));
    // A movie clip gets its script object from ConstructScripted, given the fourth argument as
    // init object. Any other character answers with the script object the stage already has for
    // it.
    if (MovieClip* attached = placed->AsMovieClip()) {
        Object* init = Arg(args, 3).GetObject();
        return Value(m.GetStage().ConstructScripted(*attached, init));
    }
    return ScriptValue(m, placed);
}

// Arguments are the name and the depth. The new clip has no character and the shared empty
// timeline.
Value CreateEmptyMovieClip(Machine& m, const Value& self, std::span<const Value> args) {
    MovieClip* clip = ClipOf(self);
    display::MoviePlayer* player = m.Player();
    if (!clip || !player || args.size() < 2) return Value();
    const std::string name = m.ToString(args[0]);
    const int32_t depth = BiasedDepth(m, args[1]);
    if (!RoomFor(*player, *clip)) return Value();
    auto empty = std::make_shared<MovieClip>(*player, nullptr, &EmptyTimeline());
    // Sharing the parent's library lets attachMovie on the new clip find the same exported names.
    empty->SetLibrary(&clip->GetLibrary());
    empty->SetName(name);
    auto* made = static_cast<MovieClip*>(clip->PlaceScripted(depth, std::move(empty)));
    return Value(m.GetStage().ConstructScripted(*made, nullptr));
}

// duplicateMovieClip on a button (the method copied onto it): a new instance of its character
// with its placement.
Value DuplicateOther(Machine& m, DisplayObject& object, std::span<const Value> args) {
    // The copy goes into the button's parent at the new depth. Only its character, matrix, colour
    // transform and the new name are carried over.
    display::MoviePlayer* player = m.Player();
    MovieClip* parent = object.Parent() ? object.Parent()->AsMovieClip() : nullptr;
    if (!player || !parent || !object.GetCharacter()) return Value();
    const std::string name = m.ToString(Arg(args, 0));
    const int32_t depth = BiasedDepth(m, Arg(args, 1));
    if (depth < 0 || depth > kMaxScriptDepth) return Value();
    if (!RoomFor(*player, *parent)) return Value();
    display::DisplayObjectPtr copy = object.GetCharacter()->CreateInstance(*player);
    if (!copy) return Value();
    copy->SetMatrix(object.Matrix());
    copy->SetColorTransform(object.ColorTransform());
    copy->SetName(name);
    DisplayObject* made = parent->PlaceScripted(depth, std::move(copy));
    return made ? Value(m.GetStage().ObjectOf(*made)) : Value();
}

Value DuplicateMovieClip(Machine& m, const Value& self, std::span<const Value> args) {
    MovieClip* clip = ClipOf(self);
    display::MoviePlayer* player = m.Player();
    // Buttons reach this branch because ClipOf gives null for them. Any other non-clip falls
    // through to the check below and returns undefined.
    if (!clip && player) {
        if (DisplayObject* other = DisplayOf(self);
            other && dynamic_cast<display::Button*>(other)) {
            return DuplicateOther(m, *other, args);
        }
    }
    if (!clip || !player) return Value();
    MovieClip* parent = clip->Parent() ? clip->Parent()->AsMovieClip() : nullptr;
    if (!parent) return Value();
    const std::string name = m.ToString(Arg(args, 0));
    const int32_t depth = BiasedDepth(m, Arg(args, 1));
    if (depth < 0 || depth > kMaxScriptDepth) return Value();
    if (!RoomFor(*player, *parent)) return Value();
    std::shared_ptr<MovieClip> copy;
    // A clip without a character, as made by createEmptyMovieClip, is copied as a new empty clip.
    // Otherwise a new instance of the character is made, and it becomes null unless that instance
    // is a movie clip.
    if (clip->GetCharacter()) {
        copy = std::dynamic_pointer_cast<MovieClip>(clip->GetCharacter()->CreateInstance(*player));
    } else {
        copy = std::make_shared<MovieClip>(*player, nullptr, &EmptyTimeline());
    }
    if (!copy) return Value();
    // The placement and the clip events go with the copy; script properties do not.
    copy->SetMatrix(clip->Matrix());
    copy->SetColorTransform(clip->ColorTransform());
    copy->SetClipActions(clip->ClipActions());
    // What scripts drew into the clip goes with it.
    if (const display::Drawing* drawing = clip->GetDrawing()) copy->EditDrawing() = *drawing;
    copy->SetName(name);
    auto* made = static_cast<MovieClip*>(parent->PlaceScripted(depth, std::move(copy)));
    // The third argument is the init object for the copy's script object.
    return Value(m.GetStage().ConstructScripted(*made, Arg(args, 2).GetObject()));
}

Value RemoveDisplayObject(Machine&, const Value& self, std::span<const Value>) {
    DisplayObject* object = DisplayOf(self);
    if (!object) return Value();
    // Only depths a script could have chosen: timeline objects stay (swapDepths can move them
    // into that range).
    const int depth = object->Depth();
    // Depths below the bias belong to the timeline and are kept. Depths at or above
    // kMaxRemovableDepth are also kept.
    if (depth < kDepthBias || depth >= kMaxRemovableDepth) return Value();
    MovieClip* parent = object->Parent() ? object->Parent()->AsMovieClip() : nullptr;
    // The object is removed only while its parent still holds it at that depth.
    if (parent && parent->ChildAtDepth(depth) == object) parent->RemoveChild(depth);
    return Value();
}

// ---- depths ----

Value SwapDepths(Machine& m, const Value& self, std::span<const Value> args) {
    DisplayObject* object = DisplayOf(self);
    if (!object) return Value();
    MovieClip* parent = object->Parent() ? object->Parent()->AsMovieClip() : nullptr;
    if (!parent) return Value();
    const Value& target = Arg(args, 0);
    std::optional<int32_t> depth;
    if (target.IsNumber()) {
        // A number is a script depth, biased with the same 32-bit wrap as BiasedDepth. A string is
        // not read as a number; it goes to TargetObject as a path.
        depth = int32_t(uint32_t(DoubleToInt32(target.Number())) + uint32_t(kDepthBias));
    } else if (DisplayObject* other = TargetObject(m, *object, target)) {
        // The named object must be a sibling. Taking its depth makes the two trade places, and a
        // target with another parent leaves `depth` empty, so nothing happens.
        if (other->Parent() == parent) depth = other->Depth();
    }
    // An empty, out-of-range or unchanged depth does nothing and leaves the object unflagged.
    if (!depth || *depth < 0 || *depth > kMaxScriptDepth || *depth == object->Depth()) {
        return Value();
    }
    parent->SwapChildDepth(*object, *depth);
    // The object is flagged only after a swap has been made.
    object->SetTransformedByScript(true);
    return Value();
}

Value GetDepth(Machine&, const Value& self, std::span<const Value>) {
    DisplayObject* object = DisplayOf(self);
    if (!object) return Value();
    // Removes the bias, so an object at depth kDepthBias reports 0 and timeline objects below the
    // bias report negative depths.
    return Value(double(object->Depth()) - kDepthBias);
}

Value GetNextHighestDepth(Machine&, const Value& self, std::span<const Value>) {
    MovieClip* clip = ClipOf(self);
    if (!clip) return Value();
    // With no children the highest depth counts as 0. The answer never falls below 0: if the
    // highest child sits at bias + 4, the answer is 5.
    const int64_t highest = clip->HighestDepth().value_or(0);
    return Value(double(std::max<int64_t>(highest + 1, kDepthBias) - kDepthBias));
}

Value GetInstanceAtDepth(Machine& m, const Value& self, std::span<const Value> args) {
    MovieClip* clip = ClipOf(self);
    if (!clip || args.empty()) return Value();
    // The argument is biased with the same wrap as the other depth methods.
    DisplayObject* child = clip->ChildAtDepth(BiasedDepth(m, args[0]));
    if (!child) return Value();
    // An object scripts cannot reach answers with its parent.
    return child->Scriptable() ? ScriptValue(m, child) : ScriptValue(m, clip);
}

// ---- geometry ----

Value Bounds(Machine& m, const Value& self, std::span<const Value> args) {
    // getBounds and getRect both come here. With no argument, the bounds are in the object's own
    // space; otherwise they are in the space of the object the argument names.
    DisplayObject* object = DisplayOf(self);
    if (!object) return Value();
    DisplayObject* space = object;
    if (!args.empty()) {
        const Value& target = args[0];
        // An empty string gives undefined rather than being resolved as a path.
        if (target.IsString() && target.String().empty()) return Value();
        space = TargetObject(m, *object, target);
        if (!space) return Value();
    }
    // BoundsIn gives twips, and dividing by 20 gives pixels. Empty bounds report kInvalidBounds on
    // all four sides.
    render::Rect bounds = BoundsIn(*object, *space);
    Object* result = m.NewObject();
    if (bounds.Empty()) {
        for (const char* name : {"xMin", "yMin", "xMax", "yMax"}) {
            result->Set(name, Value(kInvalidBounds));
        }
        return Value(result);
    }
    result->Set("xMin", Value(bounds.xMin / 20));
    result->Set("yMin", Value(bounds.yMin / 20));
    result->Set("xMax", Value(bounds.xMax / 20));
    result->Set("yMax", Value(bounds.yMax / 20));
    return Value(result);
}

render::Rect WorldBounds(const DisplayObject& object) {
    // The object's own bounds, mapped through its local-to-global matrix into stage twips. Both
    // hit tests compare rectangles made here.
    return LocalToGlobalMatrix(object).Apply(object.LocalBounds());
}

Value HitTest(Machine& m, const Value& self, std::span<const Value> args) {
    DisplayObject* object = DisplayOf(self);
    if (!object) return Value(false);
    if (args.size() >= 2) {
        const double x = m.ToNumber(args[0]);
        const double y = m.ToNumber(args[1]);
        // A point that is NaN or infinite never hits.
        if (!std::isfinite(x) || !std::isfinite(y)) return Value(false);
        // The point is in the main timeline's coordinates. With shapeFlag the shapes themselves
        // are tested (a mask set by setMask covers nothing of its own); otherwise the bounds.
        render::Point point{x * 20, y * 20};
        // Pixels become twips first, so (10, 5) becomes (200, 100). The root's matrix then carries
        // the point into stage space, so a scaled or moved root timeline is taken into account.
        if (display::MoviePlayer* player = m.Player(); player && player->Root()) {
            point = LocalToGlobalMatrix(*player->Root()).Apply(point);
        }
        if (args.size() >= 3 && m.ToBoolean(args[2])) {
            // Only a truthy third argument tests the shapes. An object serving as a mask through
            // setMask never hits.
            return Value(!object->IsScriptMask() && object->HitTestStage(point, false));
        }
        const render::Rect bounds = WorldBounds(*object);
        // The edges count as inside.
        return Value(!bounds.Empty() && point.x >= bounds.xMin && point.x <= bounds.xMax &&
                     point.y >= bounds.yMin && point.y <= bounds.yMax);
    }
    if (args.size() == 1) {
        // With one argument, the two bounding rectangles are compared. Rectangles that only touch
        // count as hitting; an empty rectangle never hits.
        if (args[0].IsString() && args[0].String().empty()) return Value(false);
        DisplayObject* other = TargetObject(m, *object, args[0]);
        if (!other) return Value(false);
        const render::Rect a = WorldBounds(*object);
        const render::Rect b = WorldBounds(*other);
        return Value(!a.Empty() && !b.Empty() && a.xMin <= b.xMax && a.xMax >= b.xMin &&
                     a.yMin <= b.yMax && a.yMax >= b.yMin);
    }
    // With no arguments the answer is false.
    return Value(false);
}

// Changes the passed object's x and y in place and returns undefined. Values are truncated to
// twips, transformed, rounded, then divided back: x = 1.23 becomes 24.6, is cut to 24, and returns
// as 1.2 under the identity matrix.
Value ConvertPoint(Machine&, const Value& self, std::span<const Value> args, bool toGlobal) {
    DisplayObject* object = DisplayOf(self);
    Object* point = Arg(args, 0).GetObject();
    if (!object || !point) return Value();
    const Value x = point->Get("x");
    const Value y = point->Get("y");
    // Only real numbers are used. A numeric string leaves the point unchanged.
    if (!x.IsNumber() || !y.IsNumber()) return Value();
    const render::Matrix matrix =
        toGlobal ? LocalToGlobalMatrix(*object) : GlobalToLocalMatrix(*object);
    const render::Point result =
        matrix.Apply(render::Point{std::trunc(x.Number() * 20), std::trunc(y.Number() * 20)});
    point->Set("x", Value(std::round(result.x) / 20));
    point->Set("y", Value(std::round(result.y) / 20));
    return Value();
}

// ---- loading ----

double MovieBytes(Machine& m) {
    // Reads the file length from the main movie's header. It does not use the clip that asked, and
    // it gives 0 when no movie is loaded.
    display::MoviePlayer* player = m.Player();
    const swf::Movie* movie = player ? player->GetMovie() : nullptr;
    return movie ? double(movie->header.fileLength) : 0;
}

// Logs the call with its first argument converted to a string, for example getURL("page") is not
// supported, and returns undefined.
Value NotLoading(Machine& m, std::string_view what, std::span<const Value> args) {
    std::string line(what);
    line += "(\"" + (args.empty() ? std::string() : m.ToString(args[0])) + "\") is not supported";
    m.Log(line);
    return Value();
}

// startDrag(lockCenter, left, top, right, bottom): the object follows the pointer, its centre
// on it when locked, within the rectangle (the parent's pixels) when one is given.
Value StartDrag(Machine& m, const Value& self, std::span<const Value> args) {
    DisplayObject* object = DisplayOf(self);
    display::MoviePlayer* player = m.Player();
    if (!object || !player) return Value();
    std::optional<render::Rect> bounds;
    if (args.size() >= 5) {
        // The bounds are converted to twips. They apply only when all four are finite; otherwise
        // the drag is unbounded.
        const double left = m.ToNumber(args[1]) * 20, top = m.ToNumber(args[2]) * 20;
        const double right = m.ToNumber(args[3]) * 20, bottom = m.ToNumber(args[4]) * 20;
        if (std::isfinite(left) && std::isfinite(right) && std::isfinite(top) &&
            std::isfinite(bottom)) {
            bounds = render::Rect{left, top, right, bottom};
        }
    }
    // An absent first argument converts to false, so the centre is not locked.
    player->Input().StartDrag(*object, m.ToBoolean(Arg(args, 0)), bounds);
    return Value();
}

// ---- installing ----

Object* InstallClass(Machine& m, std::string_view name) {
    // Called as a function, the constructor returns undefined; with new, it returns the object
    // being made. The global is DontEnum, and the prototype returned is the one NewClass made.
    NativeFunctionObject* constructor = m.NewClass(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); },
        [](Machine&, const Value& self, std::span<const Value>) { return self; });
    m.Global()->Define(name, Value(static_cast<Object*>(constructor)), PropFlag::DontEnum);
    return constructor->Get("prototype").GetObject();
}

void InstallMovieClip(Machine& machine) {
    Object* proto = InstallClass(machine, "MovieClip");
    // InstallButton reads this prototype, so MovieClip must be installed before Button.
    machine.MutableProtos().movieClipProto = proto;
    // Every method gets DontEnum, plus any version flag passed, so the OnlySwf methods exist only
    // for movies of those versions.
    auto method = [&](std::string_view name, NativeFunction f, uint32_t flags = 0) {
        proto->DefineNative(name, std::move(f), PropFlag::DontEnum | flags);
    };
    method("play", [](Machine&, const Value& self, std::span<const Value>) {
        if (MovieClip* clip = ClipOf(self)) clip->Play();
        return Value();
    });
    method("stop", [](Machine&, const Value& self, std::span<const Value>) {
        if (MovieClip* clip = ClipOf(self)) clip->Stop();
        return Value();
    });
    method("nextFrame", [](Machine&, const Value& self, std::span<const Value>) {
        if (MovieClip* clip = ClipOf(self)) clip->NextFrame();
        return Value();
    });
    method("prevFrame", [](Machine&, const Value& self, std::span<const Value>) {
        if (MovieClip* clip = ClipOf(self)) clip->PreviousFrame();
        return Value();
    });
    method("gotoAndPlay", [](Machine& m, const Value& self, std::span<const Value> args) {
        return Goto(m, self, args, false);
    });
    method("gotoAndStop", [](Machine& m, const Value& self, std::span<const Value> args) {
        return Goto(m, self, args, true);
    });
    method("attachMovie", AttachMovie);
    method("createEmptyMovieClip", CreateEmptyMovieClip);
    method("duplicateMovieClip", DuplicateMovieClip);
    method("removeMovieClip", RemoveDisplayObject);
    method("swapDepths", SwapDepths);
    method("getDepth", GetDepth);
    method("getNextHighestDepth", GetNextHighestDepth, PropFlag::OnlySwf7Up);
    method("getInstanceAtDepth", GetInstanceAtDepth, PropFlag::OnlySwf7Up);
    method("getBounds", Bounds);
    method("getRect", Bounds, PropFlag::OnlySwf8Up);
    method("hitTest", HitTest);
    method("localToGlobal", [](Machine& m, const Value& self, std::span<const Value> args) {
        return ConvertPoint(m, self, args, true);
    });
    method("globalToLocal", [](Machine& m, const Value& self, std::span<const Value> args) {
        return ConvertPoint(m, self, args, false);
    });
    method("getBytesLoaded", [](Machine& m, const Value& self, std::span<const Value>) {
        // Both byte counts give the same file length, and they give it only when `self` is a clip.
        return ClipOf(self) ? Value(MovieBytes(m)) : Value();
    });
    method("getBytesTotal", [](Machine& m, const Value& self, std::span<const Value>) {
        return ClipOf(self) ? Value(MovieBytes(m)) : Value();
    });
    method("getSWFVersion", [](Machine& m, const Value& self, std::span<const Value>) {
        return ClipOf(self) ? Value(m.SwfVersion()) : Value();
    });
    method("getURL", [](Machine& m, const Value&, std::span<const Value> args) {
        return NotLoading(m, "getURL", args);
    });
    // Loads (Loading.h).
    method("loadMovie", [](Machine& m, const Value& self, std::span<const Value> args) {
        MovieClip* clip = ClipOf(self);
        // The load is handed to the Loading machinery with the URL as a string. With no argument
        // it is not started.
        if (clip && !args.empty()) m.GetLoads().LoadMovie(*clip, m.ToString(args[0]));
        return Value();
    });
    method("loadVariables", [](Machine& m, const Value& self, std::span<const Value> args) {
        MovieClip* clip = ClipOf(self);
        if (clip && !args.empty()) m.GetLoads().LoadVariables(*clip, m.ToString(args[0]));
        return Value();
    });
    method("unloadMovie", [](Machine& m, const Value& self, std::span<const Value>) {
        if (MovieClip* clip = ClipOf(self)) m.GetLoads().UnloadMovie(*clip);
        return Value();
    });
    method("startDrag", StartDrag);
    method("stopDrag", [](Machine& m, const Value&, std::span<const Value>) {
        if (display::MoviePlayer* player = m.Player()) player->Input().StopDrag();
        return Value();
    });
}

void InstallButton(Machine& m) {
    Object* proto = InstallClass(m, "Button");
    m.MutableProtos().buttonProto = proto;
    // Buttons get only getDepth, and only from version 6 on.
    proto->DefineNative("getDepth", GetDepth, PropFlag::DontEnum | PropFlag::OnlySwf6Up);
    // What the pointer asks of buttons and of clips acting as buttons (Interaction.h).
    // Button.prototype shows them to for..in; MovieClip.prototype hides them.
    proto->Define("enabled", Value(true));
    proto->Define("useHandCursor", Value(true));
    // The clip versions are defined only if the MovieClip prototype already exists.
    if (Object* clipProto = m.Protos().movieClipProto) {
        clipProto->Define("enabled", Value(true), PropFlag::DontEnum);
        clipProto->Define("useHandCursor", Value(true), PropFlag::DontEnum);
    }
}

// ---- the Stage object ----

// The stage's size as scripts see it: the movie's, unless the movie is not scaled, when it is
// the size of the area the player draws into.
double StageSize(Machine& m, bool width) {
    display::MoviePlayer* player = m.Player();
    if (!player || !player->GetMovie()) return 0;
    // In noScale mode the size is the view's pixels, provided the player has reported one above
    // zero. Otherwise it is the stage rectangle in pixels, so 11000 twips gives 550.
    if (m.GetStage().settings.scaleMode == "noScale") {
        const int view = width ? player->ViewWidth() : player->ViewHeight();
        if (view > 0) return view;
    }
    const render::Rect stage = player->StageRect();
    return std::round((width ? stage.Width() : stage.Height()) / 20);
}

void NotifyResize(Machine& m, Object* stage) {
    BroadcastMessage(m, stage, "onResize", {});
}

void InstallStageObject(Machine& machine) {
    Object* stage = machine.NewObject();
    InitializeBroadcaster(machine, stage);
    constexpr uint32_t kProperty = PropFlag::DontEnum | PropFlag::DontDelete;
    // Used as the setter for width and height, so assigning to them is ignored.
    auto readOnly = [](Machine&, const Value&, std::span<const Value>) { return Value(); };
    stage->DefineAccessor(
        "width", machine.NewNative([](Machine& m, const Value&, std::span<const Value>) {
            return Value(StageSize(m, true));
        }),
        machine.NewNative(readOnly), kProperty);
    stage->DefineAccessor(
        "height", machine.NewNative([](Machine& m, const Value&, std::span<const Value>) {
            return Value(StageSize(m, false));
        }),
        machine.NewNative(readOnly), kProperty);
    stage->DefineAccessor(
        "scaleMode",
        machine.NewNative([](Machine& m, const Value&, std::span<const Value>) {
            return Value(m.GetStage().settings.scaleMode);
        }),
        machine.NewNative([](Machine& m, const Value& self, std::span<const Value> args) {
            // The four modes by any case; anything else is showAll.
            const std::string asked = m.ToString(Arg(args, 0));
            std::string mode = "showAll";
            // The match ignores case and stores the spelling from this list, so "NOSCALE" is kept
            // as "noScale".
            for (const char* known : {"showAll", "exactFit", "noBorder", "noScale"}) {
                if (text::EqualsIgnoreAsciiCase(asked, known)) mode = known;
            }
            StageSettings& settings = m.GetStage().settings;
            if (settings.scaleMode == mode) return Value();
            // Only a move into or out of noScale counts: showAll to exactFit sends nothing,
            // showAll to noScale sends onResize.
            const bool resized = (settings.scaleMode == "noScale") != (mode == "noScale");
            settings.scaleMode = mode;
            // Leaving or entering noScale changes the size scripts see.
            if (resized) {
                // `self` is the Stage object, and its listeners receive onResize.
                if (Object* object = self.GetObject()) NotifyResize(m, object);
            }
            return Value();
        }),
        kProperty);
    stage->DefineAccessor(
        "align",
        machine.NewNative([](Machine& m, const Value&, std::span<const Value>) {
            return Value(m.GetStage().settings.align);
        }),
        machine.NewNative([](Machine& m, const Value&, std::span<const Value> args) {
            // The letters L, T, R and B anywhere in the string, in any case.
            const std::string asked = m.ToString(Arg(args, 0));
            // The result always follows the order L, T, R, B, whatever the input order. So "br" is
            // stored as "RB", other letters are dropped, and an input with none of the four gives
            // an empty string.
            std::string align;
            for (char letter : {'L', 'T', 'R', 'B'}) {
                const char lower = char(letter - 'A' + 'a');
                if (asked.find(letter) != std::string::npos ||
                    asked.find(lower) != std::string::npos) {
                    align += letter;
                }
            }
            m.GetStage().settings.align = align;
            return Value();
        }),
        kProperty);
    stage->DefineAccessor(
        "showMenu",
        machine.NewNative([](Machine& m, const Value&, std::span<const Value>) {
            return Value(m.GetStage().settings.showMenu);
        }),
        machine.NewNative([](Machine& m, const Value&, std::span<const Value> args) {
            m.GetStage().settings.showMenu = m.ToBoolean(Arg(args, 0));
            return Value();
        }),
        kProperty);
    stage->DefineAccessor(
        "displayState",
        machine.NewNative([](Machine& m, const Value&, std::span<const Value>) {
            return Value(m.GetStage().settings.displayState);
        }),
        machine.NewNative([](Machine& m, const Value&, std::span<const Value> args) {
            const std::string asked = m.ToString(Arg(args, 0));
            // Case is ignored. An unknown value leaves the state as it was, unlike scaleMode,
            // which falls back to showAll.
            for (const char* known : {"normal", "fullScreen"}) {
                if (text::EqualsIgnoreAsciiCase(asked, known)) {
                    m.GetStage().settings.displayState = known;
                }
            }
            return Value();
        }),
        kProperty);
    machine.Global()->Define("Stage", Value(stage), PropFlag::DontEnum);
}

}  // namespace

void InstallDisplayClasses(Machine& machine) {
    // Order matters: InstallButton copies its pointer properties onto the MovieClip prototype made
    // here.
    InstallMovieClip(machine);
    InstallButton(machine);
    InstallTextField(machine);
    InstallStageObject(machine);
    machine.Global()->DefineNative("getTimer", [](Machine& m, const Value&, std::span<const Value>) {
        // getTimer returns the script time rounded down to a whole number.
        return Value(std::floor(m.ScriptTime()));
    });
}

}  // namespace flash::avm1
