#include "tools/run/protocol.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace endplate::run {

namespace {

struct SettingName {
    std::string_view name;
    Action action;
};

constexpr std::array<SettingName, 12> setting_names{{
    {"na", Action::set_sodium},
    {"k", Action::set_potassium},
    {"ca", Action::set_calcium},
    {"mg", Action::set_magnesium},
    {"tub", Action::set_tubocurarine},
    {"ttx", Action::set_tetrodotoxin},
    {"ctx", Action::set_mu_conotoxin},
    {"neo", Action::set_neostigmine},
    {"dap", Action::set_diaminopyridine},
    {"linc", Action::set_lincomycin},
    {"amp", Action::set_amplitude},
    {"dur", Action::set_duration},
}};

// A carriage return separates words too, so text with CRLF line ends reads the same; the parser
// counts lines by the line feed alone.
bool is_separator(char c) {
    return c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
           c == '\f';
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// A finite decimal number that fills the whole text.
bool read_number(std::string_view text, double& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc{} && ptr == end && std::isfinite(value);
}

// Reads one word into command; returns an error line or an empty string.
std::string read_word(std::string_view word, Command& command) {
    if (const auto eq = word.find('='); eq != std::string_view::npos) {
        const std::string_view name = word.substr(0, eq);
        const std::string_view value = word.substr(eq + 1);
        for (const SettingName& s : setting_names) {
            if (s.name != name) continue;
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
    if (word == "reset-bath") {
        command.action = Action::reset_bath;
        return {};
    }
    for (const auto& [name, action] : {std::pair{std::string_view("nerve"), Action::nerve_sweeps},
                                       std::pair{std::string_view("direct"), Action::direct_sweeps}}) {
        if (!word.starts_with(name)) continue;
        std::string_view rest = word.substr(name.size());
        if (rest.empty()) {
            command.action = action;
            command.count = 1;
            return {};
        }
        if (rest.front() != '*') break;
        rest.remove_prefix(1);
        if (!rest.empty() && rest.front() == '-') {
            return quoted(word) + ": the count must not be negative";
        }
        const char* end = rest.data() + rest.size();
        long count = 0;
        const auto [ptr, ec] = std::from_chars(rest.data(), end, count);
        if (rest.empty() || ptr != end || (ec != std::errc{} && ec != std::errc::result_out_of_range)) {
            return quoted(word) + ": " + quoted(rest) + " is not a whole number";
        }
        if (ec == std::errc::result_out_of_range || count > max_sweep_count) {
            return quoted(word) + ": at most " + std::to_string(max_sweep_count) + " sweeps";
        }
        command.action = action;
        command.count = count;
        return {};
    }
    return "unknown command " + quoted(word);
}

}  // namespace

ParsedProtocol parse_protocol(std::string_view text) {
    ParsedProtocol parsed;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (is_separator(text[pos])) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && !is_separator(text[end])) ++end;
        Command command;
        std::string error = read_word(text.substr(pos, end - pos), command);
        if (!error.empty()) {
            parsed.commands.clear();
            parsed.error = std::move(error);
            return parsed;
        }
        parsed.commands.push_back(command);
        pos = end;
    }
    if (parsed.commands.empty()) parsed.error = "the protocol holds no command";
    return parsed;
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
    case Action::nerve_sweeps:
    case Action::direct_sweeps: break;
    }
}

}  // namespace endplate::run
