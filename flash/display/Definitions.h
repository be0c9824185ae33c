// Turning a movie's definition tags into the characters of its library, kind by kind. Tags are
// taken in file order (a shape's bitmap fills find the bitmaps defined before it); definitions
// nested in sprites count too. Definitions that fail to convert are logged and left out.
#pragma once

#include <span>

#include "flash/swf/Types.h"

namespace flash::display {

class Library;
class MoviePlayer;

// Exported names (ExportAssets, SymbolClass) join the library too; ImportAssets tags bring in
// the characters of other movies through the player. `nesting` counts the movies whose loads
// led to this one (0 for the player's own).
void DefineCharacters(MoviePlayer& player, Library& library, std::span<const swf::Tag> tags,
                      int nesting = 0);

}  // namespace flash::display
