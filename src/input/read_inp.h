#pragma once
// The input reader: the text of an input as a value (parse_input), and the
// reading of an input file of a run folder (READ_INP).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.h"

namespace orba {

class Console;
struct CaseError;
struct RunFiles;
class Workspace;

// The input of a run as read, validated and completed (the MD and arc-dpa
// look-ups included): the options, the projectile and target, the energies.
struct RunInput {
  RUNOPT opt;
  MATERIAL mat;
  ENERGIES en;
  std::string name = "input";   // the input file's name, as messages and the log give it
};

// Where an input text came from: its name, and the run folder in which the
// report names of line 5 must not name another file of the run.
struct InputSource {
  std::string name = "input";
  std::filesystem::path folder;   // "" for the current directory
};

// Reads an input text. The echo that the console program writes to
// inform.txt is added to `log` as the text is read, so that a refusal leaves
// the echo up to it; the few console lines of the reading go to `console`.
// Opens no file. Every input error is a fatal stop, with the message and
// status of the input file reader.
RunInput parse_input(std::string_view text, const InputSource& source, Console& console, std::string& log);
// The same into the records given (an ENERGIES is large: 3 MB).
void parse_input(std::string_view text, const InputSource& source, Console& console, std::string& log, RUNOPT& opt,
                 MATERIAL& mat, ENERGIES& en);
// The same with no log and no console text.
RunInput parse_input(std::string_view text, const InputSource& source = {});

// Reads the input file `name` of the run folder of `ws` as the console
// program does: opens inform.txt, reads the file, fills RUNOPT, MATERIAL and
// ENERGIES by parse_input, writes the echo to inform.txt (left open for
// later notes) and opens the second and third table files with their headers.
void READ_INP(const Workspace& ws, const std::string& name, RUNOPT& opt, MATERIAL& mat, ENERGIES& en,
              RunFiles& files, Console& console);

// The message of a named input (a case document, or its TOML file) that the
// schema refuses, as the input file `name`'s fatal stop gives it: the lines
// of e.what(), the first after " E R R O R  in INPUT file "NAME": ".
std::vector<std::string> case_error_lines(const std::string& name, const CaseError& e);

// The input file must not be one of the files every run writes (inform.txt,
// results.json, events, renorm.sto): checked before anything is written, so
// that such an input is refused instead of lost. parse_input checks the
// rest: the SRIM files and the tables of the run, once they are known.
void check_input_name(const Workspace& ws, const std::string& name);

// Whether `name` (a file of the run folder) is a SRIM stopping file that the
// options name, as far as they were read.
bool names_stopping_file(const RUNOPT& opt, const Workspace& ws, const std::string& name);

// With the SRIM option, every stopping file the input names must be readable
// in the run folder: checked before any table is built, so that a typing
// error in a name does not wait for the table build.
void check_stopping_files(const RUNOPT& opt, const MATERIAL& mat, const Workspace& ws);

// Parameters of the LNS form of f(t^1/2) chosen by IDSDT (with the derived
// values); IDSDT becomes 0, or stays 1 for the Burenkov et al function.
void FT_PARAMS(RUNOPT& opt);

// The report of the smoothed transition between BCA and MD at T = Tcrit.
std::string Smoothtransition(const RUNOPT& opt);

}  // namespace orba
