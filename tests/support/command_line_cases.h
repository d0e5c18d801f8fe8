#pragma once
// A table of command lines and what parse_command_line makes of them: the
// reason of a refusal, or "" for a command line it accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/command_line.h"

namespace orba::testing {

struct CommandLineCase {
  std::vector<std::string> args;
  std::string reason;   // "" when accepted
};

inline void expect_command_lines(const std::vector<CommandLineCase>& cases) {
  for (const CommandLineCase& c : cases) {
    const CommandLine got = parse_command_line(c.args);
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    if (c.reason.empty()) {
      EXPECT_NE(got.action, CommandLine::Action::refuse) << shown << got.reason;
    } else {
      EXPECT_EQ(got.action, CommandLine::Action::refuse) << shown;
      EXPECT_EQ(got.reason, c.reason) << shown;
    }
  }
}

}  // namespace orba::testing
