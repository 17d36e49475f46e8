#pragma once
// Column-major blocks of 32-bit reals, indexed 1-based as the formulas are written.
#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace lunvo {

// A non-owning view of a column-major block: element (i, j) is year i of variable j.
struct MatView {
  float* data = nullptr;
  int ld = 0;    // leading dimension (row capacity)
  int cols = 0;  // column capacity

  float& operator()(int i, int j) const {
    assert(i >= 1 && i <= ld && j >= 1 && j <= cols);
    return data[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(ld) + static_cast<std::size_t>(i - 1)];
  }
  // Pointer to the first element of column j (1-based), ld elements long.
  float* col(int j) const {
    assert(j >= 1 && j <= cols);
    return data + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(ld);
  }
  // The view of columns j0 .. cols as a block of its own.
  MatView from_col(int j0) const {
    assert(j0 >= 1 && j0 <= cols + 1);
    return MatView{data + static_cast<std::size_t>(j0 - 1) * static_cast<std::size_t>(ld), ld, cols - j0 + 1};
  }
};

// A read-only view of a column-major block, for work that must not change what it reads.
struct ConstMatView {
  const float* data = nullptr;
  int ld = 0;
  int cols = 0;

  ConstMatView() = default;
  ConstMatView(const float* d, int l, int c) : data(d), ld(l), cols(c) {}
  ConstMatView(const MatView& v) : data(v.data), ld(v.ld), cols(v.cols) {}

  float operator()(int i, int j) const {
    assert(i >= 1 && i <= ld && j >= 1 && j <= cols);
    return data[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(ld) + static_cast<std::size_t>(i - 1)];
  }
  const float* col(int j) const {
    assert(j >= 1 && j <= cols);
    return data + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(ld);
  }
};

// An owning fixed-capacity block, allocated once and zero-filled. The zeros come from calloc,
// so the pages of a large block that a run never uses are never touched.
class Matrix {
 public:
  Matrix() = default;
  Matrix(int rows, int cols)
      : ld_(rows),
        cols_(cols),
        data_(static_cast<float*>(std::calloc(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) + 1,
                                              sizeof(float)))) {
    if (!data_) throw std::bad_alloc();
  }

  int ld() const { return ld_; }
  int cols() const { return cols_; }
  float& operator()(int i, int j) { return view()(i, j); }
  float operator()(int i, int j) const { return const_cast<Matrix*>(this)->view()(i, j); }
  float* col(int j) { return view().col(j); }
  MatView view() { return MatView{data_.get(), ld_, cols_}; }
  ConstMatView cview() const { return ConstMatView{data_.get(), ld_, cols_}; }

 private:
  struct Free {
    void operator()(float* p) const { std::free(p); }
  };
  int ld_ = 0;
  int cols_ = 0;
  std::unique_ptr<float[], Free> data_;
};

}  // namespace lunvo
