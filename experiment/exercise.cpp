#include "experiment/exercise.h"

#include <algorithm>
#include <array>

namespace endplate::run {

namespace {

// One code point from UTF-8, strictly: no overlong forms, no surrogates,
// nothing above U+10FFFF. Returns the bytes taken, 0 for a bad sequence.
std::size_t decode_utf8(std::string_view text, std::size_t at, char32_t& out) {
    std::uint32_t code = 0;
    const std::size_t n = platform::text_error_detail::utf8_sequence(text.substr(at), code);
    out = code;
    return n;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Simple case folding of the scripts a class list is written in: Latin
// (Basic, Latin-1, Extended-A), Greek and Cyrillic. Other letters are
// kept as they are, which is stable, if not folded.
char32_t fold_case(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c >= 0x100 && c <= 0x137 && c % 2 == 0) return c + 1;
    if (c >= 0x139 && c <= 0x148 && c % 2 == 1) return c + 1;
    if (c >= 0x14A && c <= 0x177 && c % 2 == 0) return c + 1;
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E && c % 2 == 1) return c + 1;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    return c;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (is_blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The first word of a line and the rest after it.
std::pair<std::string_view, std::string_view> split_word(std::string_view s) {
    s = trimmed(s);
    std::size_t end = 0;
    while (end < s.size() && !is_blank(s[end])) ++end;
    return {s.substr(0, end), trimmed(s.substr(end))};
}

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    while (true) {
        auto [word, rest] = split_word(s);
        if (word.empty()) return out;
        out.push_back(word);
        s = rest;
    }
}

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

struct DrugName {
    std::string_view name;
    Action action;
};
constexpr std::array<DrugName, 8> drug_names{{
    {"tubocurarine", Action::set_tubocurarine},
    {"tetrodotoxin", Action::set_tetrodotoxin},
    {"mu-conotoxin", Action::set_mu_conotoxin},
    {"neostigmine", Action::set_neostigmine},
    {"3,4-diaminopyridine", Action::set_diaminopyridine},
    {"diaminopyridine", Action::set_diaminopyridine},
    {"lincomycin", Action::set_lincomycin},
    {"conotoxin", Action::set_mu_conotoxin},
}};

class Reader {
public:
    Reader(std::string_view text, const CanShow& can_show) : text_(text), can_show_(can_show) {}

    ReadExercise read() {
        if (text_.size() > max_exercise_bytes) {
            return fail(0, "the file is larger than " + std::to_string(max_exercise_bytes / 1024) +
                               " KiB; an exercise is a short text");
        }
        if (!check_text()) return result_;
        split_lines();
        if (lines_.empty() || trimmed(lines_[0]) != exercise_first_line) {
            return fail(1, "the first line must be \"" + std::string(exercise_first_line) + "\"");
        }
        for (std::size_t i = 1; i < lines_.size(); ++i) {
            line_ = static_cast<int>(i) + 1;
            const std::string_view line = trimmed(lines_[i]);
            if (in_instructions_) {
                if (!instruction_line(line)) return result_;
                continue;
            }
            if (line.empty() || line.front() == '#') continue;
            if (!statement(line)) return result_;
        }
        if (in_instructions_) {
            return fail(instructions_line_, "the instructions have no line \"end\" after them");
        }
        if (!seen("title")) return fail(0, "the exercise has no title line");
        if (!seen("instructions")) return fail(0, "the exercise has no instructions");
        result_.exercise = std::move(exercise_);
        return result_;
    }

private:
    ReadExercise fail(int line, std::string what) {
        result_.exercise.reset();
        result_.error = {};
        result_.error.line = line;
        result_.error.what = std::move(what);
        return result_;
    }

