/*
 * Reads the text of spectrum files into PkaSpectrum records and joins several of them into one.
 * read_pka_spectrum loads the bytes and read_pka_spectrum_text picks one of three readers by
 * content or file name. Each reader walks the lines, opens species through new_species and passes
 * its rows through add_bin, so the checks on edges, order and values are the same for all three
 * forms; keep_species then moves a filled species into the result. A failed check ends in refuse,
 * which does not return, so the code after it relies on the check having passed. Words and lines
 * are views into the caller's text, which must stay alive until the reader returns.
 */
#include "pka/pka_rates.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "common/element_tables.h"
#include "common/fatal.h"
#include "common/input_text_file.h"

namespace orba {

namespace {

// The lines of a text without their line feeds (and a carriage return that
// ends one).
std::vector<std::string_view> split_lines(std::string_view text) {
  // Blank lines are kept, because the readers count the entries to name a line in their messages.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // A text that ends in a line feed gives no extra empty line: "a\nb\n" yields "a" and "b".
    // Without the last feed, end is the text size and start passes it, which ends the loop too.
    start = end + 1;
  }
  return lines;
}

// The result is a view into the same text. The casts to unsigned char are needed because
// std::isspace is undefined for negative values, which a plain char may hold for bytes above 127.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The words of a line, separated by blanks, tabs or (when `commas`) commas.
std::vector<std::string_view> words(std::string_view line, bool commas) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  auto sep = [&](char c) { return c == ' ' || c == '\t' || (commas && c == ','); };
  if (commas) {
    // A CSV field may be empty; keep the fields as they stand.
    std::size_t start = 0;
    // Splits at each comma, so positions match the header's columns: "a,,b" gives three fields
    // with an empty middle one, and "a," gives two. Quotes have no special meaning here.
    for (;;) {
      std::size_t end = line.find(',', start);
      if (end == std::string_view::npos) end = line.size();
      out.push_back(trim(line.substr(start, end - start)));
      // The last field ends at the end of the line rather than at a comma, so this test comes
      // after the push; otherwise that field would be lost.
      if (end == line.size()) break;
      start = end + 1;
    }
    return out;
  }
  while (i < line.size()) {
    while (i < line.size() && sep(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !sep(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// A real number, with an exponent written E or D; false for anything else.
bool parse_real(std::string_view word, double& value) {
  // Works on a copy, since the exponent letter may have to change: "1.5D-3" becomes "1.5E-3",
  // which std::from_chars understands.
  std::string s(word);
  for (char& c : s)
    if (c == 'D' || c == 'd') c = 'E';
  // std::from_chars accepts a leading minus but not a leading plus.
  if (!s.empty() && s.front() == '+') s.erase(0, 1);
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, value);
  // The whole word must be used up, so "1.5x" fails, as does a number out of range. The words
  // "inf" and "nan" do parse, which is why callers test with std::isfinite.
  return ec == std::errc() && ptr == end;
}

// The text in double quotes.
std::string quoted(std::string_view text) {
  std::string q(1, '"');
  q.append(text);
  q.push_back('"');
  return q;
}

std::string where(const std::string& file, std::size_t line) {
  return " File " + file + ", line " + std::to_string(line) + ":";
}

[[noreturn]] void refuse(const std::string& place, const std::string& reason) {
  fatal_stop_at_once({place, " " + reason});
}

// Matches the exact lower-case spelling and leaves `role` untouched when it returns false.
bool parse_role(std::string_view word, SpeciesRole& role) {
  if (word == "lattice") role = SpeciesRole::lattice;
  else if (word == "emitted") role = SpeciesRole::emitted;
  else if (word == "ion") role = SpeciesRole::ion;
  else return false;
  return true;
}

// The word "unknown" is not accepted, so a file cannot set the state that read_neutral_table uses
// to detect missing units.
bool parse_units(std::string_view word, SpectrumUnits& units) {
  if (word == "per-atom-per-s") units = SpectrumUnits::per_atom_per_s;
  else if (word == "per-source") units = SpectrumUnits::per_source;
  else if (word == "per-cm3-per-s") units = SpectrumUnits::per_cm3_per_s;
  else return false;
  return true;
}

// A bin row: its edges, its value and its error, each checked.
void add_bin(SpectrumSpecies& sp, double lo, double hi, double value, double error,
             const std::string& place) {
  auto fmt = [](double x) {
    // std::to_chars writes the shortest form that reads back as the same double, at most 24
    // characters, so the buffer is large enough and the result needs no check.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
  };
  // Finiteness is tested first because comparisons with a NaN are false, and `lo < 0.0` alone
  // would let one through.
  if (!std::isfinite(lo) || !std::isfinite(hi) || lo < 0.0)
    refuse(place, "bin edges " + fmt(lo) + " " + fmt(hi) + " MeV: the edges must be finite and not negative");
  if (!(lo < hi))
    refuse(place, "bin " + fmt(lo) + " to " + fmt(hi) + " MeV: the lower edge must be below the upper");
  // Comparing with the last bin is enough, as the earlier ones were checked in the same way. After
  // a bin from 0.1 to 0.2, one from 0.2 to 0.3 passes, one from 0.15 to 0.3 overlaps, and one
  // starting at 0.05 is out of order. Gaps between bins are allowed.
  if (!sp.T_hi.empty()) {
    const double prev_lo = sp.T_lo.back(), prev_hi = sp.T_hi.back();
    if (lo < prev_lo)
      refuse(place, "bin " + fmt(lo) + " to " + fmt(hi) + " MeV of " + sp.name + " after the bin from " +
                        fmt(prev_lo) + " MeV: the bins must be in increasing energy");
    if (lo < prev_hi)
      refuse(place, "bin " + fmt(lo) + " to " + fmt(hi) + " MeV of " + sp.name + " overlaps the bin " +
                        fmt(prev_lo) + " to " + fmt(prev_hi) + " MeV: bins may touch but not overlap");
  }
  if (!std::isfinite(value) || value < 0.0)
    refuse(place, "rate " + fmt(value) + ": a rate must be finite and not negative");
  if (!std::isfinite(error) || error < 0.0)
    refuse(place, "error " + fmt(error) + ": an error must be finite and not negative");
  // The four vectors grow together and only after every check, so they keep equal lengths and one
  // index names the same bin in each.
  sp.T_lo.push_back(lo);
  sp.T_hi.push_back(hi);
  sp.rate.push_back(value);
  sp.error.push_back(error);
}

// Fills the name, Z and mass, or stops with a message at `place`. The role stays at its default,
// lattice, until the caller sets it; `origin` is kept for later notes.
SpectrumSpecies new_species(std::string_view name, const std::string& place, const std::string& origin) {
  SpectrumSpecies sp;
  sp.name = std::string(trim(name));
  if (!parse_species_name(sp.name, sp.Z, sp.A_amu))
    refuse(place, "species \"" + sp.name +
                      "\" is not known: give an element symbol with an optional mass number (Fe56, He4, Fe) "
                      "or Z=26 A=55.93");
  sp.origin = origin;
  return sp;
}

// Species of the same name and role in one file are one species.
void keep_species(PkaSpectrum& out, SpectrumSpecies sp) {
  // A species that was opened but got no rows leaves a note instead of an entry, so each species a
  // reader returns has at least one bin.
  if (sp.T_lo.empty()) {
    out.notes.push_back(" " + sp.origin + ": no bins for " + sp.name + ", skipped");
    return;
  }
  out.species.push_back(std::move(sp));
}

}  // namespace

std::string_view role_name(SpeciesRole role) {
  switch (role) {
    case SpeciesRole::lattice: return "lattice";
    case SpeciesRole::emitted: return "emitted";
    case SpeciesRole::ion: return "ion";
  }
  return "lattice";
}

std::string_view units_name(SpectrumUnits units) {
  switch (units) {
    case SpectrumUnits::per_atom_per_s: return "per-atom-per-s";
    case SpectrumUnits::per_source: return "per-source";
    case SpectrumUnits::per_cm3_per_s: return "per-cm3-per-s";
    case SpectrumUnits::unknown: break;
  }
  return "unknown";
}

// Tries the "Z=.. A=.." form first, then a symbol with an optional mass number. The outputs are
// meaningful only when the result is true.
bool parse_species_name(std::string_view text, int& Z, double& A_amu) {
  text = trim(text);
  if (text.starts_with("Z=")) {
    const auto w = words(text, false);
    if (w.size() != 2 || !w[1].starts_with("A=")) return false;
    double z = 0.0, a = 0.0;
    if (!parse_real(w[0].substr(2), z) || !parse_real(w[1].substr(2), a)) return false;
    // Z must be a whole number within the element table, so 26.5 is refused. A NaN fails the
    // comparison with its floor and an infinity fails the upper bound, which makes the cast to int
    // below well defined.
    if (z != std::floor(z) || z < 1 || z > ELEMENT_COUNT || !(a > 0.0) || !std::isfinite(a)) return false;
    Z = static_cast<int>(z);
    A_amu = a;
    return true;
  }
  std::size_t i = 0;
  while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
  const std::string_view symbol = text.substr(0, i);
  std::string_view rest = text.substr(i);
  // The leading letters are the symbol: "Fe56" splits into "Fe" and "56". More than two letters
  // cannot be one.
  if (symbol.empty() || symbol.size() > 2) return false;
  std::string sym(symbol);
  // The case is normalised for the lookup, so "fe56" and "FE56" find the same element as "Fe56".
  sym[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sym[0])));
  if (sym.size() == 2) sym[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(sym[1])));
  const int z = element_number(sym);
  if (z == 0) return false;
  // The dash of "He-4" has to go before the number is parsed, or it would be read as a minus sign.
  if (rest.starts_with("-")) rest.remove_prefix(1);
  if (rest.empty()) {
    Z = z;
    A_amu = element_mass(z);
    // An element whose table mass is not positive is refused here; with a mass number it can still
    // be named, because the table mass is then not used.
    return A_amu > 0.0;
  }
  int mass_number = 0;
  auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), mass_number);
  if (ec != std::errc() || ptr != rest.data() + rest.size()) return false;
  // A nuclide has at least as many nucleons as protons: H1 passes with 1 against Z 1, while Fe20
  // fails with 20 against 26.
  if (mass_number < z || mass_number > 300) return false;
  Z = z;
  A_amu = mass_number;
  return true;
}

