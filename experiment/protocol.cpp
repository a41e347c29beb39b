#include "experiment/protocol.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "experiment/shortest_decimal.h"

namespace endplate::run {

namespace {

using model::ModelConstants;

// The dialog limits are those of resources/zel.json: one concentration
// control serves all four ions, one the six drugs.
constexpr std::array<SettingInfo, setting_count> setting_table{{
    {"na", Action::set_sodium, SettingGroup::bath, "sodium", "mM", "sodium_mM",
     ModelConstants::sodium_default, 0.01, 300.0, "ion_dialog", "IonValue"},
    {"k", Action::set_potassium, SettingGroup::bath, "potassium", "mM", "potassium_mM",
     ModelConstants::potassium_default, 0.01, 300.0, "ion_dialog", "IonValue"},
    {"ca", Action::set_calcium, SettingGroup::bath, "calcium", "mM", "calcium_mM",
     ModelConstants::calcium_default, 0.01, 300.0, "ion_dialog", "IonValue"},
    {"mg", Action::set_magnesium, SettingGroup::bath, "magnesium", "mM", "magnesium_mM",
     ModelConstants::magnesium_default, 0.01, 300.0, "ion_dialog", "IonValue"},
    {"tub", Action::set_tubocurarine, SettingGroup::drugs, "tubocurarine", "mol/l",
     "tubocurarine_M", 0.0, 0.0, 0.001, "drug_dialog", "DrugValue"},
    {"ttx", Action::set_tetrodotoxin, SettingGroup::drugs, "tetrodotoxin", "mol/l",
     "tetrodotoxin_M", 0.0, 0.0, 0.001, "drug_dialog", "DrugValue"},
    {"ctx", Action::set_mu_conotoxin, SettingGroup::drugs, "mu-conotoxin", "mol/l",
     "mu_conotoxin_M", 0.0, 0.0, 0.001, "drug_dialog", "DrugValue"},
    {"neo", Action::set_neostigmine, SettingGroup::drugs, "neostigmine", "mol/l",
     "neostigmine_M", 0.0, 0.0, 0.001, "drug_dialog", "DrugValue"},
    {"dap", Action::set_diaminopyridine, SettingGroup::drugs, "3,4-diaminopyridine", "mol/l",
     "diaminopyridine_M", 0.0, 0.0, 0.001, "drug_dialog", "DrugValue"},
    {"linc", Action::set_lincomycin, SettingGroup::drugs, "lincomycin", "mol/l",
     "lincomycin_M", 0.0, 0.0, 0.001, "drug_dialog", "DrugValue"},
    // The dialog shows the pulse as the student thinks of it: depolarising
    // nanoamperes and milliseconds, 2 and 1 at start-up.
    {"amp", Action::set_amplitude, SettingGroup::pulse, "the pulse amplitude", "nA",
     "amplitude_nA", 2.0, -5.0, 50.0, "stimulus_dialog", "StimulusAmplitude"},
    {"dur", Action::set_duration, SettingGroup::pulse, "the pulse duration", "ms", "duration_ms",
     1.0, 0.0, 14.0, "stimulus_dialog", "StimulusDuration"},
}};

static_assert([] {
    for (std::size_t i = 0; i < setting_table.size(); ++i) {
        if (static_cast<std::size_t>(setting_table[i].action) != i) return false;
    }
    return true;
}(), "the setting table follows the order of Action");

bool is_separator(char c) {
    return c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
           c == '\f';
}

// A word of the text in a message: a short excerpt, its control characters
// escaped.
std::string quoted(std::string_view text) { return platform::quote(text); }

std::string shortest_text(double v) {
    char text[max_number_length];
    return std::string(text, write_number(text, v));
}

// A whole number that fills the text, no sign.
template <class Whole>
std::errc read_whole(std::string_view text, Whole& value) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::errc::invalid_argument;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec == std::errc{} && ptr != end) return std::errc::invalid_argument;
    return ec;
}

// Reads one word into command; returns an error line or an empty string.
// The K of nerve@K, direct@K or resume@K (`rest`, after the '@'): a step
// of the sweep, 0 to sweep_steps - 1.
std::string read_pause_step(std::string_view word, std::string_view rest, Command& command) {
    if (!rest.empty() && rest.front() == '-') return quoted(word) + ": the step must not be negative";
    long number = 0;
    const std::errc ec = read_whole(rest, number);
    if (ec != std::errc{} && ec != std::errc::result_out_of_range) {
        return quoted(word) + ": " + quoted(rest) + " is not a whole number";
    }
    if (ec == std::errc::result_out_of_range || number >= ModelConstants::sweep_steps) {
        return quoted(word) + ": the step must lie between 0 and " + std::to_string(ModelConstants::sweep_steps - 1);
    }
    command.pause_step = static_cast<int>(number);
    return {};
}

