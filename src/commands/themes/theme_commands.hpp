#pragma once
// The theme commands: thin handlers over the theme repository. Their storage errors read
// "error de base de datos: …", "tema ilegible: …" or the repository's own message.
#include "core/dispatcher.hpp"
#include "domain/theme.hpp"

namespace orlenta::commands::themes {

CallResult list_themes(Call& call);
CallResult save_theme(Call& call);
CallResult duplicate_theme(Call& call);
CallResult delete_theme(Call& call);
CallResult set_default_theme(Call& call);

// list_themes, save_theme, duplicate_theme, delete_theme and set_default_theme.
void register_commands(CommandTable& table);

}  // namespace orlenta::commands::themes

namespace orlenta {

// The `theme` of save_theme, read by the theme document's own rules.
template <>
struct RecordReader<themes::Theme> {
    static themes::Theme read(const Json& json);
};

}  // namespace orlenta
