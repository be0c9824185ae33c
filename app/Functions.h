// Helpers several windows share: number and text formats, the resource folder, pictures.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cstdint>

namespace app {

class TGraphicsButton;

// Empty when w or h is 0; "16:9" for exactly 854 x 480; otherwise w/g:h/g with g their greatest
// common divisor. With `link` the text is a link ("<a href=...>...</a>").
QString FormatAspect(int32_t w, int32_t h, bool link);
// The 4:3 / 16:9 menu of an aspect link for a w x h size: the ratio the size already has is
// checked and disabled, the other enabled; the menu pops up under the label's left edge.
void PopupAspectMenu(int32_t w, int32_t h, QAction* aspect4x3, QAction* aspect16x9, QMenu* menu,
                     QLabel* label);
// a + 15 rounded down to a multiple of 16.
int32_t RoundUp16(int32_t a);
// The eight fixed output sizes; index 0 is (0, 0) so that a resolution choice selects its pair.
struct SizePair {
    int32_t width;
    int32_t height;
};
inline constexpr SizePair kResolutions[9] = {{0, 0},     {320, 240},  {400, 240},
                                             {640, 360}, {640, 480},  {720, 560},
                                             {854, 480}, {1280, 720}, {1920, 1080}};
// "Original", the eight presets as "%d x %d", "Custom ...".
void FillResolutionList(QComboBox* list);
// Seconds as "%.2d:%.2d" (minutes, seconds; minutes are not wrapped into hours).
QString FormatMinSec(int64_t seconds);
// The program's file version, "%d.%d.%d.%d".
QString FormatFileVersion();
// The UTF-8 bytes of the text: digits and ASCII letters kept, every other byte as "%" and its
// value in lowercase hexadecimal without leading zero.
QString PercentEncodeUtf8(const QString& text);

// The status bar of the windows that play a movie: 0 state (takes the rest of the width),
// 1 "Frame:", 2 frame, 3 "Total:", 4 last frame, 5 "Time:", 6 time.
void MakePlayerStatusBar(QMainWindow* window, QLabel* (&panels)[7]);

// The folder of the executable followed by "Resource/".
QString ResourceFolder();
// True when the engine's picture reader (the one the recording draws with) opens the file and
// reports a non-zero width and height. Needs the bound engine.
bool IsValidImage(const QString& path, int* width, int* height);
// A w x h picture fitted into a frameWidth x frameHeight frame: its own size when it fits both
// ways; otherwise the frame's height when the picture is relatively taller (width := w x H div h),
// else the frame's width (height := W x h div w). Divisions truncate.
SizePair FitPicture(int32_t w, int32_t h, int32_t frameWidth, int32_t frameHeight);
// The side of a resized picture that follows the changed one when its proportions are kept
// ("Keep aspect ratio"): changed x the picture's other side div its changed side, with a 64-bit
// product; the division truncates. `pictureChanged` must not be 0.
int32_t KeptSide(int32_t changed, int32_t pictureChanged, int32_t pictureOther);
// The open-dialog filter for pictures.
QString ImageFilter();
// Checks a picture file the user chose for a record field of `pathUnits` units: its path must fit
// the field with its terminator ("The path of the file is too long.") and the engine must read
// it (`IsValidImage`; "Does not support the file or the file is not a valid image file."). False
// after the message when it is refused; otherwise its pixel size is in width and height.
bool AcceptPicture(QWidget* parent, const QString& file, size_t pathUnits, int* width, int* height);
// A picture button without caption (28 x 26) showing a shared picture, with its hint.
TGraphicsButton* MakePictureButton(const char* name, const char* image, const QString& hint,
                                   QWidget* parent);

// The player reads the task's int32 fields from its own threads: a field changed while it runs
// is written as an interlocked word.
inline void SetTaskWord(int32_t& field, int32_t value) {
    std::atomic_ref<int32_t>(field).store(value);
}

// Text of a char16_t record field, and back (cut to the field, always terminated).
QString FromField(const char16_t* field);
template <size_t N>
void ToField(char16_t (&field)[N], const QString& text) {
    const size_t n = std::min<size_t>(static_cast<size_t>(text.size()), N - 1);
    for (size_t i = 0; i < n; ++i) field[i] = static_cast<char16_t>(text.at(int(i)).unicode());
    field[n] = 0;
}

}  // namespace app
