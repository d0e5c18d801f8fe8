#pragma once
// The files of a fold: a damage function saved as JSON with a CSV beside it
// (one row per energy), read back when it fits the species, the target and
// Ed of a fold; fold.json and fold.txt of a fold's result. Every write is
// checked; a damage function is written under a temporary name and renamed
// when complete, since later folds reuse it.
#include <string>

#include "pka/fold.h"

namespace orba {

// Writes `base`.json and `base`.csv at the paths `dir`/`base`.*.
void write_damage_function(const DamageFunction& f, const std::string& dir, const std::string& base);

// Reads a damage function from JSON (version 2, or version 1, which has no
// sums and no components; a version-2 file may leave its sums empty, and
// then cannot be topped up); a file that is not one, whose points are not
// increasing from Ed or do not agree in number, or whose means and errors are
// not those of its sums, is refused naming the file.
DamageFunction read_damage_function(const std::string& path, const std::string& name);

// What a fold asks of a damage function: the species (name, Z), the target,
// Ed, the model and the mode.
struct DamageFunctionKey {
  std::string species;
  int Z = 0;
  std::string target;
  double Ed = 0.0;
  std::string model, mode;
};

// Whether a damage function fits a fold; `why` says what differs (the first
// of species, target, Ed, model and mode that does).
bool damage_function_fits(const DamageFunction& f, const DamageFunctionKey& key, std::string& why);

// The name of the file of a species' damage function in a target:
// "df-Fe56-" + an 8-digit checksum of the target and Ed.
std::string damage_function_base(const std::string& species, const std::string& target, double Ed);

// fold.json and fold.txt in the folder `dir`.
void write_fold_json(const FoldResult& r, const std::string& dir);
void write_fold_txt(const FoldResult& r, const std::string& dir);

}  // namespace orba
