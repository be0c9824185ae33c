// The picture encoders the engine and the application save with, and the engine's two exports
// around them. An encoder is named by a 16-byte id in the memory layout of a Windows GUID (the
// first three fields little-endian); our five encoders use the ids of the corresponding system
// encoders on Windows, so a stored id means the same on both.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/imaging/Picture.h"

namespace mervane {

using EncoderId = std::array<uint8_t, 16>;

struct ImageEncoderInfo {
    const char* mimeType;
    EncoderId id;
};

// Our encoders, in the order the system lists them: BMP, JPEG, GIF, TIFF, PNG.
std::span<const ImageEncoderInfo> ImageEncoders();

// The MIME types of the encoder slots, in slot order.
inline constexpr const char* kEncoderSlotMimeTypes[5] = {"image/bmp", "image/jpeg", "image/gif",
                                                         "image/tiff", "image/png"};
// One id per slot; zero until StartImaging fills them.
extern EncoderId g_ImageEncoderSlots[5];

// Fills the slots: each encoder, in list order, goes to the first slot whose MIME type equals its
// own ignoring case. Called once by InitEngine.
void StartImaging();

// The encoder whose MIME type is exactly mimeType (case-sensitive), or null.
const EncoderId* FindEncoderByMime(std::string_view mimeType);

// JPEG quality when no other is asked for.
inline constexpr int kDefaultJpegQuality = 75;

// Encodes the picture with the encoder named by id into bytes. False for an unknown id or an
// empty picture.
bool EncodePicture(const Picture& picture, const uint8_t* encoderId, std::vector<uint8_t>& bytes);

// Encodes the picture with the encoder named by id and replaces the file at path (UTF-8). False
// for an unknown id, an empty picture, or a failed write.
bool SavePicture(const Picture& picture, const std::string& path, const uint8_t* encoderId);

// Saves a frame (BGRX, stride bytes per row) as a 32-bit uncompressed BMP through the encoder
// found for "image/bmp", replacing any earlier file; the fourth bytes are written as 255. Failure
// is returned, not reported.
bool SaveGrabImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                   const std::string& path);

// Ordinal 43. Copies the slot of the path's extension (the text after the last dot of its last
// element; "bmp", "jpeg", "jpg", "gif", "tif", "tiff", "png", ignoring case) to encoderId. A path
// without an extension, or with an unknown one, leaves encoderId unwritten. Returns the slot
// copied, or null; callers do not look at it.
extern "C" const void* GetImageEncoder(const char16_t* path, uint8_t* encoderId);

// Ordinal 44. Writes the user's pictures folder (XDG PICTURES, created when missing) into a
// buffer of kPathUnits UTF-16 units and returns 0 (S_OK); when the folder cannot be had or does
// not fit, the buffer holds the empty string and the result is 0x80004005 (E_FAIL).
extern "C" int32_t GetPicturesFolder(char16_t* buffer);

}  // namespace mervane