std::string read_word(std::string_view word, Command& command) {
    if (const auto eq = word.find('='); eq != std::string_view::npos) {
        const std::string_view name = word.substr(0, eq);
        const std::string_view value = word.substr(eq + 1);
        if (name == "quantal-begin") {
            command.action = Action::quantal_begin;
            const std::errc ec = read_whole(value, command.count);
            if (ec != std::errc{} && ec != std::errc::result_out_of_range) {
                return quoted(word) + ": " + quoted(value) + " is not a whole number";
            }
            if (ec != std::errc{} || command.count < min_quantal_batch || command.count > max_quantal_batch) {
                return quoted(word) + ": a batch asks for " + std::to_string(min_quantal_batch) + " to " +
                       std::to_string(max_quantal_batch) + " sweeps";
            }
            return {};
        }
        if (name == "seed") {
            command.action = Action::seed;
            const std::errc ec = read_whole(value, command.seed);
            if (ec == std::errc::result_out_of_range) {
                return quoted(word) + ": the seed must lie between 0 and 18446744073709551615";
            }
            if (ec != std::errc{}) return quoted(word) + ": " + quoted(value) + " is not a whole number";
            return {};
        }
        if (name == "unknown") {
            if (value.size() != 1 || value[0] < 'X' || value[0] > 'Z') {
                return quoted(word) + ": an unknown is called X, Y or Z";
            }
            command.action = Action::apply_unknown;
            command.unknown = value[0];
            return {};
        }
        for (const SettingInfo& s : setting_table) {
            if (s.word != name) continue;
            command.action = s.action;
            if (!read_number(value, command.value)) {
                return quoted(word) + ": " + quoted(value) + " is not a number";
            }
            return {};
        }
        return "unknown command " + quoted(word);
    }
    if (word == "reset-drugs") {
        command.action = Action::reset_drugs;
        return {};
    }
    if (word == "quantal-end") {
        command.action = Action::quantal_end;
        return {};
    }
    if (word == "curve-point") {
        command.action = Action::curve_point;
        return {};
    }
    if (word == "reset-bath") {
        command.action = Action::reset_bath;
        return {};
    }
    if (word == "resume") {
        command.action = Action::resume;
        return {};
    }
    if (word.starts_with("resume@")) {
        command.action = Action::resume;
        return read_pause_step(word, word.substr(7), command);
    }
    for (const auto& [name, action] : {std::pair{std::string_view("nerve"), Action::nerve_sweeps},
                                       std::pair{std::string_view("direct"), Action::direct_sweeps}}) {
        if (!word.starts_with(name)) continue;
        std::string_view rest = word.substr(name.size());
        command.action = action;
        command.count = 1;
        if (rest.empty()) return {};
        const char mark = rest.front();
        if (mark != '*' && mark != '@') break;
        rest.remove_prefix(1);
        if (mark == '@') return read_pause_step(word, rest, command);
        if (!rest.empty() && rest.front() == '-') return quoted(word) + ": the count must not be negative";
        long number = 0;
        const std::errc ec = read_whole(rest, number);
        if (ec != std::errc{} && ec != std::errc::result_out_of_range) {
            return quoted(word) + ": " + quoted(rest) + " is not a whole number";
        }
        if (ec == std::errc::result_out_of_range || number > max_sweep_count) {
            return quoted(word) + ": at most " + std::to_string(max_sweep_count) + " sweeps";
        }
        command.count = number;
        return {};
    }
    return "unknown command " + quoted(word);
}

bool is_origin_word(std::string_view word) {
    return word == "exercise" || word == "student" || word == "derived-seed" || word == "keep" ||
           word == "clear-kept";
}

std::string_view trimmed_line(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string read_origin_line(std::string_view word, std::string_view rest, int line, ParsedProtocol& parsed) {
    ExerciseOrigin& origin = parsed.origin;
    rest = trimmed_line(rest);
    if (word == "keep" || word == "clear-kept") {
        if (!rest.empty() && rest.front() != '#') return quoted(word) + " stands alone on its line";
        SessionLine mark;
        mark.kind = word == "keep" ? SessionLineKind::keep : SessionLineKind::clear_kept;
        mark.position = parsed.commands.size();
        mark.line = line;
        parsed.session_lines.push_back(mark);
        return {};
    }
    if (word == "derived-seed") {
        if (read_whole(rest, origin.exercise_seed) != std::errc{}) {
            return "\"derived-seed\" takes the exercise's seed, a whole number from 0 to 18446744073709551615";
        }
        origin.seed_derived = true;
        return {};
    }
    if (rest.empty()) return quoted(word) + " names " + (word == "exercise" ? "the exercise" : "the student");
    if (word == "exercise") {
        origin.exercise = std::string(rest);
        origin.exercise_line = line;
    } else {
        origin.student = std::string(rest);
    }
    return {};
}

std::string limits_text(const SettingInfo& s) {
    return shortest_text(s.minimum) + " and " + shortest_text(s.maximum) + " " + std::string(s.unit);
}

}  // namespace

