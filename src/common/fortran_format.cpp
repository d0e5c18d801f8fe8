#include "common/fortran_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace orba {
namespace {

// Widths, digit counts and scale factors are bounded so that every edit fits
// a fixed buffer on the stack: the F form of the largest double with the most
// digits a format may ask for needs 309 + 1 + 400 + 99 characters.
constexpr int k_max_width = 400;
constexpr int k_max_count = 1000000;  // repeat counts, X counts, T positions
constexpr int k_max_scale = 99;
constexpr int k_max_exponent_digits = 9;
constexpr std::size_t k_buf = 1024;
// Enough significant digits to hold the exact decimal value of any double.
constexpr int k_exact_digits = 800;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The characters of one edited field, assembled left to right.
struct Field {
  char buf[k_buf];
  std::size_t len = 0;
  void add(char c) { buf[len++] = c; }
  void add(const char* p, std::size_t n) {
    std::memcpy(buf + len, p, n);
    len += n;
  }
  void fill(char c, std::size_t n) {
    std::memset(buf + len, c, n);
    len += n;
  }
};

// Decimal digits of a magnitude, read as the integer they spell
// (fixed_digits) or as 0.DDDD x 10^exp10 (significant_digits).
struct Digits {
  char d[k_buf];
  int n = 0;
  int exp10 = 0;
};

// Parses the "D.DDDe+XX" text of std::to_chars(scientific) into digits and
// the exponent of the 0.DDDD form.
void read_scientific(const char* p, const char* end, Digits& out) {
  out.n = 0;
  for (; p != end && *p != 'e'; ++p) {
    if (*p != '.') out.d[out.n++] = *p;
  }
  ++p;  // 'e'
  const bool neg = *p == '-';
  ++p;  // sign
  int x = 0;
  for (; p != end; ++p) x = x * 10 + (*p - '0');
  out.exp10 = (neg ? -x : x) + 1;
}

// |x| rounded to sig significant digits (to_chars rounds the exact binary
// value, ties to even).  x is finite and nonzero, 1 <= sig <= k_exact_digits.
void significant_digits(double ax, int sig, Digits& out) {
  char tmp[k_buf];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, ax, std::chars_format::scientific, sig - 1);
  read_scientific(tmp, r.ptr, out);
}

// round(|x| * 10^p) for the F form, as its decimal digits without leading
// zeros (none for zero).  For p >= 0 to_chars does the rounding; a negative p
// (a scale factor below -d) rounds the exact decimal expansion by hand.
void fixed_digits(double ax, int p, Digits& out) {
  out.n = 0;
  if (p >= 0) {
    char tmp[k_buf];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, ax, std::chars_format::fixed, p);
    for (const char* q = tmp; q != r.ptr; ++q) {
      if (*q == '.') continue;
      if (out.n == 0 && *q == '0') continue;
      out.d[out.n++] = *q;
    }
    return;
  }
  if (ax == 0.0) return;
  Digits exact;
  significant_digits(ax, k_exact_digits, exact);
  const int keep = exact.exp10 + p;  // digits left of the rounding position
  if (keep < 0) return;
  // The part dropped is compared with one half of the last kept unit.
  bool above_half = false, exactly_half = false;
  if (keep < exact.n) {
    const char first = exact.d[keep];
    bool rest_zero = true;
    for (int j = keep + 1; j < exact.n; ++j) rest_zero = rest_zero && exact.d[j] == '0';
    above_half = first > '5' || (first == '5' && !rest_zero);
    exactly_half = first == '5' && rest_zero;
  }
  std::memcpy(out.d, exact.d, static_cast<std::size_t>(keep));
  out.n = keep;
  const bool last_odd = keep > 0 && ((out.d[keep - 1] - '0') % 2 == 1);
  if (above_half || (exactly_half && last_odd)) {
    int j = keep - 1;
    while (j >= 0 && out.d[j] == '9') out.d[j--] = '0';
    if (j >= 0) {
      ++out.d[j];
    } else {
      std::memmove(out.d + 1, out.d, static_cast<std::size_t>(out.n));
      out.d[0] = '1';
      ++out.n;
    }
  }
  int lead = 0;
  while (lead < out.n && out.d[lead] == '0') ++lead;
  std::memmove(out.d, out.d + lead, static_cast<std::size_t>(out.n - lead));
  out.n -= lead;
}

