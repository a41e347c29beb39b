// endplate-run: the junction model without a user interface. It carries out
// one protocol (or a session the simulator saved) and prints every sweep, a
// table of measures, or the quantal analysis of its nerve sweeps.

#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/junction_model.h"
#include "options/command_line.h"
#include "experiment/exercise.h"
#include "platform/drawing/cp437.h"
#include "platform/files/files.h"
#include "experiment/formats.h"
#include "experiment/output.h"
#include "experiment/protocol.h"
#include "experiment/quantal.h"
#include "experiment/results.h"
#include "experiment/shortest_decimal.h"
#include "experiment/sweeps.h"

namespace {

using endplate::model::JunctionModel;
using namespace endplate::run;

// Three sweeps: a nerve sweep without drugs, one under tubocurarine, and a direct one under the
// same drug. The usage text quotes this protocol, so change both together.
constexpr const char* demo_protocol = "nerve; tub=2e-6; nerve; direct";

// A --csv table holds every sweep before its first row is written, 6.4 kB a
// sweep; spreadsheets take few more columns than this anyway.
constexpr long max_csv_sweeps = 10000;
// A saved session is text, one command a line.
constexpr std::size_t max_replay_bytes = 4 << 20;
constexpr std::size_t max_curve_points = 20;
// A class list: one name a line.
constexpr std::size_t max_class_bytes = 1 << 20;
constexpr std::size_t max_class_size = 1000;

constexpr const char* usage_text =
    "usage: endplate-run [--json | --csv | --summary[=csv|tsv]] [--seed N] PROTOCOL\n"
    "       endplate-run [--json | --csv | --summary[=csv|tsv]] [--seed N] --replay FILE\n"
    "       endplate-run --results [--seed N] --replay FILE\n"
    "       endplate-run --quantal [--summation-factor F] [--svg FILE] [--seed N] PROTOCOL\n"
    "       endplate-run --quantal-curve CA,CA,... [--summation-factor F] [--svg FILE]\n"
    "                    [--seed N] PROTOCOL\n"
    "       endplate-run --exercise FILE [--student NAME] [OUTPUT] (PROTOCOL | --replay FILE)\n"
    "       endplate-run --exercise FILE --class NAMES.txt --quantal [...] PROTOCOL\n"
    "       endplate-run --demo | --help | --version\n"
    "\n"
    "Runs the junction model on one protocol: commands separated by blanks,\n"
    "semicolons or line ends, carried out in order on a model at its start-up\n"
    "state; # starts a comment to the end of the line.\n"
    "\n"
    "  na=V k=V ca=V mg=V      bath sodium, potassium, calcium, magnesium in mM\n"
    "  tub=V ttx=V ctx=V       tubocurarine, tetrodotoxin, mu-conotoxin in mol/l\n"
    "  neo=V dap=V linc=V      neostigmine, 3,4-diaminopyridine, lincomycin in mol/l\n"
    "  amp=V                   direct pulse amplitude in nA, depolarising positive\n"
    "  dur=V                   direct pulse duration in ms\n"
    "  reset-drugs reset-bath  all drugs to 0; the bath to its defaults\n"
    "  seed=N                  the random stream starts again from seed N\n"
    "  nerve direct            one nerve or direct sweep of 799 steps of 20 us\n"
    "  nerve*N direct*N        N sweeps\n"
    "  nerve@K direct@K        a sweep that runs K steps; what follows acts from\n"
    "                          step K, until resume runs it to its end\n"
    "  resume@K                runs that sweep on to step K and leaves it running\n"
    "Values outside the limits of the simulator's dialogs are refused:\n"
    "@LIMITS@"
    "\n"
    "Output, one sweep after another, numbered from 1:\n"
    "  --json       (the default) one JSON object per sweep and line: sweep, kind,\n"
    "               diverged, complete, bath, drugs, pulse, quantal_content,\n"
    "               miniature_step, pulse_end_step, changes, trace (the computed\n"
    "               potentials in mV, 799 for a whole sweep)\n"
    "  --csv        '#' lines naming the student (of a replayed session), the\n"
    "               seed and each sweep's conditions and kind, then a\n"
    "               table: time_ms (trace entry k at k x 0.02 ms, from 0.00) and\n"
    "               one column of potentials in mV per sweep; at most 10000 sweeps\n"
    "  --summary    a CSV table (--summary=tsv: tab-separated), a row per sweep:\n"
    "               its conditions, quantal content, the evoked response (peak of\n"
    "               steps 81 to 439, its step and amplitude over the potential at\n"
    "               step 80, fired when above 0 mV) and the miniature (its onset,\n"
    "               amplitude and peak step within 60 steps of onset), then the\n"
    "               time course (peak time, overshoot, threshold, onset, latency,\n"
    "               rise time 10-90 %, half-decay, miniature time) and the quanta\n"
    "               (corrected amplitude over the miniature x 0.94)\n"
    "  --results    the results table the session recorded (its record lines)\n"
    "               as the simulator's Measure panel saves it: a CSV row per\n"
    "               record, the --summary columns of the measured sweep and the\n"
    "               two cursors' sweep, point, time and potential\n"
    "  --quantal    the quantal analysis of the nerve sweeps as JSON, from their\n"
    "               traces alone: failures (below 0.3 x the mean miniature), the\n"
    "               evoked unit, m_failures, m_direct, m_variance, binomial n and\n"
    "               p, raw and corrected for summation, beside m_true (the quanta\n"
    "               drawn) and m_expected (N p of the bath and drugs); the\n"
    "               histogram in quanta with its Poisson and binomial predictions\n"
    "               and their chi-squared tests; at most 1000000 nerve sweeps\n"
    "  --quantal-curve CA,CA,...\n"
    "               the quantal analysis at each calcium value (the protocol must\n"
    "               not set calcium) and the slope of log m against log calcium,\n"
    "               fitted to the failures and to m_direct\n"
    "  --summation-factor F\n"
    "               with --quantal or --quantal-curve: corrects each amplitude v\n"
    "               to v / (1 - F v / (0 mV - baseline)); 0.8 unless given\n"
    "               (McLachlan & Martin 1981), 0 for none, 1 for Martin's form\n"
    "  --svg FILE   with --quantal or --quantal-curve: draws the histogram, or the\n"
    "               curve on log-log axes, as SVG\n"
    "\n"
    "  --replay FILE  runs a session saved by the simulator (a protocol in a file)\n"
    "  --quantal-batch K\n"
    "               with --quantal: reports the K-th batch (from 1) of the\n"
    "               simulator's quantal analysis in the protocol; without it a\n"
    "               protocol with batches gives a JSON array, one report a batch\n"
    "  --seed N       starts the random stream from seed N (0 to 2^64 - 1) instead\n"
    "                 of the stream every run shares\n"
    "  --demo         runs \"nerve; tub=2e-6; nerve; direct\" with --summary\n"
    "\n"
    "The teacher's key:\n"
    "  --exercise FILE  runs PROTOCOL from the exercise's start (its bath, drugs,\n"
    "                 pulse and unknown drugs) with its stream; the sweeps show\n"
    "                 the real drugs, unknowns included. With --replay it replays\n"
    "                 a session a student saved from that exercise, which without\n"
    "                 --exercise is refused when it applies an unknown drug; a\n"
    "                 seed that its student's name does not give is warned of\n"
    "  --student NAME   the student's own stream of a per-student exercise\n"
    "  --class NAMES.txt  with --quantal: runs PROTOCOL once per name (one a line)\n"
    "                 with that student's stream and pools the nerve sweeps into\n"
    "                 one analysis; \"class\" lists each name with its seed\n"
    "\n"
    "Exit status: 0 done, 1 a write failed, 2 a bad option, protocol or file.\n"
    "\n"
    "Example: endplate-run --summary \"nerve*3; tub=2e-6; nerve; amp=7; direct\"\n";

enum class Format { json, csv, summary_csv, summary_tsv, results, quantal, quantal_curve };

// The usage with the dialog limits of the settings, those of equal limits
// together: "  na k ca mg: 0.01 to 300 mM".
std::string usage() {
    std::string limits;
    const auto settings = endplate::run::settings();
    // Only neighbouring settings are grouped: j runs ahead from i while limits and unit are equal,
    // and the next group starts at j. Settings with equal limits that are not adjacent in the
    // table get separate lines.
    for (std::size_t i = 0; i < settings.size();) {
        std::size_t j = i + 1;
        while (j < settings.size() && settings[j].minimum == settings[i].minimum &&
               settings[j].maximum == settings[i].maximum && settings[j].unit == settings[i].unit) {
            ++j;
        }
        limits += "  ";
        for (std::size_t k = i; k < j; ++k) {
            limits += settings[k].word;
            // A blank between the words of a group, a colon after its last: "na k ca mg: ".
            limits += k + 1 < j ? " " : ": ";
        }
        char number[max_number_length];
        // The buffer is not zero-terminated here; what write_number returns tells append where the
        // text ends.
        limits.append(number, write_number(number, settings[i].minimum));
        limits += " to ";
        limits.append(number, write_number(number, settings[i].maximum));
        limits += ' ';
        limits += settings[i].unit;
        limits += '\n';
        i = j;
    }
    std::string text = usage_text;
    // 8 is the length of the marker. If the marker were missing, find would give npos and replace
    // would throw std::out_of_range.
    text.replace(text.find("@LIMITS@"), 8, limits);
    return text;
}

// The static is built on the first call, so an ordinary run that meets no error or help request
// never assembles the usage text. Later calls share the same object.
const endplate::command_line::CommandLine& command_line() {
    static const endplate::command_line::CommandLine line("endplate-run", usage());
    return line;
}

int usage_error(const std::string& message) { return command_line().bad(message); }

// Passes status 2, which the usage text gives for a bad option, protocol or file.
int input_error(const std::string& message) { return command_line().fail(message, 2); }

// Takes the error number as an argument instead of reading errno, which other calls may have
// changed by the time the message is built.
std::string write_failure(int error) {
    return std::string("writing the output failed: ") + std::strerror(error);
}

// Reads a whole regular file of at most `limit` bytes by the platform's
// rule: a FIFO or device is refused without waiting on it.
bool read_text_file(const std::string& path, std::size_t limit, std::string& text, std::string& error) {
    auto read = endplate::platform::read_regular_file(path, limit);
    if (const auto* problem = std::get_if<endplate::platform::FileError>(&read)) {
        error = path + ": cannot be read: " + problem->reason;
        return false;
    }
    text = std::move(std::get<std::string>(read));
    return true;
}

// Writes a drawing to `path` by the platform's rule for every file a
// program writes (platform/files/files.h): a regular file (or none) replaced
// through an exclusive temporary file, a FIFO or a device written in place,
// a symbolic link followed.
template <class Draw>
bool write_file(const std::string& path, Draw draw, std::string& error) {
    std::string text;
    Output out(text);
    draw(out);
    out.flush();
    std::string reason;
    if (endplate::platform::write_file(
            path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, &reason))
        return true;
    error = path + ": cannot be written: " + reason;
    return false;
}

// The protocol as its commands spell it, on one line.
std::string spelled(const ParsedProtocol& p) {
    // Blanks separate commands in a protocol just as semicolons and line ends do, so a protocol of
    // several lines can be reported on one.
    std::string text;
    for (const Command& c : p.commands) {
        if (!text.empty()) text += ' ';
        text += command_text(c);
    }
    return text;
}

// "0.3,0.4,0.6": calcium values within the dialog's limits.
bool read_calcium_list(std::string_view text, std::vector<double>& values, std::string& error) {
    // The limits come from the settings table, the same source that the usage text prints.
    const SettingInfo& calcium = setting_info(Action::set_calcium);
    while (true) {
        const std::size_t comma = text.find(',');
        // Without a comma, substr up to npos takes the whole rest. "0.3,0.4" gives "0.3", then the
        // remainder "0.4" as the last item. A trailing comma leads to one more, empty item, which
        // read_number has to judge.
        const std::string_view item = text.substr(0, comma);
        double v = 0.0;
        if (!read_number(item, v)) {
            error = "--quantal-curve: \"" + std::string(item) + "\" is not a number";
            return false;
        }
        if (v < calcium.minimum || v > calcium.maximum) {
            // The buffers are used as C strings below; the extra byte and the zero fill provide
            // the terminator.
            char low[max_number_length + 1] = {};
            char high[max_number_length + 1] = {};
            write_number(low, calcium.minimum);
            write_number(high, calcium.maximum);
            error = "--quantal-curve: calcium " + std::string(item) + " mM lies outside " + low + " to " +
                    high + " mM, the limits of the simulator's dialog";
            return false;
        }
        values.push_back(v);
        // Tested after the push, so the last item is kept too. A successful call therefore adds at
        // least one value, which read_options relies on to notice a repeated option.
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // Counts what `values` holds in total, once the whole list has been read; a bad item is thus
    // reported before an overlong list.
    if (values.size() > max_curve_points) {
        error = "--quantal-curve: at most " + std::to_string(max_curve_points) + " calcium values";
        return false;
    }
    return true;
}

struct Options {
    Format format = Format::json;
    bool format_given = false;
    bool demo = false;
    std::optional<std::uint64_t> seed;
    const char* replay = nullptr;
    const char* svg = nullptr;
    const char* protocol = nullptr;
    std::vector<double> calcium;
    const char* exercise = nullptr;
    const char* student = nullptr;
    const char* class_list = nullptr;
    double summation_factor = default_summation_factor;
    bool summation_given = false;
    long batch = 0;  // --quantal-batch K; 0 for none
};

// Returns -1 to go on, or the exit status.
int read_options(int argc, char** argv, Options& o) {
    enum : int { opt_json = 256, opt_csv, opt_summary, opt_quantal, opt_curve, opt_svg, opt_replay,
                 opt_seed, opt_demo, opt_summation, opt_results, opt_exercise, opt_student, opt_class,
                 opt_batch };
    static const option long_options[] = {
        {"json", no_argument, nullptr, opt_json},
        {"csv", no_argument, nullptr, opt_csv},
        {"summary", optional_argument, nullptr, opt_summary},
        {"results", no_argument, nullptr, opt_results},
        {"quantal", no_argument, nullptr, opt_quantal},
        {"quantal-curve", required_argument, nullptr, opt_curve},
        {"svg", required_argument, nullptr, opt_svg},
        {"replay", required_argument, nullptr, opt_replay},
        {"seed", required_argument, nullptr, opt_seed},
        {"demo", no_argument, nullptr, opt_demo},
        {"summation-factor", required_argument, nullptr, opt_summation},
        {"exercise", required_argument, nullptr, opt_exercise},
        {"student", required_argument, nullptr, opt_student},
        {"class", required_argument, nullptr, opt_class},
        {"quantal-batch", required_argument, nullptr, opt_batch},
        endplate::command_line::help_option,
        endplate::command_line::version_option,
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    const char* const one_output = "choose one output: --json, --csv, --summary, --quantal";
    const auto set_format = [&](Format f) {
        if (o.format_given && f != o.format) return false;
        o.format = f;
        o.format_given = true;
        return true;
    };
    while (true) {
        const int c = getopt_long(argc, argv, ":h", long_options, nullptr);
        if (c == -1) break;
        std::string error;
        switch (c) {
        case opt_json:
            if (!set_format(Format::json)) error = one_output;
            break;
        case opt_csv:
            if (!set_format(Format::csv)) error = one_output;
            break;
        case opt_summary: {
            const std::string_view kind = optarg != nullptr ? optarg : "csv";
            if (kind != "csv" && kind != "tsv") {
                error = "--summary takes csv or tsv, not \"" + std::string(kind) + "\"";
            } else if (!set_format(kind == "csv" ? Format::summary_csv : Format::summary_tsv)) {
                error = one_output;
            }
            break;
        }
        case opt_results:
            if (!set_format(Format::results)) error = one_output;
            break;
        case opt_quantal:
            if (o.format_given && o.format == Format::quantal_curve) break;
            if (!set_format(Format::quantal)) error = one_output;
            break;
        case opt_curve:
            if (o.format_given && o.format == Format::quantal) o.format_given = false;
            if (!set_format(Format::quantal_curve)) {
                error = one_output;
            } else if (!o.calcium.empty()) {
                error = "give --quantal-curve once";
            } else if (!read_calcium_list(optarg, o.calcium, error)) {
                return input_error(error);
            }
            break;
        case opt_svg: o.svg = optarg; break;
        case opt_replay: o.replay = optarg; break;
        case opt_seed: {
            std::uint64_t seed = 0;
            if (!read_seed(optarg, seed)) {
                return input_error("--seed takes a whole number from 0 to 18446744073709551615, not \"" +
                                   std::string(optarg) + "\"");
            }
            o.seed = seed;
            break;
        }
        case opt_demo: o.demo = true; break;
        case opt_exercise: o.exercise = optarg; break;
        case opt_student: o.student = optarg; break;
        case opt_class: o.class_list = optarg; break;
        case opt_summation: {
            double f = 0.0;
            if (!read_number(optarg, f) || !(f >= 0.0 && f <= 1.0)) {
                return input_error("--summation-factor takes a number from 0 to 1, not \"" + std::string(optarg) +
                                   "\"");
            }
            o.summation_factor = f;
            o.summation_given = true;
            break;
        }
        case opt_batch: {
            std::uint64_t k = 0;
            if (!read_seed(optarg, k) || k == 0 || k > 1000000) {
                return input_error("--quantal-batch takes a batch number from 1, not \"" + std::string(optarg) + "\"");
            }
            o.batch = static_cast<long>(k);
            break;
        }
        default: return command_line().shared_option(c, argv);
        }
        if (!error.empty()) return usage_error(error);
    }
    if (optind < argc) o.protocol = argv[optind++];
    if (optind < argc) return usage_error("give the protocol as one argument (quote it)");
    if (o.demo) {
        if (o.protocol != nullptr || o.replay != nullptr) return usage_error("--demo takes no protocol");
        o.protocol = demo_protocol;
        if (!o.format_given) o.format = Format::summary_csv;
    }
    if (o.protocol != nullptr && o.replay != nullptr) {
        return usage_error("give a protocol or --replay FILE, not both");
    }
    if (o.protocol == nullptr && o.replay == nullptr) return usage_error("");
    if (o.svg != nullptr && o.format != Format::quantal && o.format != Format::quantal_curve) {
        return usage_error("--svg draws the quantal analysis: use it with --quantal or --quantal-curve");
    }
    if (o.summation_given && o.format != Format::quantal && o.format != Format::quantal_curve) {
        return usage_error("--summation-factor corrects the quantal analysis: use it with --quantal or "
                           "--quantal-curve");
    }
    if ((o.student != nullptr || o.class_list != nullptr) && o.exercise == nullptr) {
        return usage_error(std::string(o.student != nullptr ? "--student" : "--class") +
                           " takes the student's stream of an exercise: give --exercise FILE");
    }
    if (o.student != nullptr && o.replay != nullptr) {
        return usage_error("--student starts a run; a session replays with the seed it recorded");
    }
    if (o.class_list != nullptr) {
        if (o.format != Format::quantal) return usage_error("--class pools the sweeps of a class: use it with --quantal");
        if (o.student != nullptr || o.seed || o.replay != nullptr) {
            return usage_error("--class gives every student their own stream: no --student, --seed or --replay");
        }
    }
    if (o.batch != 0 && o.format != Format::quantal) {
        return usage_error("--quantal-batch picks a batch of the quantal analysis: use it with --quantal");
    }
    return -1;
}

// The exercise the sweeps come from, as the saved files name it: the
// session's own line, else the file --exercise gave.
std::string exercise_named(const ParsedProtocol& protocol, const Options& o) {
    if (!protocol.origin.exercise.empty()) return protocol.origin.exercise;
    if (o.exercise == nullptr) return {};
    const std::string_view path(o.exercise);
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Seeding comes after init_model so that it acts on an initialised model. Without --seed the
// stream stays as init_model sets it up. A seed command in the protocol can still restart it
// later.
JunctionModel started_model(const Options& o) {
    JunctionModel model;
    endplate::model::init_model(model);
    if (o.seed) endplate::model::seed_random_stream(model.random, *o.seed);
    return model;
}

// Buffered output may fail only when it is flushed, so the exit status is not known before this
// point.
int finish_output(Output& out) {
    if (!out.flush()) {
        std::fprintf(stderr, "endplate-run: %s\n", write_failure(out.error()).c_str());
        return 1;
    }
    return 0;
}

// The report on stdout, and the drawing when --svg asks for one.
template <class Draw>
int finish_quantal(Output& out, const char* svg, Draw draw) {
    std::string error;
    // The drawing is written first, while the report is already in `out`. If the drawing fails,
    // the report is still flushed to stdout, but the status is 1 whatever that flush returns.
    if (svg != nullptr && !write_file(svg, draw, error)) {
        std::fprintf(stderr, "endplate-run: %s\n", error.c_str());
        finish_output(out);
        return 1;
    }
    return finish_output(out);
}

// The unknown=X commands of the protocol against the exercise: a session that
// applies an unknown replays only with the exercise that defines it.
template <class Located>
std::string check_unknowns(const Options& o, const std::optional<Exercise>& exercise,
                           const ParsedProtocol& protocol, Located located) {
    for (const Command& c : protocol.commands) {
        if (c.action != Action::apply_unknown) continue;
        if (!exercise) {
            const std::string& name = protocol.origin.exercise;
            if (o.replay == nullptr) {
                return located({{}, c.line, 0, {}, "\"" + command_text(c) +
                                                       "\" applies an exercise's unknown drug: give --exercise FILE"});
            }
            return std::string(o.replay) + ": the session applies unknown " + c.unknown + " of the exercise " +
                   (name.empty() ? std::string("it came from") : endplate::platform::quote(name)) +
                   ": replay it with --exercise " + (name.empty() ? std::string("FILE") : name);
        }
        if (find_unknown(exercise->unknowns, c.unknown) == nullptr) {
            return located({{}, c.line, 0, {}, "\"" + command_text(c) + "\": " + std::string(o.exercise) +
                                                   " defines no unknown " + c.unknown});
        }
    }
    return {};
}

// The class list: one name a line, blank lines passed by, each with the seed
// the exercise gives that student.
bool read_class_list(const char* path, const Exercise& exercise, std::vector<ClassMember>& members,
                     std::string& error) {
    std::string text;
    if (!read_text_file(path, max_class_bytes, text, error)) return false;
    if (exercise.seed_rule != SeedRule::per_student) {
        error = std::string(path) + ": the exercise gives no stream per student (\"seed per-student N\")";
        return false;
    }
    std::string_view rest = text;
    int line = 0;
    while (!rest.empty()) {
        ++line;
        const std::size_t end = rest.find('\n');
        std::string_view name = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
        if (name.empty()) continue;
        if (endplate::platform::check_utf8(name).fault != endplate::platform::Utf8Fault::None) {
            error = std::string(path) + ":" + std::to_string(line) + ": the name is not UTF-8";
            return false;
        }
        if (members.size() == max_class_size) {
            error = std::string(path) + ":" + std::to_string(line) + ": at most " + std::to_string(max_class_size) +
                    " names";
            return false;
        }
        members.push_back({std::string(name), student_seed(exercise.seed, name)});
    }
    if (members.empty()) {
        error = std::string(path) + ": the class list holds no name";
        return false;
    }
    return true;
}

int run(int argc, char** argv) {
    Options o;
    if (const int status = read_options(argc, argv, o); status >= 0) return status;

    // Everything is read and checked before anything runs, so a bad protocol
    // prints nothing.
    std::string text;
    if (o.replay != nullptr) {
        std::string error;
        if (!read_text_file(o.replay, max_replay_bytes, text, error)) return input_error(error);
    } else {
        text = o.protocol;
    }
    // A replay file is named with the line; a protocol given on the command
    // line needs a line only when it has more than one.
    const bool one_line = text.find('\n') == std::string::npos;
    const auto located = [&](endplate::platform::TextError error) {
        if (o.replay != nullptr) error.file = o.replay;
        else if (one_line) error.line = 0;
        return error.describe();
    };
    if (o.replay != nullptr && session_version(text) > session_format_version) {
        return input_error(std::string(o.replay) + ": saved as session format " +
                           std::to_string(session_version(text)) + " by a newer Endplate; this one reads up to " +
                           std::to_string(session_format_version));
    }
    std::optional<Exercise> exercise;
    if (o.exercise != nullptr) {
        std::string exercise_text;
        std::string error;
        if (!read_text_file(o.exercise, max_exercise_bytes, exercise_text, error)) return input_error(error);
        ReadExercise read = parse_exercise(exercise_text);
        if (!read.exercise) {
            read.error.file = o.exercise;
            return input_error(read.error.describe());
        }
        exercise = std::move(read.exercise);
    }
    ParsedProtocol protocol = parse_protocol(text);
    if (!protocol.ok()) return input_error(located(protocol.error));
    if (const std::string error = check_unknowns(o, exercise, protocol, located); !error.empty()) {
        return input_error(error);
    }
    if (exercise && o.format == Format::quantal_curve && !exercise->unknowns.empty()) {
        return usage_error("--quantal-curve sets the calcium itself: it does not run an exercise with unknown drugs");
    }
    std::vector<ClassMember> members;
    if (o.class_list != nullptr) {
        std::string error;
        if (!read_class_list(o.class_list, *exercise, members, error)) return input_error(error);
    } else if (exercise && o.replay == nullptr) {
        // The run starts as the student's session does: the exercise's seed
        // (or the student's, or --seed), its start and its unknowns.
        if (!o.seed) {
            if (exercise->seed_rule == SeedRule::per_student && o.student == nullptr) {
                return usage_error(std::string(o.exercise) +
                                   " gives each student a stream of their own: give --student NAME (or --seed N)");
            }
            o.seed = exercise_seed_for(*exercise, o.student != nullptr ? o.student : "");
        }
        std::vector<Command> opening = opening_commands(*exercise, std::nullopt);
        protocol.commands.insert(protocol.commands.begin(), opening.begin(), opening.end());
    }
    if (exercise && o.replay != nullptr && protocol.origin.seed_derived) {
        // A teacher checks that the stream is the one the student's name gives.
        const std::uint64_t due = student_seed(exercise->seed, protocol.origin.student);
        for (const Command& c : protocol.commands) {
            if (c.action != Action::seed) continue;
            if (c.seed != due || protocol.origin.exercise_seed != exercise->seed) {
                std::fprintf(stderr, "endplate-run: %s: warning: seed=%llu is not the stream that %s gives %s (seed=%llu)\n",
                             o.replay, static_cast<unsigned long long>(c.seed), o.exercise,
                             endplate::platform::quote(protocol.origin.student).c_str(),
                             static_cast<unsigned long long>(due));
            }
            break;
        }
    }
    RunOptions run_options;
    if (exercise) {
        run_options.unknowns = exercise->unknowns;
        run_options.reveal = true;
    }
    if (const auto limit = check_dialog_limits(protocol); !limit.what.empty()) return input_error(located(limit));
    if (o.format == Format::csv && sweep_count(protocol) > max_csv_sweeps) {
        return input_error("--csv holds at most " + std::to_string(max_csv_sweeps) + " sweeps (this protocol runs " +
                           std::to_string(sweep_count(protocol)) +
                           "); use the JSON lines or --summary, which stream");
    }
    const long nerve_sweeps = nerve_sweep_count(protocol);
    if ((o.format == Format::quantal || o.format == Format::quantal_curve) && nerve_sweeps > max_quantal_sweeps) {
        return input_error(std::string(o.format == Format::quantal ? "--quantal" : "--quantal-curve") +
                           " keeps the amplitudes of at most " + std::to_string(max_quantal_sweeps) +
                           " nerve sweeps (this protocol runs " + std::to_string(nerve_sweeps) +
                           "); split it into shorter runs");
    }
    if (!members.empty() && nerve_sweeps * static_cast<long>(members.size()) > max_quantal_sweeps) {
        return input_error("--class keeps the amplitudes of at most " + std::to_string(max_quantal_sweeps) +
                           " nerve sweeps (" + std::to_string(members.size()) + " students of " +
                           std::to_string(nerve_sweeps) + ")");
    }
    if (o.format == Format::quantal_curve) {
        for (const Command& c : protocol.commands) {
            if (c.action == Action::set_calcium || c.action == Action::reset_bath) {
                return input_error(located({{}, c.line, 0, {}, "\"" + command_text(c) +
                                                                   "\": with --quantal-curve the calcium is set by "
                                                                   "the curve; the protocol must not set it"}));
            }
        }
    }

    Output out(stdout);
    JunctionModel model = started_model(o);
    Conditions conditions = start_up_conditions();
    switch (o.format) {
    case Format::results: {
        const ReplayedResults results = replay_results(model, conditions, protocol, run_options);
        if (!results.error.empty()) return input_error(located({{}, results.error_line, 0, {}, results.error}));
        write_results_csv(out, session_student(text), session_seed(protocol) ? session_seed(protocol) : o.seed,
                          results.rows, exercise_named(protocol, o));
        return finish_output(out);
    }
    case Format::json: {
        JsonReceiver receiver(out);
        run_protocol(model, conditions, protocol, receiver, run_options);
        return finish_output(out);
    }
    case Format::summary_csv:
    case Format::summary_tsv: {
        const char separator = o.format == Format::summary_csv ? ',' : '\t';
        write_summary_header(out, separator);
        SummaryReceiver receiver(out, separator);
        run_protocol(model, conditions, protocol, receiver, run_options);
        return finish_output(out);
    }
    case Format::csv: {
        SweepKeeper receiver;
        receiver.sweeps.reserve(static_cast<std::size_t>(sweep_count(protocol)));
        run_protocol(model, conditions, protocol, receiver, run_options);
        CsvHeading heading;
        if (o.replay != nullptr) heading.student = session_student(text);
        heading.exercise = exercise_named(protocol, o);
        heading.seeds = seed_events(protocol, o.seed);
        write_csv(out, receiver.sweeps, heading);
        return finish_output(out);
    }
    case Format::quantal: {
        const std::vector<QuantalBatch> batches = quantal_batches(protocol);
        if (o.batch != 0 && batches.empty()) return input_error("--quantal-batch: the protocol holds no batch");
        if (o.batch > static_cast<long>(batches.size())) {
            return input_error("--quantal-batch " + std::to_string(o.batch) + ": the protocol holds " +
                               std::to_string(batches.size()) + (batches.size() == 1 ? " batch" : " batches"));
        }
        if (!batches.empty()) {
            // Every batch is collected in the one run, so that each sees the
            // model as the session left it.
            std::vector<QuantalCollector> collectors(batches.size());
            struct Fan : SweepReceiver {
                std::vector<BatchReceiver> parts;
                bool sweep(const SweepRecord& record) override {
                    for (BatchReceiver& p : parts) p.sweep(record);
                    return true;
                }
            } fan;
            for (std::size_t i = 0; i < batches.size(); ++i) fan.parts.emplace_back(batches[i], collectors[i]);
            run_protocol(model, conditions, protocol, fan);
            std::vector<QuantalReport> reports;
            for (const QuantalCollector& c : collectors) reports.push_back(analyse_quanta(c, o.summation_factor));
            const std::string spelled_protocol = spelled(protocol);
            if (o.batch != 0) {
                write_quantal_json(out, reports[static_cast<std::size_t>(o.batch - 1)], spelled_protocol,
                                   o.seed.has_value(), o.seed.value_or(0));
            } else {
                out.text("[\n");
                for (std::size_t i = 0; i < reports.size(); ++i) {
                    if (i > 0) out.text(",\n");
                    write_quantal_json(out, reports[i], spelled_protocol, o.seed.has_value(), o.seed.value_or(0));
                }
                out.text("]\n");
            }
            const QuantalReport& drawn = reports[static_cast<std::size_t>(o.batch != 0 ? o.batch - 1 : 0)];
            return finish_quantal(out, o.svg, [&](Output& svg) { write_histogram_svg(svg, drawn); });
        }
        QuantalCollector collector;
        if (o.class_list != nullptr) {
            // Each student's run from the exercise's start, one pool.
            const std::vector<Command> opening = opening_commands(*exercise, std::nullopt);
            ParsedProtocol own = protocol;
            own.commands.insert(own.commands.begin(), opening.begin(), opening.end());
            collector.sweeps.reserve(static_cast<std::size_t>(nerve_sweeps) * members.size());
            for (const ClassMember& member : members) {
                JunctionModel student_model;
                endplate::model::init_model(student_model);
                endplate::model::seed_random_stream(student_model.random, member.seed);
                Conditions student_conditions = start_up_conditions();
                run_protocol(student_model, student_conditions, own, collector, run_options);
            }
            const QuantalReport report = analyse_quanta(collector, o.summation_factor);
            write_quantal_json(out, report, spelled(protocol), members);
            return finish_quantal(out, o.svg, [&](Output& svg) { write_histogram_svg(svg, report); });
        }
        collector.sweeps.reserve(static_cast<std::size_t>(nerve_sweeps));
        run_protocol(model, conditions, protocol, collector, run_options);
        const QuantalReport report = analyse_quanta(collector, o.summation_factor);
        write_quantal_json(out, report, spelled(protocol), o.seed.has_value(), o.seed.value_or(0));
        return finish_quantal(out, o.svg, [&](Output& svg) { write_histogram_svg(svg, report); });
    }
    case Format::quantal_curve: {
        const QuantalCurve curve = run_quantal_curve(model, conditions, protocol, o.calcium, o.summation_factor);
        write_curve_json(out, curve, spelled(protocol), o.seed.has_value(), o.seed.value_or(0));
        return finish_quantal(out, o.svg, [&](Output& svg) { write_curve_svg(svg, curve); });
    }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return endplate::command_line::guarded_main("endplate-run", [&] { return run(argc, argv); });
}
