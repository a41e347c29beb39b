#pragma once

// Resource file descriptions in JSON: what uirc compiles and uirdump prints.
// The schema is documented in tools/uirc/README.md.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/files/text_error.h"
#include "ui/resource/writer.h"

namespace endplate::uir::description {

using Json = nlohmann::ordered_json;

// A description that cannot be compiled: `path` is the JSON pointer of the
// value at fault ("/panels/0/controls/3/attributes/max_length"), empty for
// the whole description; for text that is not JSON, `line` and `column`
// give the place instead. The caller names the file.
using DescriptionError = platform::TextError;

// The deepest nesting of arrays and objects a description may have. The
// schema's deepest value, a colour of a trace of a strip chart, lies ten
// levels down; this leaves room, and refuses before it is built what only a
// hostile file would nest.
inline constexpr int max_description_depth = 64;
// The largest description read: twice the largest resource file the kit
// reads, so that the dump of any such file, pictures embedded as hex,
// compiles back.
inline constexpr std::size_t description_size_limit = 32u << 20;

// The JSON text of a description (comments allowed). Text that is not JSON,
// a number beyond the range of a double, and nesting deeper than
// max_description_depth are errors at the line and column of the fault.
std::variant<Json, DescriptionError> parse_description(std::string_view text);

// The file a description describes. Files it names (pictures, fonts) are
// read relative to `base_directory`, each only when it is a regular file of
// at most the size the format can hold. The version is the description's
// "version", or 5 when it has none.
std::variant<ResourceFile, DescriptionError> from_json(const Json& description,
                                                       const std::filesystem::path& base_directory);

// Called for data that the description keeps in a file of its own (the PCX
// image of a picture): given a suggested file name and the bytes, it saves
// them and returns the name to write into the description, or an empty
// string to have the bytes embedded as hex instead.
using FileSink = std::function<std::string(const std::string& suggested_name, const std::vector<std::uint8_t>& data)>;

// The description of a whole file (the header included, for information).
Json to_json(const ResourceFile& file, const ResourceFileHeader* header = nullptr, const FileSink& sink = {});
// One panel or menu bar as the description writes it; `name` prefixes the
// names of picture files.
Json panel_to_json(const PanelRecord& panel, const FileSink& sink = {}, const std::string& name = "panel");
Json menu_bar_to_json(const MenuBarRecord& bar);
Json header_to_json(const ResourceFileHeader& header);

// `j` as indented text, with arrays of plain values kept on one line.
std::string pretty(const Json& j);

// Text of the file (code page 437 bytes) to UTF-8 and back; a character
// the code page does not have is a DescriptionError at `where`.
std::string cp437_to_utf8(std::string_view bytes);
std::variant<std::string, DescriptionError> utf8_to_cp437(std::string_view text, const std::string& where);

}  // namespace endplate::uir::description
