// The Sound class (Sound.h): attachSound, loadSound, start, stop, volume, pan and transform,
// duration and position, onSoundComplete and onLoad.
//
// Flash Player's integer rules: setVolume and setPan truncate their number toward zero, and a
// number outside the 32-bit range (or NaN) becomes -2147483648; setTransform wraps its numbers
// to 32 bits (NaN is 0) and reads only the object's own fields; a missing argument is 0. getPan reads the pan back from the transform: 100 - |ll| when
// left-to-left is not 100, else |rr| - 100.
#include "flash/avm1/Sound.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "flash/avm1/BitmapData.h"
#include "flash/avm1/Builtins.h"
#include "flash/avm1/Function.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"
#include "flash/avm1/Stage.h"
#include "flash/display/DisplayObject.h"
#include "flash/display/LocalFiles.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"
#include "flash/display/Sound.h"
#include "flash/sound/SoundDecoder.h"

namespace flash::avm1 {
namespace {

using display::DisplayObject;
using display::MoviePlayer;

// Frames per millisecond at the mixer's output rate; every conversion between frame counts and the
// milliseconds scripts see divides by it.
constexpr double kFramesPerMs = sound::kOutputRate / 1000.0;
// Sound methods are hidden from for-in and cannot be deleted.
constexpr uint32_t kMethod = PropFlag::DontEnum | PropFlag::DontDelete;

// A Sound object: its target, the sound attached or loaded, and its last start.
class SoundObject : public Object {
public:
    // `target` is kept as the constructor's argument was given (clip, path string or anything
    // else); `global` is true when there was no argument or it was null or undefined.
    SoundObject(Machine& machine, Object* proto, Value target, bool global)
        : Object(machine, proto, ObjectKind::Other), target(std::move(target)), global(global) {}
    // Marking `target` keeps a target clip's script object alive as long as the Sound; the samples
    // are held by shared_ptr and need no marking.
    void MarkChildren(Marker& marker) override {
        Object::MarkChildren(marker);
        marker.Mark(target);
    }

