/*
 * Saves damage functions and fold results as files and reads damage functions back. A damage
 * function goes out as a JSON record and a CSV table under one base name; only the JSON is read
 * again. Reading runs in stages, each relying on the one before: parse, extract fields, compare
 * array lengths, check the points, then recompute means and errors from the stored sums. Whether
 * the function suits a given fold is a separate question, answered by damage_function_fits.
 * Results of a fold are only written, once as JSON and once as a text table, from the same
 * FoldResult.
 */
#include "pka/fold_files.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "common/fatal.h"
#include "common/input_text_file.h"
#include "common/text_file.h"

namespace orba {

namespace {

using Json = nlohmann::ordered_json;

// An empty dir leaves the name relative to the working directory, and a dir that already ends in a
// slash gets no second one: "out" and "out/" both give "out/fold.txt".
std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Writes a text to a file through the checked writes; `staged` for a file
// that other runs reuse.
void write_text(const std::string& dir, const std::string& name, const std::string& text, bool staged) {
  OutputTextFile out;
  // The full path is what gets opened; the short name is what messages show.
  const std::string path = join(dir, name);
  const bool ok = staged ? out.open_staged(path, name) : out.open(path, name);
  if (!ok) unwritable_file(name, out.open_error());
  out.write(text);
  out.close();
}

// The shortest text that reads back as the same double.
std::string num(double x) {
  // The longest shortest-form double takes 24 characters, as in -2.2250738585072014e-308, so 40
  // cannot overflow. to_chars writes no terminating zero, hence the string is built from the end
  // pointer. Unlike printf it also ignores the locale, so the decimal sign stays a point and
  // cannot clash with the CSV commas.
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

// A braced list whose entries are all pairs starting with a string becomes a JSON object, and
// ordered_json keeps the keys in the order given here.
Json value_json(const FoldValue& v) {
  return Json{{"value", v.value},
              {"statistical", v.statistical},
              {"interpolation", v.interpolation},
              {"binning", v.binning},
              {"statistical_damage_function", v.statistical_df},
              {"statistical_spectrum", v.statistical_spectrum}};
}

// Starting from an explicit array makes an empty list come out as [] rather than null.
// Interpolation and binning errors are left out because a FoldComponent carries only the value and
// its statistical errors.
Json components_json(const std::vector<FoldComponent>& list) {
  Json out = Json::array();
  for (const FoldComponent& c : list)
    out.push_back(Json{{"symbol", c.symbol},
                       {"Z", c.Z},
                       {"A_amu", c.A_amu},
                       {"direct", Json{{"value", c.direct.value},
                                       {"statistical", c.direct.statistical},
                                       {"statistical_damage_function", c.direct.statistical_df},
                                       {"statistical_spectrum", c.direct.statistical_spectrum}}}});
  return out;
}

// The CSV columns of the components: N_FP_Fe,error_Fe; a symbol that comes
// again gets its component number (N_FP_Fe_2).
std::vector<std::string> component_labels(const DamageFunction& f) {
  std::vector<std::string> out;
  for (std::size_t c = 0; c < f.components.size(); ++c) {
    std::string label = f.components[c].symbol;
    // The suffix is the 1-based position in the whole list, not a count of repeats: Fe, O, Fe
    // gives Fe, O, Fe_3. The first holder of a symbol keeps the plain label.
    for (std::size_t d = 0; d < c; ++d)
      if (f.components[d].symbol == f.components[c].symbol) label = f.components[c].symbol + "_" + std::to_string(c + 1);
    out.push_back(label);
  }
  return out;
}

// Null keeps "not computed" apart from a computed zero.
Json null_or(bool has, const FoldValue& v) { return has ? value_json(v) : Json(nullptr); }

// Callers carry on after this call as if the bad case were excluded, so it must not return.
[[noreturn]] void bad_function(const std::string& name, const std::string& reason) {
  fatal_stop_at_once({" File " + name + ":", " " + reason});
}

}  // namespace

// The checksum only has to give a repeatable file name. With 32 bits two targets may share one,
// and model and mode do not enter it, so a file found under this name still has to pass
// damage_function_fits. Since num gives the shortest exact digits, an Ed differing in its last bit
// already leads to another name.
std::string damage_function_base(const std::string& species, const std::string& target, double Ed) {
  // FNV-1a of the target's text and Ed's digits.
  std::uint32_t h = 2166136261U;
  for (char c : target + "|" + num(Ed)) {
    // The cast stops bytes above 127 from being sign-extended where char is signed, which would
    // change the hash between platforms. The multiplication relies on unsigned wraparound modulo
    // 2^32.
    h ^= static_cast<unsigned char>(c);
    h *= 16777619U;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08" PRIx32, h);
  return "df-" + species + "-" + buf;
}

// Every per-point array that the CSV loop indexes, those of the components included, must have at
// least as many entries as f.T. Histories and sums go into the JSON alone.
void write_damage_function(const DamageFunction& f, const std::string& dir, const std::string& base) {
  Json doc;
  doc["kind"] = "damage function";
  // Version 2 is the layout with sums and components. A change of fields has to be matched in
  // read_damage_function, both in its version branch and in the range of versions it accepts.
  doc["version"] = 2;
  doc["species"] = Json{{"name", f.species}, {"Z", f.Z}, {"A_amu", f.A_amu}};
  doc["target"] = f.target;
  doc["Ed_MeV"] = f.Ed;
  doc["model"] = f.model;
  doc["mode"] = f.mode;
  doc["seed"] = f.seed;
  doc["T_MeV"] = f.T;
  doc["N_FP"] = f.N;
  doc["error"] = f.sigma;
  doc["NRT"] = f.nrt;
  doc["arc"] = f.arc;
  doc["Tdam_keV"] = f.tdam;
  doc["histories"] = f.histories;
  doc["N_FP_sum"] = f.sum;
  doc["N_FP_square_sum"] = f.square_sum;
  Json comps = Json::array();
  for (const DamageComponent& c : f.components)
    comps.push_back(Json{{"symbol", c.symbol},
                         {"Z", c.Z},
                         {"A_amu", c.A_amu},
                         {"N_FP", c.N},
                         {"error", c.sigma},
                         {"N_FP_sum", c.sum},
                         {"N_FP_square_sum", c.square_sum}});
  doc["components"] = comps;
  write_text(dir, base + ".json", doc.dump(1) + "\n", true);
  std::string csv = "T_MeV,N_FP,error,NRT,arc,Tdam";
  // The header must follow the column order of the loop below: six fixed columns, then a count and
  // an error for each component in list order.
  for (const std::string& label : component_labels(f)) csv += ",N_FP_" + label + ",error_" + label;
  csv += "\n";
  for (std::size_t k = 0; k < f.T.size(); ++k) {
    csv += num(f.T[k]) + "," + num(f.N[k]) + "," + num(f.sigma[k]) + "," + num(f.nrt[k]) + "," + num(f.arc[k]) +
           "," + num(f.tdam[k]);
    for (const DamageComponent& c : f.components) {
      csv += ',';
      csv += num(c.N[k]);
      csv += ',';
      csv += num(c.sigma[k]);
    }
    csv += "\n";
  }
  write_text(dir, base + ".csv", csv, true);
}

DamageFunction read_damage_function(const std::string& path, const std::string& name) {
  std::string bytes, error;
  bool absent = false;
  if (!read_file_bytes(path, bytes, error, absent)) fatal_stop_at_once({" File " + name + " cannot be read: " + error});
  // With exceptions switched off, malformed text yields a discarded value, which the next test
  // turns into a refusal that names the file.
  Json doc = Json::parse(bytes, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || doc.value("kind", "") != "damage function")
    bad_function(name, "not a damage function (a JSON object with \"kind\": \"damage function\")");
  DamageFunction f;
  int version = 0;
  // A missing key and a wrong type throw different exceptions of the library, but both derive from
  // the one caught below, so each field can be read without a test of its own.
  try {
    f.species = doc.at("species").at("name").get<std::string>();
    f.Z = doc.at("species").at("Z").get<int>();
    f.A_amu = doc.at("species").at("A_amu").get<double>();
    f.target = doc.at("target").get<std::string>();
    f.Ed = doc.at("Ed_MeV").get<double>();
    f.model = doc.at("model").get<std::string>();
    f.mode = doc.at("mode").get<std::string>();
    f.seed = doc.at("seed").get<std::uint64_t>();
    f.T = doc.at("T_MeV").get<std::vector<double>>();
    f.N = doc.at("N_FP").get<std::vector<double>>();
    f.sigma = doc.at("error").get<std::vector<double>>();
    f.nrt = doc.at("NRT").get<std::vector<double>>();
    f.arc = doc.at("arc").get<std::vector<double>>();
    f.tdam = doc.at("Tdam_keV").get<std::vector<double>>();
    f.histories = doc.at("histories").get<std::vector<std::int64_t>>();
    version = doc.at("version").get<int>();
    // Version 1 files leave the sums and the component list empty. Unsupported numbers pass
    // through here as well and are refused further down.
    if (version >= 2) {
      f.sum = doc.at("N_FP_sum").get<std::vector<double>>();
      f.square_sum = doc.at("N_FP_square_sum").get<std::vector<double>>();
      for (const auto& c : doc.at("components")) {
        DamageComponent dc;
        dc.symbol = c.at("symbol").get<std::string>();
        dc.Z = c.at("Z").get<int>();
        dc.A_amu = c.at("A_amu").get<double>();
        dc.N = c.at("N_FP").get<std::vector<double>>();
        dc.sigma = c.at("error").get<std::vector<double>>();
        dc.sum = c.at("N_FP_sum").get<std::vector<double>>();
        dc.square_sum = c.at("N_FP_square_sum").get<std::vector<double>>();
        f.components.push_back(std::move(dc));
      }
    }
  } catch (const nlohmann::json::exception& e) {
    bad_function(name, std::string("a field is missing or of the wrong type: ") + e.what());
  }
  // The lengths are settled before any loop because the checks below index all these arrays with
  // one k. Two points are the least that span an interval to interpolate over.
  const std::size_t n = f.T.size();
  if (n < 2 || f.N.size() != n || f.sigma.size() != n || f.nrt.size() != n || f.arc.size() != n ||
      f.tdam.size() != n || f.histories.size() != n)
    bad_function(name, "T_MeV, N_FP, error, NRT, arc, Tdam_keV and histories must have one entry per point, "
                       "at least two");
  for (std::size_t k = 0; k < n; ++k) {
    if (!std::isfinite(f.T[k]) || !std::isfinite(f.N[k]) || !std::isfinite(f.sigma[k]) || f.sigma[k] < 0.0 ||
        f.N[k] < 0.0)
      bad_function(name, "point " + std::to_string(k + 1) + ": N_FP and its error must be finite and not negative");
    // Equal energies are refused too: a repeated point would make an interval of zero width, and
    // interpolating over it would divide by zero.
    if (k > 0 && !(f.T[k] > f.T[k - 1]))
      bad_function(name, "point " + std::to_string(k + 1) + " at " + num(f.T[k]) +
                             " MeV: the energies must increase");
  }
  if (version < 1 || version > 2)
    bad_function(name, "version " + std::to_string(version) + ": versions 1 and 2 are read");
  if (version >= 2) {
    // The means and errors must be those of the sums they come from.
    auto check = [&](const std::string& what, const std::vector<double>& N, const std::vector<double>& sigma,
                     const std::vector<double>& sum, const std::vector<double>& square) {
      // Without sums there is nothing to recompute, so matching lengths suffice. If only one of
      // the two sum arrays is empty, this test fails and the next one refuses the file.
      if (N.size() == n && sigma.size() == n && sum.empty() && square.empty()) return;   // saved without sums
      if (N.size() != n || sigma.size() != n || sum.size() != n || square.size() != n)
        bad_function(name, what + ": N_FP and error must have one entry per point, N_FP_sum and "
                                  "N_FP_square_sum one per point or none");
      for (std::size_t k = 0; k < n; ++k) {
        double m = 0.0, e = 0.0;
        mean_and_error(f.histories[k], sum[k], square[k], m, e);
        // Relative tolerances absorb rounding: a mean of 250 may be off by 2.5e-10. The error gets
        // a looser 1e-9 because the variance is a difference of two nearly equal numbers and loses
        // digits. A mean of 0 demands a stored 0 exactly. Any NaN makes the comparison false and
        // so counts as a mismatch.
        const bool same = std::abs(m - N[k]) <= 1e-12 * std::abs(m) && std::abs(e - sigma[k]) <= 1e-9 * e + 1e-300;
        if (f.histories[k] < 0 || !same)
          bad_function(name, what + ", point " + std::to_string(k + 1) + ": N_FP " + num(N[k]) + " and error " +
                                 num(sigma[k]) + " are not the mean and error of its " +
                                 std::to_string(f.histories[k]) + " histories' sums (" + num(m) + ", " + num(e) + ")");
      }
    };
    check("N_FP", f.N, f.sigma, f.sum, f.square_sum);
    // Components are checked against the same f.histories as the total, since each history
    // contributes to all of them at once.
    for (const DamageComponent& c : f.components) check("component " + c.symbol, c.N, c.sigma, c.sum, c.square_sum);
  }
  return f;
}

// The tests stop at the first difference, and why is left untouched when the function fits.
bool damage_function_fits(const DamageFunction& f, const DamageFunctionKey& key, std::string& why) {
  const std::string& species = key.species;
  const int Z = key.Z;
  const std::string& target = key.target;
  const double Ed = key.Ed;
  if (f.species != species || f.Z != Z) {
    why = "it is of " + f.species + ", not of " + species;
    return false;
  }
  // The whole text is compared, which settles the case of two targets with the same checksum in
  // their file names.
  if (f.target != target) {
    why = "it is of the target \"" + f.target + "\", not of \"" + target + "\"";
    return false;
  }
  // Ed is read in single precision: 7 digits tell two apart.
  if (std::abs(f.Ed - Ed) > 1e-7 * Ed) {
    // For Ed = 40 eV the allowed difference is 4e-6 eV. Both values are turned from MeV into eV
    // and printed with the 7 digits that the comparison goes by.
    char a[32], b[32];
    std::snprintf(a, sizeof a, "%.7g", f.Ed * 1e6);
    std::snprintf(b, sizeof b, "%.7g", Ed * 1e6);
    why = std::string("it is of Ed = ") + a + " eV, not of " + b + " eV";
    return false;
  }
  if (f.model != key.model) {
    why = "it is of the model \"" + f.model + "\", not of \"" + key.model + "\"";
    return false;
  }
  if (f.mode != key.mode) {
    why = "it is of the " + f.mode + " mode, not of the " + key.mode + " mode";
    return false;
  }
  return true;
}

// Species entries take their nulls from their own has_arc and has_direct flags, while the NRT
// value is written unconditionally.
void write_fold_json(const FoldResult& r, const std::string& dir) {
  Json doc;
  doc["conventions"] = Json{{"nrt", std::string(steps_name(r.steps))}, {"k", std::string(k_name(r.k))}};
  doc["unit"] = r.unit;
  Json species = Json::array();
  for (const auto& s : r.species) {
    Json d{{"nrt", value_json(s.nrt)}, {"arc", null_or(s.has_arc, s.arc)}, {"direct", null_or(s.has_direct, s.direct)}};
    species.push_back(Json{{"name", s.name},
                           {"Z", s.Z},
                           {"A_amu", s.A_amu},
                           {"role", std::string(role_name(s.role))},
                           {"share", s.share},
                           {"pka_rate", s.pka_rate},
                           {"dpa", d},
                           {"components", components_json(s.components)},
                           {"own_site_unassigned", s.own_site_unassigned}});
  }
  doc["species"] = species;
  // FoldResult has no flag for a direct total, so a total of 0 is taken as none: both the direct
  // value and the efficiency then become null. write_fold_txt uses the same test, and the two must
  // stay in step.
  const bool has_direct = r.direct.value > 0.0;
  doc["total"] = Json{{"dpa", Json{{"nrt", value_json(r.nrt)},
                                   {"arc", null_or(r.has_arc, r.arc)},
                                   {"direct", null_or(has_direct, r.direct)}}},
                      {"components", components_json(r.components)},
                      {"direct_complete", r.direct_complete}};
  doc["share_of"] = r.share_of;
  doc["efficiency"] = has_direct ? Json{{"value", r.efficiency},
                                      {"statistical", r.efficiency_statistical},
                                      {"statistical_damage_function", r.efficiency_statistical_df},
                                      {"statistical_spectrum", r.efficiency_statistical_spectrum}}
                                 : Json(nullptr);
  doc["T_half_MeV"] = r.T_half;
  // The two arrays run in parallel: share[i] belongs to the bin edge T_MeV[i].
  doc["W"] = Json{{"T_MeV", r.W_T}, {"share", r.W_share}};
  doc["gas_appm"] = Json{{"He", r.He_appm},
                         {"H", r.H_appm},
                         {"per_dpa", Json{{"nrt", Json{{"He", r.He_appm_per_dpa_nrt}, {"H", r.H_appm_per_dpa_nrt}}},
                                          {"direct", Json{{"He", r.He_appm_per_dpa_direct},
                                                          {"H", r.H_appm_per_dpa_direct}}}}}};
  // r.missing and r.missing_share are parallel lists, so the share list must be at least as long
  // as the names.
  Json missing = Json::array();
  for (std::size_t i = 0; i < r.missing.size(); ++i)
    missing.push_back(Json{{"name", r.missing[i]}, {"share_of_nrt", r.missing_share[i]}});
  doc["diagnostics"] = Json{{"share_above_grid", r.share_above_grid},
                            {"share_below_Ed", r.share_below_Ed},
                            {"without_damage_function", missing},
                            {"notes", r.notes}};
  // Written directly rather than staged, as this is the output of one run and not a file that
  // later folds pick up.
  write_text(dir, "fold.json", doc.dump(1) + "\n", false);
}

void write_fold_txt(const FoldResult& r, const std::string& dir) {
  std::string t;
  // One buffer serves every formatted line, the lambdas included, so each snprintf has to be
  // followed by its append before the next one. Text beyond 511 characters is cut, not overrun.
  char line[512];
  t += " Fold of a PKA spectrum\n";
  t += " NRT steps: " + std::string(steps_name(r.steps)) + ", Lindhard k: " + std::string(k_name(r.k)) + "\n";
  t += " dpa " + r.unit + "; errors (one sigma): statistical, interpolation, binning\n\n";
  auto value = [&](const char* label, bool has, const FoldValue& v) {
    if (!has) {
      // The dash is right-aligned in the same 12 columns as a number, which keeps the table in
      // line.
      std::snprintf(line, sizeof line, "   %-7s %12s\n", label, "-");
    } else {
      std::snprintf(line, sizeof line, "   %-7s %12.5E  +- %10.3E %10.3E %10.3E\n", label, v.value, v.statistical,
                    v.interpolation, v.binning);
    }
    t += line;
  };
  // The direct count by struck component, for a target of several.
  auto components = [&](const std::vector<FoldComponent>& list) {
    // With fewer than two components the breakdown is dropped here, whereas fold.json lists the
    // components whatever their number.
    if (list.size() < 2) return;
    for (const FoldComponent& c : list) {
      std::snprintf(line, sizeof line, "     on %-4s %12.5E  +- %10.3E\n", c.symbol.c_str(), c.direct.value,
                    c.direct.statistical);
      t += line;
    }
  };
  for (const auto& s : r.species) {
    // The temporary string made from the role name lives until the end of the full expression, so
    // its c_str() stays valid during the snprintf.
    std::snprintf(line, sizeof line, " %-10s %-8s share %8.5f  PKA rate %12.5E\n", s.name.c_str(),
                  std::string(role_name(s.role)).c_str(), s.share, s.pka_rate);
    t += line;
    value("NRT", true, s.nrt);
    value("arc", s.has_arc, s.arc);
    value("direct", s.has_direct, s.direct);
    components(s.components);
  }
  t += " total\n";
  value("NRT", true, r.nrt);
  value("arc", r.has_arc, r.arc);
  value("direct", r.direct.value > 0.0, r.direct);
  components(r.components);
  t += "\n";
  if (r.direct.value > 0.0) {
    std::snprintf(line, sizeof line, " statistical error of the direct count: damage functions %10.3E, spectrum %10.3E\n",
                  r.direct.statistical_df, r.direct.statistical_spectrum);
    t += line;
  }
  // When direct_complete is false the ratio sets a partial direct count against the NRT number of
  // all species, hence the added remark.
  if (r.direct.value > 0.0) {
    std::snprintf(line, sizeof line, " efficiency (direct/NRT) %9.5f +- %8.5f%s\n", r.efficiency,
                  r.efficiency_statistical, r.direct_complete ? "" : "  (not every species has a damage function)");
    t += line;
  }
  std::snprintf(line, sizeof line, " T1/2 %12.5E MeV (W of %s)\n", r.T_half, r.share_of.c_str());
  t += line;
  std::snprintf(line, sizeof line, " He %12.5E appm, H %12.5E appm (%s)\n", r.He_appm, r.H_appm, r.unit.c_str());
  t += line;
  std::snprintf(line, sizeof line, " per NRT dpa: He %12.5E appm, H %12.5E appm\n", r.He_appm_per_dpa_nrt,
                r.H_appm_per_dpa_nrt);
  t += line;
  std::snprintf(line, sizeof line, " share of the NRT rate above the damage functions %9.6f\n", r.share_above_grid);
  t += line;
  std::snprintf(line, sizeof line, " share of the PKA rate below Ed %9.6f\n", r.share_below_Ed);
  t += line;
  for (std::size_t i = 0; i < r.missing.size(); ++i) {
    std::snprintf(line, sizeof line, " no damage function: %s, %9.6f of the NRT rate\n", r.missing[i].c_str(),
                  r.missing_share[i]);
    t += line;
  }
  // Notes are appended without passing through the line buffer, so long ones are kept whole.
  for (const auto& n : r.notes) t += n + "\n";
  write_text(dir, "fold.txt", t, false);
}

}  // namespace orba
