// Readers for the records that several tags share (styles, shape records, filters, sound info,
// clip actions). Each reads from a ByteReader and leaves it failed, with a reason, on bad data.
#pragma once

#include <vector>

#include "flash/swf/ByteReader.h"
#include "flash/swf/Types.h"

namespace flash::swf::detail {

// Shape-family versions: 1..4 for DefineShape1..4; glyphs read as version 1 without styles.
FillStyle ReadFillStyle(ByteReader& r, int shapeVersion);
LineStyle ReadLineStyle(ByteReader& r, int shapeVersion);
ShapeStyles ReadShapeStyles(ByteReader& r, int shapeVersion);
Gradient ReadGradient(ByteReader& r, int shapeVersion, bool focal);

// Shape records up to and including the end record, starting with the given index widths. Records
// with new styles (shape version 2 and later) switch the widths.
ShapeRecords ReadShapeRecords(ByteReader& r, int shapeVersion, int fillBits, int lineBits);

// A SHAPE: the 4-bit widths, then records (glyphs, morph edges).
ShapeRecords ReadShape(ByteReader& r, int shapeVersion);

MorphFillStyle ReadMorphFillStyle(ByteReader& r);
MorphLineStyle ReadMorphLineStyle(ByteReader& r, int morphVersion);

std::vector<Filter> ReadFilterList(ByteReader& r);
BlendMode ReadBlendMode(ByteReader& r);
SoundInfo ReadSoundInfo(ByteReader& r);
ClipActions ReadClipActions(ByteReader& r, uint8_t swfVersion);

}  // namespace flash::swf::detail