std::span<const SettingInfo, setting_count> settings() { return setting_table; }

Conditions start_up_conditions() {
    Conditions c;
    for (std::size_t i = 0; i < setting_count; ++i) c.values[i] = setting_table[i].start_value;
    return c;
}

void apply_to_conditions(Conditions& conditions, const Command& command) {
    if (command.action == Action::apply_unknown) {
        conditions.unknowns = static_cast<std::uint8_t>(conditions.unknowns | (1u << (command.unknown - 'X')));
        return;
    }
    if (command.action == Action::reset_drugs) conditions.unknowns = 0;
    if (is_setting(command.action)) {
        conditions.values[static_cast<std::size_t>(command.action)] = command.value;
        return;
    }
    const SettingGroup reset = command.action == Action::reset_bath    ? SettingGroup::bath
                               : command.action == Action::reset_drugs ? SettingGroup::drugs
                                                                       : SettingGroup::pulse;
    if (reset == SettingGroup::pulse) return;
    for (std::size_t i = 0; i < setting_count; ++i) {
        if (setting_table[i].group == reset) conditions.values[i] = setting_table[i].start_value;
    }
}

ParsedProtocol parse_protocol(std::string_view text) {
    ParsedProtocol parsed;
    std::size_t pos = 0;
    int line = 1;
    int paused_at = -1;  // the step a nerve@K, direct@K or resume@K left its sweep at
    bool in_batch = false;
    bool batch_ended = false;  // a batch ended and no curve-point took it yet
    const auto fail = [&](std::string error) {
        parsed.commands.clear();
        parsed.session_lines.clear();
        parsed.error.line = line;
        parsed.error.what = std::move(error);
        return parsed;
    };
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '#') {
            while (pos < text.size() && text[pos] != '\n') ++pos;
            continue;
        }
        if (is_separator(c)) {
            if (c == '\n') ++line;
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && !is_separator(text[end]) && text[end] != '#') ++end;
        const std::string_view word = text.substr(pos, end - pos);
        if (is_session_word(word)) {
            // A session line runs to the end of its line.
            std::size_t last = end;
            while (last < text.size() && text[last] != '\n' && text[last] != '#' && text[last] != ';') ++last;
            SessionLine session_line;
            session_line.position = parsed.commands.size();
            session_line.line = line;
            std::string error = read_session_line(word, text.substr(end, last - end), session_line);
            if (!error.empty()) return fail(std::move(error));
            parsed.session_lines.push_back(session_line);
            pos = last;
            continue;
        }
        if (is_origin_word(word)) {
            // An origin line runs to the end of its line.
            std::size_t last = end;
            while (last < text.size() && text[last] != '\n') ++last;
            std::string error = read_origin_line(word, text.substr(end, last - end), line, parsed);
            if (!error.empty()) return fail(std::move(error));
            pos = last;
            continue;
        }
        Command command;
        command.line = line;
        std::string error = read_word(word, command);
        if (!error.empty()) return fail(std::move(error));
        if (command.action == Action::quantal_begin) {
            if (in_batch) return fail(quoted(word) + ": the batch before has no quantal-end");
            in_batch = true;
            batch_ended = false;
        } else if (command.action == Action::quantal_end) {
            if (!in_batch) return fail(quoted(word) + ": no batch was begun by quantal-begin=N");
            in_batch = false;
            batch_ended = true;
        } else if (command.action == Action::curve_point) {
            if (!batch_ended) return fail(quoted(word) + ": no batch ended just before it");
            batch_ended = false;
        } else if (in_batch && !(command.action == Action::nerve_sweeps && command.pause_step < 0)) {
            return fail(quoted(word) + ": a batch of the quantal analysis holds only whole nerve sweeps");
        }
        if (command.action == Action::resume) {
            if (paused_at < 0) {
                return fail(quoted(word) + ": no sweep was left running by nerve@K or direct@K");
            }
            if (command.pause_step >= 0 && command.pause_step < paused_at) {
                return fail(quoted(word) + ": the sweep already ran " + std::to_string(paused_at) + " steps");
            }
            paused_at = command.pause_step;
        } else if (is_sweep(command.action)) {
            paused_at = command.pause_step;
        }
        parsed.commands.push_back(command);
        pos = end;
    }
    if (in_batch) return fail("the last batch has no quantal-end");
    if (parsed.commands.empty()) return fail("the protocol holds no command");
    return parsed;
}

