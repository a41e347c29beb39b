#include "shell/session.h"

namespace endplate::shell {

namespace {

run::Command resume_command(int steps) {
    run::Command c;
    c.action = run::Action::resume;
    c.pause_step = steps;
    return c;
}

bool is_whole_sweep(const run::Command& c) { return run::is_sweep(c.action) && c.pause_step < 0; }

// A name typed at start-up goes into a comment line; nothing in it may end
// the line.
std::string comment_text(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return s;
}

}  // namespace

SweepProgress sweep_progress(const model::JunctionModel& model) {
    return {model.sweep.running, run::computed_steps(model)};
}

void SessionRecord::seed(std::uint64_t seed) {
    run::Command c;
    c.action = run::Action::seed;
    c.seed = seed;
    commands_.push_back(c);
}

bool SessionRecord::catch_up(SweepProgress progress, std::vector<run::Command>& commands, int& paused_at) const {
    if (!progress.running) {
        // It ended (or diverged) since it was paused: resume runs it to its end.
        if (paused_at >= 0) commands.push_back(resume_command(-1));
        paused_at = -1;
        return false;
    }
    if (paused_at < 0) {
        commands[open_command_].pause_step = progress.steps;
    } else if (progress.steps > paused_at) {
        commands.push_back(resume_command(progress.steps));
    }
    paused_at = progress.steps;
    return true;
}

void SessionRecord::command(const run::Command& command, SweepProgress progress) {
    if (open_) open_ = catch_up(progress, commands_, paused_at_);
    if (open_) current_.changes.push_back({progress.steps, command});
    commands_.push_back(command);
    run::apply_to_conditions(conditions_, command);
}

void SessionRecord::mark(const run::Command& command, SweepProgress progress) {
    if (open_) open_ = catch_up(progress, commands_, paused_at_);
    commands_.push_back(command);
}

void SessionRecord::sweep_started(const model::JunctionModel& model, SweepProgress before) {
    // The sweep before is abandoned where it stands, or has ended.
    if (open_) catch_up(before, commands_, paused_at_);
    const long index = current_.index + 1;
    current_ = run::SweepRecord{};
    current_.index = index;
    current_.kind = model.sweep.kind;
    current_.conditions = conditions_;
    current_.quantal_content = model.sweep.quantal_content;
    run::Command c;
    c.action = model.sweep.kind == model::StimulusKind::nerve ? run::Action::nerve_sweeps
                                                              : run::Action::direct_sweeps;
    commands_.push_back(c);
    open_ = true;
    open_command_ = commands_.size() - 1;
    paused_at_ = -1;
}

run::KeptSweep SessionRecord::snapshot(const model::JunctionModel& model) const {
    run::KeptSweep kept;
    kept.record = current_;
    run::take_progress(kept.record, model);
    kept.record.trace = nullptr;
    kept.trace = model.trace;
    return kept;
}

void SessionRecord::keep(const model::JunctionModel& model) {
    // Before the first sweep the kept plot is the trace of zeros, no sweep.
    if (current_.index > 0) kept_.push_back(snapshot(model));
}

void SessionRecord::clear_kept() { kept_.clear(); }

std::string SessionRecord::protocol_text(const model::JunctionModel& model, std::string_view student) const {
    std::vector<run::Command> commands = commands_;
    int paused_at = paused_at_;
    if (open_) catch_up(sweep_progress(model), commands, paused_at);

    std::string text = "# endplate session";
    if (!student.empty()) text += " of " + comment_text(student);
    text += ": " + std::to_string(current_.index) + (current_.index == 1 ? " sweep\n" : " sweeps\n");
    for (std::size_t i = 0; i < commands.size();) {
        run::Command c = commands[i];
        std::size_t next = i + 1;
        if (is_whole_sweep(c)) {
            while (next < commands.size() && is_whole_sweep(commands[next]) && commands[next].action == c.action) {
                ++next;
            }
            c.count = static_cast<long>(next - i);
        }
        text += run::command_text(c);
        text += '\n';
        i = next;
    }
    return text;
}

std::vector<run::KeptSweep> SessionRecord::sweeps_to_save(const model::JunctionModel& model) const {
    std::vector<run::KeptSweep> sweeps;
    // A sweep kept twice, or kept while it ran and again later, is one
    // column: the copy with the most steps, whose first entries are those of
    // every earlier copy.
    const auto add = [&](const run::KeptSweep& kept) {
        for (run::KeptSweep& s : sweeps) {
            if (s.record.index != kept.record.index) continue;
            if (kept.record.steps > s.record.steps) s = kept;
            return;
        }
        sweeps.push_back(kept);
    };
    for (const run::KeptSweep& kept : kept_) add(kept);
    if (current_.index > 0) add(snapshot(model));
    return sweeps;
}

}  // namespace endplate::shell
