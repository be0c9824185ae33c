/*
 * Loads a SWF movie and drives it frame by frame. LoadBytes defines the movie's characters into a
 * Library, builds the root timeline and runs frame 1. AdvanceFrame then finishes deferred
 * removals, steps every registered clip newest first and drains the script queues. Frame code,
 * clip events, event methods, construction and listener broadcasts are all queued as QueuedScript
 * entries per priority, and only RunActions runs them. Movies that a movie imports or loads are
 * kept by resolved path in loadedMovies_ until Unload, and moviesLoading_ catches cycles while
 * their characters are being defined. Every access to sounds_ takes soundLock_, so mixing can run
 * alongside playback control.
 */
#include "flash/display/MoviePlayer.h"

#include "common/text/CaseCompare.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "flash/display/Button.h"
#include "flash/display/Definitions.h"
#include "flash/display/FrameActions.h"
#include "flash/display/Graphic.h"
#include "flash/display/MorphShape.h"
#include "flash/display/ShapeConversion.h"
#include "flash/display/Sound.h"
#include "flash/display/SwfToRender.h"
#include "flash/swf/Reader.h"

namespace flash::display {

// scripts_ starts at TimelineActions(), which SetScriptMachine also falls back to, so scripts_ is
// never null.
MoviePlayer::MoviePlayer(uint32_t version)
    : version_(version),
      scripts_(&TimelineActions()),
      input_(std::make_unique<Interaction>(*this)) {}

// Only the pointer is kept, so a machine passed in must stay alive for as long as the player uses
// it; passing null restores the default.
void MoviePlayer::SetScriptMachine(ScriptMachine* machine) {
    scripts_ = machine ? machine : &TimelineActions();
}

// Unload stops sounds and tells the script machine before the members that movie data lives in are
// destroyed.
MoviePlayer::~MoviePlayer() {
    Unload();
}

bool MoviePlayer::LoadFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        Unload();
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // Reading to the end sets eofbit, so only badbit counts as a read error.
    if (in.bad()) {
        if (error) *error = "cannot read " + path;
        Unload();
        return false;
    }
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    loadingUrl_ = "file://" + (failed ? path : absolute.string());
    return LoadBytes(bytes, error);
}

bool MoviePlayer::LoadBytes(std::span<const uint8_t> bytes, std::string* error) {
    // Unload clears loadingUrl_, so the URL that LoadFile recorded is taken out first and put back
    // afterwards.
    std::string url = std::exchange(loadingUrl_, {});
    Unload();
    loadingUrl_ = std::move(url);
    auto movie = std::make_shared<swf::Movie>(swf::ReadMovie(bytes));
    // The old movie is already gone at this point, so an invalid movie leaves the player unloaded;
    // the message names the reader's first error when there is one.
    if (!movie->valid) {
        loadingUrl_.clear();
        if (error) {
            *error = movie->errors.empty() ? "not a SWF movie"
                                           : "not a SWF movie: " + movie->errors.front().message;
        }
        return false;
    }
    // Problems found in a valid movie only go to the log.
    for (const auto& problem : movie->errors) Log(problem.ToString());
    movie_ = std::move(movie);
    url_ = std::exchange(loadingUrl_, {});
    // Each loaded movie gets a fresh Library for its SWF version; the Library keeps the URL that
    // its imports resolve against.
    library_ = std::make_unique<Library>(movie_->header.version);
    library_->SetUrl(url_);
    actionScript3_ = swf::UsesActionScript3(*movie_);
    // A movie that imports itself finds itself being loaded.
    const std::string self = PathOfFileUrl(url_).string();
    if (!self.empty()) moviesLoading_.insert(self);
    DefineCharacters(*this, *library_, movie_->tags);
    moviesLoading_.clear();

    // The player owns the root timeline because a MovieClip requires its timeline to outlive it.
    rootTimeline_ =
        std::make_unique<Timeline>(Timeline::Build(movie_->tags, movie_->header.frameCount));

    // The root clip has no character. SetLooping comes before its first RunFrame, so the Loop
    // setting already applies to frame 1.
    root_ = std::make_shared<MovieClip>(*this, nullptr, rootTimeline_.get());
    root_->SetLooping(loop_);
    root_->SetName("_level0");
    root_->OnAdded();
    // This is the same sequence that ends AdvanceFrame: frame 1 shows and its queued actions run
    // while the movie is still loading.
    changed_ = true;
    scripts_->MovieLoaded(*this);
    root_->RunFrame();
    RunActions();
    scripts_->AfterFrame(*this);
    return true;
}