platform::TextError check_dialog_limits(const ParsedProtocol& protocol) {
    for (const Command& c : protocol.commands) {
        if (!is_setting(c.action)) continue;
        const SettingInfo& s = setting_info(c.action);
        if (c.value >= s.minimum && c.value <= s.maximum) continue;
        const std::string what = c.value < 0.0 && s.minimum >= 0.0
                                     ? " cannot be negative; it must lie between "
                                     : " must lie between ";
        platform::TextError error;
        error.line = c.line;
        error.what = quoted(command_text(c)) + ": " + std::string(s.quantity) + what + limits_text(s) +
                     ", the limits of the simulator's dialog";
        return error;
    }
    return {};
}

namespace {

// Strict UTF-8: no overlong form, surrogate or code point beyond U+10FFFF.
bool valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;  // the limits of the second byte
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if (k == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

std::string session_student(std::string_view text) {
    // Format 1 names the student in its first line ("# endplate session of
    // Ada: 2 sweeps"), format 2 in the line after the version ("# of Ada: 2
    // sweeps").
    const std::string lead_1 = std::string(session_heading) + " of ";
    const std::string lead_2 = "# of ";
    for (std::size_t start = 0; start < text.size() && text[start] == '#';) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::string& lead = line.starts_with(lead_2) ? lead_2 : lead_1;
        if (line.starts_with(lead)) {
            // The name runs to the last ": " (": 4 sweeps"); a name may hold one itself.
            const std::size_t colon = line.rfind(": ");
            if (colon == std::string_view::npos || colon < lead.size()) return {};
            const std::string_view name = line.substr(lead.size(), colon - lead.size());
            return valid_utf8(name) ? std::string(name) : std::string();
        }
        start = end + 1;
    }
    return {};
}

long sweep_count(const ParsedProtocol& protocol) {
    long n = 0;
    for (const Command& c : protocol.commands) {
        if (is_sweep(c.action)) n += c.pause_step >= 0 ? 1 : c.count;
    }
    return n;
}

void apply_setting(model::JunctionModel& model, const Command& command) {
    model::BathConcentrations& bath = model.bath;
    model::DrugConcentrations& drugs = model.drugs;
    const double v = command.value;
    switch (command.action) {
    case Action::set_sodium: bath.sodium = v; break;
    case Action::set_potassium: bath.potassium = v; break;
    case Action::set_calcium: bath.calcium = v; break;
    case Action::set_magnesium: bath.magnesium = v; break;
    case Action::set_tubocurarine: drugs.tubocurarine = v; break;
    case Action::set_tetrodotoxin: drugs.tetrodotoxin = v; break;
    case Action::set_mu_conotoxin: drugs.mu_conotoxin = v; break;
    case Action::set_neostigmine: drugs.neostigmine = v; break;
    case Action::set_diaminopyridine: drugs.diaminopyridine = v; break;
    case Action::set_lincomycin: drugs.lincomycin = v; break;
    // Depolarising is positive on the command line; the model keeps the
    // membrane current, outward positive, in amperes.
    case Action::set_amplitude: model.stimulus.amplitude = v * -1e-09; break;
    case Action::set_duration: model.stimulus.duration = v * 0.001; break;
    case Action::reset_drugs: model::reset_drugs(model); break;
    case Action::reset_bath: model::reset_bath(model); break;
    case Action::seed: model::seed_random_stream(model.random, command.seed); break;
    case Action::nerve_sweeps:
    case Action::direct_sweeps:
    case Action::resume:
    case Action::apply_unknown: break;
    case Action::quantal_begin:
    case Action::quantal_end:
    case Action::curve_point: break;
    }
}

bool read_seed(std::string_view text, std::uint64_t& seed) {
    std::uint64_t value = 0;
    if (read_whole(text, value) != std::errc{}) return false;
    seed = value;
    return true;
}

std::string command_text(const Command& command) {
    if (is_setting(command.action)) {
        return std::string(setting_info(command.action).word) + "=" + shortest_text(command.value);
    }
    switch (command.action) {
    case Action::reset_drugs: return "reset-drugs";
    case Action::reset_bath: return "reset-bath";
    case Action::seed: return "seed=" + std::to_string(command.seed);
    case Action::apply_unknown: return std::string("unknown=") + command.unknown;
    case Action::resume:
        return command.pause_step >= 0 ? "resume@" + std::to_string(command.pause_step) : "resume";
    case Action::quantal_begin: return "quantal-begin=" + std::to_string(command.count);
    case Action::quantal_end: return "quantal-end";
    case Action::curve_point: return "curve-point";
    default: break;
    }
    std::string text = command.action == Action::nerve_sweeps ? "nerve" : "direct";
    if (command.pause_step >= 0) {
        text += '@';
        text += std::to_string(command.pause_step);
    } else if (command.count != 1) {
        text += '*';
        text += std::to_string(command.count);
    }
    return text;
}

}  // namespace endplate::run
