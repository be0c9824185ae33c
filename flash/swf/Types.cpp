#include "flash/swf/Types.h"

namespace flash::swf {

std::optional<uint16_t> DefinedCharacterId(const TagBody& body) {
    return std::visit(
        [](const auto& record) -> std::optional<uint16_t> {
            using T = std::decay_t<decltype(record)>;
            if constexpr (std::is_same_v<T, DefineShape> || std::is_same_v<T, DefineMorphShape> ||
                          std::is_same_v<T, DefineBitsJpeg> ||
                          std::is_same_v<T, DefineBitsLossless> || std::is_same_v<T, DefineFont> ||
                          std::is_same_v<T, DefineFont4> || std::is_same_v<T, DefineText> ||
                          std::is_same_v<T, DefineEditText> || std::is_same_v<T, DefineButton> ||
                          std::is_same_v<T, DefineSprite> || std::is_same_v<T, DefineSound> ||
                          std::is_same_v<T, DefineVideoStream> ||
                          std::is_same_v<T, DefineBinaryData>) {
                return record.id;
            } else {
                return std::nullopt;
            }
        },
        body);
}

}  // namespace flash::swf
