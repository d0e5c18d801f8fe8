#pragma once
// Damage functions built by the engine: one moving species (a PKA species or
// the ion) in the target of an input, started at each energy of a grid from
// Ed up, in the parallel mode, so that every point can be topped up with
// more histories at any time (history IH of point k is the history IH of
// entry k of the run's energy list, whatever came before). The budget of
// histories goes to the points by Neyman allocation against the weights a
// spectrum gives them in its folded direct-count dpa.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/records.h"
#include "common/run.h"
#include "engine/engine.h"
#include "input/read_inp.h"
#include "pka/fold.h"

namespace orba {

// The grid of a damage function: Ed, then 10 points per decade (10^(k/10)
// MeV) above it up to the first at or above Tmax, and the extra points,
// sorted, with points closer than 1e-9 relative merged.
std::vector<double> damage_function_grid(double Ed, double Tmax, const std::vector<double>& extra = {});

// A text that names a target: its density and components (Z, A, share, Ed),
// as damage functions state it and a fold compares it.
std::string target_description(const MATERIAL& mat);

// A text that names the model of an input's histories: the options that
// change them (scattering function, stopping, steps, sampler, joint modes),
// as damage functions state it and a fold compares it.
std::string damage_model_description(const RUNOPT& opt, const MATERIAL& mat);

class DamageFunctionBuilder {
 public:
  // `target`: a read input whose options and target are used (its
  // projectile and energies are not); the species (Z, A) is the moving
  // particle. The mode must be the parallel one. Prepares the set-up (the
  // tables are built or reused in `ws`).
  DamageFunctionBuilder(const RunInput& target, const std::string& species, int Z, double A_amu,
                        const std::vector<double>& grid, const Workspace& ws, const RunMode& mode, Console& console);
  // A saved damage function of that target, to be topped up: its points,
  // histories and sums, and its seed (mode.seed is not used), so that point
  // k goes on with history histories[k] + 1. The function must have its sums
  // (saved_with_sums) and fit the target.
  DamageFunctionBuilder(const RunInput& target, const DamageFunction& saved, const Workspace& ws,
                        const RunMode& mode, Console& console);
  ~DamageFunctionBuilder();
  DamageFunctionBuilder(const DamageFunctionBuilder&) = delete;
  DamageFunctionBuilder& operator=(const DamageFunctionBuilder&) = delete;

  std::size_t points() const { return function_.T.size(); }
  // Runs point k (from 0) up to n histories in all; nothing when it has them.
  void top_up(std::size_t k, std::int64_t n);
  std::int64_t histories(std::size_t k) const { return function_.histories[k]; }
  // The spread of one history's Frenkel pairs at point k (0 before any).
  double per_history_sd(std::size_t k) const;
  const DamageFunction& function() const { return function_; }
  const Setup& setup() const { return *setup_; }

 private:
  void start(const RunInput& target, const std::vector<double>& grid, const Workspace& ws, const RunMode& mode,
             Console& console);

  std::unique_ptr<Setup> setup_;
  std::unique_ptr<RESULTS> scratch_;   // the sums of one top-up's histories
  std::vector<RECSTORE> stores_;
  QuietSinks sinks_;
  Console& console_;
  DamageFunction function_;
};

// Whether a saved damage function can be topped up: it has the sums of its
// points and of its components.
bool saved_with_sums(const DamageFunction& f);

// The histories to add to each point so that sum_k G_k^2 s_k^2 / n_k reaches
// `variance`: the Neyman allocation n_k = |G_k| s_k (sum_j |G_j| s_j) /
// variance, never fewer than a point has, at most `growth` times what it has,
// and in all at most `budget` more (scaled down to it).
std::vector<std::int64_t> neyman_additions(const std::vector<double>& G, const std::vector<double>& sd,
                                           const std::vector<std::int64_t>& now, double variance,
                                           std::int64_t budget, double growth = 4.0);

struct BuildRequest {
  double error = 0.01;              // relative statistical error of the total direct dpa
  std::int64_t budget = 1000000;    // the most histories run, the pilots included
  std::int64_t pilot = 50;          // histories at every point first
};

// Builds the damage functions of `builders` (one per species of `inputs`
// that has one; inputs[i].function is pointed at it) for the fold of
// `spectrum`: the pilots, then rounds of Neyman top-ups until the damage
// functions' part of the folded direct dpa's statistical error (the part
// histories lower) reaches the relative error asked for, or the budget is
// spent. A builder of a saved function goes on from its histories. Returns
// the histories run.
std::int64_t build_for_fold(std::vector<DamageFunctionBuilder*>& builders, const PkaSpectrum& spectrum,
                            std::vector<FoldSpeciesInput>& inputs, const FoldRequest& fold,
                            const BuildRequest& request, Console& console);

}  // namespace orba
