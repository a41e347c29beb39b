#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/files/text_error.h"

// The script language of the headless back-end: one command a line, blank
// lines and lines starting with '#' ignored.
//
//   key NAME          one key (see keys::key_from_name); Ctrl+Q is a Quit,
//                     as in a window
//   text STRING       types every character after the space that follows "text"
//   move X Y          moves the pointer; X and Y in framebuffer pixels
//   press X Y         moves there and presses the left button
//   release X Y       moves there and releases it
//   click X Y         press, then release
//   passes N          the next N polls that do not wait see no input
//   screenshot FILE   writes the screen as a PNG
//   dump FILE         writes what the program's dump hook returns
//   quit              the window was closed
namespace endplate::platform {

struct ScriptCommand {
    enum class Kind { Key, Text, Move, Press, Release, Click, Passes, Screenshot, Dump, Quit };
    Kind kind = Kind::Key;
    int line = 0;                // 1 for the first line of the file
    std::uint16_t key = 0;       // Key
    std::string text;            // Text: code page 437; Screenshot and Dump: the file name
    int x = 0;                   // Move, Press, Release, Click
    int y = 0;
    long long count = 0;         // Passes

    bool operator==(const ScriptCommand&) const = default;
};

// A line that cannot be read: "s.txt:7: unknown command "kye"" (describe()).
using ScriptError = TextError;

// Reads a whole script, named `file` in its errors; the first line it cannot
// read is the error.
std::variant<std::vector<ScriptCommand>, ScriptError> parse_script(std::string_view text, std::string_view file = {});

}  // namespace endplate::platform
