#pragma once
// Shared test helpers of the common layer.
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "common/files.h"

namespace lunvo::testing {

// How many times `part` stands in `text`.
inline std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t p = text.find(part); p != std::string_view::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

// The lines joined into a text, each ended by a line feed.
template <class Lines>
std::string joined_lines(const Lines& lines) {
  std::string text;
  for (const auto& l : lines) {
    text += l;
    text += '\n';
  }
  return text;
}

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& dir() const { return dir_; }
  std::string path(std::string_view name) const;
  void put(std::string_view name, std::string_view content) const;
  std::string read(std::string_view name) const;

 private:
  std::string dir_;
};

// What `write` puts in a file: runs write(OutFile&) on a new file in a temporary folder, closes
// it and returns its text.
template <class F>
std::string written(F&& write) {
  TempDir dir;
  OutFile out;
  if (!out.open(dir.path("written.txt"))) throw std::runtime_error("cannot create " + dir.path("written.txt"));
  std::forward<F>(write)(out);
  out.close();
  return dir.read("written.txt");
}

}  // namespace lunvo::testing
