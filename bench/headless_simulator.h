#pragma once

// The simulator on the headless back-end for benchmarks: its name prompt
// answered, then seeing no input for as long as the benchmark runs.

#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/backends/headless_backend.h"
#include "platform/backends/script.h"
#include "shell/shell.h"

namespace endplate::bench {

struct HeadlessSimulator {
    std::unique_ptr<ui::Kit> kit;
    std::unique_ptr<shell::App> app;

    // Started up, with the first pass of the command loop (the first status
    // block) behind it.
    HeadlessSimulator() {
        auto display = *platform::display_by_name("640x480");
        auto parsed = platform::parse_script("text Bench\nkey Enter\npasses 1000000000\n");
        auto commands = std::get<std::vector<platform::ScriptCommand>>(std::move(parsed));
        ui::KitOptions options;
        options.backend = std::make_unique<platform::HeadlessBackend>(display, std::move(commands));
        options.display = display;
        kit = std::make_unique<ui::Kit>(std::move(options));
        app = std::make_unique<shell::App>(*kit);
        std::string error;
        if (!shell::start_up(*app, error)) throw std::runtime_error(error);
        shell::loop_pass(*app);
    }
};

}  // namespace endplate::bench