PkaSpectrum read_spectra_pka(std::string_view text, const std::string& file) {
  PkaSpectrum out;
  out.units = SpectrumUnits::per_atom_per_s;
  const auto lines = split_lines(text);
  std::size_t n = 0;
  // in_block is set from the first "### index" line on, reading only while the block has a
  // recognised recoil title, and rows_begun once its first row has come.
  bool in_block = false, reading = false, rows_begun = false;
  std::string block_title;
  std::size_t block_line = 0;
  SpectrumSpecies sp;
  // Stores the species of the block under way, if one was being read, and resets the state. It
  // runs at each new block and once after the last line, since nothing else marks a block's end.
  // The fresh SpectrumSpecies replaces the moved-from one.
  auto close_block = [&]() {
    if (reading) keep_species(out, std::move(sp));
    sp = SpectrumSpecies{};
    reading = false;
  };
  for (std::string_view line : lines) {
    ++n;
    const std::string_view t = trim(line);
    // This test must come before the one for '#', which would otherwise take the opening line for
    // a comment.
    if (t.starts_with("### index")) {
      close_block();
      in_block = true;
      rows_begun = false;
      block_title = std::string(t);
      block_line = n;
      continue;
    }
    if (t.empty()) continue;
    if (t.front() == '#') {
      // Only comments between the opening line and the first row can give the title.
      if (!in_block || rows_begun) continue;
      // The title: "recoil matrix of X" on the opening line or a comment of it.
      const std::string title = block_title + " " + std::string(t);
      const auto at = title.find("recoil matrix of ");
      // The first title found in a block counts; later comments cannot replace the species.
      if (at != std::string::npos && !reading) {
        // The 17 is the length of "recoil matrix of ", so the first word after it is the species.
        // The substr is taken on a view, because a temporary std::string would leave the words
        // dangling.
        const auto name_words = words(std::string_view(title).substr(at + 17), false);
        if (!name_words.empty()) {
          const std::string origin =
              file + ", block \"" + std::string(trim(block_title)) + "\" (line " + std::to_string(block_line) + ")";
          sp = new_species(name_words[0], where(file, n), origin);
          sp.role = sp.Z <= 2 ? SpeciesRole::emitted : SpeciesRole::lattice;
          reading = true;
        }
      }
      continue;
    }
    if (!in_block) refuse(where(file, n), "a row before the first block: rows follow a line \"### index N ...\"");
    rows_begun = true;
    if (!reading) continue;  // a block of something other than recoil energies
    const auto w = words(t, false);
    double lo = 0, hi = 0, rate = 0;
    // Columns after the third are ignored. The form as read here gives no error, so add_bin gets
    // 0.
    if (w.size() < 3 || !parse_real(w[0], lo) || !parse_real(w[1], hi) || !parse_real(w[2], rate))
      refuse(where(file, n), quoted(t) + ": a row is T_lo T_hi rate (MeV, MeV, per atom per s)");
    add_bin(sp, lo, hi, rate, 0.0, where(file, n));
  }
  close_block();
  return out;
}

