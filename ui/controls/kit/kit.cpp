// The kit's state, start-up and shut-down, loading and installing panels,
// the menu bar, and the value and plotting operations.

#include "ui/controls/kit/kit.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/backends/open_backend.h"
#include "ui/controls/kit/control_operations.h"
#include "ui/controls/graph/graph.h"
#include "ui/controls/kit/kit_state.h"
#include "ui/controls/menu/menu.h"

namespace endplate::ui {

namespace {

bool is_graph(const uir::ControlRecord& control) {
        return is_type(control, uir::ControlType::Graph) || is_type(control, uir::ControlType::StripChart);
}

}  // namespace

// --- start-up and shut-down --------------------------------------------------

int Kit::State::start() {
    if (started) return 0;
    std::optional<platform::DisplayMode> mode =
        injected.display ? injected.display : platform::display_from_environment();
    if (!mode) {
        start_up_message = "unknown display mode in ENDPLATE_VIDEO_MODE";
        start_up_exit_status = 1;
        return static_cast<int>(uir::LoadError::DisplayInitFailed);
    }
    display = *mode;
    if (injected.fonts) {
        fonts = std::move(injected.fonts);
    } else {
        std::string message;
        fonts = platform::FontSet::open(display, &message);
        if (!fonts) {
            start_up_message = message.empty() ? "no system font" : message;
            start_up_exit_status = 1;
            return static_cast<int>(uir::LoadError::NoSystemFont);
        }
    }
    if (injected.backend) {
        backend = std::move(injected.backend);
    } else {
        std::string message;
        backend = platform::open_backend(display, &message, &start_up_exit_status);
        if (!backend) {
            start_up_message = message.empty() ? "cannot open the display" : message;
            return static_cast<int>(uir::LoadError::DisplayInitFailed);
        }
    }
    screen = std::make_unique<platform::Surface>(display.width, display.height);
    backend->attach(screen.get());
    backend->set_dump_hook([this] { return dump(); });

    reader.system_font_id = display.system_font_id;
    reader.system_font_number = display.system_font_number;
    reader.home_directory = uir::find_kit_home_directory();
    reader.system_font_available = [this] { return fonts != nullptr; };
    start_up_message.clear();
    start_up_exit_status = 0;
    started = true;
    quit = false;

    screen->fill_rect(screen->bounds(), screen_colour());
    screen_changed = true;
    refresh();
    return 0;
}

void Kit::State::shut_down() {
    popups.clear();
    shown.clear();
    active = nullptr;
    panels.clear();
    menu_bar.reset();
    if (backend) {
        backend->set_dump_hook({});
        backend->attach(nullptr);
    }
    backend.reset();
    screen.reset();
    fonts.reset();
    for (auto& slot : reader.font_slots) slot.clear();
    reader.scheme_taken = false;
    reader.system_font_loaded = false;
    started = false;
}

Panel* Kit::State::find(int handle) {
    for (auto& p : panels)
        if (p->handle() == handle) return p.get();
    return nullptr;
}

const Panel* Kit::State::find(int handle) const {
    for (const auto& p : panels)
        if (p->handle() == handle) return p.get();
    return nullptr;
}

KitResult Kit::State::find_control(int handle, int control_id, Panel*& found) {
    found = find(handle);
    if (!found) return KitResult::BadPanelHandle;
    if (!found->has_control(control_id)) return KitResult::NoSuchControl;
    return KitResult::Ok;
}

int Kit::State::strip_height() const { return fonts ? fonts->system().height() + 4 : 23; }

int Kit::State::usable_height() const { return display.height - strip_height(); }

int Kit::State::free_handle(bool built_in) const {
    const int first = built_in ? first_built_in_handle : 1;
    const int last = built_in ? 32767 : menu_bar_handle - 1;
    for (int h = first; h <= last; ++h)
        if (!find(h)) return h;
    return -1;
}

Panel& Kit::State::install(uir::PanelRecord record, std::uint16_t version, std::string path, int handle) {
    const int w = display.width;
    const int h = usable_height();
    uir::convert_panel_to_pixels(record, w, h);

    // Placement: negative positions centre the panel below the menu strip.
    const int x = record.left >= 0 ? record.left : (w - record.width) / 2;
    const int y = record.top >= 0 ? record.top : (h - record.height) / 2;
    const int top = y + strip_height();
    const int width = std::max<int>(1, record.width);
    const int height = std::max<int>(1, record.height);
    record.screen_rect = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(top),
                          static_cast<std::int16_t>(x + width - 1), static_cast<std::int16_t>(top + height - 1)};
    record.handle = static_cast<std::int16_t>(handle);
    record.focus_control = -1;

