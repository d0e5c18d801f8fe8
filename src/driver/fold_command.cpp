/*
 * Carries out two subcommands: one folds recoil spectra with damage functions into a dpa value,
 * the other builds the damage function of a single species. The arguments are first read into one
 * plain record, and a refused command line ends with status 2 before any input is opened. Both
 * commands then read the target input, derive its mean medium and damage parameters, and look in a
 * folder for a saved damage function under a name made from species, target and Ed. Saved
 * functions are reused, continued or replaced, and new ones are built by parallel histories and
 * written back to that folder. The fold runs last, on the functions gathered by then.
 */
#include "driver/fold_command.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>

#include "common/console.h"
#include "common/cores.h"
#include "common/element_tables.h"
#include "common/fatal.h"
#include "common/input_text_file.h"
#include "common/physics_constants.h"
#include "common/workspace.h"
#include "driver/run_driver.h"
#include "engine/damage_function_builder.h"
#include "input/arc_dpa.h"
#include "input/case_toml.h"
#include "input/read_inp.h"
#include "pka/fold_files.h"

namespace orba {

namespace {

// Holds the options of both commands, so some fields have a meaning for only one of them. The
// defaults serve as the values of options not given: an empty string or list means absent, and to
// = 0.0 means no --to, which is unambiguous because parse refuses a --to that is not above 0.
struct FoldLine {
  bool damage_function = false;   // the command damage-function, else fold
  std::vector<std::string> spectra;
  std::string target, species, folder, tables, df_dir;
  std::vector<std::string> neglect;
  std::vector<std::string> given;   // --damage-function FILE: used as they are
  bool rebuild = false;             // --rebuild: the damage functions of DIR built anew
  NrtSteps steps = NrtSteps::tdam;
  LindhardK k = LindhardK::classic;
  double error = 0.01, to = 0.0;
  std::vector<double> points;
  std::int64_t budget = 1000000, pilot = 50, histories = 1000;
  unsigned threads = 0;           // 0: every core the process may use
  std::uint64_t seed = 1;
  std::string refusal;            // not empty: the command line is refused
};

// Reads the whole string as one number, without regard to the locale. Leading blanks, a plus sign,
// trailing characters and values out of range for T give false, and for an unsigned T so does a
// minus sign. On "5x" the value 5 is already stored in v when false comes back, so a caller must
// go by the result and not by v.
template <class T>
bool number(const std::string& s, T& v) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  return ec == std::errc() && p == end;
}

// Needs a non-empty args whose first element is the command name, which is_fold_command
// establishes. Nothing is thrown or printed for a bad argument: the reason goes into refusal and
// the caller decides what to do with it.
FoldLine parse(const std::vector<std::string>& args) {
  FoldLine c;
  c.damage_function = args[0] == "damage-function";
  // Only the first reason is kept. Reading goes on after a refusal, so later complaints that
  // merely follow from the first, such as an empty value that is not a number, do not hide it.
  auto refuse = [&](std::string why) {
    if (c.refusal.empty()) c.refusal = std::move(why);
  };
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances i past the value, so it must be called exactly once per option. The next argument
    // is taken whatever it looks like, even when it begins with a dash.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) {
        refuse(a + " needs a value");
        return "";
      }
      return args[++i];
    };
    // Options of one command carry a test of damage_function in their condition. Given to the
    // other command they fall through the chain to the dash test near its end and are refused as
    // unknown, so that test has to stay behind every named option.
    if (a == "--target") c.target = value();
    else if (a == "--species" && c.damage_function) c.species = value();
    else if (a == "-C") c.folder = value();
    else if (a == "--tables") c.tables = value();
    else if (a == "--damage-functions") c.df_dir = value();
    else if (a == "--neglect" && !c.damage_function) c.neglect.push_back(value());
    else if (a == "--damage-function" && !c.damage_function) c.given.push_back(value());
    else if (a == "--rebuild" && !c.damage_function) c.rebuild = true;
    else if (a == "--nrt") {
      const std::string v = value();
      if (!parse_steps(v, c.steps)) refuse("--nrt " + v + ": allowed are tdam, T and linear");
    } else if (a == "--k") {
      const std::string v = value();
      if (v == "classic") c.k = LindhardK::classic;
      else if (v == "0.1337") c.k = LindhardK::standard;
      else refuse("--k " + v + ": allowed are classic and 0.1337");
    } else if (a == "--error" && !c.damage_function) {
      const std::string v = value();
      // The negated comparisons matter: "nan" is a number to from_chars, and every comparison with
      // it is false, so !(x > 0.0) refuses it where x <= 0.0 would let it pass.
      if (!number(v, c.error) || !(c.error > 0.0) || !(c.error < 1.0))
        refuse("--error " + v + ": a relative error above 0 and below 1");
    } else if (a == "--budget" && !c.damage_function) {
      const std::string v = value();
      if (!number(v, c.budget) || c.budget < 1) refuse("--budget " + v + ": a positive number of histories");
    } else if (a == "--pilot" && !c.damage_function) {
      const std::string v = value();
      if (!number(v, c.pilot) || c.pilot < 2) refuse("--pilot " + v + ": at least 2 histories");
    } else if (a == "--histories" && c.damage_function) {
      const std::string v = value();
      if (!number(v, c.histories) || c.histories < 2 || c.histories > 2000000000)
        refuse("--histories " + v + ": 2 to 2000000000 histories per point");
    } else if (a == "--to" && c.damage_function) {
      const std::string v = value();
      if (!number(v, c.to) || !(c.to > 0.0) || c.to > 5000.0) refuse("--to " + v + ": an energy in MeV, above 0 up to 5000");
    } else if (a == "--points" && c.damage_function) {
      const std::string v = value();
      std::size_t start = 0;
      // The test is <= so that an empty last piece is still looked at. For "0.1,0.5" (size 7) the
      // pieces are 0 to 3 and 4 to 7, then start is 8 and the loop ends. For "0.1," (size 4) start
      // becomes 4, the piece is empty and the list is refused, as is an empty value.
      while (start <= v.size()) {
        // Without another comma find gives npos, which min cuts back to the end of the string.
        const std::size_t end = std::min(v.find(',', start), v.size());
        double T = 0.0;
        if (!number(v.substr(start, end - start), T) || !(T > 0.0))
          refuse("--points " + v + ": energies in MeV, above 0, separated by commas");
        c.points.push_back(T);
        start = end + 1;
      }
    } else if (a == "-j") {
      const std::string v = value();
      // The variable is unsigned, so "-1" already fails in number and only the upper bound needs a
      // test.
      if (!number(v, c.threads) || c.threads > 1024) refuse("-j " + v + ": a number of threads from 0 to 1024");
    } else if (a == "--seed") {
      const std::string v = value();
      if (!number(v, c.seed)) refuse("--seed " + v + ": a number from 0 to 2^64 - 1");
    } else if (!a.empty() && a[0] == '-') {
      refuse("unknown option " + a);
    } else if (!c.damage_function) {
      c.spectra.push_back(a);
    } else {
      refuse("orba damage-function takes no file but --target INPUT: " + a);
    }
  }
  // These checks stand after the loop because options may come in any order. They also go through
  // refuse, so an earlier complaint about an argument takes precedence over a missing one.
  if (c.target.empty()) refuse("--target INPUT is needed");
  if (!c.damage_function && c.spectra.empty()) refuse("orba fold needs a spectrum file");
  if (c.damage_function && c.species.empty()) refuse("--species NAME is needed");
  if (c.damage_function && c.to == 0.0 && c.points.empty()) refuse("--to T_MeV or --points is needed");
  return c;
}