// Infinity and NaN under F, E, D and G: "Infinity" when it fits, else "Inf"
// (also in the narrowest field of F0.d); the sign only for negative
// infinity; right-justified; asterisks when even "Inf" does not fit.
void edit_special(double x, int w, Field& f) {
  const char* text;
  if (std::isnan(x)) {
    text = "NaN";
  } else if (x < 0) {
    text = w >= 9 ? "-Infinity" : "-Inf";
  } else {
    text = w >= 8 ? "Infinity" : "Inf";
  }
  const std::size_t n = std::strlen(text);
  if (w == 0) {
    f.add(text, n);
  } else if (static_cast<std::size_t>(w) < n) {
    f.fill('*', static_cast<std::size_t>(w));
  } else {
    f.fill(' ', static_cast<std::size_t>(w) - n);
    f.add(text, n);
  }
}

// Fw.d of a finite x with scale factor k: the digits of x * 10^k rounded to d
// places.  w == 0 is the narrowest field.  Returns false when the value does
// not fit in w (the caller prints asterisks).
bool edit_f(double x, int w, int d, int k, Field& f) {
  const bool neg = std::signbit(x);
  Digits dig;
  fixed_digits(std::fabs(x), d + k, dig);
  const int n_int = std::max(0, dig.n - d);  // digits left of the point
  // A zero integer part is an optional "0", required only by Fw.0.
  bool lead_zero = n_int == 0;
  int len = (neg ? 1 : 0) + n_int + (lead_zero ? 1 : 0) + 1 + d;
  if (lead_zero && d > 0 && (w == 0 || len > w)) {
    lead_zero = false;
    --len;
  }
  if (w > 0 && len > w) return false;
  if (w > 0) f.fill(' ', static_cast<std::size_t>(w - len));
  if (neg) f.add('-');
  if (lead_zero) f.add('0');
  f.add(dig.d, static_cast<std::size_t>(n_int));
  f.add('.');
  const int n_frac = dig.n - n_int;
  f.fill('0', static_cast<std::size_t>(d - n_frac));
  f.add(dig.d + n_int, static_cast<std::size_t>(n_frac));
  return true;
}

[[noreturn]] void scale_out_of_range(char letter, int w, int d, int k) {
  throw std::invalid_argument("Fortran format: scale factor " + std::to_string(k) + "P is out of range for " +
                              letter + std::to_string(w) + "." + std::to_string(d));
}

