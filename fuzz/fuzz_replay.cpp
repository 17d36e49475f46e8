// Fuzz target: a whole run replaying an arbitrary old log file against a small fixed data set
// (tree-ring chronologies and ring widths, monthly climate data, one file of it with damaged,
// missing and short year records, sequential series, casewise data, coordinates).
// The run works in a temporary folder holding copies of the data files (the names the old log
// may give) and writes only its own fixed file names there. Its console input holds just the
// answers that start the replay: every later console read finds the end of console input,
// which ends the run, so no input can make it wait.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "main/program.h"
#include "working_folder.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const fs::path dir = fuzz::enter_working_folder("lunvo-fuzz-replay-XXXXXX");
  for (const auto& e : fs::directory_iterator(LUNVO_FUZZ_DATA)) {
    fs::copy_file(e.path(), dir / e.path().filename());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::write_input("old.txt", data, size);
  // Return at the start prompt, replay mode, the old log file's name.
  std::istringstream console("\ny\nold.txt\n");
  std::ostringstream shown;
  (void)lunvo::run_program(console, shown);
  return 0;
}
