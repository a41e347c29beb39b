#pragma once

// The private state of a Kit: the platform it runs on, the loaded panels and
// their surfaces, what is shown and in which order, the popup stack and the
// menu bar. Only the kit's own sources include this header.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/backend.h"
#include "platform/drawing/display.h"
#include "platform/drawing/font.h"
#include "platform/drawing/geometry.h"
#include "platform/drawing/surface.h"
#include "ui/controls/kit/control_operations.h"
#include "ui/controls/common/rectangles.h"
#include "platform/printing/hardcopy.h"
#include "ui/controls/kit/kit.h"
#include "ui/controls/menu/menu.h"
#include "ui/resource/reader.h"

namespace endplate::ui {

// One installed panel: its record in pixels, the state of each control, and
// its own surface, on which frame, title and controls are drawn in panel
// coordinates before the kit copies the shown panels onto the screen.
struct Panel {
    uir::PanelRecord record;
    std::vector<ControlState> states;  // one per control
    std::unique_ptr<platform::Surface> surface;
    std::uint16_t version = 5;
    std::string path;            // the resource file it came from
    std::uint64_t activated = 0; // when it last became the active panel; 0 never

    int handle() const { return record.handle; }
    bool built_in() const { return record.storage_class != 0; }
    bool flag(std::uint16_t bit) const { return (record.panel_flags & bit) != 0; }
    void set_flag(std::uint16_t bit, bool on) {
        record.panel_flags = static_cast<std::uint16_t>(on ? record.panel_flags | bit : record.panel_flags & ~bit);
    }
    // The panel's rectangle on the screen.
    platform::Rect screen_rect() const { return to_rect(record.screen_rect); }
    bool has_control(int id) const { return id >= 0 && id < static_cast<int>(record.controls.size()); }
};

struct PopupEntry {
    Panel* panel = nullptr;
    int previous_active = -1;  // handle of the panel that was active before it opened
};

struct HardcopySettings {
    std::string device_name;  // empty: the hardcopy profile's own device and page
    int orientation = 0;      // the rest applies only with a device name
    double page_width = 0;    // 0: the profile's size
    double page_length = 0;
    bool eject = true;
    bool profile_read = false;  // "hardcopy.pro" is read once
    std::string profile_error;  // a line of it that could not be read
    std::string profile_file;   // the profile the error is about
    platform::HardcopyProfile profile;
};

// An event a panel reported: (handle, control id), or (9999, command id).
struct KitEvent {
    int handle = -1;
    int id = -1;
};

inline constexpr int max_popups = 50;
inline constexpr int first_built_in_handle = 10000;

struct Kit::State {
    KitOptions injected;  // what tests and tools supplied, used at start-up

    // The platform, present between start-up and close_user_interface.
    bool started = false;
    platform::DisplayMode display;
    std::unique_ptr<platform::Backend> backend;
    std::unique_ptr<platform::FontSet> fonts;
    std::unique_ptr<platform::Surface> screen;
    std::string start_up_message;
    int start_up_exit_status = 0;

    uir::ReaderState reader;
    // The kit's list of loaded panels, most recently loaded first; built-in
    // popups are in it while they exist.
    std::vector<std::unique_ptr<Panel>> panels;
    std::vector<Panel*> shown;  // bottom to top; popups always above the others
    Panel* active = nullptr;
    std::vector<PopupEntry> popups;  // bottom first
    std::optional<uir::MenuBarRecord> menu_bar;
    int open_menu = -1;  // the menu open on the bar and its highlighted item; -1: none
    int open_item = -1;
    int last_error = 0;
    // Why the last load failed, in one line (Kit::load_problem).
    std::string load_problem;
    HardcopySettings hardcopy;
    std::uint64_t activation_clock = 0;
    // A Quit from the back-end (the window closed, Ctrl+Q, a script's
    // `quit`, or the back-end ending its input), recorded by modal_poll()
    // until the program clears it.
    bool quit = false;
    bool screen_changed = false;  // composed since the last present