    Value target;
    bool global = false;
    // Every start ends with its own onSoundComplete.
    // The sound: a character (attachSound) or samples loaded from a file (id 0).
    uint16_t id = 0;
    // Only loaded files keep their samples here; an attached character fetches its samples from
    // the player by `id` on each start.
    std::shared_ptr<const sound::DecodedSound> samples;
    // Set by a successful attachSound or load; until then start does nothing and duration and
    // position read undefined.
    bool hasSound = false;
    // Rounded from the character's sample count for attachSound, floored from the decoded frames
    // for a loaded file.
    double durationMs = 0;
    double bytes = -1;  // of a loaded file; negative before a load
    // The last start: its handle in the mixer, first frame, frames of one loop, whether it
    // played to its end.
    sound::SoundMixer::Handle handle = 0;
    // Frames are counted at the output rate, so position is (begin + frames played within the
    // loop) / kFramesPerMs.
    size_t begin = 0;
    size_t loopFrames = 0;
    bool ended = false;
    // A load is pending; a start asked for before it arrived (offset in seconds, loops).
    bool loading = false;
    // start queues at most 32 entries here; Sounds::Run replays them only after a successful load
    // and clears them either way.
    std::vector<std::pair<double, int32_t>> startsOnLoad;
    // The target's path when the Sound was made: Flash Player finds the target by it on every
    // use, so a renamed clip is no target until its name comes back.
    std::string targetPath;
};

// Null when `this` is not a SoundObject, which makes every method wrapped by OnSound do nothing
// and answer undefined.
SoundObject* SoundOf(const Value& self) { return dynamic_cast<SoundObject*>(self.GetObject()); }

// The display object a Sound controls: null with `valid` for the global sounds; `valid` false
// when the target is gone or was never a clip.
DisplayObject* TargetOf(Machine& m, SoundObject& s, bool* valid) {
    *valid = true;
    // A global Sound has no target but is valid: TransformOf(null) gives the global transform and
    // OwnerFor gives the root.
    if (s.global) return nullptr;
    MoviePlayer* player = m.Player();
    // The path recorded at construction wins over a string target; either is looked up from the
    // root on every use, so no player or root means no valid target.
    if (!s.targetPath.empty() || s.target.IsString()) {
        const std::string& path = s.targetPath.empty() ? s.target.String() : s.targetPath;
        DisplayObject* found =
            player && player->Root() ? m.GetStage().Resolve(player->Root(), path) : nullptr;
        *valid = found != nullptr;
        return found;
    }
    // Reached only when no path was recorded, e.g. the argument was an object that is not a
    // display object or whose path came out empty.
    if (Object* o = s.target.GetObject()) {
        DisplayObject* object = o->AsDisplayObject();
        *valid = object != nullptr;
        return object;
    }
    *valid = false;
    // Any other argument (a number, a boolean) never names a target.
    return nullptr;
}

// setVolume's and setPan's conversion: truncation, with -2^31 for NaN and numbers past 32 bits.
int32_t TruncateOrMin(double number) {
    // Numbers whose truncation cannot fit in 32 bits: 2147483648.0 or more, or -2147483649.0 or
    // less; NaN and infinities land here as well.
    if (!std::isfinite(number) || number >= 2147483648.0 || number <= -2147483649.0) {
        return std::numeric_limits<int32_t>::min();
    }
    // The cast truncates toward zero: 3.9 gives 3, -3.9 gives -3, -2147483648.5 gives -2147483648.
    return static_cast<int32_t>(number);
}

// Keeps the low 32 bits as a signed number: 2147483748 wraps to -2147483548.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// The length in milliseconds Flash Player gives a sound character: its samples at its rate.
double CharacterDuration(MoviePlayer& player, uint16_t id) {
    // Missing or non-sound characters, and a non-positive source rate, give a duration of 0.
    const auto character = player.GetLibrary().FindAs<display::SoundCharacter>(id);
    if (!character) return 0;
    const swf::DefineSound& definition = character->Definition();
    const int rate = sound::SourceRate(definition);
    if (rate <= 0) return 0;
    // Samples over rate in milliseconds, rounded: 22050 samples at 11025 per second give 2000.
    return std::round(double(definition.sampleCount) * 1000.0 / rate);
}

// The owner the mixer files a started sound under: the target clip, or the root for a global
// Sound.
const void* OwnerFor(MoviePlayer& player, DisplayObject* target) {
    return target ? static_cast<const void*>(target) : static_cast<const void*>(player.Root());
}

// Starts the Sound's sound at `offsetSeconds`, `loops` times.
void StartSound(Machine& m, SoundObject& s, double offsetSeconds, int32_t loops) {
    MoviePlayer* player = m.Player();
    // Without a player or a sound nothing starts and Started is not called, so no onSoundComplete
    // follows.
    if (!player || !s.hasSound) return;
    bool valid = false;
    DisplayObject* target = TargetOf(m, s, &valid);
    // An unresolvable target also starts nothing and follows nothing.
    if (!valid) return;
    std::shared_ptr<const sound::DecodedSound> samples =
        s.id ? player->SoundSamples(s.id) : s.samples;
    if (!samples || samples->Frames() == 0) return;
    const size_t frames = samples->Frames();
    // A negative, NaN or infinite offset starts at the beginning.
    if (!std::isfinite(offsetSeconds) || offsetSeconds < 0) offsetSeconds = 0;
    // The offset in frames, capped at the sound's length so an offset past the end gives begin ==
    // frames.
    const size_t begin =
        static_cast<size_t>(std::min(offsetSeconds * sound::kOutputRate, double(frames)));
    // loopCount is 16 bits: 0 or negative loops play once, more than 65535 play 65535 times.
    loops = std::clamp<int32_t>(loops, 1, 0xFFFF);
    swf::SoundInfo info;
    info.inPoint = static_cast<uint32_t>(begin);
    info.loopCount = static_cast<uint16_t>(loops);
    s.begin = begin;
    // PositionOf treats each loop as the span from `begin` to the end of the samples.
    s.loopFrames = frames - begin;
    s.ended = false;
    // An offset at or past the end starts no voice (handle 0), yet Started still runs with a
    // length of 0, so onSoundComplete comes on the next Sounds::Run.
    s.handle = begin < frames ? player->StartScriptSound(s.id, std::move(samples), info,
                                                         OwnerFor(*player, target), target)
                              : 0;
    // The expected end is the loop length times the loop count in milliseconds; Sounds::Run fires
    // onSoundComplete once Now() reaches it.
    m.GetSounds().Started(&s, s.handle, double(s.loopFrames) * loops / kFramesPerMs);
}

Value PositionOf(Machine& m, SoundObject& s) {
    if (!s.hasSound) return Value();
    MoviePlayer* player = m.Player();
    // After onSoundComplete the position stays at the end of the samples, floored to whole
    // milliseconds.
    if (s.ended) return Value(std::floor(double(s.begin + s.loopFrames) / kFramesPerMs));
    // A sound never started, stopped, or not playing in the mixer reads 0.
    if (!player || !s.handle || !player->ScriptSoundPlaying(s.handle)) return Value(0);
    const uint64_t played = player->ScriptSoundPlayed(s.handle);
    // Frames played wrap per loop: begin 100, loop 1000 frames and 2500 played give frame 100 +
    // 500 = 600.
    const size_t at = s.begin + (s.loopFrames ? size_t(played % s.loopFrames) : 0);
    return Value(std::floor(double(at) / kFramesPerMs));
}

// Wraps a Sound method so its body runs only on a SoundObject; any other `this` gets undefined.
template <typename Body>
NativeFunction OnSound(Body body) {
    return [body](Machine& m, const Value& self, std::span<const Value> args) -> Value {
        SoundObject* s = SoundOf(self);
        if (!s) return Value();
        return body(m, *s, args);
    };
}

// The transform a Sound reads and changes, or null when its target is not valid.
sound::SoundTransform* TransformFor(Machine& m, SoundObject& s, DisplayObject** target) {
    // TransformOf is only reached for a valid target; for a global Sound the target stays null and
    // the global transform is used.
    bool valid = false;
    *target = TargetOf(m, s, &valid);
    return valid ? &m.GetSounds().TransformOf(*target) : nullptr;
}

// Calls a script callback from outside any script: what it throws or a limit it hits ends it
// with a log line.
template <typename Body>
void Guarded(Machine& m, std::string_view what, Body body) {
    // Only ScriptThrow and ScriptAbort are caught and logged; any other exception leaves the
    // callback's caller.
    try {
        body();
    } catch (const ScriptThrow&) {
        m.Log("uncaught exception in " + std::string(what));
    } catch (const ScriptAbort& abort) {
        m.Log(std::string(what) + " stopped: " + abort.reason);
    }
}

// Installs the Sound class on _global with its prototype methods and the duration and position
// accessors.
void InstallSound(Machine& machine) {
    Object* proto = machine.NewObject();
    NativeFunctionObject* ctor = machine.NewClass(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); },
        [proto](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            // The object `new` made is replaced by a SoundObject that takes over its prototype, so
            // a subclass's prototype chain survives; a plain call of Sound answers undefined.
            Object* made = self.GetObject();
            const bool global = args.empty() || Arg(args, 0).IsNullish();
            auto* sound = m.New<SoundObject>(made ? made->Proto() : proto, Arg(args, 0), global);
            // The path is recorded only for display objects, so TargetOf later resolves them by
            // name.
            if (Object* target = Arg(args, 0).GetObject(); target && target->AsDisplayObject()) {
                target->TargetPath(sound->targetPath);
            }
            return Value(sound);
        },
        proto);
    machine.Global()->Define("Sound", Value(ctor), PropFlag::DontEnum);

