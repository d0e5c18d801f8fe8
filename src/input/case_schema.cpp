#include "input/case_schema.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/element_tables.h"
#include "common/sp.h"

namespace orba {

using Json = nlohmann::json;

CaseError::CaseError(std::string path_, std::string problem_)
    : std::runtime_error(path_.empty() ? problem_ : path_ + ": " + problem_),
      path(std::move(path_)),
      problem(std::move(problem_)) {}

namespace {

// ---------------------------------------------------------------------------
// Reading the document: a value and its path, typed getters that refuse
// with the path, what was expected and what was found.

struct Node {
  const Json& v;
  std::string path;

  static std::string key_text(std::string_view k) {
    const bool plain = !k.empty() && std::all_of(k.begin(), k.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    return plain ? std::string(k) : Json(std::string(k)).dump();
  }
  Node key(std::string_view k) const {
    return {v.at(std::string(k)), path.empty() ? key_text(k) : path + "." + key_text(k)};
  }
  Node item(std::size_t i) const { return {v.at(i), path + "[" + std::to_string(i) + "]"}; }
  bool has(std::string_view k) const { return v.is_object() && v.contains(std::string(k)); }

  [[noreturn]] void refuse(const std::string& problem) const { throw CaseError(path, problem); }
};

// A value as a message shows it: a text in quotes, a number or a truth as
// written, a table or a list by its kind.
std::string shown(const Json& v) {
  if (v.is_object()) return "a table";
  if (v.is_array()) return "a list";
  if (v.is_null()) return "nothing (null)";
  if (v.is_number_float() && !std::isfinite(v.get<double>())) {
    return std::isnan(v.get<double>()) ? "nan" : v.get<double>() > 0 ? "inf" : "-inf";
  }
  return v.dump();
}

[[noreturn]] void expected(const Node& n, const std::string& what) { n.refuse("expected " + what + ", got " + shown(n.v)); }

// The edit distance of two keys (insertions, deletions, substitutions and
// swaps of two neighbours), letters compared without case.
std::size_t distance(std::string_view a, std::string_view b) {
  const auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = low(a[i - 1]) == low(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && low(a[i - 1]) == low(b[j - 2]) && low(a[i - 2]) == low(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The nearest of `known` to `word` when it looks like a misspelling of it:
// the same but for case, or at most two edits away in a longer word.
std::optional<std::string> nearest(std::string_view word, const std::vector<std::string_view>& known) {
  std::optional<std::string> best;
  std::size_t best_d = 3;
  for (std::string_view k : known) {
    const std::size_t d = distance(word, k);
    const std::size_t longer = std::max(word.size(), k.size());
    if ((d == 0 || 2 * d < longer) && d < best_d) {
      best = std::string(k);
      best_d = d;
    }
  }
  return best;
}

std::string joined(const std::vector<std::string_view>& words, bool quoted = false) {
  std::string s;
  for (std::string_view w : words) {
    if (!s.empty()) s += ", ";
    if (quoted) s += '"';
    s += w;
    if (quoted) s += '"';
  }
  return s;
}

// A table with only the keys `known`: an unknown key is refused at its own
// path, with the nearest known key when it looks misspelt.
void table_of(const Node& n, std::initializer_list<std::string_view> known, const std::string& what) {
  if (!n.v.is_object()) expected(n, what);
  for (const auto& [k, value] : n.v.items()) {
    if (std::find(known.begin(), known.end(), std::string_view(k)) != known.end()) continue;
    std::string problem = "unknown key.";
    if (const auto near = nearest(k, known)) problem = "unknown key; did you mean \"" + *near + "\"?";
    problem += " The keys of " + (n.path.empty() ? std::string("the document") : n.path) + " are " + joined(known) + ".";
    throw CaseError(n.key(k).path, problem);
  }
}

// A number of the document as the classic text writes it: an integer as
// written, a real in the shortest form that reads back as the same double.
std::string number_text(const Json& v) {
  if (v.is_number_integer()) return v.is_number_unsigned() ? std::to_string(v.get<unsigned long long>())
                                                           : std::to_string(v.get<long long>());
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v.get<double>());
  return std::string(buf, r.ptr);
}

// A real field (an integer is a real too): its text, refused when it is no
// number or not finite.
std::string real(const Node& n, const std::string& what) {
  if (!n.v.is_number() || (n.v.is_number_float() && !std::isfinite(n.v.get<double>()))) expected(n, what);
  return number_text(n.v);
}

// An integer field: a real, even a whole one, is refused, as the classic
// reader refuses a real in an integer field.
std::string integer(const Node& n, const std::string& what) {
  if (!n.v.is_number_integer()) expected(n, what);
  return number_text(n.v);
}

std::string text(const Node& n, const std::string& what) {
  if (!n.v.is_string()) expected(n, what);
  return n.v.get<std::string>();
}

// One word of a classic line: a file or result name must not hold a blank
// (it would be two words) nor a '!' (the rest would be a comment).
std::string word(const Node& n, const std::string& what) {
  const std::string s = text(n, what);
  const bool bad = s.empty() || std::any_of(s.begin(), s.end(), [](char c) {
                     return c == ' ' || c == '!' || static_cast<unsigned char>(c) < 32 || c == 127;
                   });
  if (bad) n.refuse("expected " + what + " without blanks, tabs or \"!\", got " + shown(n.v));
  return s;
}

// ---------------------------------------------------------------------------
// The parts of the case.

const std::string k_atom_kinds =
    "an element symbol such as \"Fe\", or a table {element = \"Fe\"} or {Z = 26, A = 55.93}";

int symbol_number(const Node& n) {
  const std::string s = text(n, "an element symbol such as \"Fe\"");
  const int Z = element_number(s);
  if (Z != 0) return Z;
  std::string problem = "unknown element symbol " + shown(n.v) + "; expected one of the symbols H to U (Z = 1 to " +
                        std::to_string(ELEMENT_COUNT) + "), written as \"Fe\", or Z and A for another atom";
  for (int z = 1; z <= ELEMENT_COUNT; ++z) {
    if (s.size() == element_symbol(z).size() && distance(s, element_symbol(z)) == 0) {
      problem = "unknown element symbol " + shown(n.v) + "; did you mean \"" + std::string(element_symbol(z)) +
                "\"? Symbols are written with a capital first letter only";
    }
  }
  n.refuse(problem);
}

// Charge number and mass of an atom, as the classic line writes them. A mass
// left out is the element's, from the program's element table.
struct Atom {
  std::string Z, A;
};

Atom atom_of(const Node& n) {
  Atom a;
  double Z = 0.0;
  if (n.v.is_string()) {
    const int z = symbol_number(n);
    a.Z = std::to_string(z);
    Z = z;
  } else {
    if (!n.v.is_object()) expected(n, k_atom_kinds);
    if (n.has("element") == n.has("Z")) {
      n.refuse(n.has("Z") ? "give the element or Z, not both"
                          : "expected the atom: element = \"Fe\" (a symbol) or Z = 26 (a charge number)");
    }
    if (n.has("element")) {
      const int z = symbol_number(n.key("element"));
      a.Z = std::to_string(z);
      Z = z;
    } else {
      a.Z = real(n.key("Z"), "a charge number");
      Z = n.v.at("Z").get<double>();
    }
    if (n.has("A")) a.A = real(n.key("A"), "a mass in amu");
  }
  if (a.A.empty()) {
    const int z = fint(Z + sp(0.001F));
    // Beyond the table the classic reader asks for the mass itself.
    a.A = number_text(Json(z >= 1 && z <= ELEMENT_COUNT ? element_mass(z) : 0.0));
  }
  return a;
}

struct Component {
  Atom atom;
  std::string share = "1", Ed = "0";
};

std::vector<Component> components_of(const Node& list) {
  if (!list.v.is_array()) expected(list, "a list of components, such as [{element = \"Fe\", Ed = 40}]");
  std::vector<Component> out;
  for (std::size_t i = 0; i < list.v.size(); ++i) {
    const Node c = list.item(i);
    Component comp;
    if (!c.v.is_string()) {
      table_of(c, {"element", "Z", "A", "share", "Ed"},
               "an element symbol such as \"Fe\", or a table {element = \"Fe\", share = 1, Ed = 40}");
      if (c.has("share")) comp.share = real(c.key("share"), "an atomic share");
      if (c.has("Ed")) comp.Ed = real(c.key("Ed"), "a number in eV");
    }
    comp.atom = atom_of(c);
    out.push_back(comp);
  }
  return out;
}

// Stopping: the SPAR formulas, or SRIM files by name.
struct Stopping {
  bool srim = false;
  std::string projectile;
  std::vector<std::string> components;
};

Stopping stopping_of(const Node& n, std::size_t ncomp) {
  Stopping s;
  const std::string kinds =
      "\"SPAR\", or a table {source = \"SRIM\", projectile = \"file\", components = [\"file\", ...]}";
  if (n.v.is_string()) {
    if (n.v.get<std::string>() != "SPAR") {
      n.refuse("expected " + kinds + ", got " + shown(n.v) +
               (n.v.get<std::string>() == "SRIM" ? " (the SRIM option needs the names of its files)" : ""));
    }
    return s;
  }
  table_of(n, {"source", "projectile", "components"}, kinds);
  if (!n.has("source")) n.refuse("expected source = \"SPAR\" or source = \"SRIM\"");
  const Node source = n.key("source");
  const std::string src = text(source, "\"SPAR\" or \"SRIM\"");
  if (src != "SPAR" && src != "SRIM") expected(source, "\"SPAR\" or \"SRIM\"");
  if (src == "SPAR") {
    for (const char* k : {"projectile", "components"}) {
      if (n.has(k)) n.key(k).refuse("the SPAR option reads no files; SRIM files only with source = \"SRIM\"");
    }
    return s;
  }
  s.srim = true;
  if (!n.has("projectile")) n.refuse("the SRIM option needs projectile = \"file\", the stopping table of the projectile");
  s.projectile = word(n.key("projectile"), "a file name");
  if (!n.has("components")) {
    n.refuse("the SRIM option needs components = [\"file\", ...], one stopping table per target component");
  }
  const Node list = n.key("components");
  if (!list.v.is_array()) expected(list, "a list of file names, one per target component");
  for (std::size_t i = 0; i < list.v.size(); ++i) {
    if (i >= ncomp) {
      list.item(i).refuse("there is no target component " + std::to_string(i) + ": target.components has " +
                          std::to_string(ncomp) + " (indexed from 0), one stopping file each");
    }
    s.components.push_back(word(list.item(i), "a file name"));
  }
  if (s.components.size() < ncomp) {
    list.refuse(std::to_string(s.components.size()) + " file(s) for " + std::to_string(ncomp) +
                " target components; give one stopping file per component, in the order of target.components");
  }
  return s;
}

// Line 1.
struct Options {
  std::string words[5];   // IDSDT, par_st1, par_st2, ieveprint, keytpka ("" when not given)
  bool quote_mark = false;
};

const std::vector<std::string_view> k_functions = {"LNS", "LNS-10", "LNS-11", "LNS-12",
                                                                  "LNS-13", "LNS-14", "LNS-15", "Burenkov"};

void scattering_of(const Node& n, Options& o) {
  table_of(n, {"function", "transfer_sampling"}, "a table {function = \"LNS\", transfer_sampling = \"log\"}");
  if (n.has("function")) {
    const Node f = n.key("function");
    const std::string s = text(f, "one of " + joined(k_functions, true));
    if (s == "LNS") {
      o.words[0] = "0";
    } else if (s == "Burenkov") {
      o.words[0] = "1";
    } else if (s.size() == 6 && s.rfind("LNS-1", 0) == 0 && s[5] >= '0' && s[5] <= '5') {
      o.words[0] = s.substr(4);
    } else {
      std::string problem = "expected one of " + joined(k_functions, true) + ", got " + shown(f.v);
      if (const auto near = nearest(s, k_functions)) problem += "; did you mean \"" + *near + "\"?";
      f.refuse(problem);
    }
  }
  if (n.has("transfer_sampling")) {
    const Node t = n.key("transfer_sampling");
    const std::string what = "\"log\" (uniform in log T), \"linear\" (uniform in T) or an integer keytpka";
    if (t.v.is_string()) {
      const std::string s = t.v.get<std::string>();
      if (s == "log") {
        o.words[4] = "1";
      } else if (s == "linear") {
        o.words[4] = "-1";
      } else {
        expected(t, what);
      }
    } else {
      o.words[4] = integer(t, what);
    }
  }
}

void steps_of(const Node& n, Options& o) {
  table_of(n, {"free_path_fraction", "energy_loss_fraction"},
           "a table {free_path_fraction = 0.1, energy_loss_fraction = 0.05}");
  if (n.has("free_path_fraction")) {
    o.words[1] = real(n.key("free_path_fraction"), "a share of the mean free path");
  }
  if (n.has("energy_loss_fraction")) {
    o.words[2] = real(n.key("energy_loss_fraction"), "a share of the energy");
  }
}

// Line 5 and the events switch.
struct Output {
  std::string report, table2, table3;
};

Output output_of(const Node& n, Options& o) {
  Output out;
  table_of(n, {"report", "table2", "table3", "events", "header_mark"},
           "a table {report = \"file\", table2 = \"file\", table3 = \"file\", events = false, header_mark = \"#\"}");
  if (n.has("report")) out.report = word(n.key("report"), "a file name");
  if (n.has("table2")) out.table2 = word(n.key("table2"), "a file name");
  if (n.has("table3")) out.table3 = word(n.key("table3"), "a file name");
  if (n.has("events")) {
    const Node e = n.key("events");
    if (e.v.is_boolean()) {
      o.words[3] = e.v.get<bool>() ? "1" : "0";
    } else {
      o.words[3] = integer(e, "true, false or an integer ieveprint (not 0: write the events file)");
    }
  }
  if (n.has("header_mark")) {
    const Node m = n.key("header_mark");
    const std::string s = text(m, "\"#\" or \"\\\"\"");
    if (s != "#" && s != "\"") expected(m, "\"#\" or \"\\\"\" (a double quote)");
    o.quote_mark = s == "\"";
  }
  return out;
}

// The words of line 3 after density and NCOMP.
std::string joint_of(const Node& n) {
  const std::string kinds =
      "\"none\", \"md:<name of an MD result set>\" (such as \"md:Stoller\") or \"arc-dpa\", or a table "
      "{mode = ..., Ecrit = keV, PartMD = per cent}";
  std::optional<Node> mode_node;
  if (n.v.is_string()) {
    mode_node.emplace(n);
  } else {
    table_of(n, {"mode", "Ecrit", "PartMD"}, kinds);
    if (!n.has("mode")) n.refuse("expected mode = \"none\", \"md:<name>\" or \"arc-dpa\"");
    mode_node.emplace(n.key("mode"));
  }
  const Node& m = *mode_node;
  const std::string modes = "\"none\", \"md:<name of an MD result set>\" (such as \"md:Stoller\") or \"arc-dpa\"";
  const std::string s = text(m, modes);
  std::string words;
  if (s == "none") {
    for (const char* k : {"Ecrit", "PartMD"}) {
      if (n.has(k)) n.key(k).refuse("only in a joint mode (mode \"md:<name>\" or \"arc-dpa\")");
    }
    return words;
  }
  if (s == "arc-dpa" || s == "arc" || s == "arcdpa") {
    words = s;
  } else if (s.rfind("md:", 0) == 0) {
    const std::string name = s.substr(3);
    if (name.empty() || std::any_of(name.begin(), name.end(), [](char c) { return c == ' ' || c == '!' || c < 32; })) {
      m.refuse("expected the name of an MD result set after \"md:\", one word without blanks or \"!\", got " +
               shown(m.v));
    }
    if (name == "arc-dpa" || name == "arc" || name == "arcdpa") {
      m.refuse("\"" + name + "\" chooses the arc-dpa mode, not an MD result set: write \"arc-dpa\"");
    }
    words = name;
  } else {
    std::string problem = "expected " + modes + ", got " + shown(m.v);
    if (s.find(':') == std::string::npos && !s.empty()) problem += "; did you mean \"md:" + s + "\"?";
    m.refuse(problem);
  }
  const bool ecrit = n.has("Ecrit"), part = n.has("PartMD");
  if (ecrit || part) words += " " + (ecrit ? real(n.key("Ecrit"), "an energy in keV") : std::string("0"));
  if (part) words += " " + real(n.key("PartMD"), "a share in per cent");
  return words;
}

// ---------------------------------------------------------------------------
// Energies.

// The histories of an entry: a count, a factor of the default count, or
// neither (the default count).
struct Count {
  const Json* histories = nullptr;
  const Json* factor = nullptr;
  std::string histories_path, factor_path;
};

Count count_of(const Node& n, const Count& fallback) {
  const bool h = n.has("histories"), f = n.has("history_factor");
  if (h && f) n.refuse("give histories or history_factor, not both");
  Count c = fallback;
  if (h) {
    const Node k = n.key("histories");
    integer(k, "a whole number of histories");
    c = Count{&k.v, nullptr, k.path, ""};
  }
  if (f) {
    const Node k = n.key("history_factor");
    real(k, "a factor of the default number of histories");
    c = Count{nullptr, &k.v, "", k.path};
  }
  return c;
}

// The count words after the energy words of a single energy, a range or all.
std::string count_words(const Count& c, bool single) {
  if (c.factor) return " x " + number_text(*c.factor);
  if (!c.histories) return "";
  // On a classic line a count of 0 takes the default count; "x 0" is none.
  // A range has no way to ask for none.
  if (*c.histories == 0) {
    if (!single) {
      throw CaseError(c.histories_path,
                      "a range or \"all\" takes 1 or more histories per energy, got 0 (leave histories out for the "
                      "default counts)");
    }
    return " x 0";
  }
  return " " + number_text(*c.histories);
}

std::string energy(const Node& n) {
  if (!n.v.is_number()) expected(n, "an energy in MeV");
  const std::string t = real(n, "an energy in MeV");
  if (!(n.v.get<double>() > 0.0)) expected(n, "an energy above 0 MeV");
  return t;
}

struct EnergyLine {
  std::string text;
  bool single = false;   // a single energy (with or without its start): the last one may end the list
};

std::string triple(const Node& n, const std::string& what) {
  if (!n.v.is_array() || n.v.size() != 3) expected(n, "a list of three numbers, " + what);
  std::string s;
  for (std::size_t i = 0; i < 3; ++i) {
    s += ' ';
    s += real(n.item(i), "a number, " + what);
  }
  return s;
}

EnergyLine energy_item(const Node& n, const Count& fallback) {
  const std::string kinds =
      "an energy in MeV, \"all\", a range {from = MeV, to = MeV} or an entry {T0 = MeV, histories = N}";
  if (n.v.is_number()) return {energy(n) + count_words(fallback, true), true};
  if (n.v.is_string()) {
    if (n.v.get<std::string>() != "all") expected(n, kinds);
    return {"all" + count_words(fallback, false), false};
  }
  if (!n.v.is_object()) expected(n, kinds);
  if (n.has("from") || n.has("to")) {
    table_of(n, {"from", "to", "histories", "history_factor"},
             "a range {from = MeV, to = MeV, histories = N}");
    if (!n.has("to")) n.refuse("a range needs its upper end, to = MeV (from may be left out: the smallest Ed)");
    const Count c = count_of(n, fallback);
    const std::string from = n.has("from") ? energy(n.key("from")) + " " : std::string();
    return {from + ".. " + energy(n.key("to")) + count_words(c, false), false};
  }
  table_of(n, {"T0", "histories", "history_factor", "start", "direction"},
           "an entry {T0 = MeV, histories = N, start = [x, y, z], direction = [cx, cy, cz]}");
  if (!n.has("T0")) n.refuse("expected T0 = MeV for one energy, or from and to for a range");
  const Count c = count_of(n, fallback);
  const std::string E = energy(n.key("T0"));
  if (!n.has("start") && !n.has("direction")) return {E + count_words(c, true), true};
  // With a start point or a direction: the eight-value line, whose count is
  // always given.
  if (!c.histories) {
    n.refuse(c.factor ? "an entry with start or direction takes histories = N, not history_factor"
                      : "an entry with start or direction needs histories = N (it has no default count)");
  }
  const std::string start = n.has("start") ? triple(n.key("start"), "the start point in cm") : " 0 0 0";
  const std::string dir = n.has("direction") ? triple(n.key("direction"), "the direction cosines") : " 0 0 1";
  return {E + " " + number_text(*c.histories) + start + dir, true};
}

std::vector<EnergyLine> energies_of(const Node& n) {
  Count fallback;
  std::optional<Node> list;
  // A table is the energies with their default count, unless it is one
  // range or one entry itself.
  const bool one_item = n.has("from") || n.has("to") || n.has("start") || n.has("direction");
  if (n.v.is_object() && !one_item) {
    table_of(n, {"T0", "histories", "history_factor"},
             "a table {T0 = [MeV, ...], histories = N}, a list of energies, \"all\" or a range");
    if (!n.has("T0")) n.refuse("expected T0 = the energies in MeV (a list, a range {from, to}, or \"all\")");
    fallback = count_of(n, Count{});
    list.emplace(n.key("T0"));
  } else {
    list.emplace(n);
  }
  std::vector<EnergyLine> lines;
  if (list->v.is_array()) {
    for (std::size_t i = 0; i < list->v.size(); ++i) {
      const Node item = list->item(i);
      if (item.v.is_array()) expected(item, "an energy, \"all\", a range or an entry, not a list in a list");
      lines.push_back(energy_item(item, fallback));
    }
  } else {
    lines.push_back(energy_item(*list, fallback));
  }
  // The last single energy is written negative, which ends the list as the
  // end of the text would.
  if (!lines.empty() && lines.back().single) lines.back().text.insert(0, "-");
  return lines;
}

}  // namespace

std::string compile_case(const Json& doc) {
  const Node root{doc, ""};
  table_of(root,
           {"description", "projectile", "target", "stopping", "scattering", "steps", "joint", "energies", "output"},
           "a table of the keys of a case (projectile, target, energies, ...)");
  const auto required = [&root](const char* k) {
    if (!root.has(k)) throw CaseError(k, "missing; a case needs projectile, target and energies");
    return root.key(k);
  };

  std::string out;
  if (root.has("description")) {
    const std::string d = text(root.key("description"), "a text");
    std::size_t from = 0;
    while (from <= d.size()) {
      std::size_t to = d.find('\n', from);
      if (to == std::string::npos) to = d.size();
      std::string line = d.substr(from, to - from);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out += "! " + line + "\n";
      from = to + 1;
    }
  }

  Options o;
  if (root.has("scattering")) scattering_of(root.key("scattering"), o);
  if (root.has("steps")) steps_of(root.key("steps"), o);
  const Output names = root.has("output") ? output_of(root.key("output"), o) : Output{};

  const Node proj = required("projectile");
  if (proj.v.is_object()) table_of(proj, {"element", "Z", "A"}, k_atom_kinds);
  const Atom projectile = atom_of(proj);
  const Node target = required("target");
  table_of(target, {"density", "components"}, "a table {density = g/cm3, components = [...]}");
  if (!target.has("components")) target.refuse("expected components = [...], the elements of the target");
  const std::vector<Component> comps = components_of(target.key("components"));
  const std::string density = target.has("density") ? real(target.key("density"), "a density in g/cm3") : "0";
  const Stopping stop = root.has("stopping") ? stopping_of(root.key("stopping"), comps.size()) : Stopping{};
  const std::string joint = root.has("joint") ? joint_of(root.key("joint")) : std::string();
  const std::vector<EnergyLine> energies = energies_of(required("energies"));

  // Line 1: IDSDT and the options up to the last one given.
  int last = 0;
  for (int k = 1; k < 5; ++k) {
    if (!o.words[k].empty()) last = k;
  }
  std::string line1;
  for (int k = 0; k <= last; ++k) {
    line1 += (k ? " " : "") + (o.words[k].empty() ? std::string("0") : o.words[k]);
  }
  if (o.quote_mark) line1 += " \"";
  out += "! options: IDSDT [par_st1 [par_st2 [ieveprint [keytpka]]]]\n" + line1 + "\n";

  out += "! projectile: Z1 A1" + std::string(stop.srim ? " stopping-file" : "") + "\n";
  out += projectile.Z + " " + projectile.A + (stop.srim ? " " + stop.projectile : std::string()) + "\n";

  out += "! target: density NCOMP" + std::string(joint.empty() ? "" : " mode [Ecrit [PartMD]]") + "\n";
  out += density + " " + std::to_string(comps.size()) + (joint.empty() ? "" : " " + joint) + "\n";

  for (std::size_t i = 0; i < comps.size(); ++i) {
    const Component& c = comps[i];
    out += "! target.components[" + std::to_string(i) + "]: Z A share Ed(eV)" + (stop.srim ? " stopping-file" : "") +
           "\n";
    out += c.atom.Z + " " + c.atom.A + " " + c.share + " " + c.Ed +
           (stop.srim ? " " + stop.components[i] : std::string()) + "\n";
  }

  // Line 5: as few names as say the three; a line whose first name starts
  // as a comment line does is written with a leading blank.
  // A table left out is named after the report when the report is named,
  // else it keeps its default name.
  const std::string n1 = names.report.empty() ? "output.001" : names.report;
  const std::string n2 = !names.table2.empty()   ? names.table2
                         : names.report.empty() ? std::string("output.002")
                                                : names.report + ".2";
  const std::string n3 = !names.table3.empty()   ? names.table3
                         : names.report.empty() ? std::string("output.003")
                                                : names.report + ".3";
  std::string line5;
  if (n1 != "output.001" || n2 != "output.002" || n3 != "output.003") {
    line5 = n1;
    if (n2 != n1 + ".2" || n3 != n1 + ".3") line5 += " " + n2;
    if (n3 != n1 + ".3") line5 += " " + n3;
    if (line5.find_first_of("!*cC") == 0) line5.insert(0, " ");
  }
  out += "! output files: report [table2 [table3]]\n" + line5 + "\n";

  out += "! energies (MeV) and histories\n";
  for (const EnergyLine& l : energies) out += l.text + "\n";
  return out;
}

}  // namespace orba
