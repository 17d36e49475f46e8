// Whole runs through the reading of both data sets: the file name questions, the data-format
// menu, the raw intermediate files and the guard on empty data sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "common/files.h"
#include "support/sandbox.h"
#include "support/tree_files.h"

namespace lunvo::testing {
namespace {

const std::string kStart = "\nN\ny\nn\nRun\n";  // start, log mode N, save y, no southern rings, title

std::string three_series() {
  return index_series("TSTA01", 1901, {1000, 1100, 900}) + index_series("TSTB01", 1901, {800, 1200, 1000}) +
         index_series("TSTC01", 1901, {1500, 500, 1250});
}

TEST(DataSets, WrongNamesAreLoggedAndReplayedInOrder) {
  Sandbox box;
  box.put("x.crn", three_series());
  box.put("y.crn", three_series());
  // Two wrong predictor names, then a good one; tree-ring indices, no coordinates, period okay.
  // Then point-by-point regression and its options: every predictor, all components, the t-statistic with a blank
  // cut-off, short output.
  const RunResult r = box.run(kStart + "nosuch\nnot.here\nx.crn\n2\n\n\n\n\ny.crn\n2\n\n\n\n\n1901\n1903\n" +
                              "1\n1.0\n2\n4\n1\n\nS\n\n\n\n");
  EXPECT_EQ(r.status, 0) << r.console;
  const std::vector<std::string> log = split_records(box.read("lunvoOSX_log.txt"));
  ASSERT_GE(log.size(), 7u);
  EXPECT_EQ(log[3], " File name:                       nosuch                                  ");
  EXPECT_EQ(log[4], " File name:                       not.here                                ");
  EXPECT_EQ(log[5], " File name:                       x.crn                                   ");
  EXPECT_EQ(log[6], " Tree-ring index option:             2");
  const std::string listing = box.read("lunvoOSX_out.txt");
  EXPECT_NE(listing.find("\n         The predictor data file:           x.crn"), std::string::npos);
  EXPECT_NE(listing.find("\n         The predictand data file:          y.crn"), std::string::npos);

  const RunResult again = box.replay();
  EXPECT_EQ(again.status, 0) << again.console;
  for (const char* name : {"nosuch", "not.here", "x.crn"}) {
    EXPECT_NE(again.console.find(std::string("\n The predictor data:  ") + name), std::string::npos) << name;
  }
  EXPECT_NE(again.console.find("\n The predictand data:  y.crn"), std::string::npos);
  const std::string replayed = box.read("lunvoOSX_out.txt");
  EXPECT_EQ(replayed.substr(replayed.find("Intermediate")), listing.substr(listing.find("Intermediate")));
}

TEST(DataSets, ADirectoryNeverOpensAndACoordinatesFileReplays) {
  Sandbox box;
  std::filesystem::create_directory(box.path("adir"));
  box.put("x.crn", three_series());
  box.put("c.txt", "lon lat\n-110.5 35.25\n-111 36.5\n");
  // A directory as the data file and as the coordinates file brings each name question back.
  const RunResult r = box.run(kStart + "adir\nx.crn\n2\n3\nadir\nc.txt\n\n\n\n\n");
  EXPECT_EQ(r.status, 1) << r.console;
  const std::vector<std::string> log = split_records(box.read("lunvoOSX_log.txt"));
  ASSERT_GE(log.size(), 9u);
  EXPECT_EQ(log[3], " File name:                       adir                                    ");
  EXPECT_EQ(log[4], " File name:                       x.crn                                   ");
  EXPECT_EQ(log[6], " Tree-ring coords file:           c.txt                                   ");
  EXPECT_EQ(log[7], " Tree-ring coords read format:    * Free Format Read");
  EXPECT_NE(r.console.find("\n Tree-ring coordinates read in:     2\n"), std::string::npos);

  // The replay: a directory as the old log file brings its question back; the logged directory
  // is passed over as a data file, and the coordinates are read again from c.txt.
  box.put("old.txt", box.read("lunvoOSX_log.txt"));
  const RunResult again = box.run("\ny\nadir\nold.txt\n");
  EXPECT_EQ(again.status, 255) << again.console;  // the old log ends at the predictand file name
  EXPECT_NE(again.console.find(" Old log file opened: old.txt"), std::string::npos);
  EXPECT_NE(again.console.find("\n The predictor data:  adir"), std::string::npos);
  EXPECT_NE(again.console.find("\n Tree-ring coordinates read from file: c.txt"), std::string::npos);
  EXPECT_NE(again.console.find("\n Tree-ring coordinates format: * Free Format Read"), std::string::npos);
  EXPECT_NE(again.console.find("\n Tree-ring coordinates read in:     2\n"), std::string::npos);
}

TEST(DataSets, TheMenuLogsTheOptionWithItsOwnCaption) {
  struct Case {
    const char* answers;  // menu answers, the last one accepted
    const char* logged;
  };
  for (const Case& c : {Case{"0\n6\na\n\n3\n", " Climate data option:                3"},
                        Case{"4\n", " Sequential data option:             4"},
                        Case{"5\n", " Casewise data option:               5"}}) {
    SCOPED_TRACE(c.logged);
    Sandbox box;
    box.put("x.txt", "1 2 3\n");
    const RunResult r = box.run(kStart + "x.txt\n" + c.answers + "\n");
    EXPECT_EQ(r.status, 1);  // the reader stops: on the one-line file, or at the end of the answers
    const std::vector<std::string> log = split_records(box.read("lunvoOSX_log.txt"));
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[4], c.logged);
    EXPECT_EQ(count_of(r.console, "The data format options are:"), count_of(c.answers, "\n"));
  }
}

TEST(DataSets, AReplayedOptionOutsideTheMenuStops) {
  Sandbox box;
  box.put("x.crn", three_series());
  const RunResult r = box.replay(
      " Save intermediate output:           n\n"
      " Southern hemisphere tree rings:     n\n"
      " Title:                            Run\n"
      " File name:                       x.crn\n"
      " Tree-ring index option:             7\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("*** Data format option    7 is not one of 1 to 5 ***"), std::string::npos) << r.console;
}

TEST(DataSets, SaveWritesTheRawIntermediateFilesAndNoSaveWritesNone) {
  Sandbox box;
  box.put("x.crn", three_series());
  box.put("y.crn", index_series("TSTD01", 1902, {700, 1300}));
  const RunResult r = box.run(kStart + "x.crn\n2\n\n\n\n\ny.crn\n2\n\n\n\n\n\n\n");
  EXPECT_EQ(r.status, 1) << r.console;
  EXPECT_EQ(box.read("lunvoOSX_ind_tr_indices.txt"),
            " year       1       2       3\n"
            " 1901   1.000   0.800   1.500\n"
            " 1902   1.100   1.200   0.500\n"
            " 1903   0.900   1.000   1.250\n");
  EXPECT_EQ(box.read("lunvoOSX_dep_tr_indices.txt"),
            " year       1\n"
            " 1902   0.700\n"
            " 1903   1.300\n");

  Sandbox quiet;
  quiet.put("x.crn", three_series());
  quiet.put("y.crn", three_series());
  quiet.run("\nN\nn\nn\nRun\nx.crn\n2\n\n\n\n\ny.crn\n2\n\n\n\n\n\n\n");
  for (const std::string& f : quiet.files()) {
    EXPECT_EQ(f.find("lunvoOSX_ind_"), std::string::npos) << f;
    EXPECT_EQ(f.find("lunvoOSX_dep_"), std::string::npos) << f;
  }
}

TEST(DataSets, ADataSetWithoutSeriesStopsTheRunNamingIt) {
  Sandbox box;
  box.put("x.crn", three_series());
  box.put("empty.crn", "just a line of text\n");
  const RunResult r = box.run(kStart + "x.crn\n2\n\n\n\n\nempty.crn\n2\n\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("*** The predictand data set holds no variables or no years ***"), std::string::npos)
      << r.console;
}

}  // namespace
}  // namespace lunvo::testing
