/*
 * Reads numbers from a line of text into the caller's variables, one token at a time. read_free
 * cuts the line at blanks, commas and slashes, unfolds repeat counts, and hands each value to
 * assign, which picks the integer or real parser by the item's kind. Both parsers must consume the
 * whole token and write their target only on success, so a rejected value leaves its variable
 * untouched.
 */
#include "common/free_form.h"

#include <cstdlib>
#include <cmath>
#include <limits>
#include <string>

namespace orba {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_separator(char c) { return is_blank(c) || c == ',' || c == '/'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool parse_int(std::string_view t, int& out) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) negative = t[pos++] == '-';
  if (pos == t.size()) return false;
  long long v = 0;
  for (; pos < t.size(); ++pos) {
    if (!is_digit(t[pos])) return false;
    v = v * 10 + (t[pos] - '0');
    // Checked at each digit, so v cannot overflow however long the token. 2147483648 itself passes
    // here because its negative is a valid int; without the minus sign the range test below
    // rejects it.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return false;
  out = static_cast<int>(v);
  return true;
}

// Real in the forms of Fortran input: [sign] digits [. digits] [exponent],
// [sign] . digits [exponent]; the exponent is a letter E, D or Q with an
// optional sign, or a sign alone, followed by digits.
bool parse_real(std::string_view t, double& out) {
  std::string norm;
  std::size_t pos = 0;
  bool negative = false;
  if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) negative = t[pos++] == '-';
  std::size_t digits = 0;
  for (; pos < t.size() && is_digit(t[pos]); ++pos, ++digits) norm += t[pos];
  if (pos < t.size() && t[pos] == '.') {
    norm += t[pos++];
    for (; pos < t.size() && is_digit(t[pos]); ++pos, ++digits) norm += t[pos];
  }
  if (digits == 0) return false;
  if (pos < t.size()) {
    char c = t[pos];
    bool letter = c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q';
    if (letter) ++pos;
    // strtod knows neither D nor Q nor a bare signed exponent, so all become e: 1.5D3 turns into
    // 1.5e3 and 1.5+3 into 1.5e+3.
    norm += 'e';
    if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) {
      norm += t[pos++];
    } else if (!letter) {
      return false;
    }
    std::size_t exp_digits = 0;
    for (; pos < t.size() && is_digit(t[pos]); ++pos, ++exp_digits) norm += t[pos];
    if (exp_digits == 0 || pos != t.size()) return false;
  }
  // strtod in the "C" locale of the program: overflow gives HUGE_VAL (an
  // error here), underflow a denormal or zero (accepted).
  char* end = nullptr;
  const double v = std::strtod(norm.c_str(), &end);
  if (end != norm.c_str() + norm.size() || !std::isfinite(v)) return false;
  out = negative ? -v : v;
  return true;
}

bool assign(const FreeItem& item, std::string_view value) {
  if (item.kind == FreeItem::Kind::Int) return parse_int(value, *static_cast<int*>(item.target));
  return parse_real(value, *static_cast<double*>(item.target));
}

}  // namespace

bool read_free(std::string_view s, std::span<const FreeItem> items) {
  std::size_t pos = 0;
  std::size_t i = 0;
  auto skip_blanks = [&] {
    while (pos < s.size() && is_blank(s[pos])) ++pos;
  };
  while (i < items.size()) {
    skip_blanks();
    if (pos == s.size()) return false;
    if (s[pos] == '/') return true;
    if (s[pos] == ',') {  // null value
      ++i;
      ++pos;
      continue;
    }
    std::size_t start = pos;
    while (pos < s.size() && !is_separator(s[pos])) ++pos;
    std::string_view token = s.substr(start, pos - start);

    std::size_t star = token.find('*');
    if (star == std::string_view::npos) {
      if (!assign(items[i], token)) return false;
      ++i;
    } else {
      int repeat = 0;
      std::string_view count = token.substr(0, star);
      // parse_int would accept a sign, which a repeat count may not have.
      if (count.empty() || count.find_first_not_of("0123456789") != std::string_view::npos) return false;
      if (!parse_int(count, repeat) || repeat < 1) return false;
      std::string_view value = token.substr(star + 1);
      // Repeats beyond the last item are dropped: 5*0 with two items left sets those two.
      for (int r = 0; r < repeat && i < items.size(); ++r, ++i) {
        if (!value.empty() && !assign(items[i], value)) return false;
      }
    }
    skip_blanks();
    // Takes the one comma that belongs to the value just read, so a comma met at the top of the
    // loop means a null. In 1,,3 the second comma skips item two and 3 goes to item three.
    if (pos < s.size() && s[pos] == ',') ++pos;
  }
  return true;
}

}  // namespace orba
