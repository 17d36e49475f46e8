// Whole runs with the real monthly climate files as predictands and the real chronologies as
// predictors: what the climate reader shows, lists, logs and writes, the run going on past the
// data sets to the calibration period, and the replay of its log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "support/sandbox.h"

namespace lunvo::testing {
namespace {

// Start, interactive log, intermediate files, no southern-hemisphere rings, the title; then the
// 24 chronologies as tree-ring indices, no coordinates, their common period, neither prewhitened
// nor lagged.
const std::string kToPredictands = "\nN\ny\nn\nClimate run\nall.crn\n2\n\n\nn\nn\n";
// The predictands neither prewhitened nor lagged, and the calibration period.
const std::string kAfterPredictands = "n\nn\n1950\n1990\n";

const std::vector<std::string> kSites{"az568", "az571", "az573", "az574", "az579", "az580", "az581", "az583",
                                      "az586", "az589", "az590", "az591", "az593", "nm580", "nm583", "nm584",
                                      "nm586", "nm587", "nm590", "nm592", "nm600", "nm608", "nm609", "nm616"};

void put_chronologies(const Sandbox& box) {
  std::string all;
  for (const std::string& site : kSites) all += shared_file("real/crn/" + site + ".crn");
  box.put("all.crn", all);
}

// The lines of a text without the blanks that end them.
std::vector<std::string> trimmed_lines(const std::string& text) {
  std::vector<std::string> lines = split_records(text);
  for (std::string& l : lines) l.erase(l.find_last_not_of(' ') + 1);
  return lines;
}

// The listing's lines from the climate reader's first line to the calibration period's length.
std::vector<std::string> reader_to_calibration(const std::string& listing) {
  const std::vector<std::string> lines = trimmed_lines(listing);
  std::vector<std::string> part;
  bool in = false;
  for (const std::string& l : lines) {
    if (l.find("Number of climate datasets:") != std::string::npos) in = true;
    if (in) part.push_back(l);
    if (in && l.find("Total years:") != std::string::npos) break;
  }
  return part;
}

TEST(ClimateRun, DivisionalDroughtSeasonsAsPredictandsReachTheCalibrationPeriodAndReplay) {
  LUNVO_REQUIRE_SHARED_DATA();
  Sandbox box;
  put_chronologies(box);
  box.put_shared("real/climate/pdsi_az_nm_divisions.yr12.txt", "pdsi.txt");
  // Header coordinates, 15 datasets of one layout and mask: four seasons of summed PDSI.
  const RunResult r =
      box.run(kToPredictands + "pdsi.txt\n3\n1\n15\n\n3\n00001112111211121112\n\n" + kAfterPredictands);
  EXPECT_EQ(r.status, 1) << r.console;
  EXPECT_NE(r.console.find("\n Maximum coverage: 1896 2020  125 years\n"
                           " Common interval:  1896 2020  125 years\n"),
            std::string::npos)
      << r.console;
  EXPECT_NE(r.console.find(" Number of datasets retained:              15\n"
                           "\n Number of climate data sets read:     15\n"
                           " Total number of climate variables:    60\n"),
            std::string::npos);
  EXPECT_NE(r.console.find("Enter the calibration period:"), std::string::npos);
  EXPECT_EQ(r.console.find("*** Climate dataset"), std::string::npos) << "a good file is read without a warning";

  const std::string listing = box.read("lunvoOSX_out.txt");
  EXPECT_NE(listing.find("\n         Number of climate datasets:       15\n"
                         "         Same format & climate mask:        y\n"
                         "         Climate format option:             3\n"
                         "         Selected data format:              (i4/i5,12f6.1)\n"
                         "         Climate mask:\n"
                         "         JFMAMJJASONDJFMAMJJASONDJFMAMJJASONDJFMAMJJASONDJFMAMJJASOND\n"
                         "         00001112111211121112" +
                         std::string(40, ' ') +
                         "\n\n         DATA TITLE:\n"
                         "         PDSI nClimDiv 0201 Arizona          35.7    -113.8  1895-2020 el05"),
            std::string::npos)
      << listing;
  EXPECT_EQ(count_of(listing, "\n         PDSI nClimDiv "), 15u);
  // 2020 has January alone: the seasons that reach past it are filled with their means.
  EXPECT_EQ(count_of(listing, "missing values replaced by mean in years:\n          2020\n"), 30u);
  EXPECT_NE(listing.find("\n         Var   3   missing values replaced"), std::string::npos);
  EXPECT_NE(listing.find("\n         Common first year:              1896\n"
                         "         Common last year:               2020\n"
                         "         Number of datasets retained:      15\n"),
            std::string::npos);
  EXPECT_NE(listing.find("First year:                   1950"), std::string::npos);

  const std::string log = box.read("lunvoOSX_log.txt");
  EXPECT_NE(log.find(" Climate data option:                3\n"
                     " van der Molvenk scPDSI headers:     1\n"
                     " Climate coordinates format:      van der Molvenk scPDSI headers\n"
                     " Number of climate datasets         15\n"
                     " Same format & climate mask          y\n"
                     " Climate format option:              3\n"
                     " Selected data format:            (i4/i5,12f6.1)\n"
                     " Climate mask:\n"
                     " JFMAMJJASONDJFMAMJJASONDJFMAMJJASONDJFMAMJJASONDJFMAMJJASOND\n"
                     " 00001112111211121112" +
                     std::string(40, ' ') +
                     "\n"
                     " Change common interval              N\n"
                     " Common first year                1896\n"
                     " Common last year                 2020\n"
                     " Prewhiten predictands:              n\n"),
            std::string::npos)
      << log;

  // The data as read: 60 variables over 1896-2020; the first four are division 0201's summed
  // seasons May-Aug 1895, Sep-Dec 1895, Jan-Apr 1896, May-Aug 1896.
  const std::vector<std::string> raw = split_records(box.read("lunvoOSX_dep_climate.txt"));
  ASSERT_EQ(raw.size(), 126u);
  EXPECT_EQ(raw[0].size(), 5u + 60u * 8u);
  EXPECT_EQ(raw[0].substr(raw[0].size() - 16), "      59      60");
  EXPECT_EQ(raw[1].substr(0, 37), " 1896   3.700  -5.600  -9.300  -3.300");
  EXPECT_EQ(raw[125].substr(0, 5), " 2020");

  // The replay: the same reader lines and the same listing up to the calibration period.
  const RunResult again = box.replay(log);
  EXPECT_NE(again.status, 0) << again.console;
  EXPECT_NE(again.console.find(" Number of climate data sets read:     15\n"), std::string::npos) << again.console;
  EXPECT_EQ(again.console.find("Change the common interval"), std::string::npos);
  const std::vector<std::string> replayed = reader_to_calibration(box.read("lunvoOSX_out.txt"));
  ASSERT_GT(replayed.size(), 100u);
  EXPECT_EQ(replayed, reader_to_calibration(listing));
}

TEST(ClimateRun, ADoubleSpacedFileReadWithASlashGivesTheDataSetOfTheFileWithoutItsEmptyLines) {
  LUNVO_REQUIRE_SHARED_DATA();
  Sandbox box;
  put_chronologies(box);
  // The divisional file as it is, read with menu layout 3; then with an empty line after each
  // year record but each dataset's last (the next title stands right after it), read with a
  // typed layout that ends in a slash.
  const std::string single = shared_file("real/climate/pdsi_az_nm_divisions.yr12.txt");
  const std::vector<std::string> lines = split_records(single);
  std::string spaced;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    spaced += lines[i] + "\n";
    const bool next_is_year = i + 1 < lines.size() && lines[i + 1][0] >= '0' && lines[i + 1][0] <= '9';
    if (next_is_year && lines[i][0] >= '0' && lines[i][0] <= '9') spaced += "\n";
  }
  ASSERT_GT(spaced.size(), single.size() + 1000);
  const std::string before = kToPredictands + "pdsi.txt\n3\n1\n15\n\n";
  const std::string after = "00001112111211121112\n\n" + kAfterPredictands;

