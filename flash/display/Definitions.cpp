#include "flash/display/Definitions.h"

#include <string>
#include <unordered_map>

#include "flash/display/Button.h"
#include "flash/display/Convert.h"
#include "flash/display/Graphic.h"
#include "flash/display/Library.h"
#include "flash/display/MorphShape.h"
#include "flash/display/MovieClip.h"
#include "flash/display/Player.h"
#include "flash/display/ShapeConversion.h"

namespace flash::display {
namespace {

struct DefinitionPass {
    Player& player;
    Library& library;
    std::unordered_map<uint16_t, swf::ColorTransform> buttonTransforms;
    BitmapLookup bitmaps;

    void Collect(std::span<const swf::Tag> tags) {
        for (const auto& tag : tags) {
            if (const auto* cxform = std::get_if<swf::DefineButtonCxform>(&tag.body)) {
                buttonTransforms.emplace(cxform->buttonId, cxform->colorTransform);
            } else if (const auto* grid = std::get_if<swf::DefineScalingGrid>(&tag.body)) {
                library.SetScalingGrid(grid->characterId, ToRender(grid->splitter));
            } else if (const auto* tables = std::get_if<swf::JpegTables>(&tag.body)) {
                if (library.JpegTables().empty()) library.SetJpegTables(tables->data);
            } else if (const auto* sprite = std::get_if<swf::DefineSprite>(&tag.body)) {
                Collect(sprite->tags);
            }
        }
    }

    void Add(CharacterPtr character) {
        const uint16_t id = character->Id();
        if (!library.Add(std::move(character))) {
            player.Log("character " + std::to_string(id) + " defined twice; first kept");
        }
    }

    void Define(std::span<const swf::Tag> tags) {
        for (const auto& tag : tags) {
            std::visit([&](const auto& record) { Define(record); }, tag.body);
        }
    }

    void Define(const swf::DefineShape& shape) {
        Add(std::make_shared<ShapeCharacter>(shape.id, ConvertShape(shape, bitmaps)));
    }
    void Define(const swf::DefineMorphShape& morph) {
        Add(std::make_shared<MorphShapeCharacter>(morph, bitmaps));
    }
    void Define(const swf::DefineSprite& sprite) {
        Add(std::make_shared<SpriteCharacter>(sprite.id,
                                              Timeline::Build(sprite.tags, sprite.frameCount)));
        Define(sprite.tags);
    }
    void Define(const swf::DefineButton& button) {
        auto character = std::make_shared<ButtonCharacter>(button);
        if (auto it = buttonTransforms.find(button.id); it != buttonTransforms.end()) {
            character->SetColorTransform(it->second);
        }
        Add(std::move(character));
    }
    void Define(const swf::DefineVideoStream& video) { library.NoteUnplayable(video.id, "video"); }
    template <typename Other>
    void Define(const Other&) {}
};

}  // namespace

void DefineCharacters(Player& player, Library& library, std::span<const swf::Tag> tags) {
    DefinitionPass pass{player, library, {}, {}};
    const Library* lookup = &library;
    pass.bitmaps = [lookup](uint16_t id) -> render::BitmapPtr {
        auto character = lookup->Find(id);
        return character ? character->FillBitmap() : nullptr;
    };
    pass.Collect(tags);
    pass.Define(tags);
}

}  // namespace flash::display
