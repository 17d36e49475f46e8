#pragma once
// Shared test helpers of the common layer.
#include <string>
#include <string_view>

namespace lunvo::testing {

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

}  // namespace lunvo::testing
