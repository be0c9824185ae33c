// Picture files for callers of the engine that have no imaging of their own (the command line).
#pragma once

#include <cstdint>

#include "mervane/Records.h"

namespace mervane {

// Ordinal 75. Loads the picture at source and saves it at target in the format of target's
// extension (bmp, jpg/jpeg, gif, tif/tiff, png), replacing any file there. 0, or -1 when the
// source does not load, the extension is unknown or the save fails.
extern "C" int32_t ConvertPicture(const char16_t* source, const char16_t* target);

// Ordinal 76. The size of the picture at path; 0 when it does not load as a picture.
extern "C" BOOL32 GetPictureSize(const char16_t* path, int32_t* width, int32_t* height);

}  // namespace mervane
