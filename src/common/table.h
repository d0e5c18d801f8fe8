#pragma once
// Tables indexed from 1 in every dimension, as the physics numbers species,
// components and grid points. They are sized once during set-up and never
// grow while histories run.
#include <cstddef>
#include <vector>

namespace orba {

// Rows 1..rows, columns 1..cols, stored row by row.
template <class T>
class Table2 {
 public:
  void resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    v_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), T{});
  }
  T& operator()(int r, int c) { return v_[index(r, c)]; }
  const T& operator()(int r, int c) const { return v_[index(r, c)]; }
  // The row r as a 1-based array: row(r)[c] for c = 1..cols.
  T* row(int r) { return v_.data() + index(r, 1) - 1; }
  const T* row(int r) const { return v_.data() + index(r, 1) - 1; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }

 private:
  std::size_t index(int r, int c) const {
    return static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c - 1);
  }
  int rows_ = 0, cols_ = 0;
  std::vector<T> v_;
};

// Pair tables of species s (1..NCOMP+1) and component i (1..NCOMP) over a
// point index k. The components of one (s, k) lie side by side, which is the
// order in which a step of the cascade reads them.
template <class T>
class PairTable {
 public:
  void resize(int species, int components, int points) {
    species_ = species;
    components_ = components;
    points_ = points;
    v_.assign(static_cast<std::size_t>(species) * static_cast<std::size_t>(points) *
                  static_cast<std::size_t>(components),
              T{});
  }
  T& operator()(int s, int i, int k) { return v_[index(s, i, k)]; }
  const T& operator()(int s, int i, int k) const { return v_[index(s, i, k)]; }
  // The components of (s, k) as a 1-based array: at(s, k)[i] for i = 1..NCOMP.
  const T* at(int s, int k) const { return v_.data() + index(s, 1, k) - 1; }
  int species() const { return species_; }
  int components() const { return components_; }
  int points() const { return points_; }

 private:
  std::size_t index(int s, int i, int k) const {
    return (static_cast<std::size_t>(s - 1) * static_cast<std::size_t>(points_) + static_cast<std::size_t>(k - 1)) *
               static_cast<std::size_t>(components_) +
           static_cast<std::size_t>(i - 1);
  }
  int species_ = 0, components_ = 0, points_ = 0;
  std::vector<T> v_;
};

}  // namespace orba