// The target of an input: its read records (on the heap: the energy list is large).
std::unique_ptr<RunInput> read_target(const Workspace& ws, const std::string& name) {
  std::string bytes, error;
  bool absent = false;
  if (!read_file_bytes(ws.path(name), bytes, error, absent))
    fatal_stop_at_once({" File " + name + " cannot be read: " + error});
  const std::string text = classic_input_text(bytes, name);
  auto in = std::make_unique<RunInput>();
  std::string log;
  // The parser wants a console. This one writes into a string that is dropped and reads from an
  // empty stream, so nothing of the parse reaches the user's console and no question can wait for
  // an answer; log is dropped likewise.
  std::ostringstream quiet_out;
  std::istringstream quiet_in;
  Console quiet(quiet_out, quiet_in);
  parse_input(text, InputSource{name, ws.folder()}, quiet, log, in->opt, in->mat, in->en);
  in->name = name;
  return in;
}

// The medium, Ed and arc parameters of a target for the fold.
struct TargetDamage {
  double Zeff = 0.0, Aeff = 0.0, Ed = 0.0, n0 = 0.0;
  bool has_arc = false;
  double Carc = 0.0, Barc = 0.0;
};

// Reduces the material to one mean medium. The component arrays are used from index 1, and Z and A
// are averaged with the fractions c as weights. Dividing by their sum means the fractions need not
// add up to 1: with c of 1 and 3 and Z of 26 and 24, Zeff is (26 + 72) / 4 = 24.5.
TargetDamage target_damage(const RunInput& in) {
  const MATERIAL& m = in.mat;
  TargetDamage t;
  double c = 0.0;
  for (int i = 1; i <= m.NCOMP; ++i) {
    const auto u = static_cast<std::size_t>(i);
    t.Zeff += m.c[u] * m.Z[u];
    t.Aeff += m.c[u] * m.A[u];
    c += m.c[u];
  }
  t.Zeff /= c;
  t.Aeff /= c;
  // An Ed set in the options wins; otherwise that of the first component stands for the whole
  // material. The density falls back in the same way, to the elemental density of the first
  // component.
  t.Ed = in.opt.Ed > 0.0 ? in.opt.Ed : m.Ed[1];
  const double density = m.density > 0.0 ? m.density : element_density(static_cast<int>(m.Z[1]));
  // Uses Aeff after its division by the fraction sum, so this line must stay below the averaging.
  t.n0 = density * k_avogadro_n0 / t.Aeff;
  // Arc parameters come from the input when it switches them on, else from the table by Z for a
  // material of one component. A material of several components without them in the input keeps
  // has_arc false.
  if (in.opt.ARC_MODE) {
    t.has_arc = true;
    t.Carc = in.opt.Carc;
    t.Barc = in.opt.Barc;
  } else if (m.NCOMP == 1) {
    const ArcParameters p = ARC_DPA_PARAMETERS(static_cast<int>(m.Z[1]));
    t.has_arc = true;
    t.Carc = p.Carc;
    t.Barc = p.Barc;
  }
  return t;
}

