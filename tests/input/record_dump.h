#pragma once
// Two readings of an input compared: the records that the input reader
// fills (RUNOPT, MATERIAL as read, ENERGIES), one field a line with every
// number in hexadecimal, so that they compare field by field and exactly;
// and the data lines of a classic text.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "input/read_inp.h"

namespace orba::testing {

inline std::vector<std::string> record_lines(const RunInput& in) {
  std::vector<std::string> out;
  const auto real = [&out](const std::string& name, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", v);
    out.push_back(name + " = " + buf);
  };
  const auto whole = [&out](const std::string& name, long long v) { out.push_back(name + " = " + std::to_string(v)); };
  const auto text = [&out](const std::string& name, const std::string& v) { out.push_back(name + " = \"" + v + "\""); };
  // "name(i)", built by appends (GCC 12 warns falsely of "(" + text).
  const auto at = [](const char* name, std::size_t i) {
    std::string s = name;
    s += '(';
    s += std::to_string(i);
    s += ')';
    return s;
  };
  const RUNOPT& o = in.opt;
  whole("IDSDT", static_cast<int>(o.IDSDT));
  whole("IDSDT_READ", o.IDSDT_READ);
  real("Lambda", o.Lambda), real("m", o.m), real("q", o.q), real("two_Lambda", o.two_Lambda);
  real("one_minus_2m", o.one_minus_2m), real("two_one_minus_m", o.two_one_minus_m);
  real("minus_inv_q", o.minus_inv_q), real("ln_Lambda", o.ln_Lambda), real("ln_two_Lambda", o.ln_two_Lambda);
  real("Tlim", o.Tlim), real("par_st1", o.par_st1), real("par_st2", o.par_st2);
  whole("ieveprint", o.ieveprint), whole("keytpka", o.keytpka), whole("maxplay", o.maxplay);
  real("Maxplay", o.Maxplay);
  text("HEADLINE", o.HEADLINE);
  text("MARK", std::string(1, o.MARK));
  whole("DEDX_MODE", static_cast<int>(o.DEDX_MODE));
  for (std::size_t s = 0; s < o.STOPFILE.size(); ++s) text(at("STOPFILE", s), o.STOPFILE[s]);
  whole("JOINT_MODE", o.JOINT_MODE), whole("ARC_MODE", o.ARC_MODE);
  text("MDNAME", o.MDNAME);
  real("Ecrit", o.Ecrit), whole("ECRIT_GIVEN", o.ECRIT_GIVEN), real("PartMD", o.PartMD), real("alphaS", o.alphaS);
  real("Carc", o.Carc), real("Barc", o.Barc), whole("ARC_SOURCE", static_cast<int>(o.ARC_SOURCE));
  text("MDREF", o.MDREF);
  real("MD_A", o.MD_A), real("MD_B", o.MD_B), real("MD_C", o.MD_C);
  real("EMD_LOW", o.EMD_LOW), real("EMD_HIGH", o.EMD_HIGH), real("run Ed", o.Ed);
  text("OUTNAME1", o.OUTNAME1), text("OUTNAME2", o.OUTNAME2), text("OUTNAME3", o.OUTNAME3);

  const MATERIAL& m = in.mat;
  real("Z1", m.Z1), real("A1", m.A1), real("density", m.density);
  whole("NCOMP", m.NCOMP);
  for (int i = 1; i <= m.NCOMP; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    real(at("Z", u), m.Z[u]), real(at("A", u), m.A[u]), real(at("c", u), m.c[u]), real(at("Ed", u), m.Ed[u]);
  }
  for (std::size_t s = 0; s < m.Tcrit.size(); ++s) real(at("Tcrit", s), m.Tcrit[s]);

  const ENERGIES& e = in.en;
  whole("NE", e.NE);
  for (int i = 1; i <= e.NE; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    real(at("T0", u), e.T0[u]), whole(at("NHIST", u), e.NHIST[u]);
    real(at("X0", u), e.X0[u]), real(at("Y0", u), e.Y0[u]), real(at("Z0", u), e.Z0[u]);
    real(at("COSX0", u), e.COSX0[u]), real(at("COSY0", u), e.COSY0[u]), real(at("COSZ0", u), e.COSZ0[u]);
  }
  return out;
}

// The data lines of a classic text: comment lines left out, trailing
// comments and blanks cut, the blank lines at its end dropped.
inline std::vector<std::string> data_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && (line[0] == '!' || line[0] == '*' || line[0] == 'c' || line[0] == 'C')) continue;
    if (const std::size_t bang = line.find('!'); bang != std::string::npos) line.erase(bang);
    line.erase(line.find_last_not_of(" \r") + 1);
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace orba::testing