void MoviePlayer::Unload() {
    // Stream voices play the movie's bytes: they end before the movie goes. The Sound objects'
    // transforms go with the movie's scripts.
    StopSounds();
    {
        std::lock_guard lock(soundLock_);
        sounds_.ClearTransforms();
    }
    // MovieUnloading and OnRemoved run while root_ still exists. The queues are cleared only after
    // both calls, so anything they queue is dropped.
    if (root_) scripts_->MovieUnloading(*this);
    if (root_) root_->OnRemoved();
    input_->Reset();
    for (auto& queue : queues_) queue.clear();
    pendingRemovals_.clear();
    quit_ = false;
    // Instance names start again from instance1 for the next movie.
    instanceCounter_ = 1;
    initActionsRun_.clear();
    // root_ and the clip list go before the timeline, library and movie, because clips point into
    // the movie's tags and into the library.
    root_.reset();
    clips_.clear();
    rootTimeline_.reset();
    library_.reset();
    importedInitActions_.clear();
    loadedMovies_.clear();
    moviesLoading_.clear();
    movie_.reset();
    background_.reset();
    url_.clear();
    actionScript3_ = false;
    framesAdvanced_ = 0;
    changed_ = true;
}

uint8_t MoviePlayer::SwfVersion() const {
    // Without a movie this is 0, so every SWF version check in this file fails while nothing is
    // loaded.
    return movie_ ? movie_->header.version : 0;
}

uint16_t MoviePlayer::FrameRate256() const {
    // The rate is kept as frames per second times 256 (see EndStreamAfterFrame); it is 0 without a
    // movie.
    return movie_ ? movie_->header.frameRate : 0;
}

render::Rect MoviePlayer::StageRect() const {
    if (!movie_) return {};
    // Stage rectangle in twips; it is empty without a movie.
    return ToRender(movie_->header.frameSize);
}

void MoviePlayer::SetBackgroundColor(render::Rgba color) {
    // Flash Player takes the first SetBackgroundColor it meets; later ones change nothing.
    if (background_) return;
    color.a = 255;
    background_ = color;
    changed_ = true;
}

void MoviePlayer::SetBackgroundOverride(std::optional<render::Rgba> color) {
    // Alpha is forced to opaque before the comparison, so the same colour with a different alpha
    // counts as no change and does not mark the frame changed.
    if (color) color->a = 255;
    if (color == backgroundOverride_) return;
    backgroundOverride_ = color;
    changed_ = true;
}

render::Rgba MoviePlayer::EffectiveBackground() const {
    // The override wins, then the movie's own colour, then white.
    if (backgroundOverride_) return *backgroundOverride_;
    return background_.value_or(render::Rgba{255, 255, 255, 255});
}

// The setting is applied to the current root and is also kept for later loads (LoadBytes applies
// it to each new root).
void MoviePlayer::SetLoop(bool loop) {
    loop_ = loop;
    if (root_) root_->SetLooping(loop);
}

void MoviePlayer::RegisterClip(MovieClip& clip) {
    // clips_ holds weak pointers, so registering a clip does not keep it alive. The clip must
    // already be owned by a shared_ptr, because shared_from_this requires one.
    clips_.push_back(std::static_pointer_cast<DisplayObject>(clip.shared_from_this()));
}

void MoviePlayer::RemoveAtNextFrame(DisplayObject& object) {
    // A weak pointer is kept, so an object that is destroyed before the next frame is simply
    // skipped.
    pendingRemovals_.push_back(object.weak_from_this());
}

void MoviePlayer::Quit() {
    quit_ = true;
    // Once quit_ is set, AdvanceFrame does nothing until the next Unload resets it.
    for (auto& q : queues_) q.clear();
}

void MoviePlayer::AdvanceFrame() {
    if (!root_ || quit_) return;
    ++framesAdvanced_;
    // Clips whose removal waited for their unload handlers go first.
    std::vector<std::weak_ptr<DisplayObject>> pending;
    // The list is swapped out first, so removals requested while these run wait until the
    // following frame.
    pending.swap(pendingRemovals_);
    for (const auto& weak : pending) {
        auto object = weak.lock();
        if (!object || !object->Parent()) continue;
        MovieClip* parent = object->Parent()->AsMovieClip();
        // The object may have been moved or replaced since it was parked, so it is taken off only
        // if it still sits at its own depth.
        if (parent && parent->ChildAtDepth(object->Depth()) == object.get()) {
            parent->RemoveChildAt(object->Depth());
        }
    }
    // Newest first; clips created while this runs have shown their first frame already.
    const size_t count = clips_.size();
    for (size_t i = count; i-- > 0;) {
        auto object = clips_[i].lock();
        if (!object) continue;
        MovieClip* clip = object->AsMovieClip();
        if (clip && !clip->Removed()) clip->RunFrame();
    }
    // Entries whose clip has expired or been taken off the stage are pruned so that the list does
    // not grow without bound.
    std::erase_if(clips_, [](const std::weak_ptr<DisplayObject>& weak) {
        auto object = weak.lock();
        return !object || !object->AsMovieClip() || object->AsMovieClip()->Removed();
    });
    RunActions();
    scripts_->AfterFrame(*this);
}

