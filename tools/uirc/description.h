#pragma once

// Resource file descriptions in JSON: what uirc compiles and uirdump prints.
// The schema is documented in tools/uirc/README.md.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/resource/writer.h"

namespace endplate::uir::description {

using Json = nlohmann::ordered_json;

// A description that cannot be compiled; `where` is the JSON pointer of the
// value at fault ("/panels/0/controls/3/attributes/max_length").
class DescriptionError : public std::runtime_error {
public:
    DescriptionError(std::string where, const std::string& what)
        : std::runtime_error(what), where_(std::move(where)) {}
    const std::string& where() const { return where_; }

private:
    std::string where_;
};

// The file a description describes. Files it names (pictures, fonts) are
// read relative to `base_directory`. The version is the description's
// "version", or 5 when it has none.
ResourceFile from_json(const Json& description, const std::filesystem::path& base_directory);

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

// Text of the file (code page 437 bytes) to UTF-8 and back; from_utf8
// throws DescriptionError for a character the code page does not have.
std::string cp437_to_utf8(std::string_view bytes);
std::string utf8_to_cp437(std::string_view text, const std::string& where);

}  // namespace endplate::uir::description
