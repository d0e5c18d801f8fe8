#pragma once
#include <iosfwd>
#include <string_view>

namespace orba {

// All console text of a run goes through here: whole lines, the progress line
// (which starts with a carriage return and has no line feed), and the read of
// one line after a fatal message. Tests hand it string streams.
class Console {
 public:
  Console(std::ostream& out, std::istream& in) : out_(out), in_(in) {}

  void line(std::string_view text);         // text and a line feed
  void records(std::string_view text);      // formatted records, line feeds included
  // A line that must be seen now (a run waits for another one): flushed.
  void note(std::string_view text);
  // As given, no line feed; flushed unless `flush` is false.
  void progress(std::string_view text, bool flush = true);
  void wait_for_enter();                    // one line of input; the end of input counts as Enter

 private:
  std::ostream& out_;
  std::istream& in_;
};

}  // namespace orba