    // UTF-8 throughout, no control characters but tabs and line ends, and
    // only characters the screen can show; the line of the first fault.
    bool check_text() {
        int line = 1;
        for (std::size_t at = 0; at < text_.size();) {
            char32_t c = 0;
            const std::size_t n = decode_utf8(text_, at, c);
            if (n == 0) {
                fail(line, "the text is not UTF-8 (byte " + std::to_string(at) + ")");
                return false;
            }
            at += n;
            if (c == '\n') {
                ++line;
                continue;
            }
            if (c == '\r' || c == '\t') continue;
            if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
                fail(line, "a control character (U+" + hex(c) + ") is not text");
                return false;
            }
            if (can_show_ && !can_show_(c)) {
                fail(line, "the character U+" + hex(c) + " cannot be shown on the screen");
                return false;
            }
        }
        return true;
    }

    static std::string hex(char32_t c) {
        static constexpr char digits[] = "0123456789ABCDEF";
        std::string out;
        for (int shift = c > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) out += digits[(c >> shift) & 0xF];
        return out;
    }

    void split_lines() {
        std::string_view rest = text_;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            lines_.push_back(rest.substr(0, end));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
    }

    static std::size_t characters(std::string_view s) {
        return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    }

    bool once(std::string_view key) {
        if (seen(key)) {
            fail(line_, platform::quote(key) + " is given twice");
            return false;
        }
        seen_.emplace_back(key);
        return true;
    }
    bool seen(std::string_view key) const {
        return std::find(seen_.begin(), seen_.end(), key) != seen_.end();
    }

    bool statement(std::string_view line) {
        if (characters(line) > max_line_characters) {
            fail(line_, "the line is longer than " + std::to_string(max_line_characters) + " characters");
            return false;
        }
        const auto [key, rest] = split_word(line);
        if (key == "title") return title(rest);
        if (key == "start") return start(rest);
        if (key == "seed") return seed(rest);
        if (key == "unknown") return unknown(rest);
        if (key == "hide") return hide(rest);
        if (key == "disable") return disable(rest);
        if (key == "instructions") {
            if (!once(key)) return false;
            if (!rest.empty()) {
                fail(line_, "the instructions start on the line after \"instructions\"");
                return false;
            }
            in_instructions_ = true;
            instructions_line_ = line_;
            return true;
        }
        fail(line_, platform::quote(key) +
                        " is not a statement of an exercise (title, start, seed, unknown, hide, "
                        "disable, instructions)");
        return false;
    }

    bool title(std::string_view rest) {
        if (!once("title")) return false;
        if (rest.empty()) {
            fail(line_, "the title is empty");
            return false;
        }
        if (characters(rest) > max_title_characters) {
            fail(line_, "the title is longer than " + std::to_string(max_title_characters) + " characters");
            return false;
        }
        exercise_.title = std::string(rest);
        return true;
    }

    bool start(std::string_view rest) {
        if (!once("start")) return false;
        const ParsedProtocol parsed = parse_protocol(rest);
        if (!parsed.ok()) {
            fail(line_, parsed.error.what);
            return false;
        }
        for (const Command& c : parsed.commands) {
            if (!is_setting(c.action)) {
                fail(line_, platform::quote(command_text(c)) +
                                " is not a setting: the start names bath ions, drugs and the pulse");
                return false;
            }
        }
        const platform::TextError limits = check_dialog_limits(parsed);
        if (!limits.what.empty()) {
            fail(line_, limits.what);
            return false;
        }
        exercise_.start = parsed.commands;
        for (Command& c : exercise_.start) c.line = line_;
        return true;
    }

    bool seed(std::string_view rest) {
        if (!once("seed")) return false;
        const std::vector<std::string_view> w = words(rest);
        SeedRule rule = SeedRule::fixed;
        std::string_view number;
        if (w.size() == 2 && w[0] == "per-student") {
            rule = SeedRule::per_student;
            number = w[1];
        } else if (w.size() == 1) {
            number = w[0];
        }
        if (!read_seed(number, exercise_.seed)) {
            fail(line_, "the seed must be a whole number from " + std::string(seed_range) +
                            " (\"seed N\" or \"seed per-student N\")");
            return false;
        }
        exercise_.seed_rule = rule;
        return true;
    }

