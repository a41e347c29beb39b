#pragma once

// Unknown drugs: an exercise may add a hidden concentration of a drug, known
// to the student only by a letter (X, Y or Z), to the student's own value of
// that drug. The protocol command `unknown=X` applies it; `reset-drugs`
// (Wash out all drugs) removes every unknown with the drugs. What is shown
// and saved of the drugs is the student's own part and the letters applied;
// the model sees the sum.

#include <cstdint>
#include <span>
#include <string>

#include "model/junction_model.h"
#include "experiment/protocol.h"

namespace endplate::run {

struct UnknownDrug {
    char letter = 'X';               // X, Y or Z
    Action drug = Action::set_tubocurarine;
    double concentration_M = 0.0;    // added to the student's own value
};

inline constexpr int max_unknowns = 3;
inline bool is_unknown_letter(char c) { return c >= 'X' && c <= 'Z'; }
inline std::uint8_t unknown_bit(char letter) { return static_cast<std::uint8_t>(1u << (letter - 'X')); }

// The letters of a set of applied unknowns, in the order X, Y, Z ("XZ").
std::string unknown_letters(std::uint8_t applied);

// The model's field of a drug setting; null for a setting that is no drug.
double model::DrugConcentrations::*drug_field(Action drug);

// The unknown of that letter among those defined, or null.
const UnknownDrug* find_unknown(std::span<const UnknownDrug> defined, char letter);

// The model's drugs from the student's own values (`conditions`) and the
// unknowns applied in them: each drug with an unknown applied is its own
// value plus the hidden amounts (X, then Y, then Z); the others are left as
// they are.
void set_model_drugs(model::JunctionModel& model, const Conditions& conditions,
                     std::span<const UnknownDrug> defined);

// The conditions as the model ran them: the hidden amounts added to their
// drugs and no unknown named. What the teacher's key shows.
Conditions revealed(const Conditions& conditions, std::span<const UnknownDrug> defined);

}  // namespace endplate::run
