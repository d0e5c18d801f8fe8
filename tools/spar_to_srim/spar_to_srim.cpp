// spar_to_srim: writes, for the projectile and target of an ORBA input file,
// one stopping table per moving species in the layout of SRIM output, from
// ORBA's own SPAR stopping. A run with the SRIM option can then read them.
//
//   spar_to_srim [-o FOLDER] [--step N] INPUT
//
// When the input names stopping files (SRIM option), each table is written
// under the name that the input gives for its species; otherwise under
// "<symbol><mass>_in_<target>.txt". FOLDER (default: the current folder) is
// where relative names are taken from. N is the number of grid points (1000
// per decade) between two rows, 20 by default: 50 rows per decade from
// 1.0965 eV to 10 GeV. The range column of the tables is the SPAR path
// length, not a projected range.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "common/fatal.h"
#include "srim_layout.h"

namespace {

void usage(std::ostream& out) {
  out << "usage: spar_to_srim [-o FOLDER] [--step N] INPUT\n"
         "  Writes one SRIM-layout stopping table per moving species of the ORBA\n"
         "  input file INPUT, computed with the SPAR stopping (range column: the\n"
         "  SPAR path length). Names: those of the input's stopping files, or\n"
         "  <symbol><mass>_in_<target>.txt. -o: folder of the tables (default .);\n"
         "  --step: grid points between rows, 1000 per decade (default 20).\n";
}

std::string energy_text(double E) {
  std::string f = orba::srim_layout::energy_field(E);
  const std::size_t b = f.find_first_not_of(' ');
  f = f.substr(b);
  while (!f.empty() && f.back() == ' ') f.pop_back();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  namespace sl = orba::srim_layout;
  std::string input, out_dir = ".";
  sl::RowChoice rows;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "-h" || a == "--help") {
      usage(std::cout);
      return 0;
    }
    if ((a == "-o" || a == "--step") && i + 1 < argc) {
      if (a == "-o") {
        out_dir = argv[++i];
      } else {
        char* end = nullptr;
        const long n = std::strtol(argv[++i], &end, 10);
        if (end == nullptr || *end != '\0' || n < 1 || n > 10000) {
          std::cerr << "spar_to_srim: --step wants a whole number of grid points\n";
          return 2;
        }
        rows.step = static_cast<int>(n);
      }
    } else if (!a.empty() && a[0] == '-') {
      usage(std::cerr);
      return 2;
    } else if (input.empty()) {
      input = a;
    } else {
      usage(std::cerr);
      return 2;
    }
  }
  if (input.empty()) {
    usage(std::cerr);
    return 2;
  }

  try {
    const sl::Conversion c = sl::convert(input, out_dir, rows);
    for (const sl::WrittenTable& t : c.tables) {
      const int iZ = sl::whole_number(t.Z);
      std::cout << t.path.string() << ": species " << t.species << ", " << sl::name_of(iZ) << " (Z = " << iZ << ", A = " << t.A << "), "
                << t.rows << " rows from " << energy_text(orba::EGRID(rows.first)) << " to "
                << energy_text(orba::EGRID(rows.last)) << "\n";
    }
    if (!c.diagnostics.empty()) {
      std::cerr << "spar_to_srim: the shell-correction tables reported:\n" << c.diagnostics;
    }
  } catch (const orba::FatalStop& stop) {
    std::cerr << "spar_to_srim: the input cannot be run:\n";
    for (const std::string& l : stop.lines) std::cerr << l << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "spar_to_srim: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
