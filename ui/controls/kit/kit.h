#pragma once

// The user-interface kit: loads panels and a menu bar from a resource file,
// shows and operates them, and reports events to the program. One Kit owns
// all of the kit's state; the platform starts with its first operation and
// stops in close_user_interface().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/controls/common/control_env.h"
#include "ui/controls/common/kit_result.h"

namespace endplate::platform {
class Backend;
class Surface;
}

namespace endplate::ui {

inline constexpr std::int16_t menu_bar_handle = 9999;

// What a Kit can be given instead of taking it from the environment: tests
// and tools inject a scripted back-end, a display and fonts.
struct KitOptions {
    std::unique_ptr<platform::Backend> backend;
    std::optional<platform::DisplayMode> display;
    std::unique_ptr<platform::FontSet> fonts;
};

// The operations return 0 (or a handle, or an answer) on success and the
// negative code of a KitResult or, for loads, of a uir::LoadError on failure.
// `message` with `path` (its first occurrence in it) as the student finds it
// (platform::shown_path: from "~", else absolute) and in the code page, a
// letter the code page lacks shown recognisably (platform::cp437_shown).
// When the message is longer than `room` characters the path is shortened
// from its front to "..." and its end, so that the words before and after
// it, the reason among them, are shown whole. A message without the path
// is returned as it is.
std::string message_with_path(std::string_view message, std::string_view path, std::size_t room);

class Kit {
public:
    Kit();
    explicit Kit(KitOptions options);
    ~Kit();
    Kit(const Kit&) = delete;
    Kit& operator=(const Kit&) = delete;

    // Resource loading: a panel handle or 9999, or a negative LoadError.
    int load_panel(std::string_view file_name, int resource_id);
    int load_menu_bar(std::string_view file_name, int resource_id);
    int remove_menu_bar();
    int set_menu_item_checked(std::int16_t command_id, bool checked);
    int discard_panel(int panel);

    int show_panel(int panel);
    int hide_panel(int panel);
    // One pass over pending input. Menu choices give (9999, command_id),
    // control events (panel, control_id), nothing (-1, -1). 1 for an event, 0 for none.
    // A Quit (quit_requested()) is reported as nothing.
    int poll_event(bool wait, int& handle, int& control_id);

    // Built-in popups. While a Quit is recorded none opens (PopupFailed), and
    // a Quit while one is open ends it without an answer (PopupFailed): no
    // text is taken, and for ask_yes_no a negative answer is neither Yes nor No.
    int ask_string(std::string_view message, std::string& text, int max_length);
    int ask_yes_no(std::string_view message);  // 1 Yes, 0 No, negative on failure
    int show_message(std::string_view message);  // a message with an OK button
    // A message that names a file or folder: `path`, as the file system
    // spells it, stands in `message` (the rest in the kit's code page), and is
    // shown as message_with_path() gives it for the popup's width.
    int show_message_naming(std::string_view message, std::string_view path);

    int show_popup(int panel);
    int set_input_focus(int control_id);  // of the active panel
    // 1 with the id of the top popup's control that reported, 0 when nothing
    // came (without `wait`), PopupFailed once a Quit is recorded.
    int wait_popup_event(bool wait, int& control_id);
    int close_popup(int flag);

    int set_control_value(int panel, int control_id, const ControlValue& value);
    int get_control_value(int panel, int control_id, ControlValue& value);
    int get_control_value(int panel, int control_id, double& value);
    int reset_control(int panel, int control_id);

    int clear_plots(int panel, int control_id);
    int append_strip_chart(int panel, int control_id, const void* values, int count, int start, int skip,
                           int element_type);
    int add_waveform_plot(int panel, int control_id, const void* values, int count, int element_type,
                          double y_gain, double y_offset, double x_start, double x_increment, int plot_style,
                          int point_style, int marker_frequency, int colour);
    // The same for doubles that the caller shares with the graph and never
    // changes: the graph holds them, not a copy, whether or not it copies
    // plot data (a sweep kept by the program and plotted is one array).
    int add_waveform_plot(int panel, int control_id, std::shared_ptr<const double> values, int count,
                          double y_gain, double y_offset, double x_start, double x_increment, int plot_style,
                          int point_style, int marker_frequency, int colour);
    int set_axis_scaling(int panel, int control_id, int x_mode, double x_minimum, double x_maximum, int y_mode,
                         double y_minimum, double y_maximum);

    // Prints now (mode 0) the whole screen (scope 0) or the area of `panel`
    // (scope 1), which must be shown (-27 otherwise), on the printer of the
    // hardcopy profile. The facility's problems are shown in message popups.
    // A Quit halts the printout wherever it comes (also while "Halt printing?"
    // or the retry question is open): the page is dropped, no file is left,
    // not even the temporary one, and the result is PrintFailed.
    int print_hardcopy(int mode, std::string_view device_name, int scope, int panel);
    // Takes a device name, orientation (0 portrait, 1 landscape), page size
    // in inches (0 for the profile's) and eject; without a device name it
    // changes nothing.
    int set_hardcopy_options(std::string_view device_name, int orientation, double page_width,
                             double page_length, bool eject);

