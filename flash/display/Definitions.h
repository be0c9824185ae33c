// Turning a movie's definition tags into the characters of its library, kind by kind. Tags are
// taken in file order (a shape's bitmap fills find the bitmaps defined before it); definitions
// nested in sprites count too. Definitions that fail to convert are logged and left out.
#pragma once

#include <span>

#include "flash/swf/Types.h"

namespace flash::display {

class Library;
class MoviePlayer;

void DefineCharacters(MoviePlayer& player, Library& library, std::span<const swf::Tag> tags);

}  // namespace flash::display
