#include "platform/backends/script.h"

#include <array>
#include <cctype>
#include <charconv>
#include <optional>

#include "platform/backends/keys.h"
#include "platform/drawing/cp437.h"

namespace endplate::platform {

namespace {

// Coordinates beyond any display are surely typing mistakes.
constexpr int max_coordinate = 32767;
constexpr long long max_passes = 1'000'000'000;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Splits off the first blank-separated word of `s`.
std::string_view next_word(std::string_view* s) {
    while (!s->empty() && is_blank(s->front())) s->remove_prefix(1);
    std::size_t n = 0;
    while (n < s->size() && !is_blank((*s)[n])) ++n;
    std::string_view word = s->substr(0, n);
    s->remove_prefix(n);
    return word;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::optional<long long> parse_count(std::string_view word, long long max) {
    long long value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || ec != std::errc() || end != word.data() + word.size() || value < 0 || value > max) {
        return std::nullopt;
    }
    return value;
}

struct CommandName {
    std::string_view name;
    ScriptCommand::Kind kind;
};

constexpr std::array<CommandName, 10> command_names = {{
    {"key", ScriptCommand::Kind::Key},
    {"text", ScriptCommand::Kind::Text},
    {"move", ScriptCommand::Kind::Move},
    {"press", ScriptCommand::Kind::Press},
    {"release", ScriptCommand::Kind::Release},
    {"click", ScriptCommand::Kind::Click},
    {"passes", ScriptCommand::Kind::Passes},
    {"screenshot", ScriptCommand::Kind::Screenshot},
    {"dump", ScriptCommand::Kind::Dump},
    {"quit", ScriptCommand::Kind::Quit},
}};

// Reads the arguments of one command from `rest`, the line after the command
// word; returns an error message or an empty string.
std::string read_arguments(std::string_view word, std::string_view rest, ScriptCommand* command) {
    using Kind = ScriptCommand::Kind;
    const std::string name(word);
    switch (command->kind) {
    case Kind::Key: {
        const std::string_view key_name = next_word(&rest);
        if (key_name.empty()) return "'key' needs a key name";
        if (!trim(rest).empty()) return "unexpected text after the key name " + quote(key_name);
        auto key = keys::key_from_name(key_name);
        if (!key) return "unknown key " + quote(key_name);
        command->key = *key;
        return {};
    }
    case Kind::Text: {
        // One blank separates the word from the text; every other character
        // up to the end of the line is typed, blanks included.
        if (!rest.empty()) rest.remove_prefix(1);
        if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
        if (rest.empty()) return "'text' needs the characters to type";
        if (const Utf8Check bad = check_utf8(rest); bad.fault != Utf8Fault::None) {
            return "'text' has " + std::string(describe(bad.fault)) + " at byte " + std::to_string(bad.offset + 1) +
                   " of its text";
        }
        if (!keys::utf8_to_cp437(rest, &command->text)) {
            return "'text' has a character that code page 437 lacks";
        }
        return {};
    }
    case Kind::Move:
    case Kind::Press:
    case Kind::Release:
    case Kind::Click: {
        const std::string_view x = next_word(&rest);
        const std::string_view y = next_word(&rest);
        if (y.empty()) return "'" + name + "' needs two coordinates X Y";
        if (!trim(rest).empty()) return "unexpected text after " + quote(name + " " + std::string(x) + " " + std::string(y));
        auto px = parse_count(x, max_coordinate);
        auto py = parse_count(y, max_coordinate);
        if (!px) return "bad coordinate " + quote(x) + " (a whole number from 0 to 32767)";
        if (!py) return "bad coordinate " + quote(y) + " (a whole number from 0 to 32767)";
        command->x = static_cast<int>(*px);
        command->y = static_cast<int>(*py);
        return {};
    }
    case Kind::Passes: {
        const std::string_view n = next_word(&rest);
        if (n.empty()) return "'passes' needs a count";
        if (!trim(rest).empty()) return "unexpected text after " + quote("passes " + std::string(n));
        auto count = parse_count(n, max_passes);
        if (!count) return "bad count " + quote(n) + " (a whole number from 0 to 1000000000)";
        command->count = *count;
        return {};
    }
    case Kind::Screenshot:
    case Kind::Dump: {
        const std::string_view file = trim(rest);
        if (file.empty()) return "'" + name + "' needs a file name";
        command->text = std::string(file);
        return {};
    }
    case Kind::Quit:
        if (!trim(rest).empty()) return "unexpected text after 'quit'";
        return {};
    }
    return "unknown command " + quote(name);
}

}  // namespace

std::variant<std::vector<ScriptCommand>, ScriptError> parse_script(std::string_view text, std::string_view file) {
    const auto error = [&](int line, std::string what) { return ScriptError{std::string(file), line, 0, {}, std::move(what)}; };
    std::vector<ScriptCommand> commands;
    int line_number = 0;
    while (!text.empty()) {
        ++line_number;
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);

        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (trim(line).empty() || line.front() == '#') continue;

        std::string_view rest = line;
        const std::string_view word = next_word(&rest);
        const std::string name = lower(word);
        ScriptCommand command;
        command.line = line_number;
        bool known = false;
        for (const CommandName& c : command_names) {
            if (c.name == name) {
                command.kind = c.kind;
                known = true;
            }
        }
        if (!known) return error(line_number, "unknown command " + quote(word));
        if (std::string message = read_arguments(word, rest, &command); !message.empty()) {
            return error(line_number, std::move(message));
        }
        commands.push_back(std::move(command));
    }
    return commands;
}

}  // namespace endplate::platform
