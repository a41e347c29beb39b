#pragma once

// The hardcopy facility: the profile "hardcopy.pro", the PostScript and
// bitmap printers, and the output devices they write to.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/drawing/display.h"
#include "platform/drawing/geometry.h"
#include "platform/drawing/surface.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/text_error.h"

namespace endplate::platform {

inline constexpr std::string_view hardcopy_profile_name = "hardcopy.pro";

enum class PrinterKind { None, PostScript, Bitmap };
enum class DeviceKind {
    File,      // one path, replaced by each printout; a FIFO or a device written in place
    Numbered,  // a pattern whose "#" run becomes the first number not yet taken
    Spooler,   // a program started with a fixed argument vector, the page on its input
};

struct HardcopyProfile {
    PrinterKind printer = PrinterKind::None;
    DeviceKind device_kind = DeviceKind::Numbered;
    std::string device;                // path or pattern
    std::vector<std::string> spooler;  // program and arguments
    bool landscape = false;
    double page_width = 8.5;   // inches
    double page_length = 11.0; // inches
    double margin = 0.5;       // inches on every side
    bool eject = true;
    // Not a printer setting: the simulator starts its random stream from this
    // seed, so that a student's own profile gives them quanta of their own.
    std::optional<std::uint64_t> seed;

    // Settings of the working folder's profile that were not taken (see
    // load_profile), each with the one line that says so.
    struct Refused {
        std::string setting;  // "device", "seed", "trust-working-folder"
        std::string message;
        bool operator==(const Refused&) const = default;
    };
    std::vector<Refused> refused;

    bool operator==(const HardcopyProfile&) const = default;
};

// The setting of the user's profile that lets the working folder's profile
// name any device and a seed.
inline constexpr std::string_view trust_setting = "trust-working-folder";

// A profile that cannot be read: "hardcopy.pro:3: unknown printer "epson""
// (describe()); a profile read from a file names its path.
using ProfileError = TextError;

// What one profile file says: the settings it gives, and no others.
struct ProfileSettings {
    struct Device {
        DeviceKind kind = DeviceKind::Numbered;
        std::string device;
        std::vector<std::string> spooler;
    };
    std::optional<PrinterKind> printer;
    std::optional<Device> device;
    std::optional<bool> landscape;
    std::optional<std::pair<double, double>> page;  // width, length
    std::optional<double> margin;
    std::optional<bool> eject;
    std::optional<std::uint64_t> seed;
    std::optional<bool> trust_working_folder;
    int lines = 0;
};

// Reads the profile's text: one setting a line; a "#" at the start of a word
// starts a comment.
std::variant<ProfileSettings, ProfileError> parse_settings(std::string_view text);
void apply_settings(HardcopyProfile& profile, const ProfileSettings& settings);
// One file's settings over the defaults, checked as a whole profile.
std::variant<HardcopyProfile, ProfileError> parse_profile(std::string_view text);

// Where a profile lies decides what it may set.
enum class ProfileSource { WorkingFolder, User, BesideProgram, Installed };
struct ProfilePlace {
    std::string path;
    ProfileSource source = ProfileSource::Installed;
};

// Reads every one of `places` that exists, in order; each setting comes from
// the first that gives it. The working folder's profile (a class share, an
// unpacked archive) may give the printer, page, orientation, margin and
// eject, but as its device only a numbered file or a file inside its own
// folder, and no seed, unless the user's profile says "trust-working-folder
// yes"; a setting it may not give is taken from the next place, and listed
// in `refused` with a line that names it and `user_profile`, where to put
// it. Only the user's profile may say trust-working-folder. No file at all
// gives a profile without a printer; a profile that is not a regular file,
// is larger than 64 KiB or has a line that cannot be read is an error naming
// the file.
std::variant<HardcopyProfile, ProfileError> load_profile(const std::vector<ProfilePlace>& places,
                                                         const std::string& user_profile);
// The same with every place trusted.
std::variant<HardcopyProfile, ProfileError> load_profile(const std::vector<std::string>& places);
// The profile's places of `folders`: the working folder, the user's settings
// folder ($XDG_CONFIG_HOME/endplate), beside the program, the installed data
// folder; a folder named twice counts in its first place.
std::vector<ProfilePlace> profile_sources(const DataFolders& folders);
// The user's profile, as the messages name it.
std::string user_profile_path(const DataFolders& folders);
// load_profile of the places of this process.
std::variant<HardcopyProfile, ProfileError> load_profile();

// The printed image: the area of the surface, in the display's palette.
struct PrintImage {
    const Surface& surface;
    Rect area;
    const DisplayMode& display;
};

// One PostScript page (Level 2) of the image, scaled to fit the page with
// its orientation, `showpage` when the profile asks for the page to be ejected.
std::string render_postscript(const PrintImage& image, const HardcopyProfile& profile);
// The image as a PNG file's bytes.
std::vector<std::uint8_t> render_png(const PrintImage& image);

// Where a printout goes. Writes may fail (a full disk, a closed pipe) or
// wait (a FIFO or a spooler that reads slowly); nothing appears under a
// file's final name until the page is finished. A sink destroyed before
// then leaves nothing behind: no temporary file, no spooler still running.
class OutputSink {
public:
    enum class Finish { Done, Waiting, Failed };