// Ew.d, Ew.dEe and Dw.d of a finite x with scale factor k.  With k <= 0 the
// mantissa is 0.{-k zeros}{d+k digits}; with k > 0 it has k digits before
// the point and d-k+1 after.  The exponent is E+dd, or +ddd without the
// letter when it needs three digits; with Ee it is always E and e digits.
bool edit_e(double x, int w, int d, int e, int k, char letter, Field& f) {
  if (k <= -d || k >= d + 2) scale_out_of_range(letter, w, d, k);
  const bool neg = std::signbit(x);
  const double ax = std::fabs(x);
  const int sig = k > 0 ? d + 1 : d + k;
  Digits dig;
  int exponent = 0;
  if (ax == 0.0) {
    std::memset(dig.d, '0', static_cast<std::size_t>(sig));
    dig.n = sig;
  } else {
    significant_digits(ax, sig, dig);
    exponent = dig.exp10 - k;
  }

  char exp_text[16];
  std::size_t exp_len = 0;
  const int mag = exponent < 0 ? -exponent : exponent;
  int mag_digits = 1;
  for (int t = mag; t >= 10; t /= 10) ++mag_digits;
  int width_e;
  if (e > 0) {
    if (mag_digits > e) return false;
    width_e = e;
    exp_text[exp_len++] = letter;
  } else if (mag <= 99) {
    width_e = 2;
    exp_text[exp_len++] = letter;
  } else if (mag <= 999) {
    width_e = 3;
  } else {
    return false;
  }
  exp_text[exp_len++] = exponent < 0 ? '-' : '+';
  for (int j = width_e - 1, t = mag; j >= 0; --j, t /= 10) {
    exp_text[exp_len + static_cast<std::size_t>(j)] = static_cast<char>('0' + t % 10);
  }
  exp_len += static_cast<std::size_t>(width_e);

  bool lead_zero = k <= 0;
  int len = (neg ? 1 : 0) + (lead_zero ? 1 : 0) + (k > 0 ? d + 2 : 1 + d) + static_cast<int>(exp_len);
  if (lead_zero && len > w) {
    lead_zero = false;
    --len;
  }
  if (len > w) return false;
  f.fill(' ', static_cast<std::size_t>(w - len));
  if (neg) f.add('-');
  if (k > 0) {
    f.add(dig.d, static_cast<std::size_t>(k));
    f.add('.');
    f.add(dig.d + k, static_cast<std::size_t>(sig - k));
  } else {
    if (lead_zero) f.add('0');
    f.add('.');
    f.fill('0', static_cast<std::size_t>(-k));
    f.add(dig.d, static_cast<std::size_t>(sig));
  }
  f.add(exp_text, exp_len);
  return true;
}

// 10^k in double arithmetic as gfortran's runtime forms it: a product of
// tens, and for k < 0 one over that product.
double power_of_ten(int k) {
  double r = 1.0;
  for (int j = 0; j < (k < 0 ? -k : k); ++j) r *= 10.0;
  return k < 0 ? 1.0 / r : r;
}

// The i of the F form that Gw.d chooses for a finite m = |x| > 0, or -1
// for the E form.  The standard asks for 10^(i-1) <= N < 10^i with N the
// value rounded to d digits, i.e. for m below the boundary 10^i (1 - 0.5
// 10^-d) and not below the one before.  gfortran compares m with boundaries
// computed in double arithmetic, and so does this: that differs from
// rounding the exact value when m lies within an ulp of a boundary (G10.2
// of 0.995, whose double is just below 0.995, is "1.0").
int g_fixed_exponent(double m, int d) {
  const double exp_d = power_of_ten(d);
  const double r_sc = 1.0 - 0.5 / exp_d;
  if (m < 0.1 * r_sc || 0.5 >= exp_d - m) return -1;
  int i = 0;
  while (i < d && !(m < power_of_ten(i) * r_sc)) ++i;
  return i;
}

// Gw.d and Gw.dEe of a finite x: F(w-n).(d-i) followed by n blanks (n = 4,
// or e+2 with Ee) when the magnitude is in the range of the F form (see
// g_fixed_exponent), with the scale factor ignored; otherwise Ew.d(Ee) with
// the scale factor.  Zero is written as F(w-n).(d-1).  When the F form does
// not fit, the whole field is asterisks.
bool edit_g(double x, int w, int d, int e, int k, Field& f) {
  const int n = e > 0 ? e + 2 : 4;
  const double m = std::fabs(x);
  int decimals = d - 1;
  if (m != 0.0) {
    const int i = g_fixed_exponent(m, d);
    if (i < 0) return edit_e(x, w, d, e, k, 'E', f);
    decimals = d - i;
  }
  if (w - n <= 0) return false;
  if (!edit_f(x, w - n, decimals, 0, f)) return false;
  f.fill(' ', static_cast<std::size_t>(n));
  return true;
}

