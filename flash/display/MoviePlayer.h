// The player: one loaded movie, its dictionary, the stage's main timeline, the order in which
// clips run their frames and the queue of frame actions. It knows nothing of hosts, timers or
// COM; the control (FlashControl.cpp) drives it frame by frame and asks it to draw.
//
// Frame order (AVM1): every movie frame, the clips run their timelines newest first (the most
// recently created clip first, the main timeline last; a clip created during the frame has
// already shown its first frame and waits for the next one). Frame actions are queued as their
// DoAction tags are met and run after every clip has advanced, in queue order. A clip placed by
// a frame runs its first frame at once, so its frame-1 actions queue before the actions of the
// frame that placed it. With a script machine that runs clip events (ScriptMachine.h) the queue
// also carries clip events, event methods and constructions, in Flash Player's priorities.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "flash/display/Interaction.h"
#include "flash/display/Library.h"
#include "flash/display/LocalFiles.h"
#include "flash/display/MovieClip.h"
#include "flash/display/ScriptMachine.h"
#include "flash/render/Renderer.h"
#include "flash/render/Viewport.h"
#include "flash/sound/SoundMixer.h"
#include "flash/sound/StreamSound.h"
#include "flash/swf/Movie.h"

namespace flash::display {

// A movie read from a local file for an import or a script's load: its tags, its dictionary and
// its main timeline.
struct LoadedMovie {
    std::shared_ptr<const swf::Movie> movie;
    std::unique_ptr<Library> library;
    std::unique_ptr<Timeline> timeline;
};

// How the stage fits the drawing rectangle: ShowAll keeps the aspect ratio with borders, NoBorder
// keeps it and crops, ExactFit stretches, NoScale draws at 1:1 centred.
enum class ScaleMode : uint8_t { ShowAll, NoBorder, ExactFit, NoScale };

class MoviePlayer {
public:
    // Limits that keep hostile movies (sprites placing themselves, endless gotos) finite.
    static constexpr size_t kMaxObjects = 100000;
    static constexpr int kMaxNesting = 256;
    // Queued scripts one RunActions call runs at most (scripts that keep queueing more would
    // otherwise never end).
    static constexpr size_t kMaxActionsPerFrame = 200000;

    // Movies loaded from files nest at most this deep (a movie that imports or loads itself
    // ends there), and the player keeps at most this many of them.
    static constexpr int kMaxLoadNesting = 8;
    static constexpr size_t kMaxLoadedMovies = 64;

    // `version` is the player version reported to movies (major version in the upper 16 bits).
    explicit MoviePlayer(uint32_t version);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    uint32_t Version() const { return version_; }

    // Loads a movie, replacing any loaded one, and shows its first frame. False with a reason
    // when the file cannot be read or is not a SWF; a damaged movie loads and plays what is valid
    // (its problems are logged).
    bool LoadFile(const std::string& path, std::string* error);
    bool LoadBytes(std::span<const uint8_t> bytes, std::string* error);
    void Unload();
    bool Loaded() const { return root_ != nullptr; }

    const swf::Movie* GetMovie() const { return movie_.get(); }
    // Where the movie came from: a file:// URL for LoadFile, empty for LoadBytes.
    const std::string& Url() const { return url_; }
    uint8_t SwfVersion() const;
    // Frame rate as stored (8.8 fixed point, frames per second).
    uint16_t FrameRate256() const;
    // The stage rectangle in twips.
    render::Rect StageRect() const;
    // SetBackgroundColor's colour, if the movie set one.
    std::optional<render::Rgba> BackgroundColor() const { return background_; }
    // A SetBackgroundColor tag of the movie: the first one sets the colour for as long as the
    // movie is loaded, later ones (on any frame, after any jump) are ignored as Flash Player
    // ignores them.
    void SetBackgroundColor(render::Rgba color);
    // A host's colour in place of the movie's; nullopt gives the movie's back.
    void SetBackgroundOverride(std::optional<render::Rgba> color);
    // What Render paints the background with: the override, else the movie's colour, else white.
    render::Rgba EffectiveBackground() const;
    bool UsesActionScript3() const { return actionScript3_; }

    Library& GetLibrary() { return *library_; }
    MovieClip* Root() const { return root_.get(); }

    // The machine that runs the movie's scripts; null gives back the timeline subset. The
    // machine must outlive its use by this player. Set it before loading a movie.
    void SetScriptMachine(ScriptMachine* machine);
    ScriptMachine& Scripts() const { return *scripts_; }

    // Main timeline looping (Loop property): false stops the movie at its last frame.
    void SetLoop(bool loop);

    // One movie frame: every clip's timeline, then the queued frame actions. Nothing once the
    // movie quit.
    void AdvanceFrame();
    // fscommand("quit"): the movie stops for good; scripts already queued for the frame are
    // dropped and no frame advances any more.
    void Quit();
    bool Quitted() const { return quit_; }
    // Runs the queued frame actions (also after gotos made by the host).
    void RunActions();

