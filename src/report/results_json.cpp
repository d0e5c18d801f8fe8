/*
 * Turns each energy's result into a JSON object and keeps the run's results document on disk while
 * the energies come in. An object is stored as text already indented for its place, and text()
 * sets these texts into the dumped head, so an energy is converted once however often the file is
 * rewritten. With the journal open, add() also writes the object there on one line, and
 * continue_journal() rebuilds the list from those lines. The journal has to be opened or continued
 * before the first add() it should record. set_input(), set_complete() and set_stopped() change
 * memory only and reach the disk with the next write().
 */
#include "report/results_json.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/input_text_file.h"
#include "common/line_utils.h"
#include "common/report_file.h"
#include "common/run.h"
#include "common/text_file.h"
#include "common/workspace.h"
#include "report/energy_result.h"

namespace orba {

using Json = nlohmann::ordered_json;

struct ResultsFile::Doc {
  // Holds the keys that come before "complete". The ordered JSON type keeps keys in the order of
  // insertion, so the order of assignment is the order in the file.
  Json head;
  // Each energy as it stands in the file, indented for its place in the
  // list: made once, when the energy is added.
  std::vector<std::string> energies;
  bool complete = false;
  // Null until set_stopped() fills it; text() leaves the key out as long as it is null.
  Json stopped;   // how the run stopped, if it did
  std::string path = k_results_file;
  OutputTextFile journal;   // results.json.journal: each energy on a line, as it is added
  // last_write means nothing until this is true, so write_when_due() tests this flag first.
  bool written = false;
  std::chrono::steady_clock::time_point last_write;
};

namespace {
// The whole file is written anew at most this often while the energies come.
constexpr auto k_rewrite_interval = std::chrono::seconds(2);
}  // namespace

namespace {

std::string text_of(const std::string& s) { return std::string(trimmed(s)); }

// Component arrays are read from element 1. Displacement energies are held in MeV and written in
// eV, so 4e-5 becomes 40; Ecrit is in keV already and goes out unscaled.
Json input_of(const std::string& input_name, const RUNOPT& opt, const MATERIAL& mat) {
  Json components = Json::array();
  for (int i = 1; i <= mat.NCOMP; ++i) {
    components.push_back({{"Z", mat.Z[i]},
                          {"A_amu", mat.A[i]},
                          {"atom_fraction", mat.c[i]},
                          {"Ed_eV", mat.Ed[i] * 1e6}});
  }
  Json scattering;
  if (opt.IDSDT == ScatteringForm::LNS) {
    scattering = {{"form", "LNS"}, {"Lambda", opt.Lambda}, {"m", opt.m}, {"q", opt.q}};
  } else {
    scattering = {{"form", "Burenkov"}};
  }
  Json stopping;
  if (opt.DEDX_MODE == StoppingSource::SPAR) {
    stopping = {{"source", "SPAR"}};
  } else {
    Json files = Json::array();
    // There is one table more than there are components: a target of two components lists three
    // files, from elements 1 to 3.
    for (int s = 1; s <= mat.NCOMP + 1; ++s) files.push_back(text_of(opt.STOPFILE[static_cast<std::size_t>(s)]));
    stopping = {{"source", "SRIM"}, {"files", files}};
  }
  Json joint;
  // ARC_MODE counts only together with JOINT_MODE; set alone it still gives "none".
  if (!opt.JOINT_MODE) {
    joint = {{"mode", "none"}};
  } else if (!opt.ARC_MODE) {
    joint = {{"mode", "BCA-MD"},
             {"name", opt.MDNAME},
             {"reference", text_of(opt.MDREF)},
             {"Ecrit_keV", opt.Ecrit},
             {"Ecrit_from_input", opt.ECRIT_GIVEN},
             {"PartMD", opt.PartMD},
             {"Ed_eV", opt.Ed * 1e6},
             {"efficiency", {{"A", opt.MD_A}, {"B", opt.MD_B}, {"C", opt.MD_C}}},
             {"eMD_range_keV", {opt.EMD_LOW, opt.EMD_HIGH}}};
  } else {
    joint = {{"mode", "BCA+arc-dpa"},
             {"name", opt.MDNAME},
             {"parameters", opt.ARC_SOURCE == ArcSource::MD_fit ? "MD fit" : "systematics"},
             {"Carc", opt.Carc},
             {"Barc", opt.Barc},
             {"Ecrit_keV", opt.Ecrit},
             {"Ecrit_from_input", opt.ECRIT_GIVEN},
             {"PartMD", opt.PartMD},
             {"Ed_eV", opt.Ed * 1e6}};
  }
  // A braced list becomes a JSON object only when each element is a pair that starts with a
  // string. The three names under "outputs" are plain strings and so become an array; writing one
  // of them as a pair would not make the list an object.
  return {{"file", input_name},
          {"headline", text_of(opt.HEADLINE)},
          {"projectile", {{"Z", mat.Z1}, {"A_amu", mat.A1}}},
          {"target",
           {{"density_g_cm3", mat.density},
            {"n0_per_cm3", mat.n0},
            {"Zeff", mat.Zeff},
            {"Aeff_amu", mat.Aeff},
            {"components", components}}},
          {"options",
           {{"IDSDT", opt.IDSDT_READ},
            {"par_st1", opt.par_st1},
            {"par_st2", opt.par_st2},
            {"ieveprint", opt.ieveprint},
            {"keytpka", opt.keytpka},
            {"maxplay", opt.maxplay},
            {"Tlim_MeV", opt.Tlim}}},
          {"models", {{"scattering_function", scattering}, {"stopping", stopping}, {"joint", joint}}},
          {"outputs", {text_of(opt.OUTNAME1), text_of(opt.OUTNAME2), text_of(opt.OUTNAME3)}}};
}

// A value that comes from the histories: missing (null) when none ran.
Json measured(const EnergyResult& r, double v) { return r.NHH > 0 ? Json(v) : Json(nullptr); }

// The name of quantity (1) as the report prints it.
std::string nrt_name(const EnergyResult& r, const RUNOPT& opt) {
  if (r.joint) {
    char ed[16];
    // The width of 5 pads short values: 40 eV gives " 40.0", so the name reads "(Ed= 40.0 eV)". A
    // reader that matches names must allow for the blank.
    std::snprintf(ed, sizeof ed, "%5.1f", opt.Ed * 1e6);
    return std::string("Simple NRT-formula prediction (Ed=") + ed + " eV)";
  }
  return r.multi ? "NRT-formula prediction for Z(eff), A(eff)" : "NRT-formula prediction";
}

// Declared ahead because energy_of() calls it, while its definition needs the small helpers that
// follow.
void add_tallies(const EnergyResult& r, Json& e);

Json energy_of(const EnergyResult& r, const RUNOPT& opt) {
  // The numbered quantities the report prints for this mode, each with its
  // printed name, its value, its error (%) where printed and its ratio to (1)
  // where printed. Those with an error, (2), (4) and (7), come from the
  // histories: missing when none ran.
  Json quantities = Json::array();
  const auto add = [&](int number, const std::string& name, double v, std::optional<double> error, bool ratio) {
    // Passing an error is what marks a quantity as coming from the histories. With NHH = 0, (4)
    // keeps its keys but holds null in them, while (1) and (3) keep their numbers. The set of keys
    // thus depends on the mode and not on the histories.
    const bool missing = error && r.NHH <= 0;
    Json q = {{"number", number}, {"name", name}, {"value", missing ? Json(nullptr) : Json(v)}};
    if (error) q["error_percent"] = missing ? Json(nullptr) : Json(*error);
    // (1) is printed with the ratio 1 to itself, whatever its value.
    if (ratio) q["per_NRT"] = missing ? Json(nullptr) : Json(number == 1 ? 1.0 : r.per_nrt(v));
    quantities.push_back(q);
  };
  add(1, nrt_name(r, opt), r.nrt, std::nullopt, true);
  // Quantities left out are not renumbered, so an entry is to be found by "number" and not by its
  // place. A joint run with several components lists 1, 3, 4, 5, 6; a plain run with one component
  // lists 1, 2, 3, 4, 6, 7, 8.
  if (!r.joint) add(2, "Number of vacancies (Lindhard, free path )", r.lfp, r.err_lfp, true);
  add(3, "Number of vacancies (Lindhard, integration)", r.lint, std::nullopt, true);
  add(4, "Number of Frenkel pairs (direct counting)", r.fp, r.err_fp, true);
  if (r.multi) add(5, "NRT-formula for pure material components weighted", r.pure, std::nullopt, false);
  add(6,
      r.multi ? "Displacement cross-section (Lindhard, weighted) (b)"
              : "Displacement cross-section (Lindhard, integr)   (b)",
      r.xs_lind, std::nullopt, false);
  if (!r.joint) add(7, "Displacement cross-section (direct counting)    (b)", r.xs_dc, r.err_dc, false);
  if (!r.multi) add(8, "Damage energy (Tdamage) from NRT formula (keV)", r.tdam, std::nullopt, false);
  if (!r.multi && r.arc) add(9, "Number of displacements due to pure arc-dpa formula", r.arc_number, std::nullopt, true);

  Json e = {{"E0_MeV", r.E0}, {"histories", r.NHH}, {"quantities", quantities}};
  // In a joint mode these keys are absent altogether; null is kept for the case that no history
  // ran.
  if (!r.joint) {
    e["modified_counting"] = {{"value", measured(r, r.fp_modified)}, {"error_percent", measured(r, r.err_fp)}};
    e["vacancies_Tmean"] = measured(r, r.tmean_vac);
    e["vacancies_Tplay"] = measured(r, r.tplay_vac);
    e["Tmean_MeV"] = measured(r, r.Tmean);
    e["Tplay_MeV"] = measured(r, r.Tplay);
  }
  // The same value as (8), but written for targets of several components too, where the list above
  // has no (8).
  e["damage_energy_keV"] = r.tdam;
  Json xs = {{"lindhard", r.xs_lind}};
  if (r.multi) xs["lindhard_components"] = r.xs_components;
  if (!r.joint) {
    xs["direct_counting"] = measured(r, r.xs_dc);
    xs["direct_counting_error_percent"] = measured(r, r.err_dc);
    xs["modified_count"] = measured(r, r.xs_dc_modified);
  }
  e["cross_sections_barn"] = xs;
  Json paths = {{"table", r.range}};
  if (!r.joint) paths["followed"] = measured(r, r.path);
  e["paths_cm"] = paths;
  e["interrupted_histories"] = r.interrupted;
  e["cut_transfers_percent"] = measured(r, r.cut_percent);

  if (r.profiles && r.NHH > 0) {
    // Copies elements 1 to n_profile and drops the unused element 0: with n_profile = 3 it takes
    // v[1], v[2] and v[3]. The array must therefore hold at least n_profile + 1 elements.
    const auto first = [&](const std::vector<double>& v) {
      return std::vector<double>(v.begin() + 1, v.begin() + 1 + r.n_profile);
    };
    std::vector<double> nm = first(r.depth);
    // From cm to nm: a depth of 2e-6 cm is written as 20 nm.
    for (double& z : nm) z *= 1e7;
    e["profiles"] = {{"units", {{"depth", "cm and nm"}, {"damage", "dpa per unit fluence (dpa cm^2)"}}},
                     {"depth_cm", first(r.depth)},
                     {"depth_nm", nm},
                     {"lindhard_dpa_cm2", first(r.lindhard)},
                     {"direct_dpa_cm2", first(r.direct)},
                     {"sum_lindhard_dpa_cm2", r.sum_lindhard},
                     {"sum_direct_dpa_cm2", r.sum_direct},
                     {"bin_scale_per_cm2", r.profile_scale}};
  } else {
    e["profiles"] = nullptr;
  }
  if (!r.lower.empty() && r.NHH > 0) {
    // Four parallel columns: the entries at one index belong to the same energy, so they must be
    // filled together.
    Json E = Json::array(), lfp = Json::array(), lint = Json::array(), fp = Json::array();
    for (const EnergyResult::LowerEnergy& l : r.lower) {
      E.push_back(l.E);
      lfp.push_back(l.lfp);
      lint.push_back(l.lint);
      fp.push_back(l.fp);
    }
    e["lower_energies"] = {{"E_MeV", E}, {"lindhard_free_path", lfp}, {"lindhard_integration", lint},
                           {"direct_counting", fp}};
  } else {
    e["lower_energies"] = nullptr;
  }
  if (r.more.on) add_tallies(r, e);
  return e;
}

Json measured_json(const EnergyResult::Measured& m) { return {{"value", m.value}, {"error_percent", m.error_percent}}; }
Json spread_json(const EnergyResult::Spread& s) { return {{"value", s.value}, {"error", s.error}}; }

// The tallies beside the classic ones, into the energy's entry; null, each
// of them, for an energy that ran no history.
void add_tallies(const EnergyResult& r, Json& e) {
  const EnergyResult::Tallies& m = r.more;
  // These must be the same keys as the ones assigned below. A tally added there and not here would
  // be missing, instead of null, for an energy without histories.
  const char* const names[] = {"per_component", "displaced_by", "range", "fine_profiles", "energy_partition_MeV",
                               "nrt_of_damage_energy", "recoil_spectrum"};
  if (r.NHH <= 0) {
    for (const char* n : names) e[n] = nullptr;
    return;
  }
  Json components = Json::array();
  for (const EnergyResult::Component& c : m.components) {
    components.push_back({{"Z", c.Z},
                          {"A_amu", c.A},
                          {"frenkel_pairs", measured_json(c.fp)},
                          {"frenkel_pairs_corrected", m.joint ? measured_json(c.fp_corrected) : Json(nullptr)},
                          {"share", c.share}});
  }
  e["per_component"] = components;
  e["displaced_by"] = {{"movers", m.movers}, {"struck", m.struck}, {"per_ion", m.displaced_by}};

  // Without a stopped ion there is no mean to give, so the whole entry is null and not a set of
  // zeros.
  if (m.range_on) {
    // Skewness and kurtosis are scaled by the spread and have no value when it is zero, as when
    // all ions stop at one depth. They are then null, while the straggling itself is still written
    // as a number.
    const auto moment = [&](double v) { return m.moments_on ? Json(v) : Json(nullptr); };
    e["range"] = {{"projected_cm",
                   {{"mean", spread_json(m.projected)},
                    {"straggling", m.straggling},
                    {"skewness", moment(m.skewness)},
                    {"kurtosis", moment(m.kurtosis)}}},
                  {"lateral_cm", spread_json(m.lateral)},
                  {"radial_cm", spread_json(m.radial)},
                  {"behind_entry_plane_fraction", m.behind}};
  } else {
    e["range"] = nullptr;
  }

  // The three profiles share the one list of edges written beside them. The tallies outside the
  // edges appear only when the profiles cover a given depth; otherwise their keys are left out,
  // not set to null.
  const auto profile = [&](const EnergyResult::Profile& p) {
    Json j = {{"per_ion", p.per_ion}, {"error", p.error}};
    if (m.depth) {
      j["below_first_edge"] = {{"per_ion", p.below.value}, {"error", p.below.error}};
      j["beyond_last_edge"] = {{"per_ion", p.beyond.value}, {"error", p.beyond.error}};
    }
    return j;
  };
  e["fine_profiles"] = {{"edges_cm", m.edges},
                        {"vacancies", profile(m.vacancies)},
                        {"interstitials", profile(m.interstitials)},
                        {"implanted_ions", profile(m.implanted)}};

  e["energy_partition_MeV"] = {{"electronic", measured_json(m.electronic)},
                               {"damage_energy", measured_json(m.damage)},
                               {"to_displaced_atoms", measured_json(m.displaced)}};
  e["nrt_of_damage_energy"] = {{"value", m.nrt_of_damage.value},
                               {"error_percent", m.nrt_of_damage.error_percent},
                               {"Ed_eV", m.Ed_eff * 1e6}};
  e["recoil_spectrum"] = {{"edges_MeV", m.spectrum_edges},
                          {"per_component", m.spectrum},
                          {"W", m.W},
                          {"T_half_MeV", m.T_half_on ? Json(m.T_half) : Json(nullptr)}};
}

}  // namespace

ResultsFile::ResultsFile(const std::string& version, const RunMode& mode, const std::string& input_name,
                         const Workspace& ws)
    : doc_(std::make_unique<Doc>()) {
  doc_->path = ws.path(k_results_file);
  // Only a parallel run carries a "seed" key, so a reader has to look at the name of the mode
  // first.
  Json run_mode = mode.parallel ? Json{{"name", "parallel"},
                                       {"seed", mode.seed},
                                       {"random_numbers", "one Philox4x32-10 stream per history"}}
                                : Json{{"name", "classic"}, {"random_numbers", "one Lehmer stream for the run"}};
  // "input" holds just the file name at first, so a run that stops before its input is complete
  // still says which input it had. set_input() later replaces the whole entry, which keeps its
  // place in the order.
  doc_->head = {{"schema", "orba-results"},
                {"schema_version", k_results_schema_version},
                {"program", {{"name", "orba"}, {"version", version}}},
                {"mode", run_mode},
                {"input", {{"file", input_name}}}};
}

ResultsFile::ResultsFile(const std::string& version, const RunMode& mode, const std::string& input_name,
                         const RUNOPT& opt, const MATERIAL& mat, const Workspace& ws)
    : ResultsFile(version, mode, input_name, ws) {
  set_input(input_name, opt, mat);
}

void ResultsFile::set_input(const std::string& input_name, const RUNOPT& opt, const MATERIAL& mat) {
  doc_->head["input"] = input_of(input_name, opt, mat);
}

// Defined here, where Doc is a complete type; the unique_ptr could not delete it from the header,
// which only declares it.
ResultsFile::~ResultsFile() = default;

namespace {

// An energy as it stands in the list of the file: every line two places in.
std::string placed_energy(const Json& e) {
  // One space is added per level, and an energy lies two levels deep, inside the list inside the
  // document. Its first key, indented by one space alone, therefore ends up at three.
  const std::string alone = e.dump(1);
  std::string placed = "  ";
  placed.reserve(alone.size() + alone.size() / 8);
  for (char c : alone) {
    placed += c;
    // A line break inside a string is escaped by dump(), so a raw newline here always parts two
    // lines of the layout and no value is altered.
    if (c == '\n') placed += "  ";
  }
  return placed;
}

}  // namespace

void ResultsFile::add(const EnergyResult& r, const RUNOPT& opt) {
  const Json e = energy_of(r, opt);
  doc_->energies.push_back(placed_energy(e));
  if (doc_->journal.is_open()) {
    // Dumped without an indent, the object has no raw newline in it, so one line is one energy.
    // continue_journal() splits the file on that rule.
    doc_->journal.write(e.dump() + "\n");
    doc_->journal.flush();
  }
}

void ResultsFile::open_journal() {
  // Failure here goes to unwritable_file(), whereas continue_journal() hands the reason back to
  // its caller.
  if (!doc_->journal.open(doc_->path + ".journal", std::string(k_results_file) + ".journal")) {
    unwritable_file(std::string(k_results_file) + ".journal", doc_->journal.open_error());
  }
}

// An empty journal with a mark of length 0 is accepted and gives no energies. When a line is
// refused, the energies of the lines before it are already in the list, so after false the object
// does not stand for the earlier run.
bool ResultsFile::continue_journal(const FileMark& mark, std::string& why) {
  const std::string path = doc_->path + ".journal";
  if (!doc_->journal.open_continued(path, mark)) {
    why = doc_->journal.open_error();
    return false;
  }
  // The energies of the kept lines: each was written as e.dump() of the
  // energy, whose numbers read back as the same doubles, so that dumped
  // again they are the text the earlier run placed in its list.
  std::string kept, error;
  bool absent = false;
  if (!read_file_bytes(path, kept, error, absent)) {
    why = absent ? "it does not exist" : error;
    return false;
  }
  // Only the bytes up to the mark count. If the text were shorter, resize would pad it with zero
  // bytes; these hold no newline, so the loop would end with the "cut short" answer.
  kept.resize(static_cast<std::size_t>(mark.length));
  doc_->energies.clear();
  std::size_t at = 0;
  while (at < kept.size()) {
    const std::size_t end = kept.find('\n', at);
    if (end == std::string::npos) {
      why = "its last line is cut short";
      return false;
    }
    // The last argument turns exceptions off: text that is not JSON, an empty line included, comes
    // back as a discarded value and is caught by the test below.
    const Json e = Json::parse(kept.begin() + static_cast<std::ptrdiff_t>(at),
                               kept.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
    if (e.is_discarded() || !e.is_object()) {
      // The list was cleared and grows by one for each good line, so its size plus one is the
      // number of the line in hand, counted from 1.
      why = "its line " + std::to_string(doc_->energies.size() + 1) + " is not an energy";
      return false;
    }
    doc_->energies.push_back(placed_energy(e));
    at = end + 1;
  }
  return true;
}

FileMark ResultsFile::journal_mark(bool to_disk) {
  // The sync comes before the mark is taken, so the lines the mark counts have been handed to the
  // disk first. With to_disk false the mark may count lines that are still on their way.
  if (to_disk) doc_->journal.sync();
  return doc_->journal.mark();
}

int ResultsFile::energies() const { return static_cast<int>(doc_->energies.size()); }

// Does nothing when no journal is open, so a second call is harmless. As the journal may hold
// energies that write_when_due() passed over, write() has to come before this call. The file is
// closed before it is removed, since some systems refuse to delete an open file.
void ResultsFile::close_journal() {
  if (!doc_->journal.is_open()) return;
  doc_->journal.close();
  std::remove((doc_->path + ".journal").c_str());
}

void ResultsFile::write_when_due() {
  const auto now = std::chrono::steady_clock::now();
  // The first call always writes. After a write at 0 s, calls at 0.5 s and 1.9 s are passed over
  // and one at 2.0 s writes. Nothing writes later by itself, so the run needs a plain write() at
  // its end.
  if (doc_->written && now - doc_->last_write < k_rewrite_interval) return;
  write();
}

void ResultsFile::set_complete() { doc_->complete = true; }

void ResultsFile::set_stopped(int status, const std::vector<std::string>& message, const std::string& signal) {
  doc_->stopped = {{"status", status}};
  if (!signal.empty()) doc_->stopped["signal"] = signal;
  doc_->stopped["message"] = message;
}

std::string ResultsFile::text() const {
  // Works on a copy, so the head stays as it is and text() can be called again after more
  // energies.
  Json doc = doc_->head;
  doc["complete"] = doc_->complete;
  if (!doc_->stopped.is_null()) doc["stopped"] = doc_->stopped;
  // This must stay the last key set. The search below takes the last "[]" in the text, so an empty
  // list or a string with "[]" further up does no harm, but a later key holding one would receive
  // the energies.
  doc["energies"] = Json::array();
  std::string t = doc.dump(1);
  // The energies, each made once, in the place of the empty list: the same
  // text as the list dumped with the rest.
  if (!doc_->energies.empty()) {
    const std::size_t at = t.rfind("[]");
    std::string list = "[\n";
    for (std::size_t k = 0; k < doc_->energies.size(); ++k) {
      if (k > 0) list += ",\n";
      list += doc_->energies[k];
    }
    // The closing bracket stands one space in, the indent of the document's own keys; with no
    // energies the "[]" is left as dumped.
    list += "\n ]";
    t.replace(at, 2, list);
  }
  return t + "\n";
}

void ResultsFile::write() {
  OutputTextFile file;
  if (!file.open_staged(doc_->path, k_results_file)) unwritable_file(k_results_file, file.open_error());
  file.write(text());
  file.close();
  doc_->written = true;
  // Taken after the close, so the two seconds run from the end of a write; a slow write of a long
  // file does not make the next one due at once.
  doc_->last_write = std::chrono::steady_clock::now();
}

}  // namespace orba