void MoviePlayer::Queue(Priority priority, QueuedScript script) {
    // Within each priority, scripts run in the order they were queued.
    queues_[priority].push_back(std::move(script));
}

void MoviePlayer::QueueActions(MovieClip& clip, std::span<const uint8_t> actions) {
    // Frame code is dropped for ActionScript 3 movies and for clips whose library belongs to an
    // ActionScript 3 movie; it is also dropped when empty.
    if (actionScript3_ || actions.empty() || clip.GetLibrary().ActionScript3()) return;
    QueuedScript script;
    script.clip = clip.weak_from_this();
    script.code = actions;
    Queue(kNormal, std::move(script));
}

void MoviePlayer::QueueInitActions(MovieClip& clip, const swf::DoInitAction& init) {
    if (actionScript3_ || !scripts_->RunsClipEvents() || init.actions.empty()) return;
    if (clip.GetLibrary().ActionScript3()) return;
    // The tag's address is the key, so each DoInitAction runs at most once per loaded movie, even
    // when several clips or imports queue it.
    if (!initActionsRun_.insert(&init).second) return;
    QueuedScript script;
    script.clip = clip.weak_from_this();
    script.code = init.actions;
    Queue(kInitialize, std::move(script));
}

namespace {

// The onClipEvent / on(...) flag of an event; 0 for events only methods receive.
uint32_t ClipEventFlag(ClipEventKind event) {
    switch (event) {
        case ClipEventKind::Load:
            return swf::ClipEvent::Load;
        case ClipEventKind::EnterFrame:
            return swf::ClipEvent::EnterFrame;
        case ClipEventKind::Unload:
            return swf::ClipEvent::Unload;
        case ClipEventKind::MouseDown:
            return swf::ClipEvent::MouseDown;
        case ClipEventKind::MouseUp:
            return swf::ClipEvent::MouseUp;
        case ClipEventKind::MouseMove:
            return swf::ClipEvent::MouseMove;
        case ClipEventKind::KeyDown:
            return swf::ClipEvent::KeyDown;
        case ClipEventKind::KeyUp:
            return swf::ClipEvent::KeyUp;
        case ClipEventKind::Press:
            return swf::ClipEvent::Press;
        case ClipEventKind::Release:
            return swf::ClipEvent::Release;
        case ClipEventKind::ReleaseOutside:
            return swf::ClipEvent::ReleaseOutside;
        case ClipEventKind::RollOver:
            return swf::ClipEvent::RollOver;
        case ClipEventKind::RollOut:
            return swf::ClipEvent::RollOut;
        case ClipEventKind::DragOver:
            return swf::ClipEvent::DragOver;
        case ClipEventKind::DragOut:
            return swf::ClipEvent::DragOut;
        case ClipEventKind::SetFocus:
        case ClipEventKind::KillFocus:
            return 0;
    }
    return 0;
}

}  // namespace

// Movie clips get both their onClipEvent blocks and their methods through SendClipEvent. Other
// scriptable objects get only the method, and only from SWF 6 on.
void MoviePlayer::SendObjectEvent(DisplayObject& object, ClipEventKind event) {
    if (MovieClip* clip = object.AsMovieClip()) {
        SendClipEvent(*clip, event);
        return;
    }
    if (actionScript3_ || !scripts_->RunsClipEvents() || SwfVersion() < 6) return;
    QueuedScript script;
    script.kind = QueuedScript::Kind::Method;
    script.clip = object.weak_from_this();
    script.event = event;
    Queue(kNormal, std::move(script));
}

// Same as the non-clip branch of SendObjectEvent, but it also accepts clips and skips their
// onClipEvent blocks.
void MoviePlayer::QueueEventMethod(DisplayObject& object, ClipEventKind event) {
    if (actionScript3_ || !scripts_->RunsClipEvents() || SwfVersion() < 6) return;
    QueuedScript script;
    script.kind = QueuedScript::Kind::Method;
    script.clip = object.weak_from_this();
    script.event = event;
    Queue(kNormal, std::move(script));
}

