/*
 * Builds a movie's library in two passes over its tags. Collect walks every tag, including those
 * inside sprites, and gathers the side tags that refine a definition (button colour transforms and
 * sounds, font infos, CSM text settings, video frames), along with scaling grids, JPEG tables and
 * exported names. These therefore apply wherever they sit relative to the definition they refer
 * to. Define then walks the tags again in file order, turns each definition into a character and
 * attaches what Collect gathered. Its bitmap and font lookups read the library as it fills, so
 * they only see characters added before the current one.
 */
#include "flash/display/Definitions.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "flash/codecs/BitmapDecoder.h"
#include "flash/display/Button.h"
#include "flash/display/SwfToRender.h"
#include "flash/display/DisplayBitmap.h"
#include "flash/display/DisplayText.h"
#include "flash/display/Graphic.h"
#include "flash/display/Library.h"
#include "flash/display/MorphShape.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"
#include "flash/display/ShapeConversion.h"
#include "flash/display/Sound.h"
#include "flash/display/Video.h"

namespace flash::display {
namespace {

// State shared by both passes: the maps are keyed by the character id a side tag refers to, and
// each is read by the matching Define overload.
struct DefinitionPass {
    MoviePlayer& player;
    Library& library;
    int nesting = 0;
    std::unordered_map<uint16_t, swf::ColorTransform> buttonTransforms;
    std::unordered_map<uint16_t, const swf::DefineButtonSound*> buttonSounds;
    std::unordered_map<uint16_t, const swf::DefineFontInfo*> fontInfos;
    std::unordered_map<uint16_t, swf::CsmTextSettings> textSettings;
    std::unordered_map<uint16_t, std::vector<const swf::VideoFrame*>> videoFrames;
    BitmapLookup bitmaps;
    FontLookup fonts;

    void Collect(std::span<const swf::Tag> tags) {
        for (const auto& tag : tags) {
            if (const auto* cxform = std::get_if<swf::DefineButtonCxform>(&tag.body)) {
                // emplace keeps the first DefineButtonCxform for a button and ignores a later one
                // with the same id; button sounds and font infos below work the same way.
                buttonTransforms.emplace(cxform->buttonId, cxform->colorTransform);
            } else if (const auto* sounds = std::get_if<swf::DefineButtonSound>(&tag.body)) {
                buttonSounds.emplace(sounds->buttonId, sounds);
            } else if (const auto* grid = std::get_if<swf::DefineScalingGrid>(&tag.body)) {
                library.SetScalingGrid(grid->characterId, ToRender(grid->splitter));
            } else if (const auto* tables = std::get_if<swf::JpegTables>(&tag.body)) {
                // Only the first JpegTables tag is kept, and every DefineBitsJpeg decoded later
                // uses it.
                if (library.JpegTables().empty()) library.SetJpegTables(tables->data);
            } else if (const auto* csm = std::get_if<swf::CsmTextSettings>(&tag.body)) {
                // Unlike the maps above, a later CsmTextSettings for the same text replaces an
                // earlier one.
                textSettings.insert_or_assign(csm->textId, *csm);
            } else if (const auto* info = std::get_if<swf::DefineFontInfo>(&tag.body)) {
                fontInfos.emplace(info->fontId, info);
            } else if (const auto* frame = std::get_if<swf::VideoFrame>(&tag.body)) {
                // Frames are appended in tag order, so each stream's list keeps file order.
                videoFrames[frame->streamId].push_back(frame);
            } else if (const auto* sprite = std::get_if<swf::DefineSprite>(&tag.body)) {
                // Side tags inside a sprite's timeline go into the same maps as top-level ones.
                Collect(sprite->tags);
            } else if (const auto* exports = std::get_if<swf::ExportAssets>(&tag.body)) {
                for (const auto& asset : exports->assets) library.Export(asset.name, asset.id);
            } else if (const auto* symbols = std::get_if<swf::SymbolClass>(&tag.body)) {
                for (const auto& symbol : symbols->symbols) {
                    library.AddName(symbol.name, symbol.id);
                }
            }
        }
    }

    // The library keeps the first character with a given id; a duplicate is only logged and then
    // dropped.
    void Add(CharacterPtr character) {
        const uint16_t id = character->Id();
        if (!library.Add(std::move(character))) {
            player.Log("character " + std::to_string(id) + " defined twice; first kept");
        }
    }

    // std::visit sends each tag body to the most specific Define overload; bodies without one fall
    // through to the empty template at the end.
    void Define(std::span<const swf::Tag> tags) {
        for (const auto& tag : tags) {
            std::visit([&](const auto& record) { Define(record); }, tag.body);
        }
    }

