#include "common/report_file.h"

#include "common/fatal.h"
#include "common/text_file.h"

namespace orba {

void open_report_file(OutputTextFile& file, const std::string& name) {
  if (!file.open(name)) {
    fatal_stop({"", " The following output file cannot be created:", " " + name, ""});
  }
}

}  // namespace orba
