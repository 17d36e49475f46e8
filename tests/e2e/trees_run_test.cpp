// Whole runs that read real tree-ring files as the predictor data set: the 24 chronologies of
// the study region in one file, a file with CR-only line ends and four chronologies, the raw
// ring-width files, and ITRDB headers with CRLF line ends giving the tree coordinates file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/text.h"
#include "common/files.h"
#include "support/sandbox.h"
#include "support/tree_files.h"

namespace lunvo::testing {
namespace {

// Answers up to the predictor file: start, interactive log, no intermediate files, no
// southern-hemisphere rings, the title.
const char* const kStart = "\nN\n\nN\nTree-ring reader\n";

struct Chronology {
  const char* file;
  int first;
  int last;
};

// The chronologies of crn/ in file-name order, with the years they span.
const std::vector<Chronology> kChronologies{
    {"az568", 1565, 2008}, {"az571", 1652, 2008}, {"az573", 1628, 2008}, {"az574", 1490, 2008},
    {"az579", 1626, 2008}, {"az580", 1608, 2010}, {"az581", 1605, 2008}, {"az583", 1618, 2010},
    {"az586", 1591, 2008}, {"az589", 340, 2008},  {"az590", 1458, 2008}, {"az591", 1645, 2010},
    {"az593", 1464, 2008}, {"nm580", -136, 2004}, {"nm583", 1295, 2007}, {"nm584", 644, 2007},
    {"nm586", 1298, 2007}, {"nm587", 1304, 2007}, {"nm590", 1304, 2008}, {"nm592", 1610, 2008},
    {"nm600", 622, 2008},  {"nm608", 1313, 2008}, {"nm609", 1627, 2008}, {"nm616", 1616, 2008},
};

TEST(TreesRun, TheTwentyFourChronologiesConcatenatedGiveTheirFullCommonPeriod) {
  LUNVO_REQUIRE_SHARED_DATA();
  Sandbox box;
  std::string all;
  for (const Chronology& c : kChronologies) all += shared_file(std::string("real/crn/") + c.file + ".crn");
  box.put("all.crn", all);

  // Indices, no coordinates, the full common period accepted.
  const RunResult r = box.run(std::string(kStart) + "all.crn\n2\n\n\n");
  EXPECT_NE(r.console.find("\n Number of tree-ring series read:    24\n"
                           " Full common period:      1652-2004   353 years\n"
                           "\n Is this common period okay? y/n            ==> "
                           " Selected common period:  1652-2004   353 years\n"
                           "\n Tree-ring series retained for modeling:\n"),
            std::string::npos)
      << r.console;
  EXPECT_EQ(r.console.find("*** Series"), std::string::npos);  // every decade record in step

  std::string read_lines;
  std::string kept_lines;
  for (std::size_t k = 1; k <= kChronologies.size(); ++k) {
    const Chronology& c = kChronologies[k - 1];
    const int n = static_cast<int>(k);
    read_lines += std::string(9, ' ') + right_justified(n, 3) + "  xxxstd  " + right_justified(c.first, 6) +
                  right_justified(c.last, 6) + right_justified(c.last - c.first + 1, 6) + " Years  " +
                  std::string(71, ' ') + "\n";
    kept_lines += std::string(9, ' ') + right_justified(n, 5) + right_justified(n, 5) + "  1652  2004   " +
                  padded("xxxstd", 80) + "\n";
  }
  const std::string listing = box.read("lunvoOSX_out.txt");
  EXPECT_NE(listing.find(read_lines + "\n         Tree-ring series retained for modeling:\n\n" + kept_lines +
                         "\n"
                         "         Tree-ring data type:               ring indices\n"
                         "         Data format:                       tucson trl\n"
                         "         Common first year:                 1652\n"
                         "         Common last year:                  2004\n"
                         "         Number of years:                    353\n"
                         "         Number of series:                    24\n"),
            std::string::npos)
      << listing;
  EXPECT_NE(box.read("lunvoOSX_log.txt").find(" Tree-ring index option:             2\n"
                                             " No tree-ring coordinates data:      0\n"
                                             " Tree-ring coordinates format:    None\n"
                                             " Common period okay:                 y\n"),
            std::string::npos);
  EXPECT_FALSE(box.exists("lunvoOSX_tree_coords.txt"));
}

TEST(TreesRun, CrOnlyLineEndsWithFourChronologiesAndANewPeriodThatReplays) {
  LUNVO_REQUIRE_SHARED_DATA();
  Sandbox box;
  box.put_shared("real/crn/format-examples/Tucson4.crn", "tucson4.crn");
  // "B" at the new last year goes back to the new first year.
  const RunResult r = box.run(std::string(kStart) + "tucson4.crn\n2\n\nn\n1800\nb\n1900\n1980\n");
  EXPECT_NE(r.console.find("\n Number of tree-ring series read:     4\n"
                           " Full common period:      1846-1980   135 years\n"),
            std::string::npos)
      << r.console;
  const std::string kept =
      "\n Tree-ring series retained for modeling:\n"
      "    1    1  1900  1980   ITAL00   616    1 Abetone WIDTH_RING ABAL -\n";
  EXPECT_NE(r.console.find(" Selected common period:  1900-1980    81 years\n" + kept), std::string::npos);
  EXPECT_NE(r.console.find("    4    4  1900  1980   ITAL00   616    1 Abetone"), std::string::npos);
  const std::string log = box.read("lunvoOSX_log.txt");
  EXPECT_NE(log.find(" Common period okay:                 n\n"
                     " new first year:                  1900\n"
                     " New last year:                   1980\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("1800"), std::string::npos);

  // The log replays to the same listing.
  const std::string listing = box.read("lunvoOSX_out.txt");
  const std::size_t from = listing.find("           1  ITAL00");
  ASSERT_NE(from, std::string::npos) << listing;
  const std::size_t to = listing.find("Number of series:", from);
  const RunResult again = box.replay(log);
  EXPECT_NE(again.console.find(" Selected common period:  1900-1980    81 years\n" + kept), std::string::npos)
      << again.console;
  const std::string replayed = box.read("lunvoOSX_out.txt");
  EXPECT_NE(replayed.find(listing.substr(from, to - from)), std::string::npos) << replayed;
}

// The raw ring-width files of rwl/ with their series counts and the years they span: ITRDB and
// Schweingruber headers, CRLF line ends, -999 values inside series, a trailing empty line.
struct RingWidthFile {
  const char* file;
  int series;
  int first;
  int last;
};

TEST(TreesRun, RealRingWidthFilesGiveEverySeriesWithItsYears) {
  LUNVO_REQUIRE_SHARED_DATA();
  const std::vector<RingWidthFile> files{
      {"az555", 24, 1568, 1983}, {"az556", 58, 1630, 1995}, {"az557", 46, 1321, 1998},
      {"nm565", 49, 1291, 1987}, {"nm570", 26, 1554, 1983}, {"nm587", 66, 1304, 2007},
  };
  for (const RingWidthFile& f : files) {
    SCOPED_TRACE(f.file);
    Sandbox box;
    box.put_shared(std::string("real/rwl/") + f.file + ".rwl", "widths.rwl");
    const RunResult r = box.run(std::string(kStart) + "widths.rwl\n1\n\n\n");
    EXPECT_NE(r.console.find("\n Number of tree-ring series read: " + right_justified(f.series, 5) + "\n"),
              std::string::npos)
        << r.console;
    EXPECT_EQ(r.console.find("*** Series"), std::string::npos);

    // The listing line of each series: "(t10,i3,2x,a,3i6,' Years',2x,a71)".
    int listed = 0;
    int earliest = 9999;
    int latest = -9999;
    for (const std::string& line : split_records(box.read("lunvoOSX_out.txt"))) {
      if (line.size() < 46 || line.compare(40, 6, " Years") != 0) continue;
      ++listed;
      const int first = std::stoi(line.substr(22, 6));
      const int last = std::stoi(line.substr(28, 6));
      EXPECT_EQ(std::stoi(line.substr(34, 6)), last - first + 1) << line;
      EXPECT_EQ(std::stoi(line.substr(9, 3)), listed) << line;
      earliest = std::min(earliest, first);
      latest = std::max(latest, last);
    }
    EXPECT_EQ(listed, f.series);
    EXPECT_EQ(earliest, f.first);
    EXPECT_EQ(latest, f.last);
  }
}

// One damaged record of a real chronology, the record of 1570 (line 2): a stray character
// makes it a text line, and the chronology reads 1565-1998 instead of 1565-2008, as before; a
// blank record does the same; a record cut short reads its missing values as zero. Each time the
// user is told the record's line, on console and listing, and the log replays to the same run.
TEST(TreesRun, ADamagedRecordInARealChronologyIsNamedByItsLine) {
  LUNVO_REQUIRE_SHARED_DATA();
  const std::string crn = shared_file("real/crn/az568.crn");
  const std::size_t at = crn.find("xxxstd1570");
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = crn.find('\n', at);
  struct Case {
    const char* name;
    std::string content;
    std::string warning;
    std::string period;
    std::string listed;  // the series' listing line, from its number
  };
  std::string stray = crn;
  stray[at + 20] = 'x';
  const std::vector<Case> cases{
      {"a stray character", stray,
       "*** Series 1 xxxstd: unreadable record (line 2) at 1570; later years may be misdated\n",
       " Full common period:      1565-1998   434 years\n", "  1  xxxstd    1565  1998   434 Years"},
      {"a blank record", crn.substr(0, at) + std::string(end - at, ' ') + crn.substr(end),
       "*** Series 1 xxxstd: blank record (line 2) at 1570; later years may be misdated\n",
       " Full common period:      1565-1998   434 years\n", "  1  xxxstd    1565  1998   434 Years"},
      {"a record cut short", crn.substr(0, at + 40) + crn.substr(end),
       "*** Series 1 xxxstd: record of 1570 (line 2) ends early, at its value of 1574: the values missing read as "
       "zero\n",
       " Full common period:      1565-2008   444 years\n", "  1  xxxstd    1565  2008   444 Years"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.put("az568.crn", c.content);
    const RunResult r = box.run(std::string(kStart) + "az568.crn\n2\n\n\n");
    EXPECT_EQ(count_of(r.console, c.warning), 1u) << r.console;
    EXPECT_NE(r.console.find(c.period), std::string::npos) << r.console;
    const std::string listing = box.read("lunvoOSX_out.txt");
    EXPECT_NE(listing.find("         " + c.warning + "         " + c.listed), std::string::npos) << listing;
    const RunResult again = box.replay();
    EXPECT_EQ(count_of(again.console, c.warning), 1u) << again.console;
    EXPECT_NE(box.read("lunvoOSX_out.txt").find("         " + c.warning + "         " + c.listed), std::string::npos);
  }
}

TEST(TreesRun, ItrdbHeadersGiveTheTreeCoordinatesFile) {
  LUNVO_REQUIRE_SHARED_DATA();
  Sandbox box;
  // CRLF files; the last one has no end value and is dropped at the end of the file.
  box.put("itrdb.crn", shared_file("real/crn/format-examples/Tucson1.crn") +
                           shared_file("real/crn/format-examples/Tucson2.crn") +
                           shared_file("real/crn/format-examples/Tucson3.crn"));
  const RunResult r = box.run(std::string(kStart) + "itrdb.crn\n2\n2\n\n");
  EXPECT_NE(r.console.find("\n Number of tree-ring series read:     2\n"
                           " Full common period:      1814-1988   175 years\n"),
            std::string::npos)
      << r.console;
  const std::string coords = box.read("lunvoOSX_tree_coords.txt");
  const std::vector<std::string> lines = split_records(coords);
  ASSERT_EQ(lines.size(), 3u) << coords;
  EXPECT_EQ(lines[0], "     Lon     Lat    Series headers");
  // Header 2 holds "3640 02955" (east, blank sign) and "+3101-08715".
  EXPECT_EQ(lines[1].substr(0, 37), "    29.92   36.67   107000   107089 2");
  EXPECT_EQ(lines[2].substr(0, 37), "   -87.25   31.02   REAMSS   REA    2");
}

}  // namespace
}  // namespace lunvo::testing
