#pragma once
// The temporary working folder of a fuzz target, made and entered once and removed with
// everything in it when the fuzzer exits, and the input written to a file there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

inline std::string& working_folder() {
  static std::string dir;
  return dir;
}

inline void remove_working_folder() {
  std::error_code ec;
  std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
  std::filesystem::remove_all(working_folder(), ec);
}

// Makes a new folder from `name_template` (ending in "XXXXXX") in the temporary folder, to be
// removed at exit, makes it the working folder and returns its path.
inline std::filesystem::path enter_working_folder(const char* name_template) {
  std::string& dir = working_folder();
  dir = (std::filesystem::temp_directory_path() / name_template).string();
  if (mkdtemp(dir.data()) == nullptr) std::abort();
  std::atexit(remove_working_folder);
  std::filesystem::current_path(dir);
  return dir;
}

// Writes the bytes to the file `name` of the working folder, replacing what it held.
inline void write_input(const char* name, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace fuzz