// Header lines change the state and rows add to the species opened last. A species is stored when
// the next one opens or the text ends, so its role line may stand before or after its rows. The
// role is not derived from Z here: He4 without a role line stays lattice.
PkaSpectrum read_neutral_table(std::string_view text, const std::string& file) {
  PkaSpectrum out;
  const auto lines = split_lines(text);
  std::size_t n = 0;
  bool have = false;
  SpectrumSpecies sp;
  std::size_t units_line = 0;
  for (std::string_view line : lines) {
    ++n;
    const std::string_view t = trim(line);
    if (t.empty()) continue;
    if (t.front() == '#') {
      const auto w = words(t.substr(1), false);
      if (w.empty()) continue;
      const std::string_view key = w[0];
      // What follows the key is taken whole rather than as one word, so "# species Z=26 A=55.93"
      // keeps both parts of the name.
      const std::string_view value = trim(trim(t.substr(1)).substr(key.size()));
      if (key == "species" || key.starts_with("Z=")) {
        // "# species NAME", or the charge and mass alone: "# Z=26 A=55.93".
        if (have) keep_species(out, std::move(sp));
        const std::string_view name = key == "species" ? value : trim(t.substr(1));
        sp = new_species(name, where(file, n), file + ", line " + std::to_string(n));
        have = true;
      } else if (key == "role") {
        if (!have) refuse(where(file, n), "a role before the species: \"# species NAME\" comes first");
        if (!parse_role(value, sp.role))
          refuse(where(file, n), "role \"" + std::string(value) + "\": allowed are lattice, emitted and ion");
      } else if (key == "units") {
        SpectrumUnits u{};
        if (!parse_units(value, u))
          refuse(where(file, n),
                 "units \"" + std::string(value) + "\": allowed are per-atom-per-s, per-source and per-cm3-per-s");
        // Repeating the same units is allowed; a different one would change the meaning of rows
        // already read.
        if (out.units != SpectrumUnits::unknown && out.units != u)
          refuse(where(file, n), "units " + std::string(value) + " after units " +
                                     std::string(units_name(out.units)) + " on line " +
                                     std::to_string(units_line) + ": one file has one unit");
        out.units = u;
        units_line = n;
      } else if (key == "source-rate") {
        double s = 0;
        if (!parse_real(value, s) || !std::isfinite(s) || !(s > 0.0))
          refuse(where(file, n), "source rate \"" + std::string(value) + "\": a positive number of particles per second");
        out.source_rate = s;
      }
      // A comment whose first word is not one of the keys ends up here and is ignored.
      continue;
    }
    if (!have) refuse(where(file, n), "a row before \"# species NAME\": each table names its species first");
    const auto w = words(t, false);
    // With three words the fourth value stays 0, which is the error of a row that names none.
    double v[4] = {0, 0, 0, 0};
    bool ok = w.size() == 3 || w.size() == 4;
    for (std::size_t i = 0; ok && i < w.size(); ++i) ok = parse_real(w[i], v[i]);
    if (!ok) refuse(where(file, n), quoted(t) + ": a row is T_lo T_hi value [error], MeV");
    add_bin(sp, v[0], v[1], v[2], v[3], where(file, n));
  }
  if (have) keep_species(out, std::move(sp));
  // Checked only after the last line, because the units line may stand anywhere in the file.
  if (out.units == SpectrumUnits::unknown)
    refuse(" File " + file + ":", "no units: a line \"# units per-atom-per-s|per-source|per-cm3-per-s\" is needed");
  return out;
}

