// Fuzz target: the tree-ring reader on an arbitrary file.
// Input: one byte of options (bit 0: ring widths or indices; bits 1-2: the coordinate source
// code '0' to '3'; bit 3: answer "n" and a new common period), then the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/dataset.h"
#include "common/files.h"
#include "common/io.h"
#include "common/matrix.h"
#include "common/run_end.h"
#include "input/readers.h"

namespace fs = std::filesystem;

namespace {

// The temporary working folder, removed when the fuzzer exits.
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
  // The reader writes its tree coordinates file into the working folder.
  std::string& dir = folder();
  dir = (fs::temp_directory_path() / "lunvo-fuzz-trees-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) std::abort();
  std::atexit(remove_folder);
  fs::current_path(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t options = data[0];
  {
    std::ofstream out("data.txt", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  lunvo::InFile file;
  if (!file.open("data.txt")) std::abort();

  // Small capacities, so that the capacity checks are reached.
  lunvo::DataSet ds(200, 20);
  ds.type = (options & 1) ? lunvo::kTreeIndices : lunvo::kRingWidths;
  const char code = static_cast<char>('0' + ((options >> 1) & 3));
  lunvo::Matrix work(2500, 4);
  std::istringstream console((options & 8) ? "n\n1900\n1950\n" : "\n");
  std::ostringstream shown;
  lunvo::Io io(console, shown);
  try {
    lunvo::trees(io, ds, work.view(), file, code);
  } catch (const lunvo::RunEnd&) {
  }
  return 0;
}