    int close_user_interface();
    int last_error() const;
    // Why the last load failed, in one line that names the file, what was
    // being read and where, and the code: "zel.uir: panel 3, control 7, byte
    // 0x1a2c: the label runs past the end of the file (FileReadFailed, -20)",
    // "zel.uir: a FIFO, not a regular file (FileReadFailed, -20)"; "" after a
    // load that succeeded.
    std::string load_problem() const;

    // Panels of the program whose title or input state changes are redrawn.
    int set_panel_title(int panel, std::string_view title);
    int set_panel_enabled(int panel, bool enabled);

    // For tools and tests: the screen, the back-end and the state dump (JSON).
    platform::Surface* screen();
    platform::Backend* backend();
    // The state dump: {"screen": {"width", "height"}, "active": handle or -1,
    // "panels": [shown panels bottom to top: {"handle", "title", "rect": [l, t, r, b]
    // on the screen, "active", "popup", "enabled", "focus": control id or -1,
    // "controls": [{"id", "type", "kind", "rect", "label", "value", "focused",
    // "hidden", "enabled", "mode", for graphs and strip charts "x_range" and
    // "y_range": [minimum, maximum] (graphs with cursors also "cursors":
    // [{"plot", "point"}] and "active_cursor"), for list boxes "items" (their texts) and
    // "selected" (an index, -1 for an empty list)}]}], "popups": [handles, bottom first],
    // "menu_bar": null or {"menus": [{"title", "enabled", "command_id",
    // "items": [{"text", "command_id", "enabled", "checked"}]}]}}.
    std::string dump_state() const;
    // The one-line message of a failed start of the platform ("" when it started).
    std::string start_up_message() const;
    // The status a program ends with after a failed start: 2 for a headless
    // script with a line that cannot be read, 1 otherwise; 0 after a start.
    int start_up_exit_status() const;
    // A Quit came from the back-end: the window's close button or Ctrl+Q, a
    // headless script's `quit`, or the back-end ending its input (also for a
    // termination signal, which input_end() tells apart). From the
    // poll that delivered it until the program clears it, every loop of the
    // kit unwinds as if cancelled (open menus, a ring's list, held buttons,
    // popups and prompts, the value check, printing, which drops its page),
    // no event is reported and no prompt of the kit opens.
    bool quit_requested() const;
    // Forgets the Quit, so that the program can ask whether to leave and go
    // on when the answer is no. A back-end that ended its input (input_end())
    // delivers Quit again at its next poll.
    void clear_quit_request();
    // How the back-end ended the input, if it did (the headless script ran
    // out, a screenshot or dump could not be written, or a termination signal
    // came: Terminated, which the program ends on without asking).
    platform::InputEnd input_end() const;

    // List boxes: insert a text before item `index` (-1 or the item count:
    // at the end), delete the item at `index`, read the index of the
    // selected item and the number of items. Inserting or deleting keeps the
    // selection on the item it was on (after a deletion of the selected item,
    // on the item that took its place, or the new last one) and the rows
    // shown within the list; the list grows past its stored capacity as
    // needed. NoSuchControl, WrongControlType for another type,
    // ValueOutOfRange for an index outside the list (also for the selected
    // index of an empty list).
    int insert_list_item(int panel, int control_id, int index, std::string_view text);
    int delete_list_item(int panel, int control_id, int index);
    int get_list_selected_index(int panel, int control_id, int& index);
    int get_list_item_count(int panel, int control_id, int& count);

    // Graph cursors (graphs with cursors): which plot (an index into the
    // graph's plot list, in the order added; -1 for a free cursor) and point
    // cursor `cursor` stands on, and which cursor is active. Setting attaches
    // the cursor to point `point_index` of plot `plot` and redraws the graph.
    // NotGraphOrChart for another control or a strip chart, ValueOutOfRange
    // for a cursor, plot or point that is not there.
    int get_graph_cursor(int panel, int control_id, int cursor, int& plot, int& point_index);
    int set_graph_cursor(int panel, int control_id, int cursor, int plot, int point_index);
    int get_active_graph_cursor(int panel, int control_id, int& cursor);
    int set_active_graph_cursor(int panel, int control_id, int cursor);

    // Enables or disables (dims, and no longer chooses) the menu bar's item
    // of `command_id`, or every item of the menu with the title `title` (its
    // code page 437 text) together with the menu itself; UnknownCommandId
    // when no item or menu matches.
    int set_menu_item_enabled(std::int16_t command_id, bool enabled);
    int set_menu_enabled(std::string_view title, bool enabled);

    // For work that runs inside a command and polls between its steps (many
    // sweeps at once): shows what changed on the screen, then takes the
    // pending input without waiting. 1 when a key came (it is used up; the
    // mouse is no key), 0 when none, PopupFailed once a Quit is recorded.
    int take_key();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace endplate::ui