void MoviePlayer::QueueBroadcast(ListenerEvent event, double argument) {
    // root_ serves only as a liveness anchor: RunQueued drops the broadcast once the root is gone.
    if (actionScript3_ || !scripts_->RunsClipEvents() || !root_) return;
    QueuedScript script;
    script.kind = QueuedScript::Kind::Broadcast;
    script.clip = root_;
    script.listener = event;
    script.argument = argument;
    Queue(kNormal, std::move(script));
}

// Returns strong references in reverse registration order, leaving out clips that have been
// removed or are waiting for removal.
std::vector<std::shared_ptr<DisplayObject>> MoviePlayer::ClipsNewestFirst() const {
    std::vector<std::shared_ptr<DisplayObject>> clips;
    clips.reserve(clips_.size());
    for (size_t i = clips_.size(); i-- > 0;) {
        auto object = clips_[i].lock();
        MovieClip* clip = object ? object->AsMovieClip() : nullptr;
        if (clip && !clip->Removed() && !clip->PendingRemoval()) clips.push_back(std::move(object));
    }
    return clips;
}

// onClipEvent blocks exist from SWF 5 on. Each matching record is queued on its own, in record
// order, and the event method (from SWF 6) is queued after them.
void MoviePlayer::SendClipEvent(MovieClip& clip, ClipEventKind event) {
    if (actionScript3_ || !scripts_->RunsClipEvents() || SwfVersion() < 5) return;
    const bool unload = event == ClipEventKind::Unload;
    const uint32_t flag = ClipEventFlag(event);
    auto make = [&](QueuedScript::Kind kind) {
        QueuedScript script;
        script.kind = kind;
        script.clip = clip.weak_from_this();
        // For unload, a strong reference is kept in the script, so the handler still runs after
        // the clip has left the display list (RunQueued honours kept).
        if (unload) script.kept = clip.shared_from_this();
        script.event = event;
        return script;
    };
    if (const swf::ClipActions* actions = clip.ClipActions()) {
        for (const auto& record : actions->records) {
            // A record runs when its event mask contains this event's bit. For example, a record
            // for Load and EnterFrame runs on both events, and records with no code are skipped.
            if (!flag || !(record.events & flag) || record.actions.empty()) continue;
            QueuedScript script = make(QueuedScript::Kind::Code);
            script.code = record.actions;
            Queue(kNormal, std::move(script));
        }
    }
    // Event methods (onLoad, onEnterFrame, onUnload ...) exist from SWF 6 on; a clip hears keys
    // through its methods only when it has the focus.
    const bool keyEvent = event == ClipEventKind::KeyDown || event == ClipEventKind::KeyUp;
    if (SwfVersion() >= 6 && !keyEvent) Queue(kNormal, make(QueuedScript::Kind::Method));
}

void MoviePlayer::QueueConstruction(MovieClip& clip) {
    // Initialize blocks go to kInitialize. The Construct script goes to kConstruct and collects
    // the Construct blocks only when it runs.
    if (actionScript3_ || !scripts_->RunsClipEvents()) return;
    if (const swf::ClipActions* actions = clip.ClipActions(); actions && SwfVersion() >= 5) {
        for (const auto& record : actions->records) {
            if (!(record.events & swf::ClipEvent::Initialize) || record.actions.empty()) continue;
            QueuedScript script;
            script.clip = clip.weak_from_this();
            script.code = record.actions;
            Queue(kInitialize, std::move(script));
        }
    }
    QueuedScript script;
    script.kind = QueuedScript::Kind::Construct;
    script.clip = clip.weak_from_this();
    Queue(kConstruct, std::move(script));
}

void MoviePlayer::ObjectPlaced(DisplayObject& object) {
    if (!object.Scriptable()) return;
    // An object without a name is given the next instanceN; of all scriptable objects, only clips
    // are queued for construction.
    if (object.Name().empty()) object.SetName(NextInstanceName());
    if (MovieClip* clip = object.AsMovieClip()) QueueConstruction(*clip);
}

std::string MoviePlayer::NextInstanceName() {
    // The counter is post-incremented, so the first name after a load is instance1.
    return "instance" + std::to_string(instanceCounter_++);
}

std::optional<uint16_t> MoviePlayer::ExportedCharacter(std::string_view name) const {
    return library_ ? library_->Exported(name) : std::nullopt;
}

std::string MoviePlayer::ExportName(uint16_t id) const {
    return library_ ? library_->ExportName(id) : std::string();
}

std::filesystem::path MoviePlayer::LoadFolder() const {
    // Relative local loads resolve against the folder of the current movie's file.
    return PathOfFileUrl(url_).parent_path();
}

bool MoviePlayer::ResolveLoad(std::string_view url, std::string_view baseUrl, LocalFile& file,
                              std::string* why) const {
    return ResolveLocalUrl(baseUrl, LoadFolder(), url, file, why);
}

