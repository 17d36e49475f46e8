// Whole runs whose output cannot be written: a file that fails to be created or written stops
// the run at once with a "***" line naming it and the system's reason, the failure status and
// no word of success. The run is a typed one (it writes a log) on the shipped example's
// chronologies, prewhitened, to the reddened files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/files.h"
#include "support/sandbox.h"

namespace lunvo::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDiskFull = "/dev/full";

// A tiny run keeps the predictors' years 1900-2004 only, so that each file of reconstructions
// (about 3.6 kB) fits in one write buffer and a failure to write it shows only at its close.
std::string answers(bool tiny) {
  std::string a = "\nN\nn\nn\nWhole run\npredictors.crn\n2\n\n";
  a += tiny ? "n\n1900\n2004\n" : "\n";
  a += "n\nn\n";
  a += "predictands.crn\n2\n3\npredictand_coords.txt\n\nn\n1820\n2008\nY\n1820\n2008\nn\n";
  a += "1901\n1970\n1\n0.1\n2\n3\n3\nS\n";
  for (int i = 0; i < 40; ++i) a += "L\n";
  return a;
}

struct OutputFailure {
  const char* name;
  const char* file;         // the output file that cannot be written
  bool directory;           // a folder of that name stands there; else a link to a full disk
  const char* report;       // the end of the "***" line: what failed, and why
  bool in_listing;          // the listing holds the report too (not when it is the listing that fails)
  const char* not_written;  // a file the run would write later: the stop comes first
  bool tiny = false;        // the tiny run (see answers)
};

void PrintTo(const OutputFailure& c, std::ostream* os) { *os << c.name; }

class OutputFailures : public ::testing::TestWithParam<OutputFailure> {};

TEST_P(OutputFailures, StopTheRunNamingTheFile) {
  const OutputFailure& c = GetParam();
  if (!c.directory && !fs::exists(kDiskFull)) GTEST_SKIP() << "no " << kDiskFull << " here";
  Sandbox box;
  for (const char* name : {"predictors.crn", "predictands.crn", "predictand_coords.txt"}) box.put_example(name, name);
  if (c.directory) {
    fs::create_directory(box.path(c.file));
  } else {
    fs::create_symlink(kDiskFull, box.path(c.file));
  }

  const RunResult r = box.run(answers(c.tiny));

  const std::string report = std::string("*** Output failure: the file ") + c.file + " could not be " + c.report;
  EXPECT_EQ(r.status, 1) << r.console;
  EXPECT_EQ(r.console.find("Finished"), std::string::npos) << r.console;
  const std::vector<std::string> console = split_records(r.console);
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console.back(), " " + report) << r.console;
  if (c.in_listing) {
    EXPECT_EQ(split_records(box.read("lunvoOSX_out.txt")).back(), "         " + report);
  }
  if (c.not_written != nullptr) {
    EXPECT_FALSE(box.exists(c.not_written));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, OutputFailures,
    ::testing::Values(
        OutputFailure{"ResultFile", "lunvoOSX_calver_red_all.txt", false, "written: No space left on device", true,
                      "lunvoOSX_red_recons_col.txt"},
        OutputFailure{"Listing", "lunvoOSX_out.txt", false, "written: No space left on device", false,
                      "lunvoOSX_calver_wht_all.txt"},
        OutputFailure{"Log", "lunvoOSX_log.txt", false, "written: No space left on device", true, nullptr},
        OutputFailure{"ResultNameIsAFolder", "lunvoOSX_calver_wht_all.txt", true, "created: Is a directory", true,
                      "lunvoOSX_wht_recons_col.txt"},
        OutputFailure{"ResultFileInOneBuffer", "lunvoOSX_wht_recons_col.txt", false,
                      "written: No space left on device", true, "lunvoOSX_calver_red_all.txt", true}),
    [](const ::testing::TestParamInfo<OutputFailure>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lunvo::testing
