// Encoders for the records several tags share; the inverse of RecordReaders_p.h.
#pragma once

#include "flash/swf/Types.h"
#include "flash/swf/Writer.h"

namespace flash::swf::detail {

void WriteGradient(ByteWriter& w, const Gradient& g, int shapeVersion, bool focal);
void WriteFillStyle(ByteWriter& w, const FillStyle& f, int shapeVersion);
void WriteLineStyle(ByteWriter& w, const LineStyle& l, int shapeVersion);
void WriteShapeStyles(ByteWriter& w, const ShapeStyles& styles, int shapeVersion);
// Shape records and the end record, byte-aligned after. Index widths are the smallest that hold
// the style counts and every index used; `writeWidths` puts them first (a SHAPE record).
void WriteShapeRecords(ByteWriter& w, const ShapeRecords& records, int shapeVersion,
                       size_t fillCount, size_t lineCount, bool writeWidths);
void WriteMorphShapeBody(ByteWriter& w, const DefineMorphShape& m);

void WriteFilterList(ByteWriter& w, const std::vector<Filter>& filters);
void WriteSoundInfo(ByteWriter& w, const SoundInfo& info);
void WriteClipActions(ByteWriter& w, const ClipActions& clip, uint8_t swfVersion);

}  // namespace flash::swf::detail
