#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace orba {

// A fatal stop of the run. It carries the console lines of the message and the
// prompt; the program entry writes them, waits for Enter (unless `wait` is
// false) and ends with exit status 1. Files written before the stop stay as
// they are.
struct FatalStop {
  std::vector<std::string> lines;
  std::string prompt;     // empty: no prompt line
  bool wait = true;       // false: the program stops at once
};

// Prompts of the standard fatal stop and of the numbered check.
inline constexpr std::string_view PROMPT_ANY_KEY = "                       press any key...";
inline constexpr std::string_view PROMPT_ENTER = "                       press <Enter>...";
// The prompt of the messages about the stopping and cross-section tables.
inline constexpr std::string_view PROMPT_ANY_KEY_TABLES = "                                     press any key...";

// The standard fatal stop: the message lines, then the prompt, a wait, the end.
[[noreturn]] void fatal_stop(std::vector<std::string> lines,
                             std::string_view prompt = PROMPT_ANY_KEY);

// Stops at once, with no prompt and no wait.
[[noreturn]] void fatal_stop_at_once(std::vector<std::string> lines);

// The numbered check: the lines `before` (if any), then
//  "         ???   " + tag
//  " ERROR !!!          number=" + number in 7 columns
// and the prompt "press <Enter>...".
[[noreturn]] void FATAL_CHECK(std::string_view tag, int number,
                              std::vector<std::string> before = {});
// The same with lines of explanation `after` the two lines of the check,
// before the prompt.
[[noreturn]] void FATAL_CHECK_THEN(std::string_view tag, int number, const std::vector<std::string>& after);

// Writes a stop to the console as the program entry does (lines, prompt, wait).
class Console;
void report_fatal(Console& console, const FatalStop& stop);

}  // namespace orba
