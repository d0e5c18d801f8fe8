#pragma once
// The two commands of spectra: `orba fold`, the dpa of PKA spectra with the
// NRT, arc-dpa and direct-count numbers, and `orba damage-function`, the
// damage function of one species in a target.
//
//   orba fold SPECTRUM... --target INPUT [--nrt tdam|T|linear] [--k classic|0.1337]
//             [--error E] [--budget N] [--pilot N] [--damage-functions DIR]
//             [--damage-function FILE]... [--rebuild]
//             [--neglect SPECIES]... [-j N] [--seed S] [-C DIR] [--tables DIR]
//   orba damage-function --target INPUT --species NAME --to T_MeV [--points T,...]
//             [--histories N] [--damage-functions DIR] [-j N] [--seed S] [-C DIR] [--tables DIR]
//
// INPUT is a classic or named input whose options and target are used (its
// projectile and energies are not). Every file is found in the run folder
// (-C DIR, else the current directory); fold.json and fold.txt are written
// there, damage functions in DIR (default: the run folder), where a fold
// reuses one that fits its species, target and Ed.
#include <iosfwd>
#include <string>
#include <vector>

namespace orba {

// Whether the command line names one of the two commands (its first word).
bool is_fold_command(const std::vector<std::string>& args);

// Runs it: status 0 (also after --help, which prints the usage), 1 after a
// refusal or a stop (nothing written), 2 for a command line it cannot take
// (with the usage).
int run_fold_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in);

std::string fold_usage_text();

}  // namespace orba
