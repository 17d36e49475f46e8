// Fuzz target: a whole run replaying an arbitrary old log file against a small fixed data set
// (tree-ring chronologies and ring widths, sequential series, casewise data, coordinates).
// The run works in a temporary folder holding copies of the data files (the names the old log
// may give) and writes only its own fixed file names there. Its console input holds just the
// answers that start the replay: every later console read finds the end of console input,
// which ends the run, so no input can make it wait.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "main/program.h"

namespace fs = std::filesystem;

namespace {

// The temporary folder, removed when the fuzzer exits.
std::string& folder() {
  static std::string dir;
  return dir;
}

void remove_folder() {
  std::error_code ec;
  fs::current_path(fs::temp_directory_path(), ec);
  fs::remove_all(folder(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string& dir = folder();
  dir = (fs::temp_directory_path() / "lunvo-fuzz-replay-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) std::abort();
  std::atexit(remove_folder);
  for (const auto& e : fs::directory_iterator(LUNVO_FUZZ_DATA)) {
    fs::copy_file(e.path(), fs::path(dir) / e.path().filename());
  }
  fs::current_path(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out("old.txt", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // Return at the start prompt, replay mode, the old log file's name.
  std::istringstream console("\ny\nold.txt\n");
  std::ostringstream shown;
  (void)lunvo::run_program(console, shown);
  return 0;
}