    // Draws the stage into the target: the stage is fitted into `area` by `mode` and the part
    // of the target inside `clip` is painted, borders in the background colour.
    void Render(render::Renderer& renderer, const render::RenderTarget& target,
                const render::PixelRect& area, const render::PixelRect& clip,
                ScaleMode mode = ScaleMode::ShowAll);
    // The size in pixels of the area the stage was last drawn into; 0 before the first draw.
    int ViewWidth() const { return viewWidth_; }
    int ViewHeight() const { return viewHeight_; }
    // Stage twips to pixels of an `area`-sized target under `mode`.
    render::Viewport ViewportFor(int width, int height, ScaleMode mode) const;

    // Whether anything that would be drawn changed since the last call.
    bool ConsumeChanged();
    void MarkChanged() { changed_ = true; }

    // Movie clips register when they are put on the stage; the frame loop runs them.
    void RegisterClip(MovieClip& clip);
    // Frame actions of `clip`, run later by RunActions.
    void QueueActions(MovieClip& clip, std::span<const uint8_t> actions);
    // A DoInitAction met by a timeline: queued before everything else of its frame, the first
    // time its frame is reached (once per movie).
    void QueueInitActions(MovieClip& clip, const swf::DoInitAction& init);
    // A clip event: the clip's onClipEvent blocks for it, then its event method, queued (SWF 5
    // and later, and only for a machine that runs clip events). Unload events run even though
    // the clip is gone by then.
    void SendClipEvent(MovieClip& clip, ClipEventKind event);
    // An event for a clip or a button: a clip's as SendClipEvent, a button's event method
    // (SWF 6 and later).
    void SendObjectEvent(DisplayObject& object, ClipEventKind event);
    // Only the event method of a clip or button (SWF 6 and later), queued: what the object that
    // has the keyboard focus hears of a key.
    void QueueEventMethod(DisplayObject& object, ClipEventKind event);
    // The Mouse or Key object's listeners, queued.
    void QueueBroadcast(ListenerEvent event, double argument = 0);
    // The clips on the stage, newest first (the order frames and broadcast events reach them).
    std::vector<std::shared_ptr<DisplayObject>> ClipsNewestFirst() const;

    // Mouse and keyboard (Interaction.h).
    Interaction& Input() { return *input_; }
    const Interaction& Input() const { return *input_; }
    // The construction of a new clip: its initialize blocks (run before anything else queued)
    // and its construction (registered class, construct blocks), queued.
    void QueueConstruction(MovieClip& clip);
    // After a timeline placed a new object on the stage, before its first frame: the default
    // instance name, the construction of a clip.
    void ObjectPlaced(DisplayObject& object);
    // A child whose removal waits for the start of the next frame (MovieClip::RemoveChild).
    void RemoveAtNextFrame(DisplayObject& object);
    // "instanceN" for an object placed without a name, N counting from 1 per movie.
    std::string NextInstanceName();

    // ---- local loads (LocalFiles.h) ----
    // The folder movies may load files from: the top-level movie's; empty for a movie given as
    // bytes (which may load nothing).
    std::filesystem::path LoadFolder() const;
    // Resolves a URL asked for by the movie at `baseUrl`; false with the reason when refused.
    bool ResolveLoad(std::string_view url, std::string_view baseUrl, LocalFile& file,
                     std::string* why) const;
    // A SWF movie from a local file, its characters defined and its imports resolved. The
    // player keeps every movie it loaded until it unloads (clips and imported characters refer
    // into them); a file asked for again is read once. `nesting` counts the movies that led to
    // this load. Null with the reason when the load is refused or the file is not a movie.
    const LoadedMovie* LoadMovieFile(std::string_view url, std::string_view baseUrl,
                                     int nesting, std::string* why);
    // ImportAssets/ImportAssets2 met while defining the characters of `into`: the exported
    // characters of the named movie join `into` under their import ids and names.
    void ImportAssets(Library& into, const swf::ImportAssets& import, int nesting);
    // A timeline reached an ImportAssets tag: the init actions the exporting movie has for the
    // imported characters are queued, once.
    void QueueImportedInitActions(MovieClip& clip, const swf::ImportAssets& import);

    // Characters by exported name (ExportAssets; SymbolClass names too): exact match first, then
    // ignoring ASCII case.
    std::optional<uint16_t> ExportedCharacter(std::string_view name) const;
    // The first exported name of a character; empty when it has none.
    std::string ExportName(uint16_t id) const;

    // trace() output, one line per call; problems worth a developer's eye.
    void SetTraceOutput(std::function<void(std::string_view)> sink) { trace_ = std::move(sink); }
    void Trace(std::string_view line);
    void SetLogOutput(std::function<void(std::string_view)> sink) { log_ = std::move(sink); }
    void Log(std::string_view message);

