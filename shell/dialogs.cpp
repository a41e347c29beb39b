#include "shell/shell.h"

namespace endplate::shell {

namespace {

// Waits for the dialog's events until its accept or cancel button ends it
// (or the program is to end), reading the value control at every event; true
// when it was accepted.
bool accepted(ui::Kit& kit, int dialog, int value_control, int accept, int cancel, double& scratch) {
    int event = -1;
    do {
        kit.wait_popup_event(true, event);
        kit.get_control_value(dialog, value_control, scratch);
    } while (event != accept && event != cancel && !kit.quit_requested());
    return event == accept;
}

}  // namespace

void edit_ion_concentration(App& app, std::string_view name, double& field) {
    auto& kit = app.kit;
    int dialog = app.handles.ion_dialog;
    kit.show_popup(dialog);
    kit.set_control_value(dialog, IonTitle, std::string(name));
    kit.set_control_value(dialog, IonValue, field);
    kit.set_input_focus(IonValue);
    double scratch = field;
    if (accepted(kit, dialog, IonValue, IonAccept, IonCancel, scratch)) field = scratch;
    kit.close_popup(top_popup_only);
}

void edit_drug_concentration(App& app, std::string_view name, std::string_view description, double& field) {
    auto& kit = app.kit;
    int dialog = app.handles.drug_dialog;
    kit.show_popup(dialog);
    kit.set_control_value(dialog, DrugTitle, std::string(name));
    kit.set_control_value(dialog, DrugDescription, std::string(description));
    kit.set_control_value(dialog, DrugValue, field);
    kit.set_input_focus(DrugValue);
    double scratch = field;
    const bool accept = accepted(kit, dialog, DrugValue, DrugAccept, DrugCancel, scratch);
    kit.close_popup(top_popup_only);
    if (accept) field = scratch;
}

PulseEntry edit_direct_stimulus(App& app) {
    auto& kit = app.kit;
    auto& stimulus = app.model.stimulus;
    int dialog = app.handles.stimulus_dialog;
    kit.show_popup(dialog);
    kit.set_control_value(dialog, StimulusAmplitude, stimulus.amplitude * -1000000000.0);
    kit.set_control_value(dialog, StimulusDuration, stimulus.duration * 1000.0);
    int event = -1;
    kit.wait_popup_event(true, event);
    // Every way of ending this dialog stores both values and starts a sweep,
    // a Quit included. The kit's value check makes both values readable
    // before the button's event; only a Quit can end the dialog with a
    // value that does not read, and such a value leaves its field as it was.
    PulseEntry entry{stimulus.amplitude * -1000000000.0, stimulus.duration * 1000.0};
    if (kit.get_control_value(dialog, StimulusAmplitude, entry.amplitude_nA) == 0)
        stimulus.amplitude = entry.amplitude_nA * -1e-09;
    if (kit.get_control_value(dialog, StimulusDuration, entry.duration_ms) == 0)
        stimulus.duration = entry.duration_ms * 0.001;
    model::start_direct_sweep(app.model);
    kit.close_popup(top_popup_only);
    return entry;
}

void show_info_panel(App& app, int panel) {
    int event = -1;
    app.kit.show_popup(panel);
    app.kit.wait_popup_event(true, event);
    app.kit.close_popup(top_popup_only);
}

}  // namespace endplate::shell
