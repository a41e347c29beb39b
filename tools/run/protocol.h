#pragma once

// The command language of endplate-run: a protocol is a list of commands
// separated by blanks or semicolons, carried out in order on one model.
//
//   na=V k=V ca=V mg=V            bath ions in mM
//   tub=V ttx=V ctx=V neo=V dap=V linc=V
//                                 drugs in mol/l (ctx is mu-conotoxin)
//   amp=V                         pulse amplitude in nA, depolarising positive
//   dur=V                         pulse duration in ms
//   reset-drugs reset-bath        the two reset commands
//   nerve direct                  one sweep; nerve*N, direct*N repeat it N times

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/junction_model.h"

namespace endplate::run {

enum class Action : std::uint8_t {
    set_sodium,
    set_potassium,
    set_calcium,
    set_magnesium,
    set_tubocurarine,
    set_tetrodotoxin,
    set_mu_conotoxin,
    set_neostigmine,
    set_diaminopyridine,
    set_lincomycin,
    set_amplitude,
    set_duration,
    reset_drugs,
    reset_bath,
    nerve_sweeps,
    direct_sweeps,
};

struct Command {
    Action action = Action::nerve_sweeps;
    double value = 0.0;  // as written, in the unit of the command
    long count = 1;      // sweeps of nerve_sweeps and direct_sweeps
};

// Larger counts are refused: each sweep prints 799 values.
inline constexpr long max_sweep_count = 1000000;

struct ParsedProtocol {
    std::vector<Command> commands;
    std::string error;  // one line naming the offending word; empty when read
    bool ok() const { return error.empty(); }
};

ParsedProtocol parse_protocol(std::string_view text);

// Carries out a command that is not a sweep: stores the value in the model's
// units, or resets. Sweep commands are left to the caller.
void apply_setting(model::JunctionModel& model, const Command& command);

}  // namespace endplate::run