// Joins the two sides of the damage model: the coefficient depends on the recoil's own Z and A and
// on the mean medium, while Ed and the arc parameters are those of the target and the same for
// each species.
SpeciesDamage species_damage(const FoldLine& c, const TargetDamage& t, int Z, double A) {
  SpeciesDamage d;
  d.coef = tdam_coef(c.k, Z, A, t.Zeff, t.Aeff);
  d.Ed = t.Ed;
  d.steps = c.steps;
  d.has_arc = t.has_arc;
  d.Carc = t.Carc;
  d.Barc = t.Barc;
  return d;
}

// The parallel mode is set even for one thread. This goes with the mode "parallel" in the keys
// that saved damage functions are compared with.
RunMode mode_of(const FoldLine& c) {
  RunMode mode;
  mode.parallel = true;
  mode.threads = c.threads == 0 ? usable_cores() : c.threads;
  mode.seed = c.seed;
  return mode;
}

// An absolute dir is kept, a relative one is taken in the run folder, and an empty one means the
// run folder itself. With folder "run", "dfs" becomes "run/dfs"; without a folder it becomes
// "./dfs".
std::string in_folder(const std::string& folder, const std::string& dir) {
  if (dir.empty()) return folder.empty() ? std::string(".") : folder;
  if (!dir.empty() && dir[0] == '/') return dir;
  return (std::filesystem::path(folder.empty() ? "." : folder) / dir).string();
}

