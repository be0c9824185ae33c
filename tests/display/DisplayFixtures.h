// Small movies for the display tests, built with the project's SWF writer: solid rectangles,
// placements, frame action bytes, and pixel reading from rendered frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flash/display/MoviePlayer.h"
#include "flash/render/Renderer.h"
#include "flash/swf/Types.h"
#include "flash/swf/Writer.h"

namespace display_fixtures {

using namespace flash;

// A DefineShape3 rectangle (twips) filled with one colour (0xRRGGBBAA).
inline swf::DefineShape RectShape(uint16_t id, int x0, int y0, int x1, int y1, uint32_t rgba) {
    swf::DefineShape shape;
    shape.id = id;
    shape.version = 3;
    // Bounds are listed xmin, xmax, ymin, ymax, the same order Movie uses for the frame size, and
    // are in twips like the edges.
    shape.bounds = {x0, x1, y0, y1};
    swf::FillStyle fill;
    fill.color = swf::Rgba::FromRgba(rgba);
    shape.styles.fills.push_back(fill);
    swf::StyleChangeRecord start;
    start.moveTo = std::make_pair(x0, y0);
    // Fill style indices count from 1, so 1 selects the single fill pushed above.
    start.fillStyle1 = 1;
    shape.records.push_back(start);
    // Edges are deltas from the current point, and the four sum to zero so the outline closes at
    // (x0, y0); for 0,0 to 200,200 they are +200 across, +200 down, -200 back and -200 up.
    shape.records.push_back(swf::StraightEdgeRecord{x1 - x0, 0});
    shape.records.push_back(swf::StraightEdgeRecord{0, y1 - y0});
    shape.records.push_back(swf::StraightEdgeRecord{x0 - x1, 0});
    shape.records.push_back(swf::StraightEdgeRecord{0, y0 - y1});
    return shape;
}

// Offsets are in twips, 20 to a pixel, so Translate(1000, 1000) shifts by 50 px and Translate(250,
// 250) by 12.5 px; the other matrix fields keep their defaults.
inline swf::Matrix Translate(int tx, int ty) {
    swf::Matrix m;
    m.tx = tx;
    m.ty = ty;
    return m;
}

// A version 2 placement that puts character `id` at `depth`; the matrix defaults to a
// value-initialised Matrix.
inline swf::PlaceObject Place(uint16_t depth, uint16_t id, swf::Matrix matrix = {}) {
    swf::PlaceObject p;
    p.version = 2;
    p.depth = depth;
    p.characterId = id;
    p.matrix = matrix;
    return p;
}

// Sets move without a character id, so it changes the object already at `depth` (here its matrix)
// instead of placing a new one.
inline swf::PlaceObject Move(uint16_t depth, swf::Matrix matrix) {
    swf::PlaceObject p;
    p.version = 2;
    p.depth = depth;
    p.move = true;
    p.matrix = matrix;
    return p;
}

// Sets both move and a character id, which swaps the character shown at an occupied depth and
// keeps the rest of its placement.
inline swf::PlaceObject Replace(uint16_t depth, uint16_t id) {
    swf::PlaceObject p;
    p.version = 2;
    p.depth = depth;
    p.move = true;
    p.characterId = id;
    return p;
}

inline swf::RemoveObject Remove(uint16_t depth) {
    swf::RemoveObject r;
    r.version = 2;
    r.depth = depth;
    return r;
}

inline swf::FrameLabel Label(std::string name) {
    swf::FrameLabel l;
    l.name = std::move(name);
    return l;
}

// The tag code comes from encoding the body with EncodeTag and keeping only the code, so it
// matches what the writer produces for that body type.
inline swf::Tag AsTag(swf::TagBody body) {
    swf::Tag tag;
    tag.body = std::move(body);
    tag.code = swf::EncodeTag(tag.body, 10).code;
    return tag;
}

// Each ShowFrame body adds one to frameCount and is also kept as a tag, so {Place, Place,
// ShowFrame} yields a one-frame sprite holding three tags.
inline swf::DefineSprite Sprite(uint16_t id, std::vector<swf::TagBody> bodies) {
    swf::DefineSprite sprite;
    sprite.id = id;
    for (auto& body : bodies) {
        if (std::holds_alternative<swf::ShowFrame>(body)) ++sprite.frameCount;
        sprite.tags.push_back(AsTag(std::move(body)));
    }
    return sprite;
}

// AVM1 action bytes.
class Actions {
public:
    // Appends a bare one-byte action with no length field; only codes below 0x80 are written this
    // way by the helpers here.
    Actions& Op(uint8_t code) {
        bytes_.push_back(code);
        return *this;
    }
    Actions& Stop() { return Op(0x07); }
    Actions& Play() { return Op(0x06); }
    Actions& NextFrame() { return Op(0x04); }
    Actions& PreviousFrame() { return Op(0x05); }
    // The frame index is zero-based and stored little-endian, so GotoFrame(2) writes 02 00 and
    // lands on the third frame.
    Actions& GotoFrame(uint16_t zeroBased) {
        Record(0x81, {uint8_t(zeroBased), uint8_t(zeroBased >> 8)});
        return *this;
    }
    Actions& GoToLabel(const std::string& label) { return StringRecord(0x8C, label); }
    Actions& SetTarget(const std::string& path) { return StringRecord(0x8B, path); }
    // The payload starts with the type byte 0 for a string, then the text and its terminator:
    // "end" becomes 00 'e' 'n' 'd' 00, a length of 5.
    Actions& PushString(const std::string& s) {
        std::vector<uint8_t> payload{0};
        payload.insert(payload.end(), s.begin(), s.end());
        payload.push_back(0);
        Record(0x96, payload);
        return *this;
    }
    // Type byte 7 followed by the value in little-endian order; the unsigned cast keeps negative
    // values as two's complement, so -1 writes FF FF FF FF.
    Actions& PushInt(int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        Record(0x96, {7, uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)});
        return *this;
    }
    // The frame is taken from the stack, so a push must come first; the flag byte 1 keeps the
    // timeline playing after the jump.
    Actions& GotoFrame2(bool play) {
        Record(0x9F, {uint8_t(play ? 1 : 0)});
        return *this;
    }
    // Writes the code, a little-endian 16-bit payload length and the payload; it is public so
    // callers can emit raw records the helpers do not cover.
    Actions& Record(uint8_t code, std::vector<uint8_t> payload) {
        bytes_.push_back(code);
        bytes_.push_back(uint8_t(payload.size()));
        bytes_.push_back(uint8_t(payload.size() >> 8));
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
        return *this;
    }
    // Works on a copy and appends the closing 0 byte there, so the builder is unchanged and can be
    // built again, as ActionMovie does from const references.
    swf::DoAction Build() const {
        swf::DoAction action;
        action.actions = bytes_;
        action.actions.push_back(0);
        return action;
    }

private:
    // Unlike PushString there is no type byte, only the text and its terminator.
    Actions& StringRecord(uint8_t code, const std::string& s) {
        std::vector<uint8_t> payload(s.begin(), s.end());
        payload.push_back(0);
        return Record(code, payload);
    }
    // Records appended so far, without the closing 0 byte that Build adds.
    std::vector<uint8_t> bytes_;
};

