// endplate-run: the junction model without a user interface. It carries out
// one protocol and prints every sweep, for preparing figures.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "model/junction_model.h"
#include "tools/run/protocol.h"

namespace {

using endplate::model::JunctionModel;
using endplate::model::ModelConstants;
using endplate::model::SweepTrace;
using endplate::run::Action;

constexpr const char* demo_protocol = "nerve; tub=2e-6; nerve; direct";

constexpr const char* usage_text =
    "usage: endplate-run [--csv | --summary] PROTOCOL\n"
    "       endplate-run --demo\n"
    "\n"
    "Runs the junction model on one protocol: commands separated by blanks or\n"
    "semicolons, carried out in order on a model at its start-up state.\n"
    "\n"
    "  na=V k=V ca=V mg=V      bath sodium, potassium, calcium, magnesium in mM\n"
    "  tub=V ttx=V ctx=V       tubocurarine, tetrodotoxin, mu-conotoxin in mol/l\n"
    "  neo=V dap=V linc=V      neostigmine, 3,4-diaminopyridine, lincomycin in mol/l\n"
    "  amp=V                   direct pulse amplitude in nA, depolarising positive\n"
    "  dur=V                   direct pulse duration in ms\n"
    "  reset-drugs reset-bath  all drugs to 0; the bath to its defaults\n"
    "  nerve direct            one nerve or direct sweep of 799 steps of 20 us\n"
    "  nerve*N direct*N        N sweeps\n"
    "\n"
    "Output, one sweep after another, numbered from 1:\n"
    "  (default)  one JSON object per sweep and line: sweep, kind, quantal_content,\n"
    "             miniature_step, pulse_end_step and trace (799 potentials in mV)\n"
    "  --csv      a table: step, time_ms (the end of the step) and one column of\n"
    "             potentials in mV per sweep\n"
    "  --summary  per sweep: quantal content, peak potential, step of the peak, and\n"
    "             whether an action potential fired (peak above 0 mV)\n"
    "  --demo     runs \"nerve; tub=2e-6; nerve; direct\" with --summary\n"
    "\n"
    "Example: endplate-run --summary \"nerve*3; tub=2e-6; nerve; amp=7; direct\"\n";

enum class Format { json, csv, summary };

struct Sweep {
    bool nerve = false;
    double quantal_content = 0.0;
    int miniature_step = 0;
    int pulse_end_step = 0;
    SweepTrace trace{};
};

// Seventeen significant digits read back to the same double. JSON has no
// spelling for infinities or NaN; they are written as null.
void put_number(std::FILE* out, double v, bool json) {
    if (json && !std::isfinite(v)) {
        std::fputs("null", out);
    } else {
        std::fprintf(out, "%.17g", v);
    }
}

void print_json(std::FILE* out, int index, const Sweep& s) {
    std::fprintf(out, "{\"sweep\": %d, \"kind\": \"%s\", \"quantal_content\": ", index,
                 s.nerve ? "nerve" : "direct");
    put_number(out, s.quantal_content, true);
    std::fprintf(out, ", \"miniature_step\": %d, \"pulse_end_step\": %d, \"trace\": [",
                 s.miniature_step, s.pulse_end_step);
    for (std::size_t k = 0; k < s.trace.size(); ++k) {
        if (k != 0) std::fputs(", ", out);
        put_number(out, s.trace[k], true);
    }
    std::fputs("]}\n", out);
}

void print_summary_header(std::FILE* out) {
    std::fputs("sweep  kind    quantal_content  peak_mV     peak_step  action_potential\n", out);
}

void print_summary(std::FILE* out, int index, const Sweep& s) {
    // The first step that reaches the highest potential; steps whose
    // potential is not a number take no part.
    double peak = -HUGE_VAL;
    int peak_step = -1;
    for (std::size_t k = 0; k < s.trace.size(); ++k) {
        if (s.trace[k] > peak || (peak_step < 0 && s.trace[k] == peak)) {
            peak = s.trace[k];
            peak_step = static_cast<int>(k);
        }
    }
    // A direct sweep releases no quanta; the model keeps the last nerve count.
    char quanta[32] = "-";
    if (s.nerve) std::snprintf(quanta, sizeof quanta, "%.10g", s.quantal_content);
    if (peak_step < 0) {
        std::fprintf(out, "%-6d %-7s %-16s %-11s %-10s %s\n", index, s.nerve ? "nerve" : "direct",
                     quanta, "nan", "-", "no");
        return;
    }
    std::fprintf(out, "%-6d %-7s %-16s %-11.3f %-10d %s\n", index, s.nerve ? "nerve" : "direct",
                 quanta, peak, peak_step, peak > 0.0 ? "yes" : "no");
}

void print_csv(std::FILE* out, const std::vector<Sweep>& sweeps) {
    std::fputs("step,time_ms", out);
    for (std::size_t i = 0; i < sweeps.size(); ++i) std::fprintf(out, ",sweep%zu", i + 1);
    std::fputc('\n', out);
    for (int k = 0; k < ModelConstants::sweep_steps; ++k) {
        // Whole microseconds, printed as milliseconds without binary noise.
        const int micros = (k + 1) * 20;
        std::fprintf(out, "%d,%d.%02d", k, micros / 1000, (micros % 1000) / 10);
        for (const Sweep& s : sweeps) {
            std::fputc(',', out);
            put_number(out, s.trace[static_cast<std::size_t>(k)], false);
        }
        std::fputc('\n', out);
    }
}

Sweep run_sweep(JunctionModel& model, Action action) {
    if (action == Action::nerve_sweeps) {
        endplate::model::start_nerve_sweep(model);
    } else {
        endplate::model::start_direct_sweep(model);
    }
    while (model.sweep.running) endplate::model::advance_sweep(model);
    Sweep s;
    s.nerve = action == Action::nerve_sweeps;
    s.quantal_content = model.sweep.quantal_content;
    s.miniature_step = model.sweep.miniature_step;
    s.pulse_end_step = model.sweep.pulse_end_step;
    s.trace = model.trace;
    return s;
}

int usage_error(const char* message) {
    if (message != nullptr) std::fprintf(stderr, "endplate-run: %s\n", message);
    std::fputs(usage_text, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Format format = Format::json;
    bool format_given = false;
    bool demo = false;
    const char* protocol_text = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage_text, stdout);
            return 0;
        }
        if (arg == "--csv" || arg == "--summary") {
            const Format f = arg == "--csv" ? Format::csv : Format::summary;
            if (format_given && f != format) return usage_error("--csv and --summary exclude each other");
            format = f;
            format_given = true;
        } else if (arg == "--demo") {
            demo = true;
        } else if (arg.starts_with("--")) {
            const std::string message = "unknown option \"" + std::string(arg) + "\"";
            return usage_error(message.c_str());
        } else if (protocol_text != nullptr) {
            return usage_error("give the protocol as one argument (quote it)");
        } else {
            protocol_text = argv[i];
        }
    }
    if (demo) {
        if (protocol_text != nullptr) return usage_error("--demo takes no protocol");
        protocol_text = demo_protocol;
        if (!format_given) format = Format::summary;
    }
    if (protocol_text == nullptr) return usage_error(nullptr);

    // Everything is read before anything runs, so a bad protocol prints nothing.
    const endplate::run::ParsedProtocol protocol = endplate::run::parse_protocol(protocol_text);
    if (!protocol.ok()) {
        std::fprintf(stderr, "endplate-run: %s\n", protocol.error.c_str());
        return 2;
    }

    JunctionModel model;
    endplate::model::init_model(model);
    std::vector<Sweep> kept;  // only the table needs every sweep at the end
    int index = 0;
    if (format == Format::summary) print_summary_header(stdout);
    for (const endplate::run::Command& command : protocol.commands) {
        if (command.action != Action::nerve_sweeps && command.action != Action::direct_sweeps) {
            endplate::run::apply_setting(model, command);
            continue;
        }
        for (long n = 0; n < command.count; ++n) {
            Sweep s = run_sweep(model, command.action);
            ++index;
            switch (format) {
            case Format::json: print_json(stdout, index, s); break;
            case Format::summary: print_summary(stdout, index, s); break;
            case Format::csv: kept.push_back(s); break;
            }
        }
    }
    if (format == Format::csv) print_csv(stdout, kept);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "endplate-run: writing the output failed: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