    auto panel = std::make_unique<Panel>();
    panel->surface = std::make_unique<platform::Surface>(width, height);
    panel->version = version;
    panel->path = std::move(path);
    panel->record = std::move(record);
    panel->states.resize(panel->record.controls.size());

    Panel& p = *panel;
    ControlEnv e = env(p);
    for (std::size_t i = 0; i < p.record.controls.size(); ++i) {
        auto& c = p.record.controls[i];
        // Graphs get their run-time data here.
        if (uir::known_control_type(c.control_type)) lay_out_control(c, p.states[i], e);
    }
    for (std::size_t i = 0; i < p.record.controls.size(); ++i) {
        auto& c = p.record.controls[i];
        if (uir::known_control_type(c.control_type)) reset_value(e, c, p.states[i]);
    }
    for (std::size_t i = 0; i < p.record.controls.size(); ++i) {
        auto& c = p.record.controls[i];
        if (uir::known_control_type(c.control_type) && can_take_focus(c)) {
            p.record.focus_control = static_cast<std::int16_t>(i);
            focus_arrived(c, p.states[i]);
            break;
        }
    }
    // Drawing on a panel that is not shown leaves nothing to compose.
    p.surface->take_damage();
    panels.insert(panels.begin(), std::move(panel));
    return p;
}