// Iw and Iw.m: at least m digits (zero-padded), a '-' for negatives; Iw.0 of
// zero is all blanks.  w == 0 is the narrowest field (one blank for I0.0 of 0).
bool edit_i(long long v, int w, int m, Field& f) {
  const bool neg = v < 0;
  const unsigned long long u = neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  char digits[24];
  int nd = static_cast<int>(std::to_chars(digits, digits + sizeof digits, u).ptr - digits);
  if (m == 0 && u == 0) nd = 0;
  const int n_zero = m > nd ? m - nd : 0;
  const int len = (neg ? 1 : 0) + n_zero + nd;
  const int width = w == 0 ? std::max(len, 1) : w;
  if (len > width) return false;
  f.fill(' ', static_cast<std::size_t>(width - len));
  if (neg) f.add('-');
  f.fill('0', static_cast<std::size_t>(n_zero));
  f.add(digits, static_cast<std::size_t>(nd));
  return true;
}

// gfortran's list-directed REAL(8): 17 significant digits, chosen like
// G25.17E3 (F20.(17-i) and five blanks for 0.1 <= |x| < 10^17), with the
// E form written as 1PE25.16E3.
void list_real(double x, Field& f) {
  if (!std::isfinite(x)) {
    edit_special(x, 25, f);
    return;
  }
  constexpr int digits = 17;
  const double m = std::fabs(x);
  int decimals = digits - 1;
  if (m != 0.0) {
    const int i = g_fixed_exponent(m, digits);
    if (i < 0) {
      edit_e(x, 25, digits - 1, 3, 1, 'E', f);
      return;
    }
    decimals = digits - i;
  }
  edit_f(x, 20, decimals, 0, f);
  f.fill(' ', 5);
}

[[noreturn]] void bad_format(std::string_view text, std::size_t at, const char* what) {
  throw std::invalid_argument("Fortran format \"" + std::string(text) + "\", column " + std::to_string(at + 1) +
                              ": " + what);
}

}  // namespace

// The record being written: characters out[start, ...) with the position of
// the next character.  Writing at a position left of the end overwrites;
// writing past the end pads with blanks.  X and T movements only move the
// position, so a record never ends in blanks that no data followed.
struct FortranFormat::Record {
  std::string& out;
  std::size_t start;
  std::size_t pos = 0;

  void put(const char* p, std::size_t n) {
    const std::size_t at = start + pos;
    if (at > out.size()) out.append(at - out.size(), ' ');
    const std::size_t over = std::min(n, out.size() - at);
    std::memcpy(out.data() + at, p, over);
    out.append(p + over, n - over);
    pos += n;
  }
  void fill(char c, std::size_t n) {
    const std::size_t at = start + pos;
    if (at > out.size()) out.append(at - out.size(), ' ');
    const std::size_t over = std::min(n, out.size() - at);
    std::memset(out.data() + at, c, over);
    out.append(n - over, c);
    pos += n;
  }
};

struct FortranFormat::Parser {
  std::string_view src;
  FortranFormat& fmt;
  std::size_t at = 0;
  int depth = 0;

  [[noreturn]] void fail(const char* what) const { bad_format(src, at, what); }

  char peek() {
    while (at < src.size() && (src[at] == ' ' || src[at] == '\t')) ++at;
    return at < src.size() ? upper(src[at]) : '\0';
  }
  void expect(char c, const char* what) {
    if (peek() != c) fail(what);
    ++at;
  }
  int number(const char* what) {
    if (!is_digit(peek())) fail(what);
    int v = 0;
    while (is_digit(peek())) {
      v = v * 10 + (src[at++] - '0');
      if (v > k_max_count) fail("number too large");
    }
    return v;
  }
  int width(const char* what) {
    const int v = number(what);
    if (v > k_max_width) fail("field width or digit count too large");
    return v;
  }
  std::size_t push(Item item) {
    fmt.items_.push_back(item);
    return fmt.items_.size() - 1;
  }

  void parse() {
    expect('(', "format must start with '('");
    list();
    if (peek() != '\0') fail("text after the final ')'");
  }

