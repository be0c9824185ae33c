// The SWF data model: every record the reader produces and the writer consumes. Values keep the
// file's units: coordinates and widths in twips (1/20 pixel), colour transform terms in 1/256
// steps, fixed-point numbers converted exactly to double. Strings keep the file's bytes (UTF-8 from
// SWF 6 on, the author's code page before), without the terminating NUL.
//
// Conventions for consumers:
// - A tag is `Tag{code, offset, body}`; `body` is a std::variant of the record structs below. Use
//   std::get_if<PlaceObject>(&tag.body) and friends. Tags with several versions (DefineShape 1-4,
//   PlaceObject 1-3, ...) share one struct with a `version` member.
// - Style indices in shape records are 1-based into the current style arrays; 0 means "none".
// - Payloads the format treats as opaque (action bytecode, compressed bitmap data, sound and video
//   data) are kept as bytes, untouched.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "flash/swf/TagCodes.h"

namespace flash::swf {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------------------------
// Basic records

// A rectangle in twips (RECT).
struct TwipsRect {
    int32_t xMin = 0;
    int32_t xMax = 0;
    int32_t yMin = 0;
    int32_t yMax = 0;
    bool operator==(const TwipsRect&) const = default;
};

// A colour with straight (not premultiplied) alpha. RGB records read with a = 255.
struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
    bool operator==(const Rgba&) const = default;

