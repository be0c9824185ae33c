#include "engine/imaging/PictureFiles.h"

#include <string>

#include "engine/core/WideString.h"
#include "engine/imaging/Encoders.h"
#include "engine/imaging/Picture.h"
#include "engine/imaging/Watermark.h"

namespace mervane {

extern "C" int32_t ConvertPicture(const char16_t* source, const char16_t* target) {
    if (!source || !target) return -1;
    uint8_t encoder[16];
    if (!GetImageEncoder(target, encoder)) return -1;
    Picture picture;
    std::string error;
    if (!LoadPicture(ToUtf8(View(source)), picture, error)) return -1;
    return SavePicture(picture, ToUtf8(View(target)), encoder) ? 0 : -1;
}

extern "C" BOOL32 GetPictureSize(const char16_t* path, int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0;
    if (!path || !IsValidImage(ToUtf8(View(path)), w, h)) return 0;
    if (width) *width = w;
    if (height) *height = h;
    return 1;
}

}  // namespace mervane