  // Items up to and including the ')' that closes the current level.
  void list() {
    bool after_comma = false;
    bool empty = true;
    for (;;) {
      const char c = peek();
      if (c == '\0') fail("missing ')'");
      if (c == ')') {
        if (after_comma) fail("descriptor expected after ','");
        ++at;
        return;
      }
      if (c == ',') {
        if (empty || after_comma) fail("descriptor expected before ','");
        ++at;
        after_comma = true;
        continue;
      }
      item();
      after_comma = false;
      empty = false;
    }
  }

  void item() {
    char c = peek();
    if (c == '\'' || c == '"') {
      literal(src[at]);
      return;
    }
    if (c == '/') {
      ++at;
      push({.code = Code::Slash});
      return;
    }
    if (c == ':') {
      ++at;
      push({.code = Code::Colon});
      return;
    }
    if (c == '$') {
      ++at;
      push({.code = Code::Dollar});
      return;
    }
    if (c == '-' || c == '+') {
      ++at;
      const int k = number("scale factor expected after sign");
      if (peek() != 'P') fail("'P' expected after signed number");
      ++at;
      if (k > k_max_scale) fail("scale factor too large");
      push({.code = Code::Scale, .n = c == '-' ? -k : k});
      return;
    }
    int repeat = 1;
    bool counted = false;
    if (is_digit(c)) {
      repeat = number("number expected");
      counted = true;
      c = peek();
      if (c == 'P') {
        ++at;
        if (repeat > k_max_scale) fail("scale factor too large");
        push({.code = Code::Scale, .n = repeat});
        return;
      }
      if (c == 'X') {
        ++at;
        push({.code = Code::Skip, .n = repeat});
        return;
      }
      if (repeat == 0) fail("repeat count must be positive");
    }
    switch (c) {
      case '(':
        group(repeat);
        return;
      case '/':
        ++at;
        push({.code = Code::Slash, .repeat = repeat});
        return;
      case 'X':
        ++at;
        push({.code = Code::Skip, .n = 1});
        return;
      case 'T':
        if (counted) fail("repeat count on a T descriptor");
        ++at;
        tab();
        return;
      case 'I':
      case 'A':
      case 'F':
      case 'E':
      case 'D':
      case 'G':
        ++at;
        data(c, repeat);
        return;
      default:
        fail("unknown or unsupported edit descriptor");
    }
  }

  void literal(char quote) {
    ++at;
    const std::size_t offset = fmt.literals_.size();
    for (;;) {
      if (at >= src.size()) fail("unterminated character literal");
      const char c = src[at++];
      if (c == quote) {
        if (at < src.size() && src[at] == quote) {
          fmt.literals_.push_back(quote);
          ++at;
          continue;
        }
        break;
      }
      fmt.literals_.push_back(c);
    }
    push({.code = Code::Literal,
          .n = static_cast<std::int32_t>(offset),
          .len = static_cast<std::int32_t>(fmt.literals_.size() - offset)});
  }

  void group(int repeat) {
    if (++depth > k_max_depth) fail("groups nested too deeply");
    ++at;
    const std::size_t open = push({.code = Code::GroupOpen, .repeat = repeat});
    if (depth == 1) fmt.reversion_ = open;
    list();
    const std::size_t close = push({.code = Code::GroupClose, .n = static_cast<std::int32_t>(open)});
    fmt.items_[open].n = static_cast<std::int32_t>(close);
    --depth;
  }

  void tab() {
    const char c = peek();
    if (c == 'L' || c == 'R') ++at;
    const int n = number("position expected after T, TL or TR");
    if (c == 'L') {
      push({.code = Code::TabLeft, .n = n});
    } else if (c == 'R') {
      push({.code = Code::Skip, .n = n});
    } else {
      if (n == 0) fail("T position must be at least 1");
      push({.code = Code::TabTo, .n = n});
    }
  }