    // Event sounds: StartSound of a played frame starts the sound character `id` with its
    // SOUNDINFO (StartSound2 names the sound by its exported or class name); MixSound adds the
    // next `frames` 44.1 kHz stereo frames of every playing sound to out and moves them on.
    // `owner` is the clip that started a sound. Safe to call from a sound thread while frames
    // advance.
    void StartSound(uint16_t id, const swf::SoundInfo& info, const void* owner = nullptr);
    void StartSound(const std::string& name, const swf::SoundInfo& info,
                    const void* owner = nullptr);
    void MixSound(int16_t* out, size_t frames);
    bool SoundPlaying() const;
    void StopSounds();
    // Stream sound of a clip's timeline: plays from a block on; StopStream ends it at once,
    // EndStreamAfterFrame once the sound of the current movie frame has played.
    void StartStream(const void* owner, std::shared_ptr<const sound::StreamSound> stream,
                     size_t block);
    void StopStream(const void* owner);
    void EndStreamAfterFrame(const void* owner);
    bool StreamPlaying(const void* owner) const;
    // Every sound a removed clip started.
    void StopSoundsOf(const void* owner);
    // Sounds started by scripts (the Sound object). SoundSamples: the decoded samples of the
    // sound character `id` (null, with a log line, when it is no sound or does not decode).
    // StartScriptSound plays `samples` (id 0 for a sound loaded from a file) through the mixer
    // like an event sound; `channel` is the Sound object's target whose transform applies.
    std::shared_ptr<const sound::DecodedSound> SoundSamples(uint16_t id);
    sound::SoundMixer::Handle StartScriptSound(uint16_t id,
                                               std::shared_ptr<const sound::DecodedSound> samples,
                                               const swf::SoundInfo& info, const void* owner,
                                               const void* channel);
    void StopScriptSound(sound::SoundMixer::Handle handle);
    // Every playing instance of the sound character `id`.
    void StopSoundId(uint16_t id);
    bool ScriptSoundPlaying(sound::SoundMixer::Handle handle) const;
    // The frames (44.1 kHz) the mixer played of it so far.
    uint64_t ScriptSoundPlayed(sound::SoundMixer::Handle handle) const;
    // The transform of a Sound object's target (null: the global one); SoundMixer::SetTransform.
    void SetSoundTransform(const void* channel, const sound::SoundTransform& transform);
    // Called (on the thread that advances frames) whenever a sound starts, so that a sound
    // output can wake up.
    void SetSoundStarted(std::function<void()> started) { soundStarted_ = std::move(started); }

    // The number of movie frames advanced since the movie was loaded.
    uint64_t FramesAdvanced() const { return framesAdvanced_; }

    // Live display objects (kept by DisplayObject's constructor and destructor).
    void CountObject(int delta) { liveObjects_ += delta; }
    // Grows whenever an object is renamed or moves to another parent: target paths computed
    // at an earlier value may be stale, those computed at the current one are not.
    uint64_t PathEpoch() const { return pathEpoch_; }
    void NotePathChange() { ++pathEpoch_; }
    size_t LiveObjects() const { return liveObjects_; }

private:
    // One queued script. Unload events keep their clip alive until they ran.
    struct QueuedScript {
        enum class Kind : uint8_t { Code, Method, Construct, Broadcast };
        Kind kind = Kind::Code;
        std::weak_ptr<DisplayObject> clip;
        std::shared_ptr<DisplayObject> kept;
        std::span<const uint8_t> code;
        ClipEventKind event = ClipEventKind::Load;
        ListenerEvent listener = ListenerEvent::MouseMove;
        double argument = 0;
    };
    // Run first to last: initialize events, constructions, everything else.
    enum Priority { kInitialize, kConstruct, kNormal, kPriorities };
    void Queue(Priority priority, QueuedScript script);
    void RunQueued(QueuedScript& script);

    uint32_t version_;
    ScriptMachine* scripts_;
    mutable std::mutex soundLock_;
    sound::SoundMixer sounds_;
    std::shared_ptr<const swf::Movie> movie_;
    std::string url_;
    std::string loadingUrl_;
    std::unique_ptr<Library> library_;
    std::unique_ptr<Timeline> rootTimeline_;
    std::shared_ptr<MovieClip> root_;
    std::optional<render::Rgba> background_;
    std::optional<render::Rgba> backgroundOverride_;
    bool actionScript3_ = false;
    uint64_t pathEpoch_ = 0;
    bool loop_ = true;
    bool changed_ = true;
    int viewWidth_ = 0;
    int viewHeight_ = 0;
    // Newest last; run from the back.
    std::vector<std::weak_ptr<DisplayObject>> clips_;
    std::deque<QueuedScript> queues_[kPriorities];
    uint32_t instanceCounter_ = 1;
    std::unordered_set<const swf::DoInitAction*> initActionsRun_;
    std::vector<std::weak_ptr<DisplayObject>> pendingRemovals_;
    bool runningActions_ = false;
    bool quit_ = false;
    uint64_t framesAdvanced_ = 0;
    size_t liveObjects_ = 0;
    std::function<void(std::string_view)> trace_;
    std::function<void(std::string_view)> log_;
    std::function<void()> soundStarted_;
    // Movies loaded from files, by path, and the paths being loaded.
    std::unordered_map<std::string, std::unique_ptr<LoadedMovie>> loadedMovies_;
    std::unordered_set<std::string> moviesLoading_;
    std::unordered_map<const swf::ImportAssets*, std::vector<const swf::DoInitAction*>>
        importedInitActions_;
    std::unique_ptr<Interaction> input_;
};

}  // namespace flash::display
