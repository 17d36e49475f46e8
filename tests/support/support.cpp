/*
 * Manages a unique temporary folder, made with mkdtemp and removed with all its contents when the
 * object goes. put and read address files in it by name and throw runtime_error when writing or
 * opening fails.
 */
#include "support/support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace lunvo::testing {

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "lunvo-test-XXXXXX").string();
  // mkdtemp fills in the trailing XXXXXX in place, so the template must be a writable string, and
  // dir_ is taken from it only afterwards.
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string TempDir::path(std::string_view name) const { return (fs::path(dir_) / name).string(); }

void TempDir::put(std::string_view name, std::string_view content) const {
  std::ofstream out(path(name), std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path(name));
}

std::string TempDir::read(std::string_view name) const {
  std::ifstream in(path(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path(name));
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace lunvo::testing