  void data(char letter, int repeat) {
    Item item{.repeat = repeat};
    switch (letter) {
      case 'I':
        item.code = Code::I;
        item.w = width("width expected after I");
        if (peek() == '.') {
          ++at;
          item.d = width("digits expected after '.'");
          if (item.w > 0 && item.d > item.w) fail("minimum digits exceed the field width");
        }
        break;
      case 'A':
        item.code = Code::A;
        if (is_digit(peek())) {
          item.w = number("width expected after A");
          if (item.w == 0) fail("A width must be positive");
        }
        break;
      case 'F':
        item.code = Code::F;
        item.w = width("width expected after F");
        expect('.', "'.' expected in Fw.d");
        item.d = width("digits expected after '.'");
        break;
      case 'E':
      case 'D':
      case 'G':
        item.code = letter == 'E' ? Code::E : letter == 'D' ? Code::D : Code::G;
        item.w = width("width expected");
        if (item.w == 0) fail("width must be positive");
        expect('.', "'.' expected in Ew.d, Dw.d or Gw.d");
        item.d = width("digits expected after '.'");
        if (letter == 'G' && item.d == 0) fail("Gw.0 is not supported");
        if (letter != 'D' && peek() == 'E') {
          ++at;
          item.e = width("exponent digits expected after E");
          if (item.e == 0 || item.e > k_max_exponent_digits) fail("bad exponent digit count");
        }
        break;
      default:
        fail("unknown edit descriptor");
    }
    push(item);
  }
};

FortranFormat::FortranFormat(std::string_view format_text) : source_(format_text) {
  Parser parser{format_text, *this};
  parser.parse();
  for (std::size_t j = reversion_; j < items_.size(); ++j) {
    const Code c = items_[j].code;
    if (c == Code::I || c == Code::A || c == Code::F || c == Code::E || c == Code::D || c == Code::G) {
      has_data_ = true;
    }
  }
}

void FortranFormat::mismatch(const Item& item, const FmtArg& arg) const {
  static constexpr const char* names[] = {"an integer", "a real", "a text"};
  static constexpr char letters[] = "IAFEDG";
  const char letter = letters[static_cast<int>(item.code) - static_cast<int>(Code::I)];
  throw std::invalid_argument("Fortran format \"" + source_ + "\": " + names[static_cast<int>(arg.kind)] +
                              " cannot be written with " + letter + " editing");
}

void FortranFormat::edit(Record& rec, const Item& item, const FmtArg& arg, int scale) const {
  using Kind = FmtArg::Kind;
  Code code = item.code;
  // G of an integer or a text is I or A editing in the same width.
  if (code == Code::G && arg.kind == Kind::Int) code = Code::I;
  if (code == Code::G && arg.kind == Kind::Text) code = Code::A;

  if (code == Code::A) {
    if (arg.kind != Kind::Text) mismatch(item, arg);
    const std::string_view s = arg.s;
    if (item.w < 0) {
      rec.put(s.data(), s.size());
    } else if (static_cast<std::size_t>(item.w) > s.size()) {
      rec.fill(' ', static_cast<std::size_t>(item.w) - s.size());
      rec.put(s.data(), s.size());
    } else {
      rec.put(s.data(), static_cast<std::size_t>(item.w));
    }
    return;
  }

  Field f;
  bool fits;
  if (code == Code::I) {
    if (arg.kind != Kind::Int) mismatch(item, arg);
    fits = edit_i(arg.i, item.w, item.code == Code::I ? item.d : -1, f);
  } else {
    if (arg.kind != Kind::Real) mismatch(item, arg);
    const double x = arg.d;
    if (!std::isfinite(x)) {
      edit_special(x, item.w, f);
      fits = true;
    } else if (code == Code::F) {
      fits = edit_f(x, item.w, item.d, scale, f);
    } else if (code == Code::G) {
      fits = edit_g(x, item.w, item.d, item.e, scale, f);
    } else {
      fits = edit_e(x, item.w, item.d, item.e, scale, code == Code::D ? 'D' : 'E', f);
    }
  }
  if (fits) {
    rec.put(f.buf, f.len);
  } else {
    rec.fill('*', static_cast<std::size_t>(item.w));
  }
}

