#include "common/table_names.h"

#include "common/fortran_format.h"
#include "common/sp.h"

namespace orba {

std::string SLNAME(double Zm, double Am, double Zt, double At, int IDSDT_READ) {
  static const FortranFormat fmt("(I2,I3,A1,I2,I3,A1,I5)");
  std::string text = fmt({fint(Zm + 0.0001), fint(Am + 0.0001), "_", fint(Zt + 0.0001), fint(At + 0.0001), ".",
                          IDSDT_READ});
  std::string name;
  for (char ch : text) {
    if (ch != ' ' && ch != '\n') name.push_back(ch);
  }
  return name;
}

std::string spar_file_name(double Z, double A) {
  // The number is written without the leading blanks of a five-character
  // field: " 1001.sto" would be a file name that starts with a blank.
  return std::to_string(1000 * fint(Z + 0.001) + fint(A + 0.001)) + ".sto";
}

}  // namespace orba