// Works in a fixed order: spectrum species to inputs, given functions, functions from the folder,
// a check of their error, the build, then the fold. Each stage leaves the inputs that already have
// a function alone, so a given file takes precedence over one in the folder.
void fold_work(const FoldLine& c, Console& console) {
  const Workspace ws(c.folder, c.tables.empty() ? std::filesystem::path() : std::filesystem::path(in_folder(c.folder, c.tables)));
  const auto target = read_target(ws, c.target);
  const TargetDamage t = target_damage(*target);
  const std::string description = target_description(target->mat);

  std::vector<PkaSpectrum> parts;
  std::string names;
  for (const auto& f : c.spectra) {
    parts.push_back(read_pka_spectrum(ws.path(f), f));
    names += (names.empty() ? "" : ", ") + f;
  }
  const PkaSpectrum spectrum = merge_spectra(std::move(parts), c.spectra);
  for (const auto& note : spectrum.notes) console.line(note);

  FoldRequest request;
  request.steps = c.steps;
  request.k = c.k;
  request.n0 = t.n0;
  request.spectrum_files = names;

  // One input per species (name and role), with the highest energy of its bins.
  std::vector<FoldSpeciesInput> inputs;
  // The vectors inputs, top and first run in parallel, one entry per distinct name and role; later
  // stages use one index for the three, so they must be filled together.
  std::vector<double> top;
  std::vector<const SpectrumSpecies*> first;
  for (const auto& sp : spectrum.species) {
    bool seen = false;
    for (std::size_t i = 0; i < inputs.size(); ++i)
      if (inputs[i].name == sp.name && inputs[i].role == sp.role) {
        // The same species may occur several times in the merged spectrum, and its one damage
        // function has to cover them all. Occurrences whose last bins end at 0.5 and 1.2 give a
        // top of 1.2.
        top[i] = std::max(top[i], sp.T_hi.back());
        seen = true;
      }
    if (seen) continue;
    FoldSpeciesInput in;
    in.name = sp.name;
    in.role = sp.role;
    in.damage = species_damage(c, t, sp.Z, sp.A_amu);
    // Matched by name alone, so a neglected name applies to each role it has.
    for (const auto& n : c.neglect) in.neglected = in.neglected || n == sp.name;
    inputs.push_back(in);
    top.push_back(sp.T_hi.back());
    // Points into spectrum.species, which is const and lives to the end of the function, so the
    // address stays valid.
    first.push_back(&sp);
  }
  // A name that matches nothing stops the run, so that a misspelt --neglect cannot go unnoticed
  // and leave the species in the result.
  for (const auto& n : c.neglect) {
    bool found = false;
    for (const auto& in : inputs) found = found || in.name == n;
    if (!found) fatal_stop_at_once({" --neglect " + n + ":", " no species of that name in " + names});
  }

  const std::string model = damage_model_description(target->opt, target->mat);
  // The identity a saved function must have to be used here: species, target description, Ed,
  // damage model and mode. The given files and those of the folder are held to the same key.
  auto key_of = [&](std::size_t i) {
    return DamageFunctionKey{inputs[i].name, first[i]->Z, description, t.Ed, model, "parallel"};
  };
  // Skips neglected inputs, so a function given for a neglected species yields -1 and is refused
  // like one the spectrum does not hold.
  auto input_of = [&](const std::string& name) -> int {
    for (std::size_t i = 0; i < inputs.size(); ++i)
      if (inputs[i].name == name && !inputs[i].neglected) return static_cast<int>(i);
    return -1;
  };

  // Damage functions given by --damage-function: each must be of a species
  // of the spectrum and fit the fold; they are folded as they are.
  std::vector<std::unique_ptr<DamageFunction>> saved;
  for (const std::string& name : c.given) {
    auto f = std::make_unique<DamageFunction>(read_damage_function(ws.path(name), name));
    const int i = input_of(f->species);
    if (i < 0)
      fatal_stop_at_once({" File " + name + ":", " a damage function of " + f->species + ", a species that " + names +
                                                    " does not hold (or that --neglect names)"});
    std::string why;
    if (!damage_function_fits(*f, key_of(static_cast<std::size_t>(i)), why))
      fatal_stop_at_once({" File " + name + ":", " a damage function that does not fit the fold: " + why});
    if (inputs[static_cast<std::size_t>(i)].function)
      fatal_stop_at_once({" File " + name + ":", " a second damage function of " + f->species});
    console.line(" damage function of " + f->species + " given: " + name);
    // The input holds a bare pointer while saved owns the object. Moving the unique_ptr, or
    // growing saved, does not move the function itself, so the pointer stays good as long as saved
    // lives.
    inputs[static_cast<std::size_t>(i)].function = f.get();
    saved.push_back(std::move(f));
  }

  // The others from DIR: the file of the fold's name is reused when it fits
  // and reaches the top of the species' bins, refused when it does not fit
  // (unless --rebuild, which builds it anew over it); the species' files of
  // other names (other targets or Ed) are named and left alone.
  const std::string dir = in_folder(c.folder, c.df_dir);
  std::vector<std::size_t> from_dir;   // the inputs whose function came from DIR
  std::vector<bool> build(inputs.size(), false);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i].neglected || inputs[i].function) continue;
    // Set before the file is looked at and cleared only once it has been accepted, so each
    // continue in between leaves the species to be built.
    build[i] = true;
    const std::string base = damage_function_base(inputs[i].name, description, t.Ed);
    const std::string path = (std::filesystem::path(dir) / (base + ".json")).string();
    std::error_code ec;
    // The error_code form returns false for a folder that does not exist yet instead of throwing;
    // the folder is created only when there is something to write.
    if (std::filesystem::is_directory(dir, ec))
      for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string other = e.path().filename().string();
        const std::string prefix = "df-" + inputs[i].name + "-";
        // Picks out files with the same species prefix and the same length as the expected name
        // but different text in between; the 5 is the length of ".json". They are only reported
        // and never opened.
        if (other == base + ".json" || other.rfind(prefix, 0) != 0 || e.path().extension() != ".json" ||
            other.size() != base.size() + 5)
          continue;
        console.line(" " + other + " in " + dir + " is of another target or Ed: left alone");
      }
    if (!std::filesystem::exists(path)) continue;
    if (c.rebuild) {
      console.line(" damage function of " + inputs[i].name + " in " + base + ".json: built anew (--rebuild)");
      continue;
    }
    auto f = std::make_unique<DamageFunction>(read_damage_function(path, base + ".json"));
    std::string why;
    // A file under the expected name that does not fit stops the run rather than being replaced
    // silently, since a new build would be written under that same name.
    if (!damage_function_fits(*f, key_of(i), why))
      fatal_stop_at_once({" File " + base + ".json in " + dir + ":",
                          " a damage function that does not fit the fold: " + why,
                          " (--rebuild builds it anew and replaces it)"});
    // The small relative margin keeps rounding from forcing a rebuild: for a top of 2.0, a
    // function ending 2e-9 lower still counts as reaching it.
    if (f->T.back() < top[i] * (1.0 - 1e-9)) {
      console.line(" damage function of " + inputs[i].name + " in " + base + ".json ends below the spectrum: built anew");
      continue;
    }
    console.line(" damage function of " + inputs[i].name + " reused: " + base + ".json");
    inputs[i].function = f.get();
    saved.push_back(std::move(f));
    from_dir.push_back(i);
    build[i] = false;
  }

  // Whether the saved functions reach the error asked for; when they do not,
  // or a function is missing, the functions of DIR that have their sums are
  // topped up together with those built anew (the given ones are not).
  bool missing = false;
  for (std::size_t i = 0; i < inputs.size(); ++i) missing = missing || build[i];
  bool refine = false;
  // This trial fold is possible only when every input that is not neglected has its function. With
  // one missing, a build is due anyway and the check is skipped.
  if (!missing) {
    FoldRequest quiet = request;
    quiet.direct = false;
    const FoldResult r = fold_spectrum(spectrum, inputs, quiet);
    // Compares the part of the error that comes from the damage functions with the relative error
    // asked for. With a direct value of 2.0 and --error 0.01 the limit is 0.02, so 0.03 leads to
    // topping up and is shown as 1.5 %. The test for a value above 0 also protects the division in
    // the message.
    refine = r.direct.value > 0.0 && r.direct.statistical_df > c.error * r.direct.value;
    if (refine) {
      char line[200];
      std::snprintf(line, sizeof line, " the saved damage functions give %.3f %% of the direct dpa, above --error %.3g %%",
                    100.0 * r.direct.statistical_df / r.direct.value, 100.0 * c.error);
      console.line(line);
    }
  }
  // owned keeps the builders alive and builders lists them for the calls below. It is declared
  // outside the blocks that fill it, so the builders outlast the final fold.
  std::vector<std::unique_ptr<DamageFunctionBuilder>> owned;
  std::vector<DamageFunctionBuilder*> builders;
  if (missing || refine) {
    for (std::size_t i : from_dir) {
      const DamageFunction& f = *inputs[i].function;
      // Histories can be added only to a function saved with its sums and with one component per
      // component of the target. One without them gets no builder and stays in its input as read.
      if (!saved_with_sums(f) || static_cast<int>(f.components.size()) != target->mat.NCOMP) {
        console.line(" damage function of " + inputs[i].name + " has no sums (an earlier version's): not topped up");
        continue;
      }
      owned.push_back(std::make_unique<DamageFunctionBuilder>(*target, f, ws, mode_of(c), console));
      builders.push_back(owned.back().get());
    }
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (!build[i]) continue;
    // The grid of a new function runs from the target's Ed up to the highest bin edge found for
    // this species, not to a common top.
    owned.push_back(std::make_unique<DamageFunctionBuilder>(*target, inputs[i].name, first[i]->Z, first[i]->A_amu,
                                                            damage_function_grid(t.Ed, top[i]), ws, mode_of(c),
                                                            console));
    builders.push_back(owned.back().get());
  }
  // When the saved functions suffice, nothing is built and the folder is not touched. Otherwise
  // the files are written after the whole build has returned, for topped-up and new functions
  // alike.
  if (!builders.empty()) {
    BuildRequest build_request;
    build_request.error = c.error;
    build_request.budget = c.budget;
    build_request.pilot = c.pilot;
    build_for_fold(builders, spectrum, inputs, request, build_request, console);
    std::filesystem::create_directories(dir);
    for (auto* b : builders)
      write_damage_function(b->function(), dir, damage_function_base(b->function().species, description, t.Ed));
  }
  // Folded again even after the trial, now with the full request and with the inputs as the build
  // left them.
  const FoldResult r = fold_spectrum(spectrum, inputs, request);
  const std::string run_dir = c.folder.empty() ? std::string(".") : c.folder;
  write_fold_json(r, run_dir);
  write_fold_txt(r, run_dir);
  char line[200];
  std::snprintf(line, sizeof line, " dpa %s: NRT %.5E, direct %.5E +- %.2E; fold.json and fold.txt written",
                r.unit.c_str(), r.nrt.value, r.direct.value, r.direct.statistical);
  console.line(line);
}

