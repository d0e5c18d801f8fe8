/*
 * Throws fatal messages as a FatalStop, so the stack unwinds before a handler passes it to
 * report_fatal.
 */
#include "common/fatal.h"

#include "common/console.h"
#include "common/fortran_format.h"

namespace orba {

void fatal_stop(std::vector<std::string> lines, std::string_view prompt) {
  throw FatalStop{std::move(lines), std::string(prompt), true};
}

void fatal_stop_at_once(std::vector<std::string> lines) {
  throw FatalStop{std::move(lines), std::string(), false};
}

void FATAL_CHECK(std::string_view tag, int number, std::vector<std::string> before) {
  static const FortranFormat fmt("(1X,'        ???   ',A4,/,1X,'ERROR !!!          number=',I7)");
  // A4 cuts a longer tag to its first four characters and right-justifies a shorter one.
  std::string text = fmt({tag, number});
  // The two records of the layout become two console lines.
  std::size_t cut = text.find('\n');
  before.push_back(text.substr(0, cut));
  // Leaves out both line feeds: with size 10 and cut 4, characters 5 to 8 remain.
  before.push_back(text.substr(cut + 1, text.size() - cut - 2));
  fatal_stop(std::move(before), PROMPT_ENTER);
}

void FATAL_CHECK_THEN(std::string_view tag, int number, const std::vector<std::string>& after) {
  try {
    FATAL_CHECK(tag, number);
  } catch (FatalStop& stop) {
    // Changes the exception object itself, so the bare throw below carries these lines on.
    stop.lines.insert(stop.lines.end(), after.begin(), after.end());
    throw;
  }
}

void report_fatal(Console& console, const FatalStop& stop) {
  for (const std::string& l : stop.lines) console.line(l);
  if (!stop.prompt.empty()) console.line(stop.prompt);
  if (stop.wait) console.wait_for_enter();
}

}  // namespace orba