  box.put("pdsi.txt", single);
  const RunResult menu = box.run(before + "3\n" + after);
  const std::string menu_data = box.read("lunvoOSX_dep_climate.txt");
  ASSERT_EQ(split_records(menu_data).size(), 126u);

  box.put("pdsi.txt", spaced);
  const RunResult typed = box.run(before + "5\n(i4,12f6.1/)\n" + after);
  EXPECT_EQ(typed.status, menu.status) << typed.console;
  EXPECT_EQ(typed.console.find("*** Climate dataset"), std::string::npos) << typed.console;
  const std::string listing = box.read("lunvoOSX_out.txt");
  EXPECT_EQ(listing.find("***"), std::string::npos) << listing;
  EXPECT_NE(listing.find("User defined format:               (i4,12f6.1/)"), std::string::npos) << listing;
  EXPECT_EQ(box.read("lunvoOSX_dep_climate.txt"), menu_data);

  const RunResult again = box.replay(box.read("lunvoOSX_log.txt"));
  EXPECT_NE(again.status, 0) << again.console;
  EXPECT_EQ(again.console.find("*** Climate dataset"), std::string::npos) << again.console;
  EXPECT_EQ(box.read("lunvoOSX_dep_climate.txt"), menu_data);
  const std::vector<std::string> replayed = reader_to_calibration(box.read("lunvoOSX_out.txt"));
  ASSERT_GT(replayed.size(), 100u);
  EXPECT_EQ(replayed, reader_to_calibration(listing));
}

TEST(ClimateRun, SitePrecipitationMonthsAsPredictandsReplay) {
  LUNVO_REQUIRE_SHARED_DATA();
  Sandbox box;
  put_chronologies(box);
  box.put_shared("real/climate/ppt_climatena_24sites.yr12.txt", "ppt.txt");
  // Header coordinates, 24 sites, the twelve months of each year.
  const RunResult r = box.run(kToPredictands + "ppt.txt\n3\n1\n24\ny\n3\n111111111111\nN\n" + kAfterPredictands);
  EXPECT_EQ(r.status, 1) << r.console;
  EXPECT_NE(r.console.find("\n Maximum coverage: 1901 2019  119 years\n"
                           " Common interval:  1901 2019  119 years\n"),
            std::string::npos)
      << r.console;
  EXPECT_NE(r.console.find(" Number of datasets retained:              24\n"
                           "\n Number of climate data sets read:     24\n"
                           " Total number of climate variables:   288\n"),
            std::string::npos);
  EXPECT_NE(r.console.find(" Predictors-Predictand common period: 1901 - 2004    104 years"), std::string::npos);
  EXPECT_EQ(r.console.find("*** Climate dataset"), std::string::npos) << "a good file is read without a warning";
  const std::string listing = box.read("lunvoOSX_out.txt");
  EXPECT_EQ(count_of(listing, "\n         PPTmm ppt "), 24u);
  EXPECT_EQ(listing.find("missing values replaced"), std::string::npos);
  const std::vector<std::string> raw = split_records(box.read("lunvoOSX_dep_climate.txt"));
  ASSERT_EQ(raw.size(), 120u);
  EXPECT_EQ(raw[1].substr(0, 29), " 1901  56.000  56.000  32.000");

  const RunResult again = box.replay(box.read("lunvoOSX_log.txt"));
  EXPECT_NE(again.status, 0) << again.console;
  const std::vector<std::string> replayed = reader_to_calibration(box.read("lunvoOSX_out.txt"));
  ASSERT_GT(replayed.size(), 30u);
  EXPECT_EQ(replayed, reader_to_calibration(listing));
}

}  // namespace
}  // namespace lunvo::testing