PkaSpectrum read_tally_csv(std::string_view text, const std::string& file) {
  PkaSpectrum out;
  out.units = SpectrumUnits::per_source;
  const auto lines = split_lines(text);
  std::size_t n = 0;
  // Column positions, with -1 for a column the header does not name.
  int c_lo = -1, c_hi = -1, c_mean = -1, c_sd = -1, c_species = -1, c_role = -1;
  bool header = false;
  // The species in the order of their first row.
  std::vector<SpectrumSpecies> found;
  for (std::string_view line : lines) {
    ++n;
    const std::string_view t = trim(line);
    if (t.empty()) continue;
    if (t.front() == '#') {
      const auto w = words(t.substr(1), false);
      if (w.size() == 2 && w[0] == "source-rate") {
        double s = 0;
        if (!parse_real(w[1], s) || !std::isfinite(s) || !(s > 0.0))
          refuse(where(file, n), "source rate \"" + std::string(w[1]) + "\": a positive number of particles per second");
        out.source_rate = s;
      }
      continue;
    }
    const auto f = words(t, true);
    // The first line that is neither blank nor a comment is the header. Names are compared in
    // lower case, and columns with other names are ignored.
    if (!header) {
      for (std::size_t i = 0; i < f.size(); ++i) {
        std::string name(f[i]);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const int col = static_cast<int>(i);
        if (name == "t_lo" || name == "t_lo_mev") c_lo = col;
        else if (name == "t_hi" || name == "t_hi_mev") c_hi = col;
        else if (name == "mean") c_mean = col;
        else if (name == "sd" || name == "std_dev") c_sd = col;
        else if (name == "species") c_species = col;
        else if (name == "role") c_role = col;
      }
      if (c_lo < 0 || c_hi < 0 || c_mean < 0 || c_sd < 0)
        refuse(where(file, n), "header \"" + std::string(t) +
                                   "\": the columns T_lo, T_hi, mean and sd are needed (species and role may be added)");
      header = true;
      continue;
    }
    // The highest column in use; absent ones are -1 and do not count. With
    // species,T_lo,T_hi,mean,sd it is 4, so a row needs at least five fields, and every index into
    // `f` below is in range.
    const int need = std::max({c_lo, c_hi, c_mean, c_sd, c_species, c_role});
    if (static_cast<int>(f.size()) <= need)
      refuse(where(file, n), quoted(t) + ": fewer fields than the header names");
    const std::string name = c_species >= 0 ? std::string(f[static_cast<std::size_t>(c_species)]) : "";
    if (c_species < 0 && found.empty())
      refuse(where(file, n), "no species column: a CSV names the species of each row in a column \"species\"");
    SpeciesRole role = SpeciesRole::lattice;
    bool role_set = false;
    if (c_role >= 0) {
      const std::string_view r = f[static_cast<std::size_t>(c_role)];
      if (!parse_role(r, role))
        refuse(where(file, n), "role \"" + std::string(r) + "\": allowed are lattice, emitted and ion");
      role_set = true;
    }
    // Rows of different species may be interleaved, as each row goes to the entry of its name.
    // Names are compared as written, so "Fe56" and "Fe-56" are two entries. The bins of one
    // species must still rise in energy.
    auto it = std::find_if(found.begin(), found.end(), [&](const SpectrumSpecies& s) { return s.name == name; });
    if (it == found.end()) {
      found.push_back(new_species(name, where(file, n), file + ", line " + std::to_string(n)));
      // push_back may move the vector's storage, so the iterator is taken anew.
      it = found.end() - 1;
      // A role given in the row wins over the one derived from Z.
      it->role = role_set ? role : (it->Z <= 2 ? SpeciesRole::emitted : SpeciesRole::lattice);
    }
    double v[4];
    const int cols[4] = {c_lo, c_hi, c_mean, c_sd};
    for (int i = 0; i < 4; ++i) {
      const std::string_view w = f[static_cast<std::size_t>(cols[i])];
      if (!parse_real(w, v[i]))
        refuse(where(file, n), quoted(w) + " is not a number (T_lo, T_hi in MeV, mean, sd per source)");
    }
    add_bin(*it, v[0], v[1], v[2], v[3], where(file, n));
  }
  if (!header) refuse(" File " + file + ":", "no header row naming the columns T_lo, T_hi, mean and sd");
  for (auto& sp : found) keep_species(out, std::move(sp));
  return out;
}

