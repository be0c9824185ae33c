// The machine's side of the seam for what the stage sends: clip events, constructions, the
// movie's life and the end of a frame.
#include "flash/avm1/Interpreter.h"
#include "flash/avm1/Loading.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/Sound.h"
#include "flash/avm1/Stage.h"
#include "flash/avm1/TextField.h"
#include "flash/avm1/Timers.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"

namespace flash::avm1 {

void Machine::RunEventMethod(display::MoviePlayer& player, display::DisplayObject& object,
                             display::ClipEventKind event) {
    AttachPlayer(player);
    stage_->RunEventMethod(object, event);
}

display::Interactivity Machine::InteractivityOf(display::MoviePlayer& player,
                                                display::DisplayObject& object) {
    AttachPlayer(player);
    return stage_->InteractivityOf(object);
}

void Machine::Broadcast(display::MoviePlayer& player, display::ListenerEvent event,
                        double argument) {
    AttachPlayer(player);
    stage_->Broadcast(event, argument);
}

void Machine::Construct(display::MoviePlayer& player, display::MovieClip& clip,
                        std::span<const std::span<const uint8_t>> constructEvents) {
    AttachPlayer(player);
    stage_->Construct(clip, constructEvents);
}

bool Machine::HasUnloadMethod(display::MoviePlayer& player, display::MovieClip& clip) {
    AttachPlayer(player);
    if (swfVersion_ < 6) return false;
    Object* object = stage_->ObjectOf(clip);
    return object && object->HasProperty("onUnload");
}

void Machine::MovieLoaded(display::MoviePlayer& player) {
    player_ = &player;
    swfVersion_ = player.SwfVersion();
    Reset();
    // _level0.$version: the player's version as System.capabilities.version gives it.
    if (display::MovieClip* root = player.Root()) {
        if (Object* rootObject = stage_->ObjectOf(*root)) {
            Object* system = global_ ? global_->Get("System").GetObject() : nullptr;
            Object* caps = system ? system->Get("capabilities").GetObject() : nullptr;
            if (caps) rootObject->Define("$version", caps->Get("version"), PropFlag::DontEnum);
        }
    }
}

void Machine::MovieUnloading(display::MoviePlayer&) {
    stage_->Clear();
    timers_->Clear();
    loads_->Clear();
    sounds_->Clear();
    player_ = nullptr;
}

void Machine::AfterFrame(display::MoviePlayer& player) {
    AttachPlayer(player);
    // Timers fire in the time between this frame and the next: their clock stands at the end of
    // the frame. What a callback queues runs before the next callback.
    const uint32_t rate = player.FrameRate256();
    const double frameTime = 256000.0 / (rate ? rate : 12 * 256);
    struct ClockAtFrameEnd {
        ClockAtFrameEnd(std::function<double()>& clock, double frameTime)
            : clock_(clock), saved_(clock) {
            if (saved_) clock_ = [this, frameTime] { return saved_() + frameTime; };
        }
        ~ClockAtFrameEnd() { clock_ = std::move(saved_); }
        ClockAtFrameEnd(const ClockAtFrameEnd&) = delete;
        ClockAtFrameEnd& operator=(const ClockAtFrameEnd&) = delete;
        std::function<double()>& clock_;
        std::function<double()> saved_;
    };
    {
        ClockAtFrameEnd atEnd(clock_, frameTime);
        timers_->RunDue([&player] { player.RunActions(); });
    }
    player.RunActions();
    // Loads complete after the frame's scripts (Loading.h); a movie that replaces the main
    // timeline ends the frame itself.
    const uint64_t frame = player.FramesAdvanced();
    const swf::Movie* movie = player.GetMovie();
    loads_->Run(player);
    if (player.GetMovie() != movie || player.FramesAdvanced() != frame) return;
    // Sounds that ended and sound files that arrived (Sound.h), after the loads.
    sounds_->Run(player);
    if (player.GetMovie() != movie || player.FramesAdvanced() != frame) return;
    UpdateBoundFields(*this);
    NewFrame();
    CollectIfDue();
}

void Machine::Reset() {
    if (interpreter_->Running() || callDepth_ > 0) {
        // Never under a running script: its frames hold the heap's objects.
        Log("the machine was not reset: a script is running");
        return;
    }
    stage_->Clear();
    timers_->Clear();
    loads_->Clear();
    sounds_->Clear();
    registeredClasses_.clear();
    pinned_.clear();
    global_ = nullptr;
    builtins_ = Builtins{};
    heap_.clear();
    overCap_ = false;
    constructing_ = false;
    actionsThisFrame_ = 0;
    lastScriptTime_ = 0;
    InstallBuiltins();
    NewFrame();
}

}  // namespace flash::avm1