    // getDuration and the other SWF 6 members are hidden from older movies.
    constexpr uint32_t kSwf6 = kMethod | PropFlag::OnlySwf6Up;
    auto method = [&](std::string_view name, NativeFunction f, uint32_t flags = kMethod) {
        proto->DefineNative(name, std::move(f), flags);
    };

    method("attachSound", OnSound([](Machine& m, SoundObject& s, std::span<const Value> args) {
               MoviePlayer* player = m.Player();
               // Without a player or a name nothing changes.
               if (!player || args.empty()) return Value();
               const auto id = player->ExportedCharacter(m.ToString(args[0]));
               // An unknown export name, or one naming something other than a sound, leaves the
               // current sound in place.
               if (!id || !player->GetLibrary().FindAs<display::SoundCharacter>(*id)) {
                   return Value();
               }
               // Earlier starts stop being followed, so they end without onSoundComplete; their
               // voices are not stopped here.
               m.GetSounds().Forget(&s);
               s.id = *id;
               s.samples.reset();
               s.hasSound = true;
               s.durationMs = CharacterDuration(*player, *id);
               s.handle = 0;
               s.ended = false;
               return Value();
           }));
    // offset is in seconds; loops defaults to 1 when only an offset is given.
    method("start", OnSound([](Machine& m, SoundObject& s, std::span<const Value> args) {
               const double offset = args.empty() ? 0 : m.ToNumber(args[0]);
               const int32_t loops =
                   args.size() < 2 ? 1 : ClampToInt32(m.ToNumber(args[1]));
               // A sound still loading starts when it arrives.
               if (s.loading && s.startsOnLoad.size() < 32) s.startsOnLoad.emplace_back(offset, loops);
               // While a load is pending this still runs: a Sound that already had a sound plays
               // it now, one with none yet does nothing until the load arrives.
               StartSound(m, s, offset, loops);
               return Value();
           }));
    method("stop", OnSound([](Machine& m, SoundObject& s, std::span<const Value> args) {
               MoviePlayer* player = m.Player();
               if (!player) return Value();
               // With a name, every playing instance of that exported sound stops whatever its
               // target, and this Sound's followed starts stay followed.
               if (!args.empty()) {
                   const auto id = player->ExportedCharacter(m.ToString(args[0]));
                   if (id) player->StopSoundId(*id);
                   return Value();
               }
               bool valid = false;
               DisplayObject* target = TargetOf(m, s, &valid);
               if (!valid) return Value();
               // Stopping without a name ends this Sound's followed starts so none of them reports
               // onSoundComplete.
               m.GetSounds().Forget(&s);
               // A clip target stops only the sounds owned by that clip; a global Sound stops
               // every sound.
               if (target) {
                   player->StopSoundsOf(target);
               } else {
                   player->StopSounds();
               }
               return Value();
           }));
    method("setVolume", OnSound([](Machine& m, SoundObject& s, std::span<const Value> args) {
               DisplayObject* target = nullptr;
               if (sound::SoundTransform* t = TransformFor(m, s, &target)) {
                   // No argument sets 0; setVolume(50.7) sets 50 and setVolume(1e10) sets
                   // -2147483648, with no clamping to 0..100.
                   t->volume = args.empty() ? 0 : TruncateOrMin(m.ToNumber(args[0]));
                   // Pushes the target's changed transform to the player so playing sounds follow
                   // it.
                   m.GetSounds().Apply(target);
               }
               return Value();
           }));
    method("getVolume", OnSound([](Machine& m, SoundObject& s, std::span<const Value>) {
               DisplayObject* target = nullptr;
               sound::SoundTransform* t = TransformFor(m, s, &target);
               // An invalid target answers undefined rather than a number.
               return t ? Value(t->volume) : Value();
           }));
    method("setPan", OnSound([](Machine& m, SoundObject& s, std::span<const Value> args) {
               DisplayObject* target = nullptr;
               if (sound::SoundTransform* t = TransformFor(m, s, &target)) {
                   const int32_t pan = args.empty() ? 0 : TruncateOrMin(m.ToNumber(args[0]));
                   // setPan(30) gives ll 70 and rr 100; setPan(-30) gives ll 100 and rr 70; lr and
                   // rl keep their values; -2147483648 takes the negative branch.
                   if (pan >= 0) {
                       t->ll = Wrap(int64_t{100} - pan);
                       t->rr = 100;
                   } else {
                       t->ll = 100;
                       t->rr = Wrap(int64_t{100} + pan);
                   }
                   m.GetSounds().Apply(target);
               }
               return Value();
           }));
    method("getPan", OnSound([](Machine& m, SoundObject& s, std::span<const Value>) {
               DisplayObject* target = nullptr;
               sound::SoundTransform* t = TransformFor(m, s, &target);
               if (!t) return Value();
               const int64_t ll = t->ll;
               const int64_t rr = t->rr;
               // ll 70 reads back 100 - 70 = 30; ll 100 with rr 70 reads 70 - 100 = -30; Wrap
               // folds results past 32 bits.
               return Value(Wrap(ll != 100 ? 100 - std::abs(ll) : std::abs(rr) - 100));
           }));
    method("setTransform", OnSound([](Machine& m, SoundObject& s, std::span<const Value> args) {
               DisplayObject* target = nullptr;
               sound::SoundTransform* t = TransformFor(m, s, &target);
               Object* from = Arg(args, 0).GetObject();
               // Without a valid target or an object argument the transform is left unchanged.
               if (!t || !from) return Value();
               const std::pair<const char*, int32_t sound::SoundTransform::*> fields[] = {
                   {"ll", &sound::SoundTransform::ll},
                   {"lr", &sound::SoundTransform::lr},
                   {"rl", &sound::SoundTransform::rl},
                   {"rr", &sound::SoundTransform::rr}};
               for (const auto& [name, field] : fields) {
                   // Inherited fields are ignored, fields absent from the object keep their
                   // values, and each value wraps to 32 bits through ToInt32.
                   if (from->HasOwnProperty(name)) (*t).*field = m.ToInt32(from->Get(name));
               }
               m.GetSounds().Apply(target);
               return Value();
           }));
    method("getTransform", OnSound([](Machine& m, SoundObject& s, std::span<const Value>) {
               DisplayObject* target = nullptr;
               sound::SoundTransform* t = TransformFor(m, s, &target);
               if (!t) return Value();
               // Each call makes a new object; changing it affects nothing until it is passed to
               // setTransform.
               Object* out = m.NewObject();
               out->Set("ll", Value(t->ll));
               out->Set("lr", Value(t->lr));
               out->Set("rl", Value(t->rl));
               out->Set("rr", Value(t->rr));
               return Value(out);
           }));
    // The same body serves getDuration and the duration getter.
    auto duration = OnSound([](Machine&, SoundObject& s, std::span<const Value>) {
        return s.hasSound ? Value(s.durationMs) : Value();
    });
    auto position = OnSound([](Machine& m, SoundObject& s, std::span<const Value>) {
        return PositionOf(m, s);
    });
    // setDuration and setPosition accept anything and change nothing; they are not wrapped by
    // OnSound.
    method("getDuration", duration, kSwf6);
    method("setDuration", [](Machine&, const Value&, std::span<const Value>) { return Value(); },
           kSwf6);
    method("getPosition", position, kSwf6);
    method("setPosition", [](Machine&, const Value&, std::span<const Value>) { return Value(); },
           kSwf6);
    // Both byte counts answer the size of the last successfully loaded file, undefined before one.
    method("getBytesLoaded", OnSound([](Machine&, SoundObject& s, std::span<const Value>) {
               return s.bytes >= 0 ? Value(s.bytes) : Value();
           }),
           kSwf6);
    method("getBytesTotal", OnSound([](Machine&, SoundObject& s, std::span<const Value>) {
               return s.bytes >= 0 ? Value(s.bytes) : Value();
           }),
           kSwf6);
    method("loadSound", OnSound([](Machine& m, SoundObject& s, std::span<const Value> args) {
               MoviePlayer* player = m.Player();
               // Without a player or a URL no load is queued and no onLoad follows.
               if (!player || args.empty()) return Value();
               const std::string url = m.ToString(args[0]);
               display::LocalFile file;
               std::string why = "no movie";
               std::string path;
               // The URL is resolved against the movie's own URL; a refused URL is logged, then
               // queued with an empty path so onLoad(false) still comes.
               if (player->ResolveLoad(url, player->Url(), file, &why)) {
                   path = file.path.string();
               } else {
                   m.Log("loadSound(\"" + url + "\") refused: " + why);
               }
               // A new load drops starts queued for an earlier one.
               s.loading = true;
               s.startsOnLoad.clear();
               // The second argument asks Sounds::Run to start the sound once, from the beginning,
               // when it arrives.
               m.GetSounds().Load(&s, std::move(path), m.ToBoolean(Arg(args, 1)));
               return Value();
           }),
           kSwf6);
    // duration and position read like properties; an assignment makes an own property that
    // hides them until it is deleted.
    auto shadow = [](std::string_view name) {
        // The setter defines an own property on `this`, which hides the prototype accessor for
        // later reads.
        return [name = std::string(name)](Machine&, const Value& self,
                                          std::span<const Value> args) -> Value {
            if (Object* o = self.GetObject()) o->Define(name, Arg(args, 0));
            return Value();
        };
    };
    proto->DefineAccessor("duration", machine.NewNative(duration),
                          machine.NewNative(shadow("duration")),
                          PropFlag::DontEnum | PropFlag::OnlySwf6Up);
    proto->DefineAccessor("position", machine.NewNative(position),
                          machine.NewNative(shadow("position")),
                          PropFlag::DontEnum | PropFlag::OnlySwf6Up);
}

}  // namespace