// Differs from the fold in how it treats an existing file: one that does not match is replaced,
// not refused, because the user asked for exactly this function.
void damage_function_work(const FoldLine& c, Console& console) {
  const Workspace ws(c.folder, c.tables.empty() ? std::filesystem::path() : std::filesystem::path(in_folder(c.folder, c.tables)));
  const auto target = read_target(ws, c.target);
  const TargetDamage t = target_damage(*target);
  int Z = 0;
  double A = 0.0;
  if (!parse_species_name(c.species, Z, A))
    fatal_stop_at_once({" --species " + c.species + ":",
                        " not a species: an element symbol with an optional mass number (Fe56, He4, Fe) or Z=26 A=55.93"});
  // The grid has to reach the highest energy asked for by either option: --to 1 with --points
  // 0.5,2 gives 2, and --points alone works because to then starts at 0.
  double to = c.to;
  for (double T : c.points) to = std::max(to, T);
  const std::vector<double> grid = damage_function_grid(t.Ed, to, c.points);
  const std::string dir = in_folder(c.folder, c.df_dir);
  const std::string description = target_description(target->mat);
  const std::string base = damage_function_base(c.species, description, t.Ed);
  // A saved function of this species, target, Ed, model, grid and seed goes
  // on from its histories (the same file as a build at once); any other is
  // built anew and written over.
  const std::string path = (std::filesystem::path(dir) / (base + ".json")).string();
  std::unique_ptr<DamageFunctionBuilder> b;
  if (std::filesystem::exists(path)) {
    const DamageFunction f = read_damage_function(path, base + ".json");
    std::string why;
    const DamageFunctionKey key{c.species, Z, description, t.Ed, damage_model_description(target->opt, target->mat),
                                "parallel"};
    // Continuing needs the identical grid, compared value by value, and the same seed, besides the
    // key and the sums; otherwise old and new histories would not belong to one and the same
    // calculation.
    if (damage_function_fits(f, key, why) && f.T == grid && f.seed == c.seed && saved_with_sums(f) &&
        static_cast<int>(f.components.size()) == target->mat.NCOMP) {
      console.line(" " + base + ".json: its histories go on");
      b = std::make_unique<DamageFunctionBuilder>(*target, f, ws, mode_of(c), console);
    } else {
      console.line(" " + base + ".json: of another grid, seed or model, built anew");
    }
  }
  // Reached with b empty both when there was no file and when the file did not match.
  if (!b) b = std::make_unique<DamageFunctionBuilder>(*target, c.species, Z, A, grid, ws, mode_of(c), console);
  // Each grid point is asked for the same number of histories, whether the builder is new or took
  // up a saved function.
  for (std::size_t k = 0; k < b->points(); ++k) b->top_up(k, c.histories);
  std::filesystem::create_directories(dir);
  write_damage_function(b->function(), dir, base);
  std::string line = " ";
  line += std::to_string(b->points());
  line += " points of ";
  line += std::to_string(c.histories);
  line += " histories: ";
  line += base;
  line += ".json and ";
  line += base;
  line += ".csv written";
  console.line(line);
}

}  // namespace