    static constexpr Rgba FromRgb(uint32_t rgb) {
        return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
    }
    static constexpr Rgba FromRgba(uint32_t rgba) {
        return {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
    }
};

// An affine transform (MATRIX): x' = a*x + c*y + tx, y' = b*x + d*y + ty. a/d are the scale terms,
// b/c the rotate-skew terms (RotateSkew0/1), all 16.16 fixed point in the file; tx/ty in twips.
struct Matrix {
    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    int32_t tx = 0;
    int32_t ty = 0;
    bool operator==(const Matrix&) const = default;
};

// A colour transform (CXFORM / CXFORMWITHALPHA): channel' = channel * mul / 256 + add, clamped.
// Records without alpha terms read with aMul = 256, aAdd = 0.
struct ColorTransform {
    int16_t rMul = 256;
    int16_t gMul = 256;
    int16_t bMul = 256;
    int16_t aMul = 256;
    int16_t rAdd = 0;
    int16_t gAdd = 0;
    int16_t bAdd = 0;
    int16_t aAdd = 0;
    bool operator==(const ColorTransform&) const = default;
    bool IsIdentity() const { return *this == ColorTransform{}; }
};

enum class Compression : uint8_t { None, Zlib, Lzma };

// The file header. `frameRate` is 8.8 fixed point as stored.
struct FileHeader {
    Compression compression = Compression::None;
    uint8_t version = 0;
    uint32_t fileLength = 0;  // as stored: the uncompressed length including the 8-byte prefix
    TwipsRect frameSize;
    uint16_t frameRate = 0;
    uint16_t frameCount = 0;
    double FrameRate() const { return frameRate / 256.0; }
    bool operator==(const FileHeader&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Shapes

enum class SpreadMode : uint8_t { Pad = 0, Reflect = 1, Repeat = 2, Reserved = 3 };
enum class InterpolationMode : uint8_t { Rgb = 0, LinearRgb = 1, Reserved2 = 2, Reserved3 = 3 };

struct GradientStop {
    uint8_t ratio = 0;
    Rgba color;
    bool operator==(const GradientStop&) const = default;
};

struct Gradient {
    SpreadMode spread = SpreadMode::Pad;
    InterpolationMode interpolation = InterpolationMode::Rgb;
    std::vector<GradientStop> stops;  // at most 15
    double focalPoint = 0.0;          // focal gradients only; 8.8 fixed, -1..1
    bool operator==(const Gradient&) const = default;
};

enum class FillType : uint8_t {
    Solid = 0x00,
    LinearGradient = 0x10,
    RadialGradient = 0x12,
    FocalRadialGradient = 0x13,
    RepeatingBitmap = 0x40,
    ClippedBitmap = 0x41,
    NonSmoothedRepeatingBitmap = 0x42,
    NonSmoothedClippedBitmap = 0x43,
};

inline bool IsGradientFill(FillType t) {
    return t == FillType::LinearGradient || t == FillType::RadialGradient ||
           t == FillType::FocalRadialGradient;
}
inline bool IsBitmapFill(FillType t) {
    return (static_cast<uint8_t>(t) & 0xF0) == 0x40;
}

// One FILLSTYLE. Which members matter depends on `type`: `color` for solid fills, `matrix` and
// `gradient` for gradients, `matrix` and `bitmapId` for bitmaps (0xFFFF = no bitmap).
struct FillStyle {
    FillType type = FillType::Solid;
    Rgba color;
    Matrix matrix;
    Gradient gradient;
    uint16_t bitmapId = 0;
    bool operator==(const FillStyle&) const = default;
};

enum class CapStyle : uint8_t { Round = 0, None = 1, Square = 2 };
enum class JoinStyle : uint8_t { Round = 0, Bevel = 1, Miter = 2 };

// The extra fields of LINESTYLE2 (DefineShape4, DefineMorphShape2); defaults match LINESTYLE.
struct StrokeOptions {
    CapStyle startCap = CapStyle::Round;
    CapStyle endCap = CapStyle::Round;
    JoinStyle join = JoinStyle::Round;
    bool noHScale = false;
    bool noVScale = false;
    bool pixelHinting = false;
    bool noClose = false;
    double miterLimit = 3.0;  // 8.8 fixed; read only with JoinStyle::Miter
    bool operator==(const StrokeOptions&) const = default;
};

// LINESTYLE / LINESTYLE2. A stroke filled with a fill style has `fill` set and `color` unused.
struct LineStyle {
    uint16_t width = 20;  // twips
    Rgba color;
    StrokeOptions stroke;
    std::optional<FillStyle> fill;
    bool operator==(const LineStyle&) const = default;
};

struct ShapeStyles {
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    bool operator==(const ShapeStyles&) const = default;
};

// STYLECHANGERECORD. Absent optionals leave the current state unchanged. `newStyles` replaces the
// style arrays (DefineShape2 and later); indices after it refer to the new arrays.
struct StyleChangeRecord {
    std::optional<std::pair<int32_t, int32_t>> moveTo;  // absolute, twips
    std::optional<uint32_t> fillStyle0;
    std::optional<uint32_t> fillStyle1;
    std::optional<uint32_t> lineStyle;
    std::optional<ShapeStyles> newStyles;
    bool operator==(const StyleChangeRecord&) const = default;
};

// A line to the pen position plus (dx, dy), in twips.
struct StraightEdgeRecord {
    int32_t dx = 0;
    int32_t dy = 0;
    bool operator==(const StraightEdgeRecord&) const = default;
};

// A quadratic curve: control point at pen + (controlDx, controlDy), anchor at control + anchor
// delta.
struct CurvedEdgeRecord {
    int32_t controlDx = 0;
    int32_t controlDy = 0;
    int32_t anchorDx = 0;
    int32_t anchorDy = 0;
    bool operator==(const CurvedEdgeRecord&) const = default;
};

using ShapeRecord = std::variant<StyleChangeRecord, StraightEdgeRecord, CurvedEdgeRecord>;
using ShapeRecords = std::vector<ShapeRecord>;

// DefineShape, DefineShape2 (new styles, >255 styles), DefineShape3 (RGBA), DefineShape4
// (LINESTYLE2, focal gradients, edge bounds and flags).
struct DefineShape {
    uint16_t id = 0;
    uint8_t version = 1;  // 1..4
    TwipsRect bounds;
    TwipsRect edgeBounds;  // version 4
    bool usesFillWindingRule = false;
    bool usesNonScalingStrokes = false;
    bool usesScalingStrokes = false;
    ShapeStyles styles;
    ShapeRecords records;
    bool operator==(const DefineShape&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Morph shapes

struct MorphGradientStop {
    uint8_t startRatio = 0;
    Rgba startColor;
    uint8_t endRatio = 0;
    Rgba endColor;
    bool operator==(const MorphGradientStop&) const = default;
};

struct MorphGradient {
    SpreadMode spread = SpreadMode::Pad;
    InterpolationMode interpolation = InterpolationMode::Rgb;
    std::vector<MorphGradientStop> stops;
    double startFocalPoint = 0.0;
    double endFocalPoint = 0.0;
    bool operator==(const MorphGradient&) const = default;
};

struct MorphFillStyle {
    FillType type = FillType::Solid;
    Rgba startColor;
    Rgba endColor;
    Matrix startMatrix;
    Matrix endMatrix;
    MorphGradient gradient;
    uint16_t bitmapId = 0;
    bool operator==(const MorphFillStyle&) const = default;
};

struct MorphLineStyle {
    uint16_t startWidth = 20;
    uint16_t endWidth = 20;
    Rgba startColor;
    Rgba endColor;
    StrokeOptions stroke;                // version 2
    std::optional<MorphFillStyle> fill;  // version 2
    bool operator==(const MorphLineStyle&) const = default;
};

// DefineMorphShape / DefineMorphShape2. The end edges carry no styles: they pair one to one with
// the start edges (a style change in the start shape may have a move-to counterpart in the end).
struct DefineMorphShape {
    uint16_t id = 0;
    uint8_t version = 1;  // 1..2
    TwipsRect startBounds;
    TwipsRect endBounds;
    TwipsRect startEdgeBounds;  // version 2
    TwipsRect endEdgeBounds;    // version 2
    bool usesNonScalingStrokes = false;
    bool usesScalingStrokes = false;
    std::vector<MorphFillStyle> fills;
    std::vector<MorphLineStyle> lines;
    ShapeRecords startEdges;
    ShapeRecords endEdges;
    bool operator==(const DefineMorphShape&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Bitmaps

// JPEGTables: the encoding tables DefineBits (version 1) images share.
struct JpegTables {
    Bytes data;
    bool operator==(const JpegTables&) const = default;
};

// DefineBits (1, image needs JpegTables), DefineBitsJPEG2 (2), DefineBitsJPEG3 (3, alpha),
// DefineBitsJPEG4 (4, alpha and deblocking). From version 2 `imageData` may also be PNG or GIF
// (SWF 8+); sniff the first bytes. `alphaData` is the zlib-compressed 8-bit alpha plane, kept
// compressed (see InflateZlib in Compression.h).
struct DefineBitsJpeg {
    uint16_t id = 0;
    uint8_t version = 2;
    Bytes imageData;
    Bytes alphaData;
    double deblocking = 0.0;  // version 4; 8.8 fixed
    bool operator==(const DefineBitsJpeg&) const = default;
};

enum class LosslessFormat : uint8_t { ColorMapped8 = 3, Rgb15 = 4, Rgb24 = 5 };

// DefineBitsLossless (1: RGB) / DefineBitsLossless2 (2: RGBA, premultiplied in the file). The pixel
// data is kept zlib-compressed exactly as stored; InflateZlib decodes it. For ColorMapped8 the
// inflated data starts with `colorTableSize` entries (RGB for version 1, RGBA for version 2), then
// rows padded to 4 bytes; Rgb15 rows are padded to 4 bytes; Rgb24 pixels are 4 bytes (XRGB/ARGB).
struct DefineBitsLossless {
    uint16_t id = 0;
    uint8_t version = 1;
    LosslessFormat format = LosslessFormat::Rgb24;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t colorTableSize = 0;  // the number of entries (stored value + 1); ColorMapped8 only
    Bytes zlibData;
    bool operator==(const DefineBitsLossless&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Fonts and text

struct KerningRecord {
    uint16_t code1 = 0;
    uint16_t code2 = 0;
    int16_t adjustment = 0;
    bool operator==(const KerningRecord&) const = default;
};

struct FontLayout {
    uint16_t ascent = 0;
    uint16_t descent = 0;
    int16_t leading = 0;
    std::vector<int16_t> advances;  // one per glyph
    std::vector<TwipsRect> bounds;  // one per glyph
    std::vector<KerningRecord> kerning;
    bool operator==(const FontLayout&) const = default;
};

// DefineFont (version 1: glyph outlines only; names and codes come from DefineFontInfo),
// DefineFont2 (2) and DefineFont3 (3, outlines in 1/20 twips: 1024 units per em scaled by 20).
// Glyph outlines are shape records drawn with fill style 1 and no line style.
struct DefineFont {
    uint16_t id = 0;
    uint8_t version = 1;
    bool shiftJis = false;
    bool smallText = false;
    bool ansi = false;
    bool wideOffsets = false;  // as read; the writer chooses the width it needs
    bool wideCodes = false;
    bool italic = false;
    bool bold = false;
    uint8_t languageCode = 0;
    std::string name;
    std::vector<ShapeRecords> glyphs;
    std::vector<uint16_t> codeTable;  // one per glyph (versions 2 and 3)
    std::optional<FontLayout> layout;
    bool operator==(const DefineFont&) const = default;
};

// DefineFontInfo / DefineFontInfo2 (2: with language code; codes always 16-bit).
struct DefineFontInfo {
    uint16_t fontId = 0;
    uint8_t version = 1;
    std::string name;
    bool smallText = false;
    bool shiftJis = false;
    bool ansi = false;
    bool italic = false;
    bool bold = false;
    bool wideCodes = false;
    uint8_t languageCode = 0;
    std::vector<uint16_t> codeTable;
    bool operator==(const DefineFontInfo&) const = default;
};

struct AlignZoneData {
    float position = 0;  // FLOAT16 in the file
    float size = 0;
    bool operator==(const AlignZoneData&) const = default;
};

struct AlignZone {
    std::vector<AlignZoneData> data;  // normally two entries: x then y
    bool maskX = false;
    bool maskY = false;
    bool operator==(const AlignZone&) const = default;
};

struct DefineFontAlignZones {
    uint16_t fontId = 0;
    uint8_t csmTableHint = 0;  // 0 thin, 1 medium, 2 thick
    std::vector<AlignZone> zones;
    bool operator==(const DefineFontAlignZones&) const = default;
};

struct DefineFontName {
    uint16_t fontId = 0;
    std::string name;
    std::string copyright;
    bool operator==(const DefineFontName&) const = default;
};

// DefineFont4: a CFF font kept as bytes.
struct DefineFont4 {
    uint16_t id = 0;
    bool hasFontData = false;
    bool italic = false;
    bool bold = false;
    std::string name;
    Bytes data;
    bool operator==(const DefineFont4&) const = default;
};

struct CsmTextSettings {
    uint16_t textId = 0;
    uint8_t useFlashType = 0;  // 0 normal renderer, 1 advanced
    uint8_t gridFit = 0;       // 0 none, 1 pixel, 2 subpixel
    float thickness = 0;
    float sharpness = 0;
    bool operator==(const CsmTextSettings&) const = default;
};

struct GlyphEntry {
    uint32_t index = 0;
    int32_t advance = 0;  // twips
    bool operator==(const GlyphEntry&) const = default;
};

// TEXTRECORD. Absent optionals keep the previous record's value. `height` (twips) comes with a
// font.
struct TextRecord {
    std::optional<uint16_t> fontId;
    std::optional<Rgba> color;
    std::optional<int16_t> xOffset;
    std::optional<int16_t> yOffset;
    uint16_t height = 0;
    std::vector<GlyphEntry> glyphs;
    bool operator==(const TextRecord&) const = default;
};

// DefineText (1: RGB colours) / DefineText2 (2: RGBA).
struct DefineText {
    uint16_t id = 0;
    uint8_t version = 1;
    TwipsRect bounds;
    Matrix matrix;
    std::vector<TextRecord> records;
    bool operator==(const DefineText&) const = default;
};

enum class TextAlign : uint8_t { Left = 0, Right = 1, Center = 2, Justify = 3 };

struct EditTextLayout {
    TextAlign align = TextAlign::Left;
    uint16_t leftMargin = 0;
    uint16_t rightMargin = 0;
    uint16_t indent = 0;
    int16_t leading = 0;
    bool operator==(const EditTextLayout&) const = default;
};

struct DefineEditText {
    uint16_t id = 0;
    TwipsRect bounds;
    bool wordWrap = false;
    bool multiline = false;
    bool password = false;
    bool readOnly = false;
    bool autoSize = false;
    bool noSelect = false;
    bool border = false;
    bool wasStatic = false;
    bool html = false;
    bool useOutlines = false;
    std::optional<uint16_t> fontId;
    std::optional<std::string> fontClass;  // a font by class name instead of id
    uint16_t fontHeight = 0;               // twips; present with fontId or fontClass
    std::optional<Rgba> textColor;
    std::optional<uint16_t> maxLength;
    std::optional<EditTextLayout> layout;
    std::string variableName;
    std::optional<std::string> initialText;
    bool operator==(const DefineEditText&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Filters and blend modes

enum class BlendMode : uint8_t {
    Normal = 0,  // 0 and 1 both mean normal; the file's value is kept
    Normal1 = 1,
    Layer = 2,
    Multiply = 3,
    Screen = 4,
    Lighten = 5,
    Darken = 6,
    Difference = 7,
    Add = 8,
    Subtract = 9,
    Invert = 10,
    Alpha = 11,
    Erase = 12,
    Overlay = 13,
    HardLight = 14,
};

// Shared fields of the shadow, glow and bevel filters. Blur, angle (radians) and distance are
// 16.16 fixed in the file, strength 8.8.
struct DropShadowFilter {
    Rgba color;
    double blurX = 0, blurY = 0, angle = 0, distance = 0, strength = 1;
    bool innerShadow = false, knockout = false, compositeSource = true;
    uint8_t passes = 1;
    bool operator==(const DropShadowFilter&) const = default;
};

struct BlurFilter {
    double blurX = 0, blurY = 0;
    uint8_t passes = 1;
    bool operator==(const BlurFilter&) const = default;
};

struct GlowFilter {
    Rgba color;
    double blurX = 0, blurY = 0, strength = 1;
    bool innerGlow = false, knockout = false, compositeSource = true;
    uint8_t passes = 1;
    bool operator==(const GlowFilter&) const = default;
};

struct BevelFilter {
    Rgba shadowColor;
    Rgba highlightColor;
    double blurX = 0, blurY = 0, angle = 0, distance = 0, strength = 1;
    bool innerShadow = false, knockout = false, compositeSource = true, onTop = false;
    uint8_t passes = 1;
    bool operator==(const BevelFilter&) const = default;
};

// GradientGlow and GradientBevel share this layout.
struct GradientFilter {
    std::vector<GradientStop> stops;
    double blurX = 0, blurY = 0, angle = 0, distance = 0, strength = 1;
    bool innerShadow = false, knockout = false, compositeSource = true, onTop = false;
    uint8_t passes = 1;
    bool operator==(const GradientFilter&) const = default;
};
struct GradientGlowFilter : GradientFilter {
    bool operator==(const GradientGlowFilter&) const = default;
};
struct GradientBevelFilter : GradientFilter {
    bool operator==(const GradientBevelFilter&) const = default;
};

struct ConvolutionFilter {
    uint8_t matrixX = 0;
    uint8_t matrixY = 0;
    float divisor = 1;
    float bias = 0;
    std::vector<float> matrix;  // matrixX * matrixY values, row by row
    Rgba defaultColor;
    bool clamp = false;
    bool preserveAlpha = false;
    bool operator==(const ConvolutionFilter&) const = default;
};

struct ColorMatrixFilter {
    std::array<float, 20> matrix{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    bool operator==(const ColorMatrixFilter&) const = default;
};

// The filter id in the file is the variant index (0 drop shadow ... 7 gradient bevel).
using Filter =
    std::variant<DropShadowFilter, BlurFilter, GlowFilter, BevelFilter, GradientGlowFilter,
                 ConvolutionFilter, ColorMatrixFilter, GradientBevelFilter>;

// ---------------------------------------------------------------------------------------------
// Display list control

// Clip event flags (CLIPEVENTFLAGS) as a 32-bit word: bit 31 is ClipEventKeyUp ... in file order,
// i.e. the first flag byte in bits 31..24. SWF 5 files store only the upper two bytes.
namespace ClipEvent {
constexpr uint32_t KeyUp = 1u << 31, KeyDown = 1u << 30, MouseUp = 1u << 29, MouseDown = 1u << 28,
                   MouseMove = 1u << 27, Unload = 1u << 26, EnterFrame = 1u << 25, Load = 1u << 24,
                   DragOver = 1u << 23, RollOut = 1u << 22, RollOver = 1u << 21,
                   ReleaseOutside = 1u << 20, Release = 1u << 19, Press = 1u << 18,
                   Initialize = 1u << 17, Data = 1u << 16, Construct = 1u << 10, KeyPress = 1u << 9,
                   DragOut = 1u << 8;
}  // namespace ClipEvent

struct ClipActionRecord {
    uint32_t events = 0;  // ClipEvent flags
    uint8_t keyCode = 0;  // with ClipEvent::KeyPress
    Bytes actions;        // AVM1 action records, raw
    bool operator==(const ClipActionRecord&) const = default;
};

struct ClipActions {
    uint32_t allEvents = 0;
    std::vector<ClipActionRecord> records;
    bool operator==(const ClipActions&) const = default;
};

// PlaceObject (1), PlaceObject2 (2), PlaceObject3 (3). Version 1 always has a character and a
// matrix. `move` is PlaceFlagMove: modify the object at `depth` instead of placing a new one.
struct PlaceObject {
    uint8_t version = 2;
    uint16_t depth = 0;
    bool move = false;
    std::optional<uint16_t> characterId;
    std::optional<Matrix> matrix;
    std::optional<ColorTransform> colorTransform;
    std::optional<uint16_t> ratio;
    std::optional<std::string> name;
    std::optional<uint16_t> clipDepth;
    std::optional<ClipActions> clipActions;
    // Version 3.
    bool hasImage = false;
    std::optional<std::string> className;
    std::optional<std::vector<Filter>> filters;
    std::optional<BlendMode> blendMode;
    std::optional<bool> cacheAsBitmap;
    std::optional<bool> visible;
    std::optional<Rgba> backgroundColor;
    bool operator==(const PlaceObject&) const = default;
};

// RemoveObject (1, with the character id) / RemoveObject2 (2).
struct RemoveObject {
    uint8_t version = 2;
    uint16_t depth = 0;
    uint16_t characterId = 0;  // version 1
    bool operator==(const RemoveObject&) const = default;
};

struct ShowFrame {
    bool operator==(const ShowFrame&) const = default;
};

struct FrameLabel {
    std::string name;
    bool anchor = false;  // SWF 6+ named anchor
    bool operator==(const FrameLabel&) const = default;
};

struct SceneEntry {
    uint32_t frameOffset = 0;  // 0-based frame of the main timeline
    std::string name;
    bool operator==(const SceneEntry&) const = default;
};

struct FrameLabelEntry {
    uint32_t frame = 0;  // 0-based
    std::string label;
    bool operator==(const FrameLabelEntry&) const = default;
};

struct DefineSceneAndFrameLabelData {
    std::vector<SceneEntry> scenes;
    std::vector<FrameLabelEntry> labels;
    bool operator==(const DefineSceneAndFrameLabelData&) const = default;
};

struct SetBackgroundColor {
    Rgba color;
    bool operator==(const SetBackgroundColor&) const = default;
};

struct DefineScalingGrid {
    uint16_t characterId = 0;
    TwipsRect splitter;
    bool operator==(const DefineScalingGrid&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Buttons

struct ButtonRecord {
    bool stateUp = false;
    bool stateOver = false;
    bool stateDown = false;
    bool stateHitTest = false;
    uint16_t characterId = 0;
    uint16_t depth = 0;
    Matrix matrix;
    ColorTransform colorTransform;  // DefineButton2 only
    std::vector<Filter> filters;    // DefineButton2, SWF 8+
    BlendMode blendMode = BlendMode::Normal;
    bool operator==(const ButtonRecord&) const = default;
};

// Button transition conditions (BUTTONCONDACTION) as the 16-bit word in file order: the first byte
// in bits 15..8. The key code (ButtonCondKeyCode) sits in bits 7..1.
namespace ButtonCondition {
constexpr uint16_t IdleToOverDown = 1u << 15, OutDownToIdle = 1u << 14,
                   OutDownToOverDown = 1u << 13, OverDownToOutDown = 1u << 12,
                   OverDownToOverUp = 1u << 11, OverUpToOverDown = 1u << 10, OverUpToIdle = 1u << 9,
                   IdleToOverUp = 1u << 8, OverDownToIdle = 1u << 0;
inline uint8_t KeyCode(uint16_t conditions) {
    return static_cast<uint8_t>((conditions >> 1) & 0x7F);
}
}  // namespace ButtonCondition

struct ButtonAction {
    uint16_t conditions = ButtonCondition::OverDownToOverUp;  // DefineButton: release only
    Bytes actions;                                            // AVM1 action records, raw
    bool operator==(const ButtonAction&) const = default;
};

// DefineButton (1) / DefineButton2 (2).
struct DefineButton {
    uint16_t id = 0;
    uint8_t version = 2;
    bool trackAsMenu = false;
    std::vector<ButtonRecord> records;
    std::vector<ButtonAction> actions;
    bool operator==(const DefineButton&) const = default;
};

struct DefineButtonCxform {
    uint16_t buttonId = 0;
    ColorTransform colorTransform;
    bool operator==(const DefineButtonCxform&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Sound

struct SoundEnvelopePoint {
    uint32_t position44 = 0;  // in 44.1 kHz samples
    uint16_t leftLevel = 0;   // 0..32768
    uint16_t rightLevel = 0;
    bool operator==(const SoundEnvelopePoint&) const = default;
};

// SOUNDINFO.
struct SoundInfo {
    bool syncStop = false;
    bool syncNoMultiple = false;
    std::optional<uint32_t> inPoint;
    std::optional<uint32_t> outPoint;
    std::optional<uint16_t> loopCount;
    std::optional<std::vector<SoundEnvelopePoint>> envelope;
    bool operator==(const SoundInfo&) const = default;
};

// Sound formats (SoundFormat / StreamSoundCompression).
namespace SoundFormat {
constexpr uint8_t PcmNativeEndian = 0, Adpcm = 1, Mp3 = 2, PcmLittleEndian = 3, Nellymoser16k = 4,
                  Nellymoser8k = 5, Nellymoser = 6, G711ALaw = 7, G711MuLaw = 8, Speex = 11;
}  // namespace SoundFormat

// Rate index: 0 = 5.5 kHz, 1 = 11 kHz, 2 = 22 kHz, 3 = 44 kHz.
struct DefineSound {
    uint16_t id = 0;
    uint8_t format = 0;
    uint8_t rate = 0;
    bool is16Bit = false;
    bool stereo = false;
    uint32_t sampleCount = 0;
    Bytes data;
    bool operator==(const DefineSound&) const = default;
};

// StartSound (1, by id) / StartSound2 (2, by class name).
struct StartSound {
    uint8_t version = 1;
    uint16_t soundId = 0;
    std::string className;
    SoundInfo info;
    bool operator==(const StartSound&) const = default;
};

struct DefineButtonSound {
    uint16_t buttonId = 0;
    // Sounds for OverUpToIdle, IdleToOverUp, OverUpToOverDown, OverDownToOverUp; id 0 = none.
    std::array<uint16_t, 4> soundIds{};
    std::array<SoundInfo, 4> infos{};
    bool operator==(const DefineButtonSound&) const = default;
};

// SoundStreamHead (1) / SoundStreamHead2 (2).
struct SoundStreamHead {
    uint8_t version = 1;
    uint8_t playbackRate = 0;
    bool playback16Bit = true;
    bool playbackStereo = false;
    uint8_t format = 0;
    uint8_t streamRate = 0;
    bool stream16Bit = true;
    bool streamStereo = false;
    uint16_t samplesPerBlock = 0;
    int16_t latencySeek = 0;  // MP3 only
    bool operator==(const SoundStreamHead&) const = default;
};

struct SoundStreamBlock {
    Bytes data;
    bool operator==(const SoundStreamBlock&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Video

namespace VideoCodec {
constexpr uint8_t SorensonH263 = 2, ScreenVideo = 3, Vp6 = 4, Vp6Alpha = 5, ScreenVideo2 = 6;
}  // namespace VideoCodec

struct DefineVideoStream {
    uint16_t id = 0;
    uint16_t frameCount = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t deblocking = 0;  // 0 use the packet's setting, 1 off, 2..7 levels
    bool smoothing = false;
    uint8_t codec = 0;
    bool operator==(const DefineVideoStream&) const = default;
};

struct VideoFrame {
    uint16_t streamId = 0;
    uint16_t frame = 0;
    Bytes data;
    bool operator==(const VideoFrame&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Scripts

struct DoAction {
    Bytes actions;  // AVM1 action records, raw
    bool operator==(const DoAction&) const = default;
};

struct DoInitAction {
    uint16_t spriteId = 0;
    Bytes actions;
    bool operator==(const DoInitAction&) const = default;
};

// DoABC (tag 82: flags and name) or the older tag 72 (`hasHeader` false: data only).
struct DoAbc {
    bool hasHeader = true;
    uint32_t flags = 0;
    std::string name;
    Bytes data;
    bool operator==(const DoAbc&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Assets, metadata and settings

struct AssetEntry {
    uint16_t id = 0;
    std::string name;
    bool operator==(const AssetEntry&) const = default;
};

struct ExportAssets {
    std::vector<AssetEntry> assets;
    bool operator==(const ExportAssets&) const = default;
};

// ImportAssets (1) / ImportAssets2 (2).
struct ImportAssets {
    uint8_t version = 1;
    std::string url;
    std::vector<AssetEntry> assets;
    bool operator==(const ImportAssets&) const = default;
};

struct SymbolClass {
    std::vector<AssetEntry> symbols;
    bool operator==(const SymbolClass&) const = default;
};

struct DefineBinaryData {
    uint16_t id = 0;
    Bytes data;
    bool operator==(const DefineBinaryData&) const = default;
};

// FileAttributes flags.
struct FileAttributes {
    bool useDirectBlit = false;
    bool useGpu = false;
    bool hasMetadata = false;
    bool actionScript3 = false;
    bool useNetwork = false;
    bool operator==(const FileAttributes&) const = default;
};

struct Metadata {
    std::string xml;
    bool operator==(const Metadata&) const = default;
};

struct ScriptLimits {
    uint16_t maxRecursionDepth = 256;
    uint16_t scriptTimeoutSeconds = 15;
    bool operator==(const ScriptLimits&) const = default;
};

struct SetTabIndex {
    uint16_t depth = 0;
    uint16_t tabIndex = 0;
    bool operator==(const SetTabIndex&) const = default;
};

// Protect, EnableDebugger (1) and EnableDebugger2 (2): an optional MD5 password hash.
struct Protect {
    std::optional<std::string> password;
    bool operator==(const Protect&) const = default;
};

struct EnableDebugger {
    uint8_t version = 1;
    std::string password;
    bool operator==(const EnableDebugger&) const = default;
};

struct ProductInfo {
    uint32_t productId = 0;
    uint32_t edition = 0;
    uint8_t majorVersion = 0;
    uint8_t minorVersion = 0;
    uint64_t build = 0;
    uint64_t compilationDate = 0;  // milliseconds since 1970
    bool operator==(const ProductInfo&) const = default;
};

// A tag kept as bytes: unknown codes, tags with no meaning for playback (DebugID, ...), and tags
// that failed to parse (the reader reports those).
struct RawTag {
    uint16_t code = 0;
    Bytes data;
    bool operator==(const RawTag&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Tags

struct Tag;

// DefineSprite: a movie clip with its own timeline of control tags.
struct DefineSprite {
    uint16_t id = 0;
    uint16_t frameCount = 0;
    std::vector<Tag> tags;  // without the End tag
    bool operator==(const DefineSprite&) const;
};

using TagBody =
    std::variant<RawTag, ShowFrame, PlaceObject, RemoveObject, FrameLabel, SetBackgroundColor,
                 DefineShape, DefineMorphShape, DefineBitsJpeg, JpegTables, DefineBitsLossless,
                 DefineFont, DefineFontInfo, DefineFontAlignZones, DefineFontName, DefineFont4,
                 CsmTextSettings, DefineText, DefineEditText, DefineButton, DefineButtonCxform,
                 DefineButtonSound, DefineSprite, DefineSound, StartSound, SoundStreamHead,
                 SoundStreamBlock, DefineVideoStream, VideoFrame, DoAction, DoInitAction, DoAbc,
                 ExportAssets, ImportAssets, SymbolClass, DefineBinaryData,
                 DefineSceneAndFrameLabelData, DefineScalingGrid, FileAttributes, Metadata,
                 ScriptLimits, SetTabIndex, Protect, EnableDebugger, ProductInfo>;

struct Tag {
    uint16_t code = 0;  // the tag code as read (see TagCode)
    size_t offset = 0;  // where the tag header starts in the uncompressed file
    TagBody body;
    bool operator==(const Tag& other) const { return code == other.code && body == other.body; }
    TagCode Code() const { return static_cast<TagCode>(code); }
};

inline bool DefineSprite::operator==(const DefineSprite& other) const {
    return id == other.id && frameCount == other.frameCount && tags == other.tags;
}

// The character id a definition tag defines, or nullopt for control tags.
std::optional<uint16_t> DefinedCharacterId(const TagBody& body);

}  // namespace flash::swf