Panel* Kit::State::try_install(uir::PanelRecord record, std::uint16_t version, std::string path, int handle) {
    // Memory that runs out while the panel's surface and states are made
    // ends the load; nothing of the panel stays.
    try {
        return &install(std::move(record), version, std::move(path), handle);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void Kit::State::remove_panel(Panel* panel) {
    if (panel->flag(uir::panel_visible)) hide(*panel);
    std::erase_if(panels, [panel](const auto& p) { return p.get() == panel; });
}

// --- Kit ----------------------------------------------------------------------

Kit::Kit() : Kit(KitOptions{}) {}

Kit::Kit(KitOptions options) : state_(std::make_unique<State>()) { state_->injected = std::move(options); }

Kit::~Kit() { state_->shut_down(); }

namespace {

// The fault of a load the kit itself refuses, before or after the reader.
uir::ReadFault kit_fault(uir::LoadError code, std::string_view file_name, std::string_view kind, int resource_id,
                         std::string subject) {
    uir::ReadFault f = uir::fault_of(code, std::move(subject));
    f.file = file_name;
    f.record = std::string(kind) + " " + std::to_string(resource_id);
    return f;
}

}  // namespace

int Kit::State::load_failed(uir::ReadFault fault) {
    load_problem = uir::describe(fault);
    return last_error = static_cast<int>(fault.code);
}

int Kit::State::start_for_load(std::string_view file_name, std::string_view kind, int resource_id) {
    last_error = 0;
    load_problem.clear();
    const int rc = start();
    if (rc == 0) return 0;
    return load_failed(kit_fault(static_cast<uir::LoadError>(rc), file_name, kind, resource_id,
                                 "cannot be loaded: " + start_up_message));
}

int Kit::load_panel(std::string_view file_name, int resource_id) {
    State& s = *state_;
    if (int rc = s.start_for_load(file_name, "panel", resource_id); rc != 0) return rc;
    auto loaded = uir::load_panel_record(s.reader, file_name, resource_id);
    if (!loaded) return s.load_failed(std::move(loaded).fault());
    const int handle = s.free_handle(false);
    auto& l = loaded.value();
    const std::string path = l.path;
    if (handle < 0 || !s.try_install(std::move(l.panel), l.version, std::move(l.path), handle))
        return s.load_failed(kit_fault(uir::LoadError::OutOfMemory, path, "panel", resource_id,
                                       handle < 0 ? "cannot be installed: every panel handle is taken"
                                                  : "cannot be installed: out of memory"));
    return handle;
}

int Kit::load_menu_bar(std::string_view file_name, int resource_id) {
    State& s = *state_;
    if (int rc = s.start_for_load(file_name, "menu bar", resource_id); rc != 0) return rc;
    if (s.built_in_popup_open())
        return s.load_failed(kit_fault(uir::LoadError::PopupActive, file_name, "menu bar", resource_id,
                                       "cannot be loaded while a built-in popup is open"));
    auto bar = uir::load_menu_bar_record(s.reader, file_name, resource_id);
    if (!bar) return s.load_failed(std::move(bar).fault());
    s.menu_bar = std::move(bar.value());
    lay_out_menu_bar(*s.menu_bar, s.menu_env());
    s.compose_strip();
    s.refresh();
    return menu_bar_handle;
}

int Kit::remove_menu_bar() {
    State& s = *state_;
    if (!s.menu_bar) return code(KitResult::NoMenuBar);
    if (s.built_in_popup_open()) return static_cast<int>(uir::LoadError::PopupActive);
    s.menu_bar.reset();
    s.compose_strip();
    s.refresh();
    return 0;
}

int Kit::set_menu_item_checked(std::int16_t command_id, bool checked) {
    State& s = *state_;
    if (!s.menu_bar) return code(KitResult::NoMenuBar);
    return code(ui::set_menu_item_checked(*s.menu_bar, command_id, checked));
}

int Kit::discard_panel(int panel) {
    State& s = *state_;
    Panel* p = s.find(panel);
    if (!p) return code(KitResult::BadPanelHandle);
    if (p->built_in()) return code(KitResult::BuiltInPanel);
    if (p->flag(uir::panel_popup)) return code(KitResult::PopupFailed);
    s.remove_panel(p);
    s.refresh();
    return 0;
}

int Kit::show_panel(int panel) {
    State& s = *state_;
    Panel* p = s.find(panel);
    if (!p) return code(KitResult::BadPanelHandle);
    if (!p->flag(uir::panel_visible)) s.show(*p);
    s.refresh();
    return 0;
}

int Kit::hide_panel(int panel) {
    State& s = *state_;
    Panel* p = s.find(panel);
    if (!p) return code(KitResult::BadPanelHandle);
    if (p->built_in()) return code(KitResult::BuiltInPanel);
    if (p->flag(uir::panel_popup)) return code(KitResult::PopupFailed);
    if (p->flag(uir::panel_visible)) s.hide(*p);
    s.refresh();
    return 0;
}

int Kit::set_panel_title(int panel, std::string_view title) {
    State& s = *state_;
    Panel* p = s.find(panel);
    if (!p) return code(KitResult::BadPanelHandle);
    p->record.title = std::string(title);
    s.draw_panel(*p);
    s.refresh();
    return 0;
}

int Kit::set_panel_enabled(int panel, bool enabled) {
    State& s = *state_;
    Panel* p = s.find(panel);
    if (!p) return code(KitResult::BadPanelHandle);
    if (p->flag(uir::panel_enabled) == enabled) return 0;
    p->set_flag(uir::panel_enabled, enabled);
    if (!enabled && s.active == p && s.popups.empty()) {
        // A disabled panel cannot stay the active panel.
        s.activate(nullptr);
    }
    s.draw_panel(*p);
    s.refresh();
    return 0;
}

int Kit::set_control_value(int panel, int control_id, const ControlValue& value) {
    State& s = *state_;
    Panel* p = nullptr;
    if (const KitResult r = s.find_control(panel, control_id, p); r != KitResult::Ok) return code(r);
    const KitResult result = set_value(s.env(*p), p->record.controls[control_id], p->states[control_id], value);
    s.refresh();
    return code(result);
}

int Kit::get_control_value(int panel, int control_id, ControlValue& value) {
    State& s = *state_;
    Panel* p = nullptr;
    if (const KitResult r = s.find_control(panel, control_id, p); r != KitResult::Ok) return code(r);
    return code(get_value(p->record.controls[control_id], p->states[control_id], value));
}

int Kit::get_control_value(int panel, int control_id, double& value) {
    ControlValue v;
    const int rc = get_control_value(panel, control_id, v);
    if (rc < 0) return rc;
    if (const auto* whole = std::get_if<long long>(&v)) {
        value = static_cast<double>(*whole);
    } else if (const auto* real = std::get_if<double>(&v)) {
        value = *real;
    } else {
        return code(KitResult::WrongControlType);
    }
    return rc;
}

int Kit::reset_control(int panel, int control_id) {
    State& s = *state_;
    Panel* p = nullptr;
    if (const KitResult r = s.find_control(panel, control_id, p); r != KitResult::Ok) return code(r);
    const KitResult result = reset_value(s.env(*p), p->record.controls[control_id], p->states[control_id]);
    s.refresh();
    return code(result);
}

namespace {

// The graph or strip chart addressed by a plotting operation, or the code
// that rejects it.
template <class Op>
int with_graph(Kit::State& s, int panel, int control_id, Op op) {
    Panel* p = nullptr;
    if (const KitResult r = s.find_control(panel, control_id, p); r != KitResult::Ok) return code(r);
    auto& c = p->record.controls[control_id];
    auto& st = p->states[control_id];
    if (!is_graph(c) || !st.graph) return code(KitResult::NotGraphOrChart);
    const KitResult result = op(s.env(*p), c, *st.graph);
    s.refresh();
    return code(result);
}

}  // namespace

int Kit::clear_plots(int panel, int control_id) {
    return with_graph(*state_, panel, control_id, [](const ControlEnv& e, uir::ControlRecord& c, GraphRuntime& g) {
        return ui::clear_plots(e, c, g);
    });
}

int Kit::append_strip_chart(int panel, int control_id, const void* values, int count, int start, int skip,
                            int element_type) {
    return with_graph(*state_, panel, control_id, [&](const ControlEnv& e, uir::ControlRecord& c, GraphRuntime& g) {
        return ui::append_strip_chart(e, c, g, values, count, start, skip, element_type);
    });
}

int Kit::add_waveform_plot(int panel, int control_id, const void* values, int count, int element_type,
                           double y_gain, double y_offset, double x_start, double x_increment, int plot_style,
                           int point_style, int marker_frequency, int colour) {
    return with_graph(*state_, panel, control_id, [&](const ControlEnv& e, uir::ControlRecord& c, GraphRuntime& g) {
        return ui::add_waveform_plot(e, c, g, values, count, element_type, y_gain, y_offset, x_start, x_increment,
                                     plot_style, point_style, marker_frequency, colour);
    });
}

int Kit::add_waveform_plot(int panel, int control_id, std::shared_ptr<const double> values, int count,
                           double y_gain, double y_offset, double x_start, double x_increment, int plot_style,
                           int point_style, int marker_frequency, int colour) {
    return with_graph(*state_, panel, control_id, [&](const ControlEnv& e, uir::ControlRecord& c, GraphRuntime& g) {
        return ui::add_waveform_plot(e, c, g, std::move(values), count, y_gain, y_offset, x_start, x_increment,
                                     plot_style, point_style, marker_frequency, colour);
    });
}

int Kit::set_axis_scaling(int panel, int control_id, int x_mode, double x_minimum, double x_maximum, int y_mode,
                          double y_minimum, double y_maximum) {
    return with_graph(*state_, panel, control_id, [&](const ControlEnv& e, uir::ControlRecord& c, GraphRuntime& g) {
        return ui::set_axis_scaling(e, c, g, x_mode, x_minimum, x_maximum, y_mode, y_minimum, y_maximum);
    });
}

int Kit::close_user_interface() {
    state_->shut_down();
    return 0;
}

int Kit::last_error() const { return state_->last_error; }

std::string Kit::load_problem() const { return state_->load_problem; }

platform::Surface* Kit::screen() { return state_->screen.get(); }

platform::Backend* Kit::backend() { return state_->backend.get(); }

std::string Kit::dump_state() const { return state_->dump(); }

std::string Kit::start_up_message() const { return state_->start_up_message; }

int Kit::start_up_exit_status() const { return state_->start_up_exit_status; }

bool Kit::quit_requested() const { return state_->quit; }

void Kit::clear_quit_request() { state_->quit = false; }

platform::InputEnd Kit::input_end() const {
    return state_->backend ? state_->backend->input_end() : platform::InputEnd{};
}

}  // namespace endplate::ui