// A movie of the given size (pixels) and rate whose tags are `bodies`, ShowFrame included.
inline std::vector<uint8_t> Movie(std::vector<swf::TagBody> bodies, int width = 100,
                                  int height = 100, uint16_t frameRate256 = 24 << 8,
                                  uint8_t version = 10) {
    swf::MovieHeader header;
    header.version = version;
    // Pixels become twips at 20 each, so the default 100 px gives 2000.
    header.frameSize = {0, width * 20, 0, height * 20};
    // The rate is counted in 1/256 frames per second, so the default 24 << 8 means 24 fps.
    header.frameRate = frameRate256;
    swf::MovieWriter writer(header);
    // Bodies are written in list order, and each ShowFrame closes the current frame, so tags
    // between two ShowFrames belong to one frame.
    for (const auto& body : bodies) {
        if (std::holds_alternative<swf::ShowFrame>(body)) {
            writer.ShowFrame();
        } else {
            writer.Add(body);
        }
    }
    return writer.Finish();
}

inline swf::SetBackgroundColor Background(uint32_t rgb) {
    swf::SetBackgroundColor b;
    b.color = swf::Rgba::FromRgb(rgb);
    return b;
}

// A BGRX picture of a player's stage at its own size (or the given one).
struct Picture {
    int width = 0;
    int height = 0;
    // Four bytes per pixel, rows top to bottom with no padding, blue first and the fourth byte
    // unused.
    std::vector<uint8_t> bgrx;
    // 0xRRGGBB at a pixel.
    uint32_t At(int x, int y) const {
        // There is no bounds check; for width 100, At(1, 0) reads from byte 4. Bytes 2, 1 and 0
        // hold red, green and blue.
        const uint8_t* p = &bgrx[(size_t(y) * width + x) * 4];
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
};

inline Picture Render(display::MoviePlayer& player, int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    // The buffer starts zeroed, and every call builds a fresh renderer and picture.
    picture.bgrx.assign(size_t(width) * height * 4, 0);
    auto renderer = render::CreateSoftwareRenderer();
    render::RenderTarget target;
    target.pixels = picture.bgrx.data();
    target.width = width;
    target.height = height;
    target.stride = width * 4;
    // Both rectangles span the whole target, starting at 0, 0.
    player.Render(*renderer, target, {0, 0, width, height}, {0, 0, width, height});
    return picture;
}

// True when two 0xRRGGBB colours differ by at most `tolerance` per channel.
inline bool Near(uint32_t a, uint32_t b, int tolerance = 2) {
    // Compares blue, green and red at shifts 0, 8 and 16 and ignores the top byte; with tolerance
    // 2, 0xFF0000 and 0xFD0102 count as near.
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = (a >> shift) & 0xFF;
        const int cb = (b >> shift) & 0xFF;
        // Both signed differences are checked in place of an absolute value.
        if (ca - cb > tolerance || cb - ca > tolerance) return false;
    }
    return true;
}

}  // namespace display_fixtures