    virtual ~OutputSink() = default;
    // Hands over the start of `bytes`, waiting at most `wait` for the device
    // to take some: the number taken, 0 when it took none in that time, -1
    // when the write failed.
    virtual std::ptrdiff_t write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds wait) = 0;
    // Back to an empty page, for a retry.
    virtual bool restart() = 0;
    // Completes the page, waiting at most `wait`; Waiting while a spooler
    // has not yet finished with it.
    virtual Finish finish(std::chrono::milliseconds wait) = 0;
    // Drops the page.
    virtual void abort() = 0;
};

// Opens the profile's device, or starts its spooler; null when it cannot be
// opened or started. A `file` device follows the rule of platform/files/files.h.
std::unique_ptr<OutputSink> open_device(const HardcopyProfile& profile);
// The first name of a numbered pattern that no file holds: "page-###.ps"
// gives page-001.ps, page-002.ps, ...; a pattern without "#" gets "-N"
// before its extension.
std::string numbered_name(std::string_view pattern, int number);
// A numbered pattern as the devices use it: a relative one placed into
// output_folder(), where the student finds the files.
std::string numbered_pattern_in_output_folder(std::string_view pattern);

// The folder the profile's printouts go into, where saved results go too:
// that of a `numbered` pattern (a relative one in output_folder()), or that
// of a `file` path that is a regular file or none yet (a relative one from
// the current directory); output_folder() for a spooler, a FIFO or a device,
// or no device. Absolute.
std::string printout_folder(const HardcopyProfile& profile);

// Writes `bytes` as a file of its own under the first name of the numbered
// pattern that no file holds ("endplate-sweeps-###.csv"), as the `numbered`
// device writes a printout: a relative pattern goes into output_folder(), the
// bytes into a temporary file there that takes the name when complete, so
// that no file is replaced and a failure leaves nothing behind. The path of
// the file written, or nothing with the reason.
std::optional<std::string> write_numbered_file(std::string_view pattern, std::span<const std::uint8_t> bytes,
                                               std::string* reason);

// Writes `bytes` as a new file named `path` (a relative one in
// output_folder()), as write_numbered_file writes one: through a temporary
// file that takes the name only when complete and never replaces a file
// (`taken` is then set). In the page the file is also offered as a
// download. The path written, or nothing with the reason.
std::optional<std::string> write_new_file(const std::string& path, std::span<const std::uint8_t> bytes,
                                          std::string* reason, bool* taken);

// Halted also when the program quit while the page was written.
enum class PrintOutcome { Printed, NoPrinter, OpenFailed, WriteFailed, Halted };

// The questions the facility asks while it writes: answer true to retry a
// failed write, true to halt when a key was pressed (with the percentage
// done). `key_pressed` is asked before each chunk of the page and, while the
// device takes nothing, every few tens of milliseconds. `quitting` is asked
// as often and after every question: once it is true (the program is
// closing), the page is dropped at once and the outcome is Halted.
struct PrintDialog {
    std::function<bool()> key_pressed = [] { return false; };
    std::function<bool(int percent)> confirm_halt = [](int) { return false; };
    std::function<bool()> retry_write = [] { return false; };
    std::function<bool()> quitting = [] { return false; };
    // A device that takes nothing of the page for this long, or a spooler
    // that has not finished this long after the page's last byte, fails the
    // write ("write failed or timed out").
    std::chrono::milliseconds stall_timeout = default_stall_timeout;
};

// Writes one page to the sink in chunks, asking the dialog between them.
PrintOutcome write_page(OutputSink& sink, std::span<const std::uint8_t> page, const PrintDialog& dialog);

// Everything: renders for the profile's printer, opens the device and writes.
PrintOutcome print_image(const PrintImage& image, const HardcopyProfile& profile, const PrintDialog& dialog,
                         OutputSink* sink_override = nullptr);

}  // namespace endplate::platform