const LoadedMovie* MoviePlayer::LoadMovieFile(std::string_view url, std::string_view baseUrl,
                                              int nesting, std::string* why) {
    // Checks run in this order: already cached, currently loading, nesting depth, then loaded
    // count. A cached movie is returned even past the nesting limit, and a failed load is never
    // cached, so a later attempt reads the file again.
    auto refuse = [&](std::string reason) -> const LoadedMovie* {
        if (why) *why = std::move(reason);
        return nullptr;
    };
    LocalFile file;
    if (!ResolveLoad(url, baseUrl, file, why)) return nullptr;
    const std::string key = file.path.string();
    if (const auto it = loadedMovies_.find(key); it != loadedMovies_.end()) return it->second.get();
    // Movies that import or load each other end here instead of recursing.
    if (moviesLoading_.contains(key)) return refuse("the movie is loading itself");
    if (nesting >= kMaxLoadNesting) return refuse("movies nest too deep");
    if (loadedMovies_.size() >= kMaxLoadedMovies) return refuse("too many movies loaded");
    std::vector<uint8_t> bytes;
    if (!ReadLocalFile(file.path, bytes, why)) return nullptr;
    auto movie = std::make_shared<swf::Movie>(swf::ReadMovie(bytes));
    if (!movie->valid) return refuse("not a SWF movie");
    for (const auto& problem : movie->errors) Log(key + ": " + problem.ToString());
    auto loaded = std::make_unique<LoadedMovie>();
    loaded->library = std::make_unique<Library>(movie->header.version);
    loaded->library->SetUrl(file.url);
    loaded->library->SetActionScript3(swf::UsesActionScript3(*movie));
    // The path stays marked as loading only while its characters are defined, so nested imports of
    // the same file end as refusals instead of recursing.
    moviesLoading_.insert(key);
    DefineCharacters(*this, *loaded->library, movie->tags, nesting + 1);
    moviesLoading_.erase(key);
    loaded->timeline =
        std::make_unique<Timeline>(Timeline::Build(movie->tags, movie->header.frameCount));
    // Moving the shared_ptr leaves the tag vector where it is, so the timeline's span over
    // movie->tags remains valid.
    loaded->movie = std::move(movie);
    return loadedMovies_.emplace(key, std::move(loaded)).first->second.get();
}

// Each asset is looked up by its export name in the source movie and added to `into` under the id
// the importer chose. The source's DoInitAction tags for that export are collected under this
// import tag so that QueueImportedInitActions can queue them later.
void MoviePlayer::ImportAssets(Library& into, const swf::ImportAssets& import, int nesting) {
    std::string why;
    const LoadedMovie* source = LoadMovieFile(import.url, into.Url(), nesting, &why);
    if (!source) {
        Log("ImportAssets from " + import.url + " refused: " + why);
        return;
    }
    const Library& from = *source->library;
    std::vector<const swf::DoInitAction*>& inits = importedInitActions_[&import];
    for (const auto& asset : import.assets) {
        const auto id = from.Exported(asset.name);
        CharacterPtr character = id ? from.Find(*id) : nullptr;
        if (!character) {
            Log("ImportAssets: " + import.url + " exports no " + asset.name);
            continue;
        }
        // An imported sprite goes on naming characters in its own movie's dictionary.
        if (const auto* sprite = dynamic_cast<const SpriteCharacter*>(character.get())) {
            // An already re-homed sprite keeps its original library, so a chain of imports still
            // resolves names in the movie that defined the sprite.
            const Library* own = sprite->GetLibrary() ? sprite->GetLibrary() : &from;
            character = std::make_shared<SpriteCharacter>(asset.id, sprite->GetTimeline(), own);
        }
        // A duplicate id leaves the first character and skips the name and the init actions of the
        // duplicate.
        if (!into.AddAt(asset.id, std::move(character))) {
            Log("imported character " + std::to_string(asset.id) + " defined twice; first kept");
            continue;
        }
        into.AddName(asset.name, asset.id);
        for (const auto& tag : source->movie->tags) {
            const auto* init = std::get_if<swf::DoInitAction>(&tag.body);
            if (init && init->spriteId == *id) inits.push_back(init);
        }
    }
}

void MoviePlayer::QueueImportedInitActions(MovieClip& clip, const swf::ImportAssets& import) {
    const auto it = importedInitActions_.find(&import);
    if (it == importedInitActions_.end()) return;
    // Each entry goes through QueueInitActions, so it still runs only once and only when scripts
    // run clip events.
    for (const swf::DoInitAction* init : it->second) QueueInitActions(clip, *init);
}

