#pragma once
// How far the atoms of a history can get from the ion's start point. An
// atom moves only by steps, and a step of length L begun at energy E loses
// S L to the continuous loss, at most par_st2 E, where S is the loss rate
// of its species at E's grid point; a collision only takes energy away.
// Following the ion to a collision and on to its recoil (or to the ion
// again), the energies at the starts of the steps never rise, so the losses
// of the steps cover disjoint intervals of energy below E0: a loss at energy
// e belongs to a step begun between e and e / (1 - par_st2). The path to any
// point of a history is thus at most the integral up to E0 of de over the
// smallest loss rate of any species in that window, and a point lies no
// farther from the start than its path.
#include "common/step_points.h"
#include "common/records.h"
#include "common/vec3.h"

namespace orba {

// The bound in cm for histories of ion energy E0 (MeV) that start along
// `cos`; infinity when it does not hold: a loss rate of zero or below where
// an atom may step, par_st2 of 1 or more (a step could lose nothing), or
// direction cosines that are not a unit vector (the steps of the ion and
// its recoils then are not of the length L).
double reach_bound(const StepPoints& steps, const RUNOPT& opt, const MATERIAL& mat, double E0, const Vec3& cos);

}  // namespace orba