void FortranFormat::append(std::string& out, std::span<const FmtArg> args) const {
  Record rec{out, out.size()};
  struct Frame {
    std::size_t open;
    std::int32_t left;
  };
  Frame stack[k_max_depth];
  int depth = 0;
  int scale = 0;        // kP in force; it survives format reversion
  bool dollar = false;  // once '$' is met, no record ends with a line feed
  std::size_t next = 0;
  std::size_t ip = 0;

  const auto new_record = [&] {
    if (dollar) return;
    out.push_back('\n');
    rec.start = out.size();
    rec.pos = 0;
  };

  // Runs the items until a data descriptor finds no value left, or the final
  // ')' is reached with none left.
  const auto run = [&] {
    for (;;) {
      if (ip == items_.size()) {
        if (next == args.size()) return;
        // Values remain: a new record, and the format restarts at the last
        // top-level group (with its repeat count) or at its beginning.
        if (!has_data_) {
          throw std::invalid_argument("Fortran format \"" + source_ + "\": more values than data descriptors");
        }
        new_record();
        ip = reversion_;
        depth = 0;
        continue;
      }
      const Item& item = items_[ip];
      switch (item.code) {
        case Code::Literal:
          rec.put(literals_.data() + item.n, static_cast<std::size_t>(item.len));
          break;
        case Code::Skip:
          rec.pos += static_cast<std::size_t>(item.n);
          break;
        case Code::TabTo:
          // (gfortran's runtime misplaces a T or TL that directly follows
          // another position edit; the standard's meaning is kept here.)
          rec.pos = static_cast<std::size_t>(item.n - 1);
          break;
        case Code::TabLeft:
          rec.pos = rec.pos > static_cast<std::size_t>(item.n) ? rec.pos - static_cast<std::size_t>(item.n) : 0;
          break;
        case Code::Slash:
          for (int r = 0; r < item.repeat; ++r) new_record();
          break;
        case Code::Colon:
          if (next == args.size()) return;
          break;
        case Code::Scale:
          scale = item.n;
          break;
        case Code::Dollar:
          dollar = true;
          break;
        case Code::GroupOpen:
          stack[depth++] = {ip, item.repeat};
          break;
        case Code::GroupClose:
          if (--stack[depth - 1].left > 0) {
            ip = stack[depth - 1].open + 1;
            continue;
          }
          --depth;
          break;
        default:
          for (int r = 0; r < item.repeat; ++r) {
            if (next == args.size()) return;
            edit(rec, item, args[next++], scale);
          }
          break;
      }
      ++ip;
    }
  };
  run();
  if (!dollar) out.push_back('\n');
}

std::string list_directed(std::initializer_list<FmtArg> args) {
  return list_directed(std::span<const FmtArg>(args.begin(), args.size()));
}

// A record starts with one blank; every item after the first is preceded by
// one blank, except a text that follows a text.  INTEGER(4) is written in 11
// columns (INTEGER(8) in 20).
std::string list_directed(std::span<const FmtArg> args) {
  std::string out;
  bool prev_text = false;
  for (std::size_t j = 0; j < args.size(); ++j) {
    const FmtArg& a = args[j];
    const bool text = a.kind == FmtArg::Kind::Text;
    if (j == 0 || !(prev_text && text)) out.push_back(' ');
    if (text) {
      out.append(a.s);
    } else {
      Field f;
      if (a.kind == FmtArg::Kind::Int) {
        using Int4 = std::numeric_limits<std::int32_t>;
        const bool int4 = a.i >= Int4::min() && a.i <= Int4::max();
        edit_i(a.i, int4 ? 11 : 20, -1, f);
      } else {
        list_real(a.d, f);
      }
      out.append(f.buf, f.len);
    }
    prev_text = text;
  }
  out.push_back('\n');
  return out;
}

}  // namespace orba
