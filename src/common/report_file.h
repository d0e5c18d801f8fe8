#pragma once
// Opening of the files the run writes.
#include <string>

namespace orba {

class OutputTextFile;

// Opens a report file for writing; a file that cannot be created stops the run.
void open_report_file(OutputTextFile& file, const std::string& name);

}  // namespace orba