// Has to be true before run_fold_command is called, which reads args[0] without a test of its own.
bool is_fold_command(const std::vector<std::string>& args) {
  return !args.empty() && (args[0] == "fold" || args[0] == "damage-function");
}

// Kept by hand next to the option chain in parse, so an option added there has to be added here
// too. It serves both --help and a refusal.
std::string fold_usage_text() {
  return "usage: orba fold SPECTRUM... --target INPUT [--nrt tdam|T|linear] [--k classic|0.1337]\n"
         "                 [--error E] [--budget N] [--pilot N] [--damage-functions DIR]\n"
         "                 [--damage-function FILE]... [--rebuild]\n"
         "                 [--neglect SPECIES]... [-j N] [--seed S] [-C DIR] [--tables DIR]\n"
         "       orba damage-function --target INPUT --species NAME --to T_MeV [--points T,...]\n"
         "                 [--histories N] [--damage-functions DIR] [-j N] [--seed S] [-C DIR] [--tables DIR]\n";
}

// Looks for a help option first, so help is shown with status 0 even if the rest of the line would
// be refused. A refusal writes its reason and the usage to err and returns 2; otherwise the status
// is that of run_guarded, which runs the chosen command.
int run_fold_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in) {
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i] == "--help" || args[i] == "-h") {
      out << fold_usage_text();
      return 0;
    }
  const FoldLine c = parse(args);
  if (!c.refusal.empty()) {
    err << "orba " << args[0] << ": " << c.refusal << '\n' << fold_usage_text();
    return 2;
  }
  Console console(out, in);
  console.set_history_lines(Console::HistoryLines::each_second);
  return run_guarded(
      console, [&] { c.damage_function ? damage_function_work(c, console) : fold_work(c, console); }, [] {});
}

}  // namespace orba