// ---- Sounds ----

Sounds::Sounds(Machine& machine) : machine_(machine) {}
Sounds::~Sounds() = default;

// A null target is the global transform; others are looked up by address among entries whose
// object is still alive.
sound::SoundTransform& Sounds::TransformOf(DisplayObject* target) {
    if (!target) return global_;
    for (auto it = targets_.begin(); it != targets_.end();) {
        // Dead entries are dropped before comparing, so a new object at a freed address gets a
        // fresh transform.
        if (it->object.expired()) {
            it = targets_.erase(it);
        } else if (it->key == target) {
            return it->transform;
        } else {
            ++it;
        }
    }
    // Bounded: past the limit the oldest target's values are forgotten.
    if (targets_.size() >= 4096) targets_.erase(targets_.begin());
    // A target first seen gets a default transform, stored at the end so the oldest entry goes
    // first at the 4096 limit.
    targets_.push_back(Target{target->weak_from_this(), target, {}});
    return targets_.back().transform;
}

// Without a player the transform is only stored.
void Sounds::Apply(DisplayObject* target) {
    if (MoviePlayer* player = machine_.Player()) {
        player->SetSoundTransform(target, TransformOf(target));
    }
}

// A dropped oldest entry never gets its onSoundComplete.
void Sounds::Started(Object* sound, sound::SoundMixer::Handle handle, double lengthMs) {
    // Bounded like the mixer's voices: the oldest sound is no longer followed.
    if (playing_.size() >= 256) playing_.erase(playing_.begin());
    playing_.push_back(Playing{sound, handle, machine_.Now() + lengthMs});
}