    void Define(const swf::DefineShape& shape) {
        Add(std::make_shared<ShapeCharacter>(shape.id, ConvertShape(shape, bitmaps),
                                             ToRender(shape.bounds)));
    }
    void Define(const swf::DefineMorphShape& morph) {
        Add(std::make_shared<MorphShapeCharacter>(morph, bitmaps));
    }
    void Define(const swf::DefineSprite& sprite) {
        // The sprite is added before its nested tags are defined, so its id is taken before any
        // character inside it.
        Add(std::make_shared<SpriteCharacter>(
            sprite.id, Timeline::Build(sprite.tags, sprite.frameCount), &library));
        Define(sprite.tags);
    }
    void Define(const swf::DefineButton& button) {
        auto character = std::make_shared<ButtonCharacter>(button);
        if (auto it = buttonTransforms.find(button.id); it != buttonTransforms.end()) {
            character->SetColorTransform(it->second);
        }
        if (auto it = buttonSounds.find(button.id); it != buttonSounds.end()) {
            character->SetSounds(it->second);
        }
        Add(std::move(character));
    }
    void Define(const swf::DefineBitsJpeg& bits) {
        // Decoded with the JPEG tables Collect stored, even when the JpegTables tag comes after
        // this one in the file.
        AddBitmap(bits.id, DecodeBitmap(bits, library.JpegTables()));
    }
    void Define(const swf::DefineBitsLossless& bits) { AddBitmap(bits.id, DecodeBitmap(bits)); }
    void AddBitmap(uint16_t id, BitmapDecodeResult decoded) {
        // A failed decode adds no character, so shapes that fill with this id get null from the
        // bitmap lookup.
        if (!decoded.ok()) {
            player.Log("bitmap " + std::to_string(id) + " not decoded: " + decoded.error);
            return;
        }
        Add(std::make_shared<BitmapCharacter>(id, std::move(decoded.bitmap)));
    }
    void Define(const swf::DefineFont& font) {
        std::shared_ptr<Font> made = Font::FromDefineFont(font);
        if (!made) {
            player.Log("font " + std::to_string(font.id) + " not usable");
            return;
        }
        // A DefineFontInfo gathered by Collect is applied to the font before the font is wrapped
        // in its character.
        if (auto it = fontInfos.find(font.id); it != fontInfos.end()) {
            made->ApplyFontInfo(*it->second);
        }
        Add(std::make_shared<FontCharacter>(font.id, std::move(made)));
    }
    void Define(const swf::DefineText& text) {
        Add(std::make_shared<StaticTextCharacter>(text, fonts));
    }
    void Define(const swf::DefineEditText& text) {
        auto character = std::make_shared<EditTextCharacter>(text, fonts);
        if (auto it = textSettings.find(text.id); it != textSettings.end()) {
            character->SetTextSettings(it->second);
        }
        Add(std::move(character));
    }
    void Define(const swf::DefineSound& sound) { Add(std::make_shared<SoundCharacter>(sound)); }
    void Define(const swf::DefineVideoStream& video) {
        // operator[] gives a stream with no VideoFrame tags an empty frame list.
        Add(std::make_shared<VideoCharacter>(video, videoFrames[video.id]));
    }
    // Imports go through the player with this pass's nesting, which counts the loads that led to
    // this movie.
    void Define(const swf::ImportAssets& import) { player.ImportAssets(library, import, nesting); }
    // Catch-all for tag kinds that define nothing here, including the side tags Collect already
    // handled.
    template <typename Other>
    void Define(const Other&) {}
};

}  // namespace

void DefineCharacters(MoviePlayer& player, Library& library, std::span<const swf::Tag> tags,
                      int nesting) {
    // nesting is the third aggregate member; the five maps start empty, and the lookups are set
    // just below.
    DefinitionPass pass{player, library, nesting, {}, {}, {}, {}, {}};
    const Library* lookup = &library;
    // The lookup keeps a pointer to the library, so it sees characters added later in the pass;
    // for an id that is missing or not a bitmap it gives null.
    pass.bitmaps = [lookup](uint16_t id) -> render::BitmapPtr {
        auto character = lookup->Find(id);
        return character ? character->FillBitmap() : nullptr;
    };
    pass.fonts = [lookup](uint16_t id) -> FontPtr {
        auto character = lookup->FindAs<FontCharacter>(id);
        return character ? character->GetFont() : nullptr;
    };
    // Collect must run first so that Define finds every side tag, whatever its position in the
    // file.
    pass.Collect(tags);
    pass.Define(tags);
}

}  // namespace flash::display
