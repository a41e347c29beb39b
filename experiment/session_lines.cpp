#include "experiment/session_lines.h"

#include <charconv>
#include <vector>

#include "model/junction_model.h"

namespace endplate::run {

namespace {

constexpr std::string_view preset_words[] = {"wide", "medium", "narrow"};

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r')) ++pos;
        std::size_t end = pos;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r') ++end;
        if (end > pos) words.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

template <class T>
bool whole(std::string_view text, T& value) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size();
}

// "3:120" or "3:120/512".
bool read_place(std::string_view text, CursorPlace& place) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    const std::size_t slash = text.find('/', colon);
    const std::string_view point = text.substr(colon + 1, slash == std::string_view::npos ? slash : slash - colon - 1);
    place.steps = model::ModelConstants::sweep_steps;
    if (slash != std::string_view::npos && !whole(text.substr(slash + 1), place.steps)) return false;
    if (!whole(text.substr(0, colon), place.sweep) || !whole(point, place.point)) return false;
    return place.sweep >= 1 && place.steps >= 1 && place.steps <= model::ModelConstants::sweep_steps &&
           place.point >= 0 && place.point < place.steps;
}

}  // namespace

int session_version(std::string_view text) {
    constexpr std::string_view lead = "# endplate session";
    if (!text.starts_with(lead)) return 0;
    std::string_view rest = text.substr(lead.size());
    rest = rest.substr(0, rest.find('\n'));
    if (!rest.starts_with(' ')) return 1;
    rest.remove_prefix(1);
    int version = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), version);
    if (ec != std::errc{} || end == rest.data() || (end != rest.data() + rest.size() && *end != ' ')) return 1;
    return version;
}

std::string_view range_word(RangePreset preset) { return preset_words[static_cast<std::size_t>(preset)]; }

bool is_session_word(std::string_view word) { return word == "record" || word == "range"; }

std::string read_session_line(std::string_view word, std::string_view rest, SessionLine& line) {
    const std::vector<std::string_view> words = words_of(rest);
    if (word == "range") {
        line.kind = SessionLineKind::range;
        for (std::size_t i = 0; i < std::size(preset_words); ++i) {
            if (words.size() == 1 && words[0] == preset_words[i]) {
                line.range = static_cast<RangePreset>(i);
                return {};
            }
        }
        return "\"range\" takes one of wide, medium, narrow";
    }
    line.kind = SessionLineKind::record;
    const char* usage = "\"record\" takes two cursor places SWEEP:POINT[/STEPS] (a point below the steps, "
                        "at most 799) and perhaps active=2";
    if (words.size() < 2 || words.size() > 3) return usage;
    for (std::size_t i = 0; i < 2; ++i) {
        if (!read_place(words[i], line.row.cursors[i])) return usage;
    }
    line.row.active = 0;
    if (words.size() == 3) {
        if (words[2] == "active=2") {
            line.row.active = 1;
        } else if (words[2] != "active=1") {
            return usage;
        }
    }
    return {};
}

std::string session_line_text(const SessionLine& line) {
    switch (line.kind) {
    case SessionLineKind::range: return std::string("range ").append(range_word(line.range));
    case SessionLineKind::keep: return "keep";
    case SessionLineKind::clear_kept: return "clear-kept";
    case SessionLineKind::record: break;
    }
    std::string text = "record";
    for (const CursorPlace& c : line.row.cursors) {
        text += ' ' + std::to_string(c.sweep) + ':' + std::to_string(c.point);
        if (c.steps != model::ModelConstants::sweep_steps) text += '/' + std::to_string(c.steps);
    }
    if (line.row.active == 1) text += " active=2";
    return text;
}

}  // namespace endplate::run