void MoviePlayer::RunActions() {
    // A nested call (a script that triggers more queuing) returns at once; the outer loop picks up
    // whatever was queued.
    if (runningActions_) return;
    runningActions_ = true;
    size_t ran = 0;
    for (;;) {
        std::deque<QueuedScript>* queue = nullptr;
        // The first non-empty queue always wins, so a script that queues at an earlier priority
        // gets run before the rest of a later queue.
        for (auto& q : queues_) {
            if (!q.empty()) {
                queue = &q;
                break;
            }
        }
        if (!queue) break;
        // At most kMaxActionsPerFrame scripts run per call; when the limit is reached, every queue
        // is cleared rather than carried into the next frame.
        if (++ran > kMaxActionsPerFrame) {
            Log("too many queued scripts in one frame; the rest are dropped");
            for (auto& q : queues_) q.clear();
            break;
        }
        // The script is moved out before it runs, so running it may queue more scripts without
        // invalidating this entry.
        QueuedScript script = std::move(queue->front());
        queue->pop_front();
        RunQueued(script);
    }
    runningActions_ = false;
}

void MoviePlayer::RunQueued(QueuedScript& script) {
    auto object = script.clip.lock();
    if (!object) return;
    if (script.kind == QueuedScript::Kind::Broadcast) {
        scripts_->Broadcast(*this, script.listener, script.argument);
        return;
    }
    // A non-clip object only runs its event method, and only while it is on the stage.
    if (script.kind == QueuedScript::Kind::Method && !object->AsMovieClip()) {
        if (object->OnStage()) scripts_->RunEventMethod(*this, *object, script.event);
        return;
    }
    MovieClip* clip = object->AsMovieClip();
    // Scripts for removed clips, or clips waiting for removal, are dropped unless they hold a kept
    // reference (unload handlers).
    if (!clip || ((clip->Removed() || clip->PendingRemoval()) && !script.kept)) return;
    switch (script.kind) {
        case QueuedScript::Kind::Code:
            scripts_->RunFrameActions(*this, *clip, script.code);
            break;
        case QueuedScript::Kind::Method:
            scripts_->RunEventMethod(*this, *clip, script.event);
            break;
        case QueuedScript::Kind::Broadcast:
            break;
        case QueuedScript::Kind::Construct: {
            std::vector<std::span<const uint8_t>> events;
            // Construct records are read when the script runs, not when it is queued, and are
            // passed together in record order.
            if (const swf::ClipActions* actions = clip->ClipActions(); actions && SwfVersion() >= 5) {
                for (const auto& record : actions->records) {
                    if ((record.events & swf::ClipEvent::Construct) && !record.actions.empty()) {
                        events.push_back(record.actions);
                    }
                }
            }
            scripts_->Construct(*this, *clip, events);
            break;
        }
    }
}

render::Viewport MoviePlayer::ViewportFor(int width, int height, ScaleMode mode) const {
    const render::Rect stage = StageRect();
    // ShowAll, and any stage or view of zero size, use FitShowAll. Other modes scale the stage
    // size in pixels (twips divided by 20) and centre it.
    if (mode == ScaleMode::ShowAll || stage.Width() <= 0 || stage.Height() <= 0 || width <= 0 ||
        height <= 0) {
        return render::FitShowAll(stage, width, height);
    }
    const double stageWidth = stage.Width() / 20;
    const double stageHeight = stage.Height() / 20;
    double sx = 1, sy = 1;
    // Example: a 550×400 px stage in a 1100×600 view gives sx=2, sy=1.5 under ExactFit. NoBorder
    // gives 2 for both, so the stage becomes 1100×800 with offsetY=-100 and is cropped; any other
    // mode keeps 1:1, centred.
    if (mode == ScaleMode::ExactFit) {
        sx = width / stageWidth;
        sy = height / stageHeight;
    } else if (mode == ScaleMode::NoBorder) {
        sx = sy = std::max(width / stageWidth, height / stageHeight);
    }
    const double offsetX = (width - stageWidth * sx) / 2;
    const double offsetY = (height - stageHeight * sy) / 2;
    render::Viewport viewport;
    // The smaller axis scale is reported as the view scale.
    viewport.scale = std::min(sx, sy);
    // Applied right to left: move the stage's top-left corner to the origin, turn twips into
    // pixels with the mode's scale, then centre.
    viewport.stageToDevice = render::Matrix::Translate(offsetX, offsetY) *
                             render::Matrix::Scale(sx / 20, sy / 20) *
                             render::Matrix::Translate(-stage.xMin, -stage.yMin);
    // Only the pixels covered by the stage inside the view count as stage area.
    viewport.stageArea = render::PixelRect::Covering({offsetX, offsetY, offsetX + stageWidth * sx,
                                                      offsetY + stageHeight * sy})
                             .Intersected({0, 0, width, height});
    return viewport;
}

