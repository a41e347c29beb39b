#include "experiment/unknowns.h"

namespace endplate::run {

double model::DrugConcentrations::*drug_field(Action drug) {
    switch (drug) {
    case Action::set_tubocurarine: return &model::DrugConcentrations::tubocurarine;
    case Action::set_tetrodotoxin: return &model::DrugConcentrations::tetrodotoxin;
    case Action::set_mu_conotoxin: return &model::DrugConcentrations::mu_conotoxin;
    case Action::set_neostigmine: return &model::DrugConcentrations::neostigmine;
    case Action::set_diaminopyridine: return &model::DrugConcentrations::diaminopyridine;
    case Action::set_lincomycin: return &model::DrugConcentrations::lincomycin;
    default: return nullptr;
    }
}

namespace {

// The own value of `drug` plus the hidden amounts applied to it, added in
// the order X, Y, Z, so that every program computes the same double.
double with_hidden(double own, Action drug, std::uint8_t applied, std::span<const UnknownDrug> defined) {
    double v = own;
    for (char letter = 'X'; letter <= 'Z'; ++letter) {
        if ((applied & unknown_bit(letter)) == 0) continue;
        const UnknownDrug* u = find_unknown(defined, letter);
        if (u != nullptr && u->drug == drug) v += u->concentration_M;
    }
    return v;
}

bool has_hidden(Action drug, std::uint8_t applied, std::span<const UnknownDrug> defined) {
    for (const UnknownDrug& u : defined) {
        if (u.drug == drug && (applied & unknown_bit(u.letter)) != 0) return true;
    }
    return false;
}

}  // namespace

std::string unknown_letters(std::uint8_t applied) {
    std::string s;
    for (char letter = 'X'; letter <= 'Z'; ++letter) {
        if ((applied & unknown_bit(letter)) != 0) s += letter;
    }
    return s;
}

const UnknownDrug* find_unknown(std::span<const UnknownDrug> defined, char letter) {
    for (const UnknownDrug& u : defined) {
        if (u.letter == letter) return &u;
    }
    return nullptr;
}

void set_model_drugs(model::JunctionModel& model, const Conditions& conditions,
                     std::span<const UnknownDrug> defined) {
    for (const UnknownDrug& u : defined) {
        if (!has_hidden(u.drug, conditions.unknowns, defined)) continue;
        const double own = conditions.values[static_cast<std::size_t>(u.drug)];
        model.drugs.*drug_field(u.drug) = with_hidden(own, u.drug, conditions.unknowns, defined);
    }
}

Conditions revealed(const Conditions& conditions, std::span<const UnknownDrug> defined) {
    Conditions c = conditions;
    for (const UnknownDrug& u : defined) {
        if (!has_hidden(u.drug, conditions.unknowns, defined)) continue;
        double& v = c.values[static_cast<std::size_t>(u.drug)];
        v = with_hidden(conditions.values[static_cast<std::size_t>(u.drug)], u.drug, conditions.unknowns, defined);
    }
    c.unknowns = 0;
    return c;
}

}  // namespace endplate::run
