#include "shell/session.h"

#include <cstring>

#include "ui/controls/kit/texts.h"

namespace endplate::shell {

namespace {

run::Command resume_command(int steps) {
    run::Command c;
    c.action = run::Action::resume;
    c.pause_step = steps;
    return c;
}

bool is_whole_sweep(const run::Command& c) { return run::is_sweep(c.action) && c.pause_step < 0; }

// A name typed at start-up (in the screen's code page) goes into a comment
// line in UTF-8, so that editors and Python read the file; nothing in it may
// end the line.
std::string comment_text(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return ui::screen_text_to_utf8(s);
}

}  // namespace

SweepProgress sweep_progress(const model::JunctionModel& model) {
    return {model.sweep.running, run::computed_steps(model)};
}

void SessionRecord::seed(std::uint64_t seed) {
    seed_ = seed;
    run::Command c;
    c.action = run::Action::seed;
    c.seed = seed;
    commands_.push_back(c);
}

void SessionRecord::add_line(run::SessionLineKind kind) {
    run::SessionLine line;
    line.kind = kind;
    line.position = commands_.size();
    lines_.push_back(line);
}

void SessionRecord::record_row(const run::RecordedRow& row) {
    run::SessionLine line;
    line.kind = run::SessionLineKind::record;
    line.row = row;
    line.position = commands_.size();
    lines_.push_back(line);
}

void SessionRecord::delete_row(std::size_t row) {
    for (auto it = lines_.begin(); it != lines_.end(); ++it) {
        if (it->kind != run::SessionLineKind::record) continue;
        if (row-- == 0) {
            lines_.erase(it);
            return;
        }
    }
}

void SessionRecord::range(run::RangePreset preset) {
    run::SessionLine line;
    line.kind = run::SessionLineKind::range;
    line.range = preset;
    line.position = commands_.size();
    lines_.push_back(line);
}

std::vector<run::RecordedRow> SessionRecord::recorded_rows() const {
    std::vector<run::RecordedRow> rows;
    for (const run::SessionLine& line : lines_) {
        if (line.kind == run::SessionLineKind::record) rows.push_back(line.row);
    }
    return rows;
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

run::SweepRecord SessionRecord::snapshot_record(const model::JunctionModel& model) const {
    run::SweepRecord record = current_;
    run::take_progress(record, model);
    record.trace = nullptr;
    return record;
}

std::shared_ptr<const model::SweepTrace> SessionRecord::keep(const model::JunctionModel& model) {
    if (open_) open_ = catch_up(sweep_progress(model), commands_, paused_at_);
    add_line(run::SessionLineKind::keep);
    // Before the first sweep the kept plot is the trace of zeros, no sweep.
    if (current_.index == 0) return std::make_shared<const model::SweepTrace>(model.trace);
    run::SweepRecord record = snapshot_record(model);
    // The same sweep, no further on and with the same trace to the bit, is
    // already kept: sweeps_to_save would take the first copy of it anyway.
    if (!kept_.empty()) {
        const Kept& last = kept_.back();
        if (last.record.index == record.index && last.record.steps == record.steps &&
            std::memcmp(last.trace->data(), model.trace.data(), sizeof model.trace) == 0) {
            return last.trace;
        }
    }
    auto trace = std::make_shared<const model::SweepTrace>(model.trace);
    kept_.push_back({std::move(record), trace});
    return trace;
}

void SessionRecord::clear_kept(const model::JunctionModel& model) {
    if (open_) open_ = catch_up(sweep_progress(model), commands_, paused_at_);
    add_line(run::SessionLineKind::clear_kept);
    kept_.clear();
}

std::string SessionRecord::protocol_text(const model::JunctionModel& model, std::string_view student) const {
    std::vector<run::Command> commands = commands_;
    int paused_at = paused_at_;
    if (open_) catch_up(sweep_progress(model), commands, paused_at);

    std::string text(run::session_version_line);
    text += "\n#";
    if (!student.empty()) {
        text += " of ";
        text += comment_text(student);
        text += ':';
    }
    text += ' ';
    text += std::to_string(current_.index);
    text += current_.index == 1 ? " sweep\n" : " sweeps\n";
    const auto origin_line = [&](std::string_view word, const std::string& value) {
        text += word;
        text += ' ';
        text += value;
        text += '\n';
    };
    if (!origin_.exercise.empty()) origin_line("exercise", comment_text(origin_.exercise));
    if (!origin_.student.empty()) origin_line("student", comment_text(origin_.student));
    if (origin_.seed_derived) origin_line("derived-seed", std::to_string(origin_.exercise_seed));
    // The lines the model does not see (results rows, range presets, keeps)
    // stand where they were made.
    std::size_t line = 0;
    const auto lines_up_to = [&](std::size_t position) {
        for (; line < lines_.size() && lines_[line].position <= position; ++line) {
            text += run::session_line_text(lines_[line]);
            text += '\n';
        }
    };
    for (std::size_t i = 0; i < commands.size();) {
        lines_up_to(i);
        run::Command c = commands[i];
        std::size_t next = i + 1;
        if (is_whole_sweep(c)) {
            const auto line_before = [&](std::size_t k) { return line < lines_.size() && lines_[line].position <= k; };
            while (next < commands.size() && !line_before(next) && is_whole_sweep(commands[next]) &&
                   commands[next].action == c.action) {
                ++next;
            }
            c.count = static_cast<long>(next - i);
        }
        text += run::command_text(c);
        text += '\n';
        i = next;
    }
    lines_up_to(commands.size());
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
    for (const Kept& kept : kept_) {
        run::KeptSweep copy;
        copy.record = kept.record;
        copy.trace = *kept.trace;
        add(copy);
    }
    if (current_.index > 0) {
        run::KeptSweep last;
        last.record = snapshot_record(model);
        last.trace = model.trace;
        add(last);
    }
    return sweeps;
}

}  // namespace endplate::shell