namespace {

// Flash Player's focus rectangle: a yellow frame three pixels wide inside `bounds` (twips).
render::Shape FocusRectangle(const render::Rect& bounds) {
    constexpr double kWidth = 60;
    render::StyleGroup group;
    group.fills.push_back(render::FillStyle::Solid(render::Rgba{255, 255, 0, 255}));
    auto rectangle = [&](double x0, double y0, double x1, double y1) {
        // A band that is empty or inverted adds no path.
        if (x1 <= x0 || y1 <= y0) return;
        render::PathCommand move;
        move.x = x0;
        move.y = y0;
        group.commands.push_back(move);
        const double points[4][2] = {{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
        for (const auto& point : points) {
            render::PathCommand edge;
            edge.kind = render::PathCommand::Kind::LineTo;
            edge.fill1 = 1;
            edge.x = point[0];
            edge.y = point[1];
            group.commands.push_back(edge);
        }
    };
    // The band width is capped at half the shorter side so that opposite bands cannot cross; for
    // example, bounds of 100×80 twips give w=40.
    const double w = std::min(kWidth, std::min(bounds.Width(), bounds.Height()) / 2);
    rectangle(bounds.xMin, bounds.yMin, bounds.xMax, bounds.yMin + w);
    rectangle(bounds.xMin, bounds.yMax - w, bounds.xMax, bounds.yMax);
    rectangle(bounds.xMin, bounds.yMin + w, bounds.xMin + w, bounds.yMax - w);
    rectangle(bounds.xMax - w, bounds.yMin + w, bounds.xMax, bounds.yMax - w);
    render::Shape shape;
    shape.groups.push_back(std::move(group));
    return shape;
}

}  // namespace

void MoviePlayer::Render(render::Renderer& renderer, const render::RenderTarget& target,
                         const render::PixelRect& area, const render::PixelRect& clip,
                         ScaleMode mode) {
    // The view size is recorded even when nothing ends up drawn.
    viewWidth_ = area.Width();
    viewHeight_ = area.Height();
    const render::PixelRect whole{0, 0, target.width, target.height};
    // Drawing is limited to the part of the stage area that lies inside both the clip rectangle
    // and the target.
    const render::PixelRect visible = area.Intersected(clip).Intersected(whole);
    if (visible.Empty() || area.Empty() || !target.pixels) return;

    render::RenderTarget part = target;
    // The target is narrowed to the visible part at 4 bytes per pixel, and the stage matrix is
    // shifted by the area's offset from that part so that coordinates still line up.
    part.pixels = target.pixels + visible.y0 * target.stride + ptrdiff_t(visible.x0) * 4;
    part.width = visible.Width();
    part.height = visible.Height();

    render::Viewport viewport = ViewportFor(area.Width(), area.Height(), mode);
    viewport.stageToDevice = render::Matrix::Translate(area.x0 - visible.x0, area.y0 - visible.y0) *
                             viewport.stageToDevice;

    renderer.BeginFrame(part);
    // The background is cleared even when no movie is loaded.
    renderer.Clear(EffectiveBackground());
    renderer.SetViewScale(viewport.scale);
    if (root_) {
        RenderContext context{renderer, viewport.scale, false, viewport.stageToDevice};
        root_->Render(context, {viewport.stageToDevice * root_->Matrix(), root_->ColorTransform()});
        // The focus frame is drawn over the whole stage, in stage coordinates.
        if (const std::optional<render::Rect> focus = input_->FocusHighlight()) {
            renderer.DrawShape(FocusRectangle(*focus), viewport.stageToDevice, {});
        }
    }
    renderer.EndFrame();
}

// Reports whether anything changed since the last call and resets the flag.
bool MoviePlayer::ConsumeChanged() {
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

void MoviePlayer::Trace(std::string_view line) {
    if (trace_) trace_(line);
}

// Starts a timeline sound by character id. A syncStop needs no samples: decoded stays null and the
// mixer gets only the stop request. The start callback fires only for sounds that actually start.
void MoviePlayer::StartSound(uint16_t id, const swf::SoundInfo& info, const void* owner) {
    std::shared_ptr<const sound::DecodedSound> decoded;
    if (!info.syncStop) {
        const auto character = library_ ? library_->FindAs<SoundCharacter>(id) : nullptr;
        if (!character) {
            Log("StartSound: character " + std::to_string(id) + " is not a sound");
            return;
        }
        std::string error;
        decoded = character->Decoded(&error);
        if (!decoded) {
            if (!error.empty()) Log("sound " + std::to_string(id) + ": " + error);
            return;
        }
    }
    {
        std::lock_guard lock(soundLock_);
        sounds_.Start(id, std::move(decoded), info, owner);
    }
    if (soundStarted_ && !info.syncStop) soundStarted_();
}

void MoviePlayer::StartSound(const std::string& name, const swf::SoundInfo& info,
                             const void* owner) {
    // Resolves the sound by export name in the current movie's library.
    const auto id = library_ ? library_->Exported(name) : std::nullopt;
    if (!id) {
        Log("StartSound2: no sound is named " + name);
        return;
    }
    StartSound(*id, info, owner);
}

// Fills `frames` output frames under the sound lock.
void MoviePlayer::MixSound(int16_t* out, size_t frames) {
    std::lock_guard lock(soundLock_);
    sounds_.Mix(out, frames);
}

bool MoviePlayer::SoundPlaying() const {
    std::lock_guard lock(soundLock_);
    return sounds_.Playing();
}

void MoviePlayer::StopSounds() {
    std::lock_guard lock(soundLock_);
    sounds_.StopAll();
}

void MoviePlayer::StartStream(const void* owner, std::shared_ptr<const sound::StreamSound> stream,
                              size_t block) {
    {
        std::lock_guard lock(soundLock_);
        sounds_.StartStream(owner, std::move(stream), block);
    }
    if (soundStarted_) soundStarted_();
}

void MoviePlayer::StopStream(const void* owner) {
    std::lock_guard lock(soundLock_);
    sounds_.StopStream(owner);
}

void MoviePlayer::EndStreamAfterFrame(const void* owner) {
    // Example: at 24 fps the rate is 6144, so with an output rate of 44100 a stream ends
    // 44100*256/6144 = 1837 output frames after this call (the division truncates).
    const uint32_t rate = FrameRate256();
    // A movie without a frame rate has no frame length: its stream ends at once.
    const uint64_t frames = rate ? uint64_t(sound::kOutputRate) * 256 / rate : 0;
    std::lock_guard lock(soundLock_);
    sounds_.EndStreamAfter(owner, frames);
}

bool MoviePlayer::StreamPlaying(const void* owner) const {
    std::lock_guard lock(soundLock_);
    return sounds_.StreamPlaying(owner);
}

void MoviePlayer::StopSoundsOf(const void* owner) {
    std::lock_guard lock(soundLock_);
    sounds_.StopOwner(owner);
}

// Returns null silently when the id is not a sound; only decoding errors are logged.
std::shared_ptr<const sound::DecodedSound> MoviePlayer::SoundSamples(uint16_t id) {
    const auto character = library_ ? library_->FindAs<SoundCharacter>(id) : nullptr;
    if (!character) return nullptr;
    std::string error;
    auto decoded = character->Decoded(&error);
    if (!decoded && !error.empty()) Log("sound " + std::to_string(id) + ": " + error);
    return decoded;
}

sound::SoundMixer::Handle MoviePlayer::StartScriptSound(
    uint16_t id, std::shared_ptr<const sound::DecodedSound> samples, const swf::SoundInfo& info,
    const void* owner, const void* channel) {
    // A handle of 0 means nothing started; the start callback fires only when a real handle is
    // returned.
    sound::SoundMixer::Handle handle = 0;
    {
        std::lock_guard lock(soundLock_);
        handle = sounds_.Start(id, std::move(samples), info, owner, channel);
    }
    if (handle && soundStarted_) soundStarted_();
    return handle;
}

void MoviePlayer::StopScriptSound(sound::SoundMixer::Handle handle) {
    std::lock_guard lock(soundLock_);
    sounds_.StopHandle(handle);
}

void MoviePlayer::StopSoundId(uint16_t id) {
    std::lock_guard lock(soundLock_);
    sounds_.Stop(id);
}

bool MoviePlayer::ScriptSoundPlaying(sound::SoundMixer::Handle handle) const {
    std::lock_guard lock(soundLock_);
    return sounds_.HandlePlaying(handle);
}

uint64_t MoviePlayer::ScriptSoundPlayed(sound::SoundMixer::Handle handle) const {
    std::lock_guard lock(soundLock_);
    return sounds_.HandlePlayed(handle);
}

void MoviePlayer::SetSoundTransform(const void* channel, const sound::SoundTransform& transform) {
    std::lock_guard lock(soundLock_);
    sounds_.SetTransform(channel, transform);
}

// Messages are dropped when no log callback is set.
void MoviePlayer::Log(std::string_view message) {
    if (log_) log_(message);
}

}  // namespace flash::display
