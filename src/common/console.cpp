#include "common/console.h"

#include <istream>
#include <ostream>
#include <string>

namespace orba {

void Console::line(std::string_view text) {
  out_ << text << '\n';
}

void Console::note(std::string_view text) {
  out_ << text << '\n';
  out_.flush();
}

void Console::records(std::string_view text) {
  out_ << text;
}

void Console::progress(std::string_view text, bool flush) {
  out_ << text;
  if (flush) out_.flush();
}

void Console::wait_for_enter() {
  out_.flush();
  std::string ignored;
  std::getline(in_, ignored);
}

}  // namespace orba
