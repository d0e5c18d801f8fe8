#pragma once
#include <initializer_list>
#include <span>
#include <string_view>

namespace orba {

// One item of a free-form (list-directed) read: an integer or a real variable.
struct FreeItem {
  enum class Kind { Int, Real };
  Kind kind;
  void* target;
  FreeItem(int* p) : kind(Kind::Int), target(p) {}
  FreeItem(double* p) : kind(Kind::Real), target(p) {}
};

// List-directed read of the items from one line image.
//  - values are separated by blanks (or tabs) or by one comma with optional
//    blanks around it; two commas in a row leave an item unchanged (null value);
//  - r*value repeats a value r times, r* gives r null values;
//  - a slash ends the list: the remaining items keep their values;
//  - reals take the usual forms with an exponent letter E, D or Q, or a signed
//    exponent without a letter (1.5+3); an integer item rejects a real;
//  - fewer values than items, an unreadable value, or a value out of range is
//    a failure (false). Items read before the failure keep what they got.
bool read_free(std::string_view image, std::span<const FreeItem> items);
inline bool read_free(std::string_view image, std::initializer_list<FreeItem> items) {
  return read_free(image, std::span<const FreeItem>(items.begin(), items.size()));
}

}  // namespace orba
