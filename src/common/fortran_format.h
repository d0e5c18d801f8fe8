// Fortran FORMAT-driven text output.
//
// A FortranFormat is built once from a format text exactly as a Fortran
// WRITE statement would carry it, e.g.
//
//   static const FortranFormat k_energy("(1X,'Primary energy ',1P,G12.5,' MeV')");
//   k_energy.append(report, {T0});
//
// and then appends the records that format produces for a list of values,
// character for character as gfortran writes them.  Supported edit
// descriptors: character literals '...' and "...", nX, Tn, TLn, TRn, /, :,
// kP, $, Iw, Iw.m, A, Aw, Fw.d, Ew.d, Ew.dEe, Dw.d, Gw.d, Gw.dEe, with repeat
// counts on descriptors and on parenthesised groups, and Fortran's format
// reversion when values remain at the final right parenthesis.
//
// list_directed() writes one record the way gfortran's WRITE(*,*) does.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orba {

// A value handed to a format: integer, real (double) or text.  A text is only
// referenced, so it must outlive the call it is passed to.
struct FmtArg {
  enum class Kind { Int, Real, Text };
  Kind kind;
  long long i = 0;
  double d = 0.0;
  std::string_view s;

  FmtArg(int v) : kind(Kind::Int), i(v) {}
  FmtArg(long v) : kind(Kind::Int), i(v) {}
  FmtArg(long long v) : kind(Kind::Int), i(v) {}
  FmtArg(double v) : kind(Kind::Real), d(v) {}
  FmtArg(const char* v) : kind(Kind::Text), s(v) {}
  FmtArg(std::string_view v) : kind(Kind::Text), s(v) {}
  FmtArg(const std::string& v) : kind(Kind::Text), s(v) {}
};

class FortranFormat {
 public:
  // Parses the format.  A malformed format (unbalanced parentheses, an
  // unknown or incomplete descriptor, Iw.m with m > w, ...) throws
  // std::invalid_argument: formats are fixed in the code, so that is a
  // programming error.
  explicit FortranFormat(std::string_view format_text);

  // Appends the records produced; each record ends with '\n', except that
  // once a '$' has been reached no record ends (the following output stays
  // on the same line, as with gfortran).  A value whose kind does not
  // suit its descriptor (a real under I, an integer under F, ...) throws
  // std::invalid_argument.  Appending allocates nothing but the growth of out.
  void append(std::string& out, std::span<const FmtArg> args) const;
  void append(std::string& out, std::initializer_list<FmtArg> args) const {
    append(out, std::span<const FmtArg>(args.begin(), args.size()));
  }

  // Convenience: the records as one string.
  std::string operator()(std::initializer_list<FmtArg> args = {}) const {
    std::string out;
    append(out, args);
    return out;
  }
  std::string operator()(std::span<const FmtArg> args) const {
    std::string out;
    append(out, args);
    return out;
  }

 private:
  enum class Code : std::uint8_t {
    Literal,     // characters literals_[n, n+len)
    Skip,        // nX and TRn: move n positions right
    TabTo,       // Tn: move to position n of the record
    TabLeft,     // TLn: move n positions left
    Slash,       // / : end the record, start a new one
    Colon,       // : : stop here when no values remain
    Scale,       // kP
    Dollar,      // $ : no line feed after the last record
    GroupOpen,   // ( of a group; n = index of its GroupClose
    GroupClose,  // ) of a group; n = index of its GroupOpen
    I,
    A,
    F,
    E,
    D,
    G,
  };
  struct Item {
    Code code = Code::Literal;
    std::int32_t repeat = 1;  // data descriptors, '/' and groups
    std::int32_t w = -1;      // field width; -1 when absent (A)
    std::int32_t d = -1;      // digits after the point; for I the minimum digits m
    std::int32_t e = 0;       // exponent digits of Ew.dEe / Gw.dEe; 0 when absent
    std::int32_t n = 0;       // count of X/T/TL/TR, k of kP, literal offset, partner
    std::int32_t len = 0;     // literal length
  };
  static constexpr int k_max_depth = 16;

  struct Parser;
  struct Record;

  void edit(Record& rec, const Item& item, const FmtArg& arg, int scale) const;
  [[noreturn]] void mismatch(const Item& item, const FmtArg& arg) const;

  std::string source_;         // the format text, for messages
  std::string literals_;       // the characters of all literals
  std::vector<Item> items_;
  std::size_t reversion_ = 0;  // where format reversion restarts
  bool has_data_ = false;      // any data descriptor in the reverted part
};

// A text of records without the line feed that ends it: one record as a
// console line.
inline std::string without_line_feed(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// List-directed output as gfortran writes it (WRITE(*,*) / PRINT *): one
// record, with its '\n'.  Int is written as INTEGER(4) (INTEGER(8) when out of
// its range), Real as REAL(8), Text as it is.
std::string list_directed(std::initializer_list<FmtArg> args);
std::string list_directed(std::span<const FmtArg> args);

}  // namespace orba
