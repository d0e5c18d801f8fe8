#pragma once
// What a step of the history loop reads at a grid point, computed once per
// run from the pair and stopping tables (cascade/model.cpp, step_points):
// the sums over the components, the mean free path and the continuous loss
// rate do not change between the steps of one grid point, so a step reads
// them instead of forming them again. Each value is the double that the step
// formed before, with the same operations in the same order.
#include <cstddef>
#include <vector>

namespace orba {

// Species KT at grid point je; Sigma = sum over the components j of
// c_j XG6_j (cm2), in the order j = 1..NCOMP.
struct StepPoint {
  double sum = 0.0;             // Sigma; a step at Sigma <= 0 ends the branch
  double n0_sum = 0.0;          // n0 Sigma (1/cm)
  double lambda = 0.0;          // mean free path 1/(n0 Sigma), cm
  double L1 = 0.0;              // par_st1 lambda, the longest step, cm
  double L1_per_lambda = 0.0;   // L1 / lambda, the collision chance of a step of length L1
  double S = 0.0;               // STG - SNG + sum of c_j XG4_j, the continuous loss, MeV/cm
  double Se = 0.0;              // STG - SNG, its electronic part, MeV/cm
};

// What an ion collision with component k at grid point je adds besides the
// transfer: the mean transfer and its NRT number, and the mean free path of
// the component.
struct IonCollisionPoint {
  double TMEAN = 0.0;       // XG5_k / (n0 Sigma), MeV
  double nrt_TMEAN = 0.0;   // NRT_COMPONENT of TMEAN
  double lfp = 0.0;         // XG2_k / (n0 Sigma)
};

class StepPoints {
 public:
  StepPoints() = default;
  StepPoints(int species, int components, int points)
      : species_(species),
        components_(components),
        points_(points),
        steps_(static_cast<std::size_t>(species) * static_cast<std::size_t>(points)),
        ion_(static_cast<std::size_t>(components) * static_cast<std::size_t>(points)) {}

  // The points of species KT = 1..species(), as a 1-based array by je.
  const StepPoint* of_species(int KT) const { return steps_.data() + offset(KT) - 1; }
  StepPoint& at(int KT, int je) { return steps_[offset(KT) + static_cast<std::size_t>(je - 1)]; }

  // The ion's collision with component k = 1..components() at je.
  const IonCollisionPoint& ion(int k, int je) const { return ion_[ion_index(k, je)]; }
  IonCollisionPoint& ion(int k, int je) { return ion_[ion_index(k, je)]; }

  int species() const { return species_; }
  int components() const { return components_; }
  int points() const { return points_; }

 private:
  std::size_t offset(int KT) const { return static_cast<std::size_t>(KT - 1) * static_cast<std::size_t>(points_); }
  std::size_t ion_index(int k, int je) const {
    return static_cast<std::size_t>(je - 1) * static_cast<std::size_t>(components_) + static_cast<std::size_t>(k - 1);
  }
  int species_ = 0, components_ = 0, points_ = 0;
  std::vector<StepPoint> steps_;          // by species, then grid point
  std::vector<IonCollisionPoint> ion_;    // by grid point, then component
};

}  // namespace orba