    bool unknown(std::string_view rest) {
        const std::vector<std::string_view> w = words(rest);
        if (w.size() != 3) {
            fail(line_, "an unknown is written \"unknown X DRUG CONCENTRATION\", e.g. "
                        "\"unknown X tubocurarine 1e-6\"");
            return false;
        }
        if (w[0].size() != 1 || w[0][0] < 'X' || w[0][0] > 'Z') {
            fail(line_, "an unknown is called X, Y or Z");
            return false;
        }
        const char letter = w[0][0];
        for (const UnknownDrug& u : exercise_.unknowns) {
            if (u.letter == letter) {
                fail(line_, std::string("unknown ") + letter + " is given twice");
                return false;
            }
        }
        const std::optional<Action> drug = drug_by_name(w[1]);
        if (!drug) {
            fail(line_, platform::quote(w[1]) +
                            " is not a drug (tubocurarine, tetrodotoxin, mu-conotoxin, neostigmine, "
                            "3,4-diaminopyridine, lincomycin)");
            return false;
        }
        const SettingInfo& info = setting_info(*drug);
        const std::string as_setting = std::string(info.word) + "=" + std::string(w[2]);
        const ParsedProtocol parsed = parse_protocol(as_setting);
        if (!parsed.ok() || parsed.commands.size() != 1) {
            fail(line_, platform::quote(w[2]) + " is not a concentration in mol/l");
            return false;
        }
        const platform::TextError limits = check_dialog_limits(parsed);
        if (!limits.what.empty()) {
            fail(line_, limits.what);
            return false;
        }
        exercise_.unknowns.push_back({letter, *drug, parsed.commands.front().value});
        return true;
    }

    bool hide(std::string_view rest) {
        if (!once("hide")) return false;
        const std::vector<std::string_view> w = words(rest);
        if (w.empty()) {
            fail(line_, "\"hide\" names what to hide: m_true, m_expected, regime");
            return false;
        }
        for (std::string_view item : w) {
            if (item == "m_true") {
                exercise_.hide_m_true = true;
            } else if (item == "m_expected") {
                exercise_.hide_m_expected = true;
            } else if (item == "regime") {
                exercise_.hide_regime = true;
            } else {
                fail(line_, platform::quote(item) +
                                " cannot be hidden (m_true, m_expected, regime)");
                return false;
            }
        }
        return true;
    }

    bool disable(std::string_view rest) {
        MenuLock lock;
        lock.line = line_;
        if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
            lock.menu_title = std::string(rest.substr(1, rest.size() - 2));
        } else {
            int id = 0;
            bool digits = !rest.empty() && rest.size() <= 5;
            for (char c : rest) {
                if (c < '0' || c > '9') digits = false;
            }
            if (digits) {
                for (char c : rest) id = id * 10 + (c - '0');
            }
            if (!digits || id > 32767) {
                fail(line_, "\"disable\" takes a command id (0 to 32767) or a menu title in quotes");
                return false;
            }
            lock.command_id = id;
        }
        if (lock.command_id == std::nullopt && lock.menu_title.empty()) {
            fail(line_, "the menu title is empty");
            return false;
        }
        exercise_.disabled.push_back(std::move(lock));
        return true;
    }

    bool instruction_line(std::string_view line) {
        if (line == "end") {
            in_instructions_ = false;
            if (!paragraph_.empty()) exercise_.paragraphs.push_back(std::move(paragraph_));
            paragraph_.clear();
            if (exercise_.paragraphs.empty()) {
                fail(instructions_line_, "the instructions are empty");
                return false;
            }
            if (instruction_lines(exercise_.paragraphs).size() > instruction_rows) {
                fail(instructions_line_, "the instructions take more than " + std::to_string(instruction_rows) +
                                             " lines of " + std::to_string(instruction_columns) +
                                             " characters on the screen");
                return false;
            }
            return true;
        }
        if (characters(line) > max_line_characters) {
            fail(line_, "the line is longer than " + std::to_string(max_line_characters) + " characters");
            return false;
        }
        if (line.empty()) {
            if (!paragraph_.empty()) exercise_.paragraphs.push_back(std::move(paragraph_));
            paragraph_.clear();
            return true;
        }
        if (!paragraph_.empty()) paragraph_ += ' ';
        paragraph_.append(line);
        return true;
    }

