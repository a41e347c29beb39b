#pragma once

// Non-linear summation of endplate potentials. The endplate current is
// driven by the distance from the membrane potential to the endplate's
// reversal potential (0 mV), so a depolarised endplate takes less from each
// quantum. The classic correction of a measured amplitude v on a baseline V0
// is v' = v / (1 - f v / (E_rev - V0)); f = 1 is the original form, which
// over-corrects this patch (its peak comes when the conductance is already
// falling), and f = 0.8 (McLachlan & Martin 1981, J. Physiol. 311:307) fits
// two to eight quanta within about half a per cent. f = 0 leaves v as it is.
// The membrane here is one isopotential patch, so no cable factor enters.

namespace endplate::run {

inline constexpr double endplate_reversal_mV = 0.0;
inline constexpr double default_summation_factor = 0.8;

// One evoked quantum peaks lower than the spontaneous miniature (2.82 against
// 3.01 mV in the normal bath): the evoked conductance rises in 100 us, the
// miniature's in 50 us. Where too few single-quantum sweeps give the evoked
// unit, the miniature scaled by this ratio stands in for it.
inline constexpr double evoked_to_miniature_ratio = 0.94;

inline double summation_corrected_mV(double amplitude_mV, double baseline_mV, double factor) {
    const double driving_force_mV = endplate_reversal_mV - baseline_mV;
    return amplitude_mV / (1.0 - factor * amplitude_mV / driving_force_mV);
}

}  // namespace endplate::run