    // --- start-up and look-up (kit.cpp) ---
    // 0, or the LoadError code of a failed start.
    int start();
    // The start for a load of `kind` `resource_id` from `file_name`: 0, or
    // the code of a failed start, recorded with its problem.
    int start_for_load(std::string_view file_name, std::string_view kind, int resource_id);
    // Records a failed load's code and problem; returns the code.
    int load_failed(uir::ReadFault fault);
    void shut_down();
    Panel* find(int handle);
    const Panel* find(int handle) const;
    // The panel of a program's call about one of its controls: Ok, or
    // BadPanelHandle or NoSuchControl.
    KitResult find_control(int handle, int control_id, Panel*& found);
    int strip_height() const;    // the menu strip: system font height + 4
    int usable_height() const;   // the screen height below the strip
    // Installs a record read from a file or built by the kit: pixels,
    // surface, placement, layout, default values, focus. Returns the panel,
    // which goes to the front of the list.
    Panel& install(uir::PanelRecord record, std::uint16_t version, std::string path, int handle);
    // The same, or null when memory runs out.
    Panel* try_install(uir::PanelRecord record, std::uint16_t version, std::string path, int handle);
    int free_handle(bool built_in) const;
    void remove_panel(Panel* panel);

    // --- drawing and composition (panels.cpp) ---
    ControlEnv env(Panel& panel);
    MenuEnv menu_env();
    int screen_colour() const;
    void draw_frame(Panel& panel);
    void draw_panel(Panel& panel);  // in full, on its own surface
    void draw_control(Panel& panel, int index, bool full);
    // The panel's rectangle and, for popups, their shadow.
    platform::Rect footprint(const Panel& panel) const;
    // Repaints an area of the screen from the background, the shown panels
    // and the menu bar.
    void compose(const platform::Rect& area);
    void compose_strip();  // the menu strip, after the bar changed
    // Copies what changed on the shown panels to the screen and presents it.
    void refresh(bool force_present = false);
    void show(Panel& panel);  // visible, on top (below open popups), drawn
    void hide(Panel& panel);
    void activate(Panel* panel);  // the active panel, raised above the other non-popups
    void raise(Panel& panel);

    // --- events (events.cpp) ---
    // The one poll of every loop the kit runs: the program's poll, popups
    // and prompts, the value check, an open menu, a ring's list, a held
    // button or a dragged cursor, printing's key check. A Quit is recorded
    // in `quit`, and while it is recorded every call returns Quit at once
    // without asking the back-end, so that whatever is open unwinds.
    platform::InputEvent modal_poll(bool wait);
    // The key check of work that runs inside a command: takes the pending
    // input up to the first key, passing the mouse over. Key, Quit, or None
    // when no key is pending.
    platform::InputEvent::Kind poll_key();
    // Takes input from the back-end until an event is reported, or, without
    // `wait`, until no input is pending. `menus`: the menu bar takes input.
    std::optional<KitEvent> next_event(bool wait, bool menus);
    std::optional<KitEvent> handle_input(const platform::InputEvent& input, bool menus);
    std::optional<KitEvent> handle_key(std::uint16_t key);
    std::optional<KitEvent> handle_press(int x, int y);
    void turn_wheel(int x, int y, int notches);
    // The panels a pointer's press or wheel may reach, in the order they are
    // tried: the topmost popup alone, or the active panel and then the
    // others, the most recently active first.
    std::vector<Panel*> panels_for_pointer() const;
    // Reports a control's event as its mode says (the value check first for
    // ValidatedEventInput).
    std::optional<KitEvent> report(Panel& panel, int index);
    std::optional<KitEvent> report_edited_entry(Panel& panel, int index);
    std::optional<KitEvent> operate_button(Panel& panel, int index);

    // --- the input focus (focus.cpp) ---
    Panel* input_panel();  // the active panel, or the topmost popup
    std::optional<KitEvent> move_focus(Panel& panel, int step);
    void set_focus(Panel& panel, int index);

    // --- popups (popups.cpp) ---
    KitResult open_popup(Panel& panel);
    KitResult close_top_popup();
    // Waits for an event of the topmost popup; nullopt after a Quit, or
    // without `wait` when nothing happened.
    std::optional<int> wait_top_popup(bool wait);
    bool built_in_popup_open() const;

    // --- the kit's own prompts (prompts.cpp) ---
    // A built-in popup installed; null when no handle is free or memory runs out.
    Panel* make_built_in(uir::PanelRecord record);
    // Runs a built-in popup until one of `ending` reports; the id, or
    // nullopt after a Quit.
    std::optional<int> run_built_in(Panel& popup, std::initializer_list<int> ending);

    // --- the value check popup (value_check_popup.cpp) ---
    // Checks the panel's entry controls before a validated event.
    void check_panel_values(Panel& panel);
    // The value check popup for an invalid entry control; false when it
    // could not be shown.
    bool run_value_check(Panel& panel, int index);

    // --- the state dump (state_dump.cpp) ---
    std::string dump() const;
};

}  // namespace endplate::ui
