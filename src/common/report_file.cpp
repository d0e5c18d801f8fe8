/*
 * Joins a report's name to the workspace path and opens it, or ends in fatal_stop.
 */
#include "common/report_file.h"

#include "common/fatal.h"
#include "common/text_file.h"
#include "common/workspace.h"

namespace orba {

void open_report_file(OutputTextFile& file, const Workspace& ws, const std::string& name) {
  if (!file.open(ws.path(name), name)) {
    // The message shows the bare name, not the path tried.
    fatal_stop({"", " The following output file cannot be created:", " " + name, ""});
  }
}

}  // namespace orba
