#pragma once
// Opening of the files the run writes.
#include <string>

namespace orba {

class OutputTextFile;
class Workspace;

// The results as data, written beside the reports of every run.
inline constexpr const char* k_results_file = "results.json";

// Opens the report file `name` of the run folder for writing; a file that
// cannot be created stops the run.
void open_report_file(OutputTextFile& file, const Workspace& ws, const std::string& name);

}  // namespace orba
