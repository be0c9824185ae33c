// Frame actions with the part of AVM1 that drives timelines: stop, play, gotoAndStop and
// gotoAndPlay (by frame, by label, and GotoFrame2 with a pushed constant), nextFrame, prevFrame
// and tellTarget (SetTarget paths such as "/a/b", "a.b", "../x", "_root", "_parent" and "" to
// go back to the clip that owns the actions). Every other action is stepped over by its length;
// function bodies, with-blocks and try-blocks are skipped whole, and an If (whose condition this
// subset cannot evaluate) ends the block. Malformed action data ends the block quietly.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace flash::display {

class MovieClip;
class MoviePlayer;

void RunFrameActions(MoviePlayer& player, MovieClip& clip, std::span<const uint8_t> code);

// The clip a target path names, relative to `base`; null when nothing matches.
MovieClip* ResolveTarget(MoviePlayer& player, MovieClip& base, std::string_view path);

}  // namespace flash::display
