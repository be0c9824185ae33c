// The loads a movie's scripts ask for: loadMovie and loadMovieNum, unloadMovie, MovieClipLoader,
// loadVariables, LoadVars and XML.load.
//
// Safety: movies are untrusted. Only local files inside the folder of the top-level movie are
// read (flash/display/LocalFiles.h); a refused URL logs one line and is reported to the script
// as Flash Player reports a failed load (onLoadError, onLoad(false), an XML status). Loaded
// movies nest at most MoviePlayer::kMaxLoadNesting deep, so a movie that loads itself ends.
//
// Timing (Flash Player's): a load never completes inside the script that asked for it. Text
// (variables, LoadVars, XML) arrives at the end of the frame that asked, after its queued
// scripts; a movie at the end of the next frame: a MovieClipLoader's listeners get onLoadStart,
// onLoadProgress and onLoadComplete, the movie replaces the target clip and runs its first
// frame, then the listeners get onLoadInit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace flash::display {
class DisplayObject;
class MovieClip;
class MoviePlayer;
}  // namespace flash::display

namespace flash::avm1 {

class Machine;
class Marker;
class Object;

class Loads {
public:
    explicit Loads(Machine& machine);
    ~Loads();
    Loads(const Loads&) = delete;
    Loads& operator=(const Loads&) = delete;

    // A movie into a clip (loadMovie, a MovieClipLoader's loadClip with `loader`); the main
    // timeline as target replaces the whole movie.
    void LoadMovie(display::MovieClip& target, std::string_view url, Object* loader = nullptr);
    // unloadMovie: the clip's content goes at once (an empty clip takes its place); pending
    // loads into it are cancelled. False when there was nothing to unload.
    bool UnloadMovie(display::MovieClip& target);
    // loadVariables: name=value pairs set on the clip's script object.
    void LoadVariables(display::MovieClip& target, std::string_view url);
    // LoadVars.load, sendAndLoad, XML.load: `object`.onData(text), or onData() when the load
    // failed.
    void LoadData(Object* object, std::string_view url);

    // Completes the loads that are due; the machine calls it at the end of every frame.
    void Run(display::MoviePlayer& player);
    void MarkRoots(Marker& marker);
    void Clear();

private:
    struct Request;
    void Complete(display::MoviePlayer& player, Request& request);
    void CompleteMovie(display::MoviePlayer& player, Request& request);
    // The check every load passes when asked; false (with the log line) when refused.
    bool Allowed(display::MoviePlayer* player, std::string_view url, std::string_view what,
                 std::string* path);

    // How many movies loaded into clips lie on the way from the stage down to `clip`.
    int LoadedMoviesAbove(const display::DisplayObject& clip);

    Machine& machine_;
    std::vector<std::unique_ptr<Request>> pending_;
    // The main timelines of the movies loaded into clips.
    std::vector<std::weak_ptr<display::DisplayObject>> roots_;
    bool running_ = false;
};

}  // namespace flash::avm1
