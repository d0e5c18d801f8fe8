/*
 * Turns TOML input into the classic input text and, the other way, writes the records of a classic
 * input as TOML. Going in, classic_input_text decides by the file name: a TOML text is parsed,
 * copied node by node into JSON and handed to compile_case, while other bytes pass through as they
 * are. Going out, classic_to_toml builds one string section by section and leaves out settings
 * that equal a default. No state is kept between calls, and both directions refuse input with a
 * CaseError.
 */
#include "input/case_toml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <toml.hpp>

#include "common/element_tables.h"
#include "common/line_utils.h"
#include "common/sp.h"
#include "input/case_schema.h"

namespace orba {

using Json = nlohmann::json;

namespace {

// ---------------------------------------------------------------------------
// TOML to the case document.

Json to_json(const toml::value& v, const std::string& path) {
  // Recurses through lists and tables; `path` grows on the way down only so that a refusal deep
  // inside can name its place.
  switch (v.type()) {
    case toml::value_t::boolean:
      return v.as_boolean();
    case toml::value_t::integer:
      return static_cast<long long>(v.as_integer());
    case toml::value_t::floating:
      return static_cast<double>(v.as_floating());
    case toml::value_t::string:
      return v.as_string().str;
    case toml::value_t::array: {
      Json a = Json::array();
      const auto& arr = v.as_array();
      for (std::size_t i = 0; i < arr.size(); ++i) a.push_back(to_json(arr[i], path + "[" + std::to_string(i) + "]"));
      return a;
    }
    case toml::value_t::table: {
      Json t = Json::object();
      // A top-level key gets no leading dot: "target", then "target.components", then
      // "target.components[1]".
      for (const auto& [k, x] : v.as_table()) t[k] = to_json(x, path.empty() ? k : path + "." + k);
      return t;
    }
    default:
      throw CaseError(path, "a date or a time is no value of a case; expected a number, a text, true or false, "
                            "a list or a table");
  }
}

// A message of the TOML reader: "[error] toml::parse_xxx: what" and the
// lines of the text around the fault, the first of them " --> file".
CaseError syntax_error(const std::string& message, std::size_t line, const std::string& file_name) {
  // Only the first line is stripped of its prefixes: "[error] toml::parse_x: bad value" becomes
  // "bad value".
  std::string first = message.substr(0, message.find('\n'));
  if (first.rfind("[error] ", 0) == 0) first.erase(0, 8);
  if (const std::size_t colon = first.find(": "); first.rfind("toml::", 0) == 0 && colon != std::string::npos) {
    first.erase(0, colon + 2);
  }
  const std::size_t nl = message.find('\n');
  // `rest` starts with its own line feed, so it can be joined to `first` directly; a message of
  // one line leaves it empty.
  const std::string rest = nl == std::string::npos ? "" : message.substr(nl);
  return CaseError("", "not valid TOML: " + file_name + ", line " + std::to_string(line) + ": " + first + rest);
}

// ---------------------------------------------------------------------------
// A classic input as TOML.

// A real as TOML writes it: the shortest text that reads back as the same
// double (an integral value reads as a TOML integer, which the case takes
// for a real as well).
std::string num(double v) {
  // The shortest form of a double takes at most 24 characters, so 32 are enough for every value.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A TOML basic string.
std::string str(const std::string& s, const std::string& what) {
  try {
    // JSON's quoting and escapes are read the same way in a TOML basic string. dump() throws on
    // bytes that are not UTF-8, which becomes the refusal below.
    return Json(s).dump();
  } catch (const Json::exception&) {
    throw CaseError("", what + " \"" + s + "\" is not UTF-8 text, which TOML needs");
  }
}

// The number x, written as briefly as it can be, for which `as_stored(x)`
// gives `stored`: the value as the input wrote it, from the value that the
// reader kept after a product with a constant. `guess` is the quotient,
// within a few units in the last place of such an x.
double as_written(double stored, double guess, const std::function<double(double)>& as_stored,
                  const std::string& what) {
  double best = 0.0;
  std::size_t best_len = 100;
  double x = guess;
  // Starts 16 doubles below the guess; the next loop then tries 33 neighbours, up to 16 above it.
  for (int k = 0; k < 16; ++k) x = std::nextafter(x, -INFINITY);
  for (int k = 0; k <= 32; ++k, x = std::nextafter(x, INFINITY)) {
    // A candidate must reproduce `stored` exactly; among those the shortest text wins. With 25 and
    // 25.000000000000004 both giving the stored value, 25 is kept.
    if (as_stored(x) == stored && num(x).size() < best_len) {
      best = x;
      best_len = num(x).size();
    }
  }
  if (best_len == 100) throw CaseError("", "no value as written gives " + what + " " + num(stored));
  return best;
}

// An atom by its element symbol when it is an element of the table, with
// its mass when that is not the table's.
std::string atom_keys(double Z, double A) {
  const int z = static_cast<int>(Z);
  // The cast cuts off a fraction, so Z = 26.5 fails the comparison with 26 and is written as
  // numbers, never as a symbol.
  if (Z == z && !element_symbol(z).empty()) {
    std::string s = "element = \"" + std::string(element_symbol(z)) + "\"";
    if (A != element_mass(z)) s += ", A = " + num(A);
    return s;
  }
  return "Z = " + num(Z) + ", A = " + num(A);
}

std::string idsdt_function(int idsdt) {
  if (idsdt == 0) return "LNS";
  if (idsdt == 1) return "Burenkov";
  return "LNS-" + std::to_string(idsdt);
}

}  // namespace

Json toml_to_case(std::string_view text, const std::string& file_name) {
  std::istringstream in{std::string(text)};
  toml::value doc;
  try {
    doc = toml::parse(in, file_name);
  } catch (const toml::syntax_error& e) {
    throw syntax_error(e.what(), e.location().line(), file_name);
  } catch (const toml::exception& e) {
    throw syntax_error(e.what(), e.location().line(), file_name);
  }
  return to_json(doc, "");
}

std::string classic_to_toml(const RunInput& input) {
  const RUNOPT& opt = input.opt;
  const MATERIAL& mat = input.mat;
  const ENERGIES& en = input.en;
  std::string t = "# The input \"" + input.name + "\" in the named form (orba --to-toml).\n";

  // Must come before the first [section]: TOML would count a key written after [target] as part of
  // that table.
  t += "projectile = ";
  const std::string p = atom_keys(mat.Z1, mat.A1);
  const int z1 = static_cast<int>(mat.Z1);
  // The same tests as in atom_keys: with the table's mass the symbol stands alone as a string,
  // otherwise the keys need an inline table in braces.
  const bool symbol_only = mat.Z1 == z1 && !element_symbol(z1).empty() && mat.A1 == element_mass(z1);
  t += symbol_only ? "\"" + std::string(element_symbol(z1)) + "\"\n" : "{ " + p + " }\n";

  t += "\n[target]\n";
  if (mat.density != 0.0) t += "density = " + num(mat.density) + "   # g/cm3\n";
  t += "components = [\n";
  const double k_eV = sp(1e-6F);
  // The component arrays are used from index 1 to NCOMP.
  for (int i = 1; i <= mat.NCOMP; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    std::string c = "  { " + atom_keys(mat.Z[u], mat.A[u]);
    if (mat.c[u] != 1.0) c += ", share = " + num(mat.c[u]);
    // Ed is stored multiplied by k_eV. Plain division could be off in the last digits, so
    // as_written looks for the short number whose product is the stored one.
    const double Ed = as_written(mat.Ed[u], mat.Ed[u] / k_eV, [k_eV](double x) { return x * k_eV; },
                                 "the Ed of component " + std::to_string(i));
    t += c + ", Ed = " + num(Ed) + " },\n";
  }
  t += "]\n";

  if (opt.DEDX_MODE == StoppingSource::SRIM) {
    t += "\n[stopping]\nsource = \"SRIM\"\nprojectile = " + str(std::string(trimmed(opt.STOPFILE[1])), "the file") +
         "\ncomponents = [";
    for (int i = 1; i <= mat.NCOMP; ++i) {
      // Slot 1 holds the projectile's file, so component i has slot 1 + i.
      t += (i > 1 ? ", " : "") + str(std::string(trimmed(opt.STOPFILE[static_cast<std::size_t>(1 + i)])), "the file");
    }
    t += "]\n";
  }

  t += "\n[scattering]\nfunction = \"" + idsdt_function(opt.IDSDT_READ) + "\"\n";
  if (opt.keytpka == -1) {
    t += "transfer_sampling = \"linear\"\n";
  } else if (opt.keytpka != 1) {
    t += "transfer_sampling = " + std::to_string(opt.keytpka) + "\n";
  }
  // A value left out must be the one compile_case assumes for a missing key, or the round trip
  // would change the records; keep both in step.
  if (opt.par_st1 != 0.1 || opt.par_st2 != 0.05) {
    t += "\n[steps]\n";
    if (opt.par_st1 != 0.1) t += "free_path_fraction = " + num(opt.par_st1) + "\n";
    if (opt.par_st2 != 0.05) t += "energy_loss_fraction = " + num(opt.par_st2) + "\n";
  }

  if (opt.JOINT_MODE) {
    t += "\n[joint]\nmode = " + str(opt.ARC_MODE ? opt.MDNAME : "md:" + opt.MDNAME, "the MD result set") + "\n";
    if (opt.ECRIT_GIVEN) t += "Ecrit = " + num(opt.Ecrit) + "   # keV\n";
    // Compared with sp(0.03F) rather than 0.03, since the two need not be the same double.
    if (opt.PartMD != sp(0.03F)) {
      // The function repeats the scaling from per cent and the limits 0 to 1: 5 gives 0.05. For a
      // stored 1, 100 and values just above it all fit, and 100 is the shortest.
      const double part = as_written(
          opt.PartMD, opt.PartMD / 0.01, [](double x) { return std::max(0.0, std::min(1.0, 0.01 * x)); }, "PartMD");
      t += "PartMD = " + num(part) + "   # per cent\n";
    }
  }

  const std::string& n1 = opt.OUTNAME1;
  const bool names = n1 != "output.001" || opt.OUTNAME2 != "output.002" || opt.OUTNAME3 != "output.003";
  if (names || opt.ieveprint != 0 || opt.MARK == '"') {
    t += "\n[output]\n";
    if (names) {
      t += "report = " + str(n1, "the name") + "\n";
      // Once a report name is written, the tables are compared with names derived from it. With
      // report "output.001", a table2 of "output.002" is not "output.001.2" and so is written out.
      if (opt.OUTNAME2 != n1 + ".2") t += "table2 = " + str(opt.OUTNAME2, "the name") + "\n";
      if (opt.OUTNAME3 != n1 + ".3") t += "table3 = " + str(opt.OUTNAME3, "the name") + "\n";
    }
    if (opt.ieveprint == 1) {
      t += "events = true\n";
    } else if (opt.ieveprint != 0) {
      t += "events = " + std::to_string(opt.ieveprint) + "\n";
    }
    // A TOML literal string in single quotes holds the double quote without an escape.
    if (opt.MARK == '"') t += "header_mark = '\"'\n";
  }

  // The energies, entry by entry: a list of energies with one count, or of
  // entries each with its count and, where it is not the default, its start.
  bool one_count = true, starts = false;
  for (int i = 1; i <= en.NE; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    // Written as a negation so that NaN is refused too. The path counts from 0 and the message
    // from 1: entry 3 is energies.T0[2].
    if (!(en.T0[u] > 0.0)) {
      throw CaseError("energies.T0[" + std::to_string(i - 1) + "]",
                      "the entry " + std::to_string(i) + " of the classic input has the energy 0 MeV, which the run "
                      "leaves out; the named input has no such entry: remove it from the classic input");
    }
    if (en.NHIST[u] != en.NHIST[1]) one_count = false;
    // The default start is the origin with direction (0, 0, 1); one entry that differs puts the
    // whole list in the long form.
    if (en.X0[u] != 0.0 || en.Y0[u] != 0.0 || en.Z0[u] != 0.0 || en.COSX0[u] != 0.0 || en.COSY0[u] != 0.0 ||
        en.COSZ0[u] != 1.0) {
      starts = true;
    }
  }
  t += "\n[energies]   # MeV\n";
  if (one_count && !starts) {
    t += "histories = " + std::to_string(en.NHIST[1]) + "\nT0 = [";
    for (int i = 1; i <= en.NE; ++i) {
      // Breaks the line after every eight energies: i = 9 and 17 leave remainder 1, and i > 1
      // spares the first.
      t += (i > 1 ? (i % 8 == 1 ? ",\n  " : ", ") : "") + num(en.T0[static_cast<std::size_t>(i)]);
    }
    t += "]\n";
  } else {
    t += "T0 = [\n";
    for (int i = 1; i <= en.NE; ++i) {
      const std::size_t u = static_cast<std::size_t>(i);
      t += "  { T0 = " + num(en.T0[u]) + ", histories = " + std::to_string(en.NHIST[u]);
      // Position and direction are written together even if only one differs from the default.
      if (en.X0[u] != 0.0 || en.Y0[u] != 0.0 || en.Z0[u] != 0.0 || en.COSX0[u] != 0.0 || en.COSY0[u] != 0.0 ||
          en.COSZ0[u] != 1.0) {
        t += ", start = [" + num(en.X0[u]) + ", " + num(en.Y0[u]) + ", " + num(en.Z0[u]) + "], direction = [" +
             num(en.COSX0[u]) + ", " + num(en.COSY0[u]) + ", " + num(en.COSZ0[u]) + "]";
      }
      t += " },\n";
    }
    t += "]\n";
  }
  return t;
}

bool is_toml_input(std::string_view file_name) {
  constexpr std::string_view ext = ".toml";
  // The ending must match in lower case and have something before it: "a.TOML" and a bare ".toml"
  // are both read as classic input.
  return file_name.size() > ext.size() && file_name.substr(file_name.size() - ext.size()) == ext;
}

std::string classic_input_text(std::string_view bytes, const std::string& file_name) {
  if (!is_toml_input(file_name)) return std::string(bytes);
  return compile_case(toml_to_case(bytes, file_name));
}

}  // namespace orba
