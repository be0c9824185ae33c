// The Sound objects' part of the machine: the sounds scripts started (for onSoundComplete), the
// MP3 files they asked to load (loadSound), and the volume and pan of every Sound target.
//
// Sounds a script starts play through the player's mixer like event sounds, owned by the Sound
// object's target clip (the main timeline for a Sound without target), so a recording holds
// them in step with the picture. A sound has ended for the script when the player's clock has
// passed its length (or the mixer finished it sooner); onSoundComplete then runs at the end of
// that frame.
//
// Volume and pan belong to the target, not to the Sound object: every Sound of one target reads
// and changes the same values; a Sound without target controls the global ones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flash/sound/SoundMixer.h"

namespace flash::display {
class DisplayObject;
class MoviePlayer;
}  // namespace flash::display

namespace flash::avm1 {

class Machine;
class Marker;
class Object;

class Sounds {
public:
    explicit Sounds(Machine& machine);
    ~Sounds();
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;

    // The transform of a target (null: the global one); made as the identity when new.
    sound::SoundTransform& TransformOf(display::DisplayObject* target);
    // Hands a target's transform to the player's mixer.
    void Apply(display::DisplayObject* target);

    // `sound` (a Sound object) started a sound the mixer plays as `handle`; it ends for the
    // script `lengthMs` after now.
    void Started(Object* sound, sound::SoundMixer::Handle handle, double lengthMs);
    // The Sound object stopped its sounds: no onSoundComplete for them.
    void Forget(Object* sound);
    // loadSound: the file at `path` (already allowed; empty when refused) arrives at the end of
    // the frame.
    void Load(Object* sound, std::string path, bool streaming);

    // Ends the sounds whose time is up and completes the loads; at the end of every frame.
    void Run(display::MoviePlayer& player);
    void MarkRoots(Marker& marker);
    void Clear();

private:
    struct Playing {
        Object* sound = nullptr;
        sound::SoundMixer::Handle handle = 0;
        double endsAt = 0;
    };
    struct Loading {
        Object* sound = nullptr;
        std::string path;
        bool streaming = false;
    };
    struct Target {
        std::weak_ptr<display::DisplayObject> object;
        display::DisplayObject* key = nullptr;
        sound::SoundTransform transform;
    };

    Machine& machine_;
    std::vector<Playing> playing_;
    std::vector<Loading> loading_;
    sound::SoundTransform global_;
    std::vector<Target> targets_;
};

}  // namespace flash::avm1
