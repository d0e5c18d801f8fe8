#pragma once
// Tables indexed from 1 in every dimension, as the physics numbers species,
// components and grid points. They are sized once during set-up and never
// grow while histories run.
//
// Index checks: when NDEBUG is not defined (Debug builds) or ORBA_CHECK_INDICES
// is defined, every access checks each index against the table's range and
// stops with a FatalStop naming the table, the index and its allowed range.
// In Release builds the checks are not compiled at all: the access is the
// bare index arithmetic. A table is named at resize; an unnamed one is named
// in the message by its dimensions.
#include <cstddef>
#include <string>
#include <vector>

#if !defined(NDEBUG) || defined(ORBA_CHECK_INDICES)
#define ORBA_TABLE_INDEX_CHECKS 1
#include "common/fatal.h"
#else
#define ORBA_TABLE_INDEX_CHECKS 0
#endif

// The checked accessors carry an ABI tag, so that their symbols differ from
// the unchecked ones: a test compiled with ORBA_CHECK_INDICES that links the
// Release libraries gets the checks in its own code, and the libraries keep
// theirs, with no two definitions of one symbol. The tables' layout is the
// same either way.
#if ORBA_TABLE_INDEX_CHECKS
#define ORBA_TABLE_ACCESS [[gnu::abi_tag("orba_checked")]]
#else
#define ORBA_TABLE_ACCESS
#endif

namespace orba {

#if ORBA_TABLE_INDEX_CHECKS
// The stop of an index outside its range, e.g.
//   " Table index out of range: STG (3 x 10002), column = 10003, allowed 1..10002"
[[noreturn]] inline void table_index_stop(const char* name, const std::string& dims, const char* what, int index,
                                          int limit) {
  std::string line = " Table index out of range: ";
  line += name != nullptr ? std::string(name) + " (" + dims + ")" : "table " + dims;
  line += ", " + std::string(what) + " = " + std::to_string(index) + ", allowed 1.." + std::to_string(limit);
  throw FatalStop{{line}, "", false};
}
#endif

// Rows 1..rows, columns 1..cols, stored row by row.
template <class T>
class Table2 {
 public:
  // `name` (a string literal, or null) names the table in the index checks.
  void resize(int rows, int cols, const char* name = nullptr) {
    rows_ = rows;
    cols_ = cols;
    name_ = name;
    v_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), T{});
  }
  ORBA_TABLE_ACCESS T& operator()(int r, int c) { return v_[index(r, c)]; }
  ORBA_TABLE_ACCESS const T& operator()(int r, int c) const { return v_[index(r, c)]; }
  // The row r as a 1-based array: row(r)[c] for c = 1..cols.
  ORBA_TABLE_ACCESS T* row(int r) { return v_.data() + row_start(r) - 1; }
  ORBA_TABLE_ACCESS const T* row(int r) const { return v_.data() + row_start(r) - 1; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  const char* name() const { return name_; }

 private:
  ORBA_TABLE_ACCESS std::size_t index(int r, int c) const {
#if ORBA_TABLE_INDEX_CHECKS
    check(r, rows_, "row");
    check(c, cols_, "column");
#endif
    return static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c - 1);
  }
  // index(r, 1) without the column check.
  ORBA_TABLE_ACCESS std::size_t row_start(int r) const {
#if ORBA_TABLE_INDEX_CHECKS
    check(r, rows_, "row");
#endif
    return static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(cols_);
  }
#if ORBA_TABLE_INDEX_CHECKS
  void check(int i, int limit, const char* what) const {
    if (i < 1 || i > limit) {
      table_index_stop(name_, std::to_string(rows_) + " x " + std::to_string(cols_), what, i, limit);
    }
  }
#endif
  int rows_ = 0, cols_ = 0;
  const char* name_ = nullptr;
  std::vector<T> v_;
};

// Pair tables of species s (1..NCOMP+1) and component i (1..NCOMP) over a
// point index k. The components of one (s, k) lie side by side, which is the
// order in which a step of the cascade reads them.
template <class T>
class PairTable {
 public:
  // `name` (a string literal, or null) names the table in the index checks.
  void resize(int species, int components, int points, const char* name = nullptr) {
    species_ = species;
    components_ = components;
    points_ = points;
    name_ = name;
    v_.assign(static_cast<std::size_t>(species) * static_cast<std::size_t>(points) *
                  static_cast<std::size_t>(components),
              T{});
  }
  ORBA_TABLE_ACCESS T& operator()(int s, int i, int k) { return v_[index(s, i, k)]; }
  ORBA_TABLE_ACCESS const T& operator()(int s, int i, int k) const { return v_[index(s, i, k)]; }
  // The components of (s, k) as a 1-based array: at(s, k)[i] for i = 1..NCOMP.
  ORBA_TABLE_ACCESS const T* at(int s, int k) const { return v_.data() + start(s, k) - 1; }
  int species() const { return species_; }
  int components() const { return components_; }
  int points() const { return points_; }
  const char* name() const { return name_; }

 private:
  ORBA_TABLE_ACCESS std::size_t index(int s, int i, int k) const {
#if ORBA_TABLE_INDEX_CHECKS
    check(s, species_, "species");
    check(i, components_, "component");
    check(k, points_, "point");
#endif
    return (static_cast<std::size_t>(s - 1) * static_cast<std::size_t>(points_) + static_cast<std::size_t>(k - 1)) *
               static_cast<std::size_t>(components_) +
           static_cast<std::size_t>(i - 1);
  }
  // index(s, 1, k) without the component check (at() of a table with no
  // components is never read).
  ORBA_TABLE_ACCESS std::size_t start(int s, int k) const {
#if ORBA_TABLE_INDEX_CHECKS
    check(s, species_, "species");
    check(k, points_, "point");
#endif
    return (static_cast<std::size_t>(s - 1) * static_cast<std::size_t>(points_) + static_cast<std::size_t>(k - 1)) *
           static_cast<std::size_t>(components_);
  }
#if ORBA_TABLE_INDEX_CHECKS
  void check(int j, int limit, const char* what) const {
    if (j < 1 || j > limit) {
      table_index_stop(name_,
                       std::to_string(species_) + " x " + std::to_string(components_) + " x " +
                           std::to_string(points_),
                       what, j, limit);
    }
  }
#endif
  int species_ = 0, components_ = 0, points_ = 0;
  const char* name_ = nullptr;
  std::vector<T> v_;
};

}  // namespace orba
