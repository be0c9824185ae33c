/*
 * Queues the loads that scripts ask for and completes them at the end of a frame, and installs the
 * LoadVars and MovieClipLoader classes that feed that queue. Every request is checked when asked:
 * Allowed fills in the file path, and a refused request keeps an empty path so that completion
 * reports the failure to the script. Run moves the due requests out of pending_ and completes each
 * one. A text load reads the file and either sets variables on a clip or calls onData on an
 * object. A movie load builds a new clip from the loaded movie, puts it in place of the target and
 * broadcasts the MovieClipLoader events; roots_ records these clips so that nesting depth can be
 * counted.
 */
#include "flash/avm1/Loading.h"

#include <algorithm>

#include "flash/avm1/Builtins.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"
#include "flash/avm1/Stage.h"
#include "flash/display/LocalFiles.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"

namespace flash::avm1 {

using display::DisplayObject;
using display::MovieClip;
using display::MoviePlayer;

namespace {

// Flags for the prototype methods and for contentType: they are not enumerated and cannot be
// deleted.
constexpr uint32_t kMethod = PropFlag::DontEnum | PropFlag::DontDelete;

const display::Timeline& EmptyContent() {
    // Built once on first use and shared by every clip that UnloadMovie puts in place of unloaded
    // content.
    static const display::Timeline timeline = display::Timeline::Build({}, 1);
    return timeline;
}

// Calls a script callback from outside any script: what it throws or a limit it hits ends it
// with a log line.
template <typename Body>
void Guarded(Machine& m, std::string_view what, Body body) {
    try {
        body();
    } catch (const ScriptThrow& thrown) {
        std::string text = "(not printable)";
        // Converting the thrown value may run script that throws again; the text then stays "(not
        // printable)" and the log line is still written.
        try {
            text = m.ToString(thrown.value);
        } catch (const ScriptThrow&) {
        } catch (const ScriptAbort&) {
        }
        m.Log("uncaught exception in " + std::string(what) + ": " + text);
    } catch (const ScriptAbort& abort) {
        m.Log(std::string(what) + " stopped: " + abort.reason);
    }
}

// Text as the script sees it: without a UTF-8 byte order mark.
std::string TextOf(const std::vector<uint8_t>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    // At most one leading mark is removed: the bytes EF BB BF followed by "a=1" give "a=1".
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

// "a=1&b=2" as properties of `object`, names and values unescaped.
void DecodeVariables(Machine& m, Object* object, std::string_view text) {
    // Looked up on the global object on each call, so a script that replaces the global unescape
    // changes how every load is decoded.
    const Value unescape = m.Global()->Get("unescape");
    size_t start = 0;
    // A pair ends at '&' or at the end of the text. After the last pair start becomes size + 1,
    // which ends the loop. An empty text yields one empty pair, which is skipped.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view pair = text.substr(start, end - start);
        if (!pair.empty()) {
            const size_t equals = pair.find('=');
            // With no '=' the whole pair is the name and the value is empty. Only the first '='
            // splits: "a=b=c" gives name "a" and value "b=c".
            const std::string_view name = pair.substr(0, equals);
            const std::string_view value =
                equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
            const Value rawName[] = {Value(std::string(name))};
            const Value rawValue[] = {Value(std::string(value))};
            const std::string decodedName = m.ToString(m.Call(unescape, Value(), rawName));
            // A name that unescapes to empty is dropped and its value is not unescaped. A repeated
            // name keeps the value of its last pair.
            if (!decodedName.empty()) object->Set(decodedName, m.Call(unescape, Value(), rawValue));
        }
        start = end + 1;
    }
}

}  // namespace

// One queued load. Run completes it once the player's FramesAdvanced count reaches dueFrame.
struct Loads::Request {
    enum class Kind : uint8_t { Movie, Variables, Data };
    Kind kind = Kind::Data;
    std::string url;
    // The file when the load was allowed; empty when it was refused.
    std::string path;
    // Weak, so a queued load does not keep a removed clip alive; completion locks it and gives up
    // when it has expired.
    std::weak_ptr<DisplayObject> target;
    // A raw pointer, which MarkRoots keeps alive while the request is in pending_.
    Object* object = nullptr;  // Data: the LoadVars or XML object; Movie: the MovieClipLoader
    uint64_t dueFrame = 0;
};

Loads::Loads(Machine& machine) : machine_(machine) {}

int Loads::LoadedMoviesAbove(const DisplayObject& clip) {
    // Expired entries are pruned first. The walk then goes up through Parent from the clip itself
    // and counts each clip on the way that is a loaded root: a clip inside movie B, which was
    // loaded into a clip of movie A, which was loaded into the main timeline, counts 2.
    std::erase_if(roots_, [](const std::weak_ptr<DisplayObject>& r) { return r.expired(); });
    int count = 0;
    for (const DisplayObject* at = &clip; at; at = at->Parent()) {
        for (const auto& root : roots_) {
            if (root.lock().get() == at) ++count;
        }
    }
    return count;
}
Loads::~Loads() = default;

// On success the file path is written to *path. On refusal *path is left as it was, which is empty
// for a fresh request. Callers here ignore the return value and rely on the empty path.
bool Loads::Allowed(MoviePlayer* player, std::string_view url, std::string_view what,
                    std::string* path) {
    // Only local files inside the top-level movie's folder are read (LocalFiles.h).
    display::LocalFile file;
    std::string why = "no movie";
    if (player && player->ResolveLoad(url, player->Url(), file, &why)) {
        *path = file.path.string();
        return true;
    }
    machine_.Log(std::string(what) + "(\"" + std::string(url) + "\") refused: " + why);
    return false;
}

void Loads::LoadMovie(MovieClip& target, std::string_view url, Object* loader) {
    MoviePlayer* player = machine_.Player();
    auto request = std::make_unique<Request>();
    request->kind = Request::Kind::Movie;
    request->url = url;
    request->target = target.weak_from_this();
    request->object = loader;
    // One frame later than text loads, so a movie completes at the end of the next frame. With no
    // player the request is due on the first Run.
    request->dueFrame = player ? player->FramesAdvanced() + 1 : 0;
    // A load refused for nesting never calls Allowed, so its path stays empty. It is still queued,
    // and the script gets onLoadError at the due frame.
    if (LoadedMoviesAbove(target) >= MoviePlayer::kMaxLoadNesting) {
        machine_.Log("loadMovie(\"" + std::string(url) + "\") refused: movies nest too deep");
    } else {
        Allowed(player, url, "loadMovie", &request->path);
    }
    // A new load into a clip replaces the one pending for it.
    std::erase_if(pending_, [&](const std::unique_ptr<Request>& r) {
        return r->kind == Request::Kind::Movie && r->target.lock().get() == &target;
    });
    pending_.push_back(std::move(request));
}

bool Loads::UnloadMovie(MovieClip& target) {
    // Pending movie loads into the clip are cancelled first. The clip's content is then replaced
    // even when nothing was pending.
    const size_t before = pending_.size();
    std::erase_if(pending_, [&](const std::unique_ptr<Request>& r) {
        return r->kind == Request::Kind::Movie && r->target.lock().get() == &target;
    });
    const bool cancelled = pending_.size() != before;
    MovieClip* parent = target.Parent() ? target.Parent()->AsMovieClip() : nullptr;
    MoviePlayer* player = machine_.Player();
    // The main timeline has no parent: for it only the cancellation happens, and the result is
    // whether anything was cancelled.
    if (!parent || !player) return cancelled;
    auto empty = std::make_shared<MovieClip>(*player, nullptr, &EmptyContent());
    empty->SetLibrary(&target.GetLibrary());
    empty->SetName(target.Name());
    empty->SetMatrix(target.Matrix());
    empty->SetColorTransform(target.ColorTransform());
    empty->SetPlacedByScript(target.PlacedByScript());
    empty->SetPlaceFrame(target.PlaceFrame());
    const int depth = target.Depth();
    // The empty clip takes the target's depth and keeps its name, matrix, color transform and
    // placement data.
    parent->PlaceChild(depth, empty);
    // Its first frame runs at once, because unloading is not deferred to a later frame.
    empty->RunFrame();
    return true;
}

// Unlike movie and data loads, earlier requests are not replaced: several loadVariables into one
// clip all complete, in the order they were asked.
void Loads::LoadVariables(MovieClip& target, std::string_view url) {
    MoviePlayer* player = machine_.Player();
    auto request = std::make_unique<Request>();
    request->kind = Request::Kind::Variables;
    request->url = url;
    request->target = target.weak_from_this();
    request->dueFrame = player ? player->FramesAdvanced() : 0;
    Allowed(player, url, "loadVariables", &request->path);
    pending_.push_back(std::move(request));
}

void Loads::LoadData(Object* object, std::string_view url) {
    // A null object queues nothing and reports nothing.
    if (!object) return;
    MoviePlayer* player = machine_.Player();
    auto request = std::make_unique<Request>();
    request->kind = Request::Kind::Data;
    request->url = url;
    request->object = object;
    request->dueFrame = player ? player->FramesAdvanced() : 0;
    Allowed(player, url, "load", &request->path);
    // A new load of the same object replaces the one pending for it.
    std::erase_if(pending_, [&](const std::unique_ptr<Request>& r) {
        return r->kind == Request::Kind::Data && r->object == object;
    });
    pending_.push_back(std::move(request));
}

void Loads::Run(MoviePlayer& player) {
    // Completions run script, and that script may reach Run again; the nested call returns at
    // once.
    if (running_) return;
    running_ = true;
    // Loads asked for while these complete wait for a later run.
    std::vector<std::unique_ptr<Request>> due;
    for (auto& request : pending_) {
        // Due requests are moved out, which leaves null entries for the next line to erase.
        // Requests added to pending_ during the completions below are not in `due`, so they wait
        // for a later Run.
        if (request->dueFrame <= player.FramesAdvanced()) due.push_back(std::move(request));
    }
    std::erase_if(pending_, [](const std::unique_ptr<Request>& r) { return !r; });
    // Pinned: the collector may not run while they complete, but a reset may clear the list.
    for (size_t i = 0; i < due.size(); ++i) {
        Request& request = *due[i];
        const bool replacesMovie = request.kind == Request::Kind::Movie && [&] {
            auto target = request.target.lock();
            // Only an allowed load into the parentless main timeline replaces the movie. A refused
            // one goes to CompleteMovie, which reports onLoadError.
            return target && !target->Parent() && !request.path.empty();
        }();
        if (replacesMovie) {
            // The main timeline's movie is replaced: the machine starts again on an empty heap,
            // and every other load of the old movie is dropped.
            const std::string path = request.path;
            // Cleared before LoadFile, so that the restarted machine's next Run is not skipped.
            // The remaining due requests are dropped by the return.
            running_ = false;
            pending_.clear();
            std::string error;
            if (!player.LoadFile(path, &error)) machine_.Log("loadMovie: " + error);
            return;
        }
        Complete(player, request);
    }
    running_ = false;
}

void Loads::Complete(MoviePlayer& player, Request& request) {
    if (request.kind == Request::Kind::Movie) {
        CompleteMovie(player, request);
        return;
    }
    std::vector<uint8_t> bytes;
    std::string why;
    // A refused request (empty path) is not logged again here, because Allowed already logged it
    // when the load was asked.
    const bool ok = !request.path.empty() && display::ReadLocalFile(request.path, bytes, &why);
    if (!ok && !request.path.empty()) {
        machine_.Log("load(\"" + request.url + "\") failed: " + why);
    }
    if (request.kind == Request::Kind::Variables) {
        auto target = request.target.lock();
        MovieClip* clip = target ? target->AsMovieClip() : nullptr;
        // A failed read, or a target that has gone or been removed, ends the variables load
        // without telling the script.
        if (!ok || !clip || clip->Removed()) return;
        Object* object = machine_.GetStage().ObjectOf(*clip);
        if (!object) return;
        Guarded(machine_, "loadVariables", [&] { DecodeVariables(machine_, object, TextOf(bytes)); });
        player.RunActions();
        return;
    }
    Object* object = request.object;
    // The size counts the raw bytes, including a byte order mark: a 6-byte file holding the mark
    // and "a=1" reports 6. On failure _bytesLoaded is 0 and _bytesTotal is undefined.
    const double size = ok ? double(bytes.size()) : 0;
    object->Define("_bytesLoaded", Value(size), PropFlag::DontEnum);
    object->Define("_bytesTotal", ok ? Value(size) : Value(), PropFlag::DontEnum);
    Guarded(machine_, "onData", [&] {
        if (ok) {
            const Value text[] = {Value(TextOf(bytes))};
            machine_.CallMethod(Value(object), "onData", text);
        } else {
            // Called with no argument, so LoadVars.onData sees undefined and calls onLoad(false).
            machine_.CallMethod(Value(object), "onData", {});
        }
    });
    // Runs the actions queued by the callbacks before the next request completes.
    player.RunActions();
}

void Loads::CompleteMovie(MoviePlayer& player, Request& request) {
    auto target = request.target.lock();
    MovieClip* clip = target ? target->AsMovieClip() : nullptr;
    if (!clip || clip->Removed()) return;
    Object* loader = request.object;
    // Each event is sent only when a loader was given, with the event name put in front of the
    // arguments. Each is guarded and followed by RunActions, so one failing listener does not stop
    // the later events.
    auto broadcast = [&](std::string_view event, std::vector<Value> args) {
        if (!loader) return;
        // Flash Player calls the loader's own broadcastMessage, which a movie may replace.
        args.insert(args.begin(), Value(std::string(event)));
        Guarded(machine_, event,
                [&] { machine_.CallMethod(Value(loader), "broadcastMessage", args); });
        player.RunActions();
    };
    const Value targetValue = Value(machine_.GetStage().ObjectOf(*clip));
    std::string why = "refused";
    const display::LoadedMovie* movie =
        request.path.empty() ? nullptr
                             : player.LoadMovieFile(request.path, player.Url(),
                                                    LoadedMoviesAbove(*clip) + 1, &why);
    MovieClip* parent = clip->Parent() ? clip->Parent()->AsMovieClip() : nullptr;
    if (!movie || !parent) {
        if (!request.path.empty()) machine_.Log("loadMovie(\"" + request.url + "\") failed: " + why);
        // The same arguments are sent whatever the reason was: a refused URL, a file that could
        // not be read, or a target without a parent.
        broadcast("onLoadError", {targetValue, Value("URLNotFound"), Value(0)});
        return;
    }
    // The uncompressed size serves as both loaded and total bytes, because the file is read whole.
    const double size = double(movie->movie->uncompressedSize);
    broadcast("onLoadStart", {targetValue});
    broadcast("onLoadProgress", {targetValue, Value(size), Value(size)});
    broadcast("onLoadComplete", {targetValue, Value(0)});
    // The listeners may have moved or removed the target.
    target = request.target.lock();
    clip = target ? target->AsMovieClip() : nullptr;
    parent = clip && clip->Parent() ? clip->Parent()->AsMovieClip() : nullptr;
    if (!clip || clip->Removed() || !parent) return;
    // The loaded movie's main timeline takes the clip's place, name and placement.
    auto loaded = std::make_shared<MovieClip>(player, nullptr, movie->timeline.get());
    loaded->SetLibrary(movie->library.get());
    loaded->SetName(clip->Name());
    loaded->SetMatrix(clip->Matrix());
    loaded->SetColorTransform(clip->ColorTransform());
    loaded->SetVisible(clip->Visible());
    loaded->SetPlacedByScript(clip->PlacedByScript());
    loaded->SetPlaceFrame(clip->PlaceFrame());
    loaded->SetLockRoot(clip->LockRoot());
    MovieClip* placed = loaded.get();
    // Recorded so that later loads count this movie's nesting. The raw pointer is taken before the
    // move empties `loaded`.
    roots_.push_back(loaded);
    parent->PlaceChild(clip->Depth(), std::move(loaded));
    player.ObjectPlaced(*placed);
    placed->RunFrame();
    player.RunActions();
    // When the first frame removed the new clip, onLoadInit is not sent.
    if (placed->Removed()) return;
    // The listeners get the new clip's script object, not the replaced target's.
    broadcast("onLoadInit", {Value(machine_.GetStage().ObjectOf(*placed))});
}

// The objects of queued requests are marked because a Request holds them as raw pointers. Targets
// are weak and are not marked.
void Loads::MarkRoots(Marker& marker) {
    for (const auto& request : pending_) {
        if (request->object) marker.Mark(request->object);
    }
}

void Loads::Clear() {
    // Queued loads are dropped without any callback to the script.
    pending_.clear();
    roots_.clear();
}

// ---- LoadVars and MovieClipLoader ------------------------------------------------------------

namespace {

// The clip a MovieClipLoader method names: a clip, a target path, or a level number (only
// level 0 exists).
MovieClip* TargetClip(Machine& m, const Value& target) {
    MoviePlayer* player = m.Player();
    if (!player || !player->Root()) return nullptr;
    // An object must be a display object that is a movie clip. Other objects give null and are not
    // resolved as paths.
    if (Object* object = target.GetObject()) {
        DisplayObject* display = object->AsDisplayObject();
        return display ? display->AsMovieClip() : nullptr;
    }
    if (target.IsNumber()) {
        // Only level 0 resolves: 1 gives null.
        return m.ToNumber(target) == 0 ? player->Root() : nullptr;
    }
    const std::string path = m.ToString(target);
    // Any other value becomes a string and is resolved as a path from the main timeline.
    DisplayObject* found = m.GetStage().Resolve(player->Root(), path);
    return found ? found->AsMovieClip() : nullptr;
}

}  // namespace

void InstallLoading(Machine& machine) {
    Object* global = machine.Global();

    // ---- LoadVars ----
    Object* loadVarsProto = machine.NewObject();
    NativeFunctionObject* loadVarsCtor = machine.NewClass(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); },
        [loadVarsProto](Machine& m, const Value& self, std::span<const Value>) -> Value {
            Object* object = ConstructTarget(m, self, loadVarsProto, ObjectKind::Plain);
            return Value(object);
        },
        loadVarsProto);
    auto load = [](Machine& m, const Value& self, std::span<const Value> args) -> Value {
        Object* object = self.GetObject();
        // With no URL argument nothing is queued and the result is false.
        if (!object || args.empty()) return Value(false);
        object->Set("loaded", Value(false));
        m.GetLoads().LoadData(object, m.ToString(args[0]));
        // True even for a URL that will be refused: the failure arrives later, as onData() without
        // text.
        return Value(true);
    };
    loadVarsProto->DefineNative("load", load, kMethod);
    // sendAndLoad(url, target): the variables are not sent anywhere; the file is read into
    // the target object.
    loadVarsProto->DefineNative(
        "sendAndLoad",
        [](Machine& m, const Value&, std::span<const Value> args) -> Value {
            Object* target = Arg(args, 1).GetObject();
            // The file is loaded into the object given as the second argument; `this` is not used.
            if (!target || args.empty()) return Value(false);
            target->Set("loaded", Value(false));
            m.GetLoads().LoadData(target, m.ToString(args[0]));
            return Value(true);
        },
        kMethod);
    loadVarsProto->DefineNative(
        "send",
        [](Machine& m, const Value&, std::span<const Value> args) -> Value {
            // Nothing is queued and no callback follows.
            m.Log("LoadVars.send(\"" + m.ToString(Arg(args, 0)) + "\") is not supported");
            return Value(false);
        },
        kMethod);
    loadVarsProto->DefineNative(
        "decode",
        [](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            Object* object = self.GetObject();
            // The pairs are set at once, with no onLoad and no change to `loaded`.
            if (object && !args.empty()) DecodeVariables(m, object, m.ToString(args[0]));
            return Value();
        },
        kMethod);
    loadVarsProto->DefineNative(
        "toString",
        [](Machine& m, const Value& self, std::span<const Value>) -> Value {
            Object* object = self.GetObject();
            if (!object) return Value("");
            std::vector<std::string> names;
            object->OwnKeys(names);
            const Value escape = m.Global()->Get("escape");
            std::string out;
            // Flash Player lists the newest first, as for..in visits them.
            for (auto it = names.rbegin(); it != names.rend(); ++it) {
                const Value value = object->Get(*it);
                // Function-valued properties, such as methods set on the object, are left out.
                if (value.IsObject() && value.GetObject()->IsCallable()) continue;
                const Value name[] = {Value(*it)};
                const Value text[] = {Value(m.ToString(value))};
                if (!out.empty()) out += '&';
                // Both name and value go through the global escape: after `a = "x y"` and then `b
                // = 1`, the result is "b=1&a=x%20y".
                out += m.ToString(m.Call(escape, Value(), name)) + "=" +
                       m.ToString(m.Call(escape, Value(), text));
            }
            return Value(std::move(out));
        },
        kMethod);
    loadVarsProto->DefineNative(
        "onData",
        [](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            Object* object = self.GetObject();
            if (!object) return Value();
            // An undefined or null argument marks a failed load: nothing is decoded, `loaded`
            // keeps the false that load set, and onLoad gets false.
            const bool ok = !Arg(args, 0).IsUndefined() && !Arg(args, 0).IsNull();
            if (ok) {
                DecodeVariables(m, object, m.ToString(args[0]));
                object->Set("loaded", Value(true));
            }
            const Value result[] = {Value(ok)};
            // Called through the object, so a script's own onLoad replaces the empty default
            // below.
            m.CallMethod(self, "onLoad", result);
            return Value();
        },
        kMethod);
    loadVarsProto->DefineNative(
        "onLoad", [](Machine&, const Value&, std::span<const Value>) { return Value(); },
        kMethod);
    loadVarsProto->DefineNative(
        "getBytesLoaded",
        [](Machine&, const Value& self, std::span<const Value>) -> Value {
            Object* o = self.GetObject();
            // Undefined until a load completes, because only Complete defines _bytesLoaded.
            return o ? o->Get("_bytesLoaded") : Value();
        },
        kMethod);
    loadVarsProto->DefineNative(
        "getBytesTotal",
        [](Machine&, const Value& self, std::span<const Value>) -> Value {
            Object* o = self.GetObject();
            return o ? o->Get("_bytesTotal") : Value();
        },
        kMethod);
    loadVarsProto->DefineNative(
        "addRequestHeader", [](Machine&, const Value&, std::span<const Value>) { return Value(); },
        kMethod);
    loadVarsProto->Define("contentType", Value("application/x-www-form-urlencoded"), kMethod);
    global->Define("LoadVars", Value(static_cast<Object*>(loadVarsCtor)), PropFlag::DontEnum);

    // ---- MovieClipLoader ----
    Object* loaderProto = machine.NewObject();
    NativeFunctionObject* loaderCtor = machine.NewClass(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); },
        [loaderProto](Machine& m, const Value& self, std::span<const Value>) -> Value {
            Object* object = ConstructTarget(m, self, loaderProto, ObjectKind::Plain);
            // The loader listens to itself first.
            InitializeBroadcaster(m, object);
            // The loader itself becomes the first listener, so onLoad handlers set directly on the
            // loader receive every broadcast.
            const Value me[] = {Value(object)};
            m.CallMethod(Value(object), "addListener", me);
            return Value(object);
        },
        loaderProto);
    loaderProto->DefineNative(
        "loadClip",
        [](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            Object* loader = self.GetObject();
            MovieClip* target = TargetClip(m, Arg(args, 1));
            // The arguments are (url, target). A false result means nothing was queued; a URL
            // refused later is reported through onLoadError.
            if (!loader || args.size() < 2 || !target) return Value(false);
            m.GetLoads().LoadMovie(*target, m.ToString(args[0]), loader);
            return Value(true);
        },
        kMethod);
    loaderProto->DefineNative(
        "unloadClip",
        [](Machine& m, const Value&, std::span<const Value> args) -> Value {
            MovieClip* target = TargetClip(m, Arg(args, 0));
            if (!target) return Value(false);
            return Value(m.GetLoads().UnloadMovie(*target));
        },
        kMethod);
    loaderProto->DefineNative(
        "getProgress",
        [](Machine& m, const Value&, std::span<const Value> args) -> Value {
            const Value& target = Arg(args, 0);
            // Only a clip or a target path is accepted: a level number gives undefined here even
            // though TargetClip accepts 0.
            if (!target.IsObject() && !target.IsString()) return Value();
            MovieClip* clip = TargetClip(m, target);
            if (!clip) return Value();
            Object* progress = m.NewObject();
            // The clip's own getBytesLoaded and getBytesTotal are called as script methods, so
            // overrides on the clip are used.
            const Value loaded = m.CallMethod(Value(m.GetStage().ObjectOf(*clip)),
                                              "getBytesLoaded", {});
            const Value total = m.CallMethod(Value(m.GetStage().ObjectOf(*clip)),
                                             "getBytesTotal", {});
            progress->Set("bytesLoaded", loaded);
            progress->Set("bytesTotal", total);
            return Value(progress);
        },
        kMethod);
    global->Define("MovieClipLoader", Value(static_cast<Object*>(loaderCtor)),
                   PropFlag::DontEnum);
}

}  // namespace flash::avm1