    std::string_view text_;
    const CanShow& can_show_;
    std::vector<std::string_view> lines_;
    std::vector<std::string> seen_;
    int line_ = 0;
    bool in_instructions_ = false;
    int instructions_line_ = 0;
    std::string paragraph_;
    Exercise exercise_;
    ReadExercise result_;
};

}  // namespace

ReadExercise parse_exercise(std::string_view text, const CanShow& can_show) {
    return Reader(text, can_show).read();
}

std::vector<std::string> instruction_lines(const std::vector<std::string>& paragraphs) {
    std::vector<std::string> lines;
    const auto width = [](std::string_view s) {
        return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    };
    for (const std::string& paragraph : paragraphs) {
        if (!lines.empty()) lines.emplace_back();
        std::string line;
        for (std::string_view word : words(paragraph)) {
            while (width(word) > instruction_columns) {
                // A word wider than the panel is cut at a character's start.
                if (!line.empty()) lines.push_back(std::move(line));
                line.clear();
                std::size_t cut = 0;
                for (std::size_t n = 0; cut < word.size(); ++cut) {
                    if ((static_cast<unsigned char>(word[cut]) & 0xC0) != 0x80 && n++ == instruction_columns) break;
                }
                lines.emplace_back(word.substr(0, cut));
                word.remove_prefix(cut);
            }
            if (word.empty()) continue;
            if (!line.empty() && width(line) + 1 + width(word) > instruction_columns) {
                lines.push_back(std::move(line));
                line.clear();
            }
            if (!line.empty()) line += ' ';
            line.append(word);
        }
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

bool looks_like_exercise(std::string_view text) {
    const std::size_t end = text.find('\n');
    return trimmed(text.substr(0, end)) == exercise_first_line;
}

std::optional<Action> drug_by_name(std::string_view name) {
    for (const DrugName& d : drug_names) {
        if (d.name == name) return d.action;
    }
    for (const SettingInfo& s : settings()) {
        if (s.group == SettingGroup::drugs && s.word == name) return s.action;
    }
    return std::nullopt;
}

std::string normalised_student_name(std::string_view name) {
    std::string out;
    bool blank = false;
    for (std::size_t at = 0; at < name.size();) {
        char32_t c = 0;
        std::size_t n = decode_utf8(name, at, c);
        if (n == 0) {
            // A byte that is not UTF-8 is kept as the code point of its value,
            // so that every name has one stable spelling.
            c = static_cast<unsigned char>(name[at]);
            n = 1;
        }
        at += n;
        if (c == ' ' || c == '\t' || c == 0xA0) {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        append_utf8(out, fold_case(c));
    }
    return out;
}

std::uint64_t student_seed(std::uint64_t exercise_seed, std::string_view name) {
    std::uint64_t h = mix(exercise_seed);
    for (char b : normalised_student_name(name)) h = mix(h ^ static_cast<unsigned char>(b));
    return h;
}

std::optional<std::uint64_t> exercise_seed_for(const Exercise& exercise, std::string_view name) {
    switch (exercise.seed_rule) {
    case SeedRule::none: return std::nullopt;
    case SeedRule::fixed: return exercise.seed;
    case SeedRule::per_student: return student_seed(exercise.seed, name);
    }
    return std::nullopt;
}

std::vector<Command> opening_commands(const Exercise& exercise, std::optional<std::uint64_t> seed) {
    std::vector<Command> commands;
    if (seed) {
        Command c;
        c.action = Action::seed;
        c.seed = *seed;
        commands.push_back(c);
    }
    commands.insert(commands.end(), exercise.start.begin(), exercise.start.end());
    for (const UnknownDrug& u : exercise.unknowns) {
        Command c;
        c.action = Action::apply_unknown;
        c.unknown = u.letter;
        commands.push_back(c);
    }
    return commands;
}

}  // namespace endplate::run