PkaSpectrum read_pka_spectrum_text(std::string_view text, const std::string& file) {
  // The content is tested before the name, so a file with a "### index" line is read as
  // SPECTRA-PKA output even when it is called ".csv".
  for (std::string_view line : split_lines(text))
    if (trim(line).starts_with("### index")) return read_spectra_pka(text, file);
  // The size test keeps the subtraction from wrapping around for names shorter than four
  // characters. It is the message name `file` that is examined, so callers should keep its
  // extension.
  if (file.size() >= 4) {
    std::string ext = file.substr(file.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".csv") return read_tally_csv(text, file);
  }
  return read_neutral_table(text, file);
}

PkaSpectrum read_pka_spectrum(const std::string& path, const std::string& file) {
  std::string bytes, error;
  bool absent = false;
  if (!read_file_bytes(path, bytes, error, absent))
    fatal_stop_at_once({" File " + file + " cannot be read: " + error});
  // The spectrum returned holds its own strings, so `bytes` may go out of scope here.
  return read_pka_spectrum_text(bytes, file);
}

// The first part sets the units and source rate that the others must match. Species are appended
// in file order without being combined, so Fe56 in two files stays two entries. No parts give an
// empty spectrum of unknown units.
PkaSpectrum merge_spectra(std::vector<PkaSpectrum> parts, const std::vector<std::string>& files) {
  PkaSpectrum out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    PkaSpectrum& p = parts[i];
    const std::string& name = i < files.size() ? files[i] : std::string("?");
    if (i == 0) {
      out.units = p.units;
      out.source_rate = p.source_rate;
    } else {
      if (p.units != out.units)
        refuse(" File " + name + ":", "units " + std::string(units_name(p.units)) + " differ from " +
                                          std::string(units_name(out.units)) + " of " + files[0] +
                                          ": the spectra of one fold have one unit");
      // The comparison is exact, and a rate that was not given counts as 0, so a file with a
      // source rate does not merge with one without.
      if (p.source_rate != out.source_rate)
        refuse(" File " + name + ":", "its source rate differs from that of " + files[0]);
    }
    for (auto& sp : p.species) out.species.push_back(std::move(sp));
    for (auto& note : p.notes) out.notes.push_back(std::move(note));
  }
  return out;
}

}  // namespace orba