// Removes every followed start of the sound.
void Sounds::Forget(Object* sound) {
    std::erase_if(playing_, [sound](const Playing& p) { return p.sound == sound; });
}

// A newer load of the same Sound replaces its pending one; past 256 pending loads the oldest is
// dropped and never reports onLoad.
void Sounds::Load(Object* sound, std::string path, bool streaming) {
    std::erase_if(loading_, [sound](const Loading& l) { return l.sound == sound; });
    if (loading_.size() >= 256) loading_.erase(loading_.begin());
    loading_.push_back(Loading{sound, std::move(path), streaming});
}

// Finishes pending loads, then fires onSoundComplete for starts whose end time has passed.
void Sounds::Run(MoviePlayer& player) {
    std::vector<Loading> loads;
    // Swapping first means loads asked for inside onLoad wait for the next Run.
    loads.swap(loading_);
    for (Loading& load : loads) {
        auto* s = dynamic_cast<SoundObject*>(load.sound);
        // Only SoundObjects are loaded.
        if (!s) continue;
        bool ok = false;
        std::vector<uint8_t> bytes;
        std::string why;
        // An empty path fails without reading, and is not logged again below.
        if (!load.path.empty() && display::ReadLocalFile(load.path, bytes, &why)) {
            auto decoded = std::make_shared<sound::DecodedSound>();
            if (sound::DecodeMp3File(bytes, decoded.get(), &why)) {
                ok = true;
                // A successful load replaces the sound: earlier starts stop being followed and the
                // character id is cleared so StartSound uses these samples.
                Forget(s);
                s->id = 0;
                s->durationMs = std::floor(double(decoded->Frames()) / kFramesPerMs);
                s->samples = std::move(decoded);
                s->hasSound = true;
                s->handle = 0;
                s->ended = false;
                s->bytes = double(bytes.size());
            }
        }
        if (!ok && !load.path.empty()) machine_.Log("loadSound: " + load.path + ": " + why);
        s->loading = false;
        // Start order after a load: the streaming start first, then each queued start.
        if (ok && load.streaming) StartSound(machine_, *s, 0, 1);
        if (ok) {
            for (const auto& [offset, loops] : s->startsOnLoad) StartSound(machine_, *s, offset, loops);
        }
        s->startsOnLoad.clear();
        // onLoad gets true or false and runs even when the load failed.
        Guarded(machine_, "onLoad", [&] {
            const Value result[] = {Value(ok)};
            machine_.CallMethod(Value(s), "onLoad", result);
        });
        // Actions queued by the callback run before the next load is handled.
        player.RunActions();
    }
    // One time is read for all ends, after the loads, so starts made by onLoad are measured from
    // it too.
    const double now = machine_.Now();
    std::vector<Object*> ended;
    std::erase_if(playing_, [&](const Playing& p) {
        // A start counts as ended within 1e-6 ms of its end time, so a zero-length start ends on
        // the next Run.
        if (now + 1e-6 < p.endsAt) return false;
        ended.push_back(p.sound);
        return true;
    });
    for (Object* o : ended) {
        // Marking it ended makes position read its end from here on.
        if (auto* s = dynamic_cast<SoundObject*>(o)) s->ended = true;
        Guarded(machine_, "onSoundComplete",
                [&] { machine_.CallMethod(Value(o), "onSoundComplete", {}); });
        player.RunActions();
    }
}

// Sounds with a pending load or a followed start stay alive even when no script refers to them, so
// their callbacks can still run.
void Sounds::MarkRoots(Marker& marker) {
    for (const Playing& p : playing_) marker.Mark(p.sound);
    for (const Loading& l : loading_) marker.Mark(l.sound);
}

// Drops pending loads and followed starts without callbacks, and resets every transform.
void Sounds::Clear() {
    playing_.clear();
    loading_.clear();
    targets_.clear();
    global_ = {};
}

// Installs Sound, BitmapData and the filters, then hides the flash package from movies older than
// SWF 8.
void InstallMedia(Machine& machine) {
    InstallSound(machine);
    InstallBitmapData(machine);
    InstallFilters(machine);
    // The flash package (flash.geom and the like) is for SWF 8 and later.
    machine.Global()->SetFlags("flash", PropFlag::OnlySwf8Up, 0);
}

}  // namespace flash::avm1
