#pragma once
// The fatal stop that an action must make. `stop_of` runs the action and
// returns the FatalStop it throws. When the action returns normally it records
// a test failure at the caller's line, naming `what` was run if given, and
// returns an empty stop, so that the checks on the stop that follow fail too.
#include <gtest/gtest.h>

#include <source_location>
#include <string_view>
#include <utility>

#include "common/fatal.h"

namespace orba::testing {

template <class Action>
FatalStop stop_of(Action&& action, std::string_view what = {},
                  std::source_location where = std::source_location::current()) {
  try {
    std::forward<Action>(action)();
  } catch (const FatalStop& stop) {
    return stop;
  }
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
      << "no fatal stop was made" << (what.empty() ? "" : " by: ") << what;
  return {};
}

}  // namespace orba::testing
