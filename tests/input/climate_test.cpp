// The climate reader in-process: masks turned into climatic years, variables, labels and names;
// missing values; the common interval dialogue and its replay; the preview at the format menu;
// damaged, blank and misdated records and the lines that name them, the records that a typed
// layout's slashes take, with a sweep that damages every record of a small file in turn; and
// the limits that stop a run.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "input/readers.h"
#include "support/damage_sweep.h"
#include "support/data_set.h"
#include "support/float_match.h"
#include "support/scripted_io.h"

namespace lunvo::testing {
namespace {

// Monthly value of month m (1 to 12) of the r-th year record (0-based) of a dataset: whole
// numbers, so that sums and averages of seasons are exact.
float plain_value(int r, int m) { return static_cast<float>(r * 12 + m); }

// A dataset in the layout "(i4,12f6.1)": a title record (none when empty) and one record per
// year from `first`, each value written as `field_layout` gives it.
std::string dataset(const std::string& title, int first, int n,
                    const std::function<float(int, int)>& value = plain_value, const char* field_layout = "%6.1f") {
  std::string text = title.empty() ? "" : title + "\n";
  for (int r = 0; r < n; ++r) {
    char field[16];
    std::snprintf(field, sizeof field, "%4d", first + r);
    text += field;
    for (int m = 1; m <= 12; ++m) {
      std::snprintf(field, sizeof field, field_layout, static_cast<double>(value(r, m)));
      text += field;
    }
    text += "\n";
  }
  return text;
}

// One call of the climate reader on a file, with its own console, listing and log.
struct ClimateCall {
  explicit ClimateCall(std::string answers, int col_capacity = MAX_PREDICTANDS)
      : c(std::move(answers)), ds(MAX_PREDICTAND_YEARS, col_capacity) {}

  std::optional<RunEnd> run(const std::string& file_text, char coord_code = '0') {
    c.dir().put("climate.txt", file_text);
    InFile file;
    EXPECT_TRUE(file.open(c.dir().path("climate.txt")));
    return stop_of([&] { climate(c.io, ds, work.view(), file, coord_code, state); });
  }

  ScriptedIo c;
  DataSet ds;
  Matrix work{MAX_PREDICTAND_YEARS * 12 + 48, 1};  // the monthly values of 204 year records
  ClimateState state;
};

// Answers for one dataset read as "(i4/i5,12f6.1)" under the mask, the interval kept.
std::string one_dataset_answers(const std::string& mask) { return "1\n3\n" + mask + "\nN\n"; }

struct MaskCase {
  std::string mask;
  int first_mask;
  int first_year;
  int years;
  std::string label;
  std::vector<float> year1;  // the variables of the first climatic year
  int summed;                // months summed into variable 1 (1 for a month or an average)
  std::vector<std::string> names;  // after `heads`; empty: not checked
};

TEST(ClimateMask, MasksGiveClimaticYearsVariablesLabelsAndNames) {
  // Year records 1901-1990; month m of record r holds r * 12 + m.
  const std::vector<MaskCase> cases = {
      {"00001111111111111111", 5, 1902, 89, "M:M:J:J:A:S:O:N:D:J:F:M:A:M:J:J:A:",
       {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 1,
       {"pMay", "pJun", "pJul", "pAug", "pSep", "pOct", "pNov", "pDec", "cJan", "cFeb", "cMar", "cApr", "cMay",
        "cJun", "cJul", "cAug"}},
      {"00001112111211121112", 5, 1902, 89, "S:MJJA:SOND:JFMA:MJJA:", {26, 42, 58, 74}, 4,
       {"cMay", "cJun", "cJul", "cAug"}},
      {"00001113111311131113", 5, 1902, 89, "S:MJJA:SOND:JFMA:MJJA:", {6.5f, 10.5f, 14.5f, 18.5f}, 1, {}},
      {"00003333111311133333", 5, 1902, 89, "S:M:J:J:A:SOND:JFMA:M:J:J:A:", {5, 6, 7, 8, 10.5f, 14.5f, 17, 18, 19, 20}, 1,
       {}},
      {"00001111000000001111", 5, 1902, 89, "M:M:J:J:A:M:J:J:A:", {5, 6, 7, 8, 17, 18, 19, 20}, 1, {}},
      {"00001122002002001112", 5, 1902, 89, "S:MJJ:A:N:F:MJJA:", {18, 8, 11, 14, 74}, 3, {}},
      // Lags: the months of the year before (and two years before) the year they are labelled by.
      {"0000111100000000", 5, 1902, 89, "M:M:J:J:A:", {5, 6, 7, 8}, 1, {"cMay", "cJun", "cJul", "cAug"}},
      {"0000111100000000000000000", 5, 1903, 88, "M:M:J:J:A:", {5, 6, 7, 8}, 1, {}},
      // Leads: the first calendar year is all "0"; the months of the year after.
      {"0000000000001111", 13, 1901, 89, "M:J:F:M:A:", {13, 14, 15, 16}, 1, {" Jan", " Feb", " Mar", " Apr"}},
      // Months after the last season end make no variable.
      {"111211", 1, 1901, 90, "S:JFMA:MJ", {10}, 4, {}},
      // Another character ends a season without its own month; "3" elsewhere makes seasons.
      {"11141113", 1, 1901, 90, "S:JFM :MJJA:", {6, 6.5f}, 3, {}},
      // Without seasons any other character is a month of its own.
      {"x1", 1, 1901, 90, "M:J:F:", {1, 2}, 1, {}},
  };
  for (const MaskCase& mc : cases) {
    SCOPED_TRACE(mc.mask);
    ClimateCall call(one_dataset_answers(mc.mask));
    ASSERT_FALSE(call.run(dataset("Station one", 1901, 90)).has_value()) << call.c.console();
    DataSet& ds = call.ds;
    EXPECT_EQ(ds.first_year, mc.first_year);
    EXPECT_EQ(ds.years, mc.years);
    ASSERT_EQ(ds.vars, static_cast<int>(mc.year1.size()));
    EXPECT_EQ(ds.first_mask, mc.first_mask);
    EXPECT_EQ(ds.climate_sets, 1);
    EXPECT_EQ(ds.climate_label, padded(mc.label, CLIMATE_LABEL_LENGTH));
    for (int j = 1; j <= ds.vars; ++j) EXPECT_FLOAT_EXACT(ds.data(1, j), mc.year1[static_cast<std::size_t>(j - 1)]);
    // Climatic year y draws on the year records from y on: each month holds 12 more a year.
    EXPECT_FLOAT_EXACT(ds.data(ds.years, 1) - ds.data(1, 1), 12.0f * static_cast<float>(mc.summed * (ds.years - 1)));
    if (!mc.names.empty()) {
      heads(ds);
      for (std::size_t j = 0; j < mc.names.size(); ++j) {
        EXPECT_EQ(ds.names[j], padded(mc.names[j] + " climate", NAME_LENGTH));
      }
    }
  }
}

// The listing without the blanks that end its lines.
std::vector<std::string> trimmed_lines(const std::string& text) {
  std::vector<std::string> lines = split_records(text);
  for (std::string& l : lines) l.erase(l.find_last_not_of(' ') + 1);
  return lines;
}

TEST(ClimateMissing, EachMissingValueTakesTheMeanOfItsVariablesOtherYears) {
  // One variable per month: June of 1905 and 1907 missing (-99.9 and -999.0).
  const auto june_missing = [](int r, int m) {
    if (m == 6 && r == 4) return -99.9f;
    if (m == 6 && r == 6) return -999.0f;
    return plain_value(r, m) + 0.1f * static_cast<float>(r % 3);
  };
  ClimateCall call(one_dataset_answers("111111111111"));
  ASSERT_FALSE(call.run(dataset("Station", 1901, 10, june_missing)).has_value());
  float sum = 0.0f;
  for (int r = 0; r < 10; ++r) {
    if (r != 4 && r != 6) sum += call.ds.data(r + 1, 6);
  }
  const float mean = sum / 8.0f;
  EXPECT_FLOAT_EXACT(call.ds.data(5, 6), mean);
  EXPECT_FLOAT_EXACT(call.ds.data(7, 6), mean);
  EXPECT_FLOAT_EXACT(call.ds.data(5, 5), june_missing(4, 5));
  const std::string listing = call.c.listing();
  EXPECT_NE(listing.find("\n\n         Var   6   missing values replaced by mean in years:\n          1905 1907\n"),
            std::string::npos)
      << listing;
  EXPECT_EQ(count_of(listing, "missing values replaced"), 1u);

  // Seasons: a missing June is the prior June of one climatic year and the current June of the
  // year before; it makes those two seasons missing and no other. A missing month at a "0"
  // position changes nothing.
  const auto seasons_missing = [](int r, int m) {
    if ((r == 2 && m == 6) || (r == 0 && m == 3)) return -99.9f;
    return plain_value(r, m);
  };
  ClimateCall seasons(one_dataset_answers("00001112111211121112"));
  ASSERT_FALSE(seasons.run(dataset("Station", 1901, 10, seasons_missing)).has_value());
  const std::string season_listing = seasons.c.listing();
  EXPECT_NE(season_listing.find("         Var   1   missing values replaced by mean in years:\n          1904\n"),
            std::string::npos)
      << season_listing;
  EXPECT_NE(season_listing.find("         Var   4   missing values replaced by mean in years:\n          1903\n"),
            std::string::npos);
  EXPECT_EQ(count_of(season_listing, "missing values replaced"), 2u);
  float season_sum = 0.0f;
  for (int y = 1; y <= 9; ++y) {
    if (y != 3) season_sum += seasons.ds.data(y, 1);
  }
  EXPECT_FLOAT_EXACT(seasons.ds.data(3, 1), season_sum / 8.0f);
  EXPECT_FLOAT_EXACT(seasons.ds.data(1, 1), 26.0f);  // its March at a "0" position was missing
  EXPECT_FLOAT_EXACT(seasons.ds.data(3, 2), 2 * 48.0f + 42.0f);
}

// Three datasets: 1901-1990, 1911-2000, 1950-1980, one January variable each.
std::string three_datasets() {
  return dataset("Station A", 1901, 90) + dataset("Station B", 1911, 90) + dataset("Station C", 1950, 31);
}

TEST(ClimateInterval, NewYearsWithinTheCoverageRetainTheDatasetsThatCoverThem) {
  // 1890 lies outside the coverage and "abc" does not read: both are asked again; "/" keeps the
  // last year of the common interval.
  ClimateCall call("3\n\n3\n1\nY\n1890\n1911\nabc\n/\n");
  ASSERT_FALSE(call.run(three_datasets()).has_value()) << call.c.console();
  const std::string console = call.c.console();
  EXPECT_NE(console.find("\n Maximum coverage: 1901 2000  100 years\n"
                         " Common interval:  1950 1980   31 years\n"
                         "\n Change the common interval? Y/N            ==> "),
            std::string::npos)
      << console;
  EXPECT_EQ(count_of(console, "    New first year: "), 2u);
  EXPECT_EQ(count_of(console, "    New last year:  "), 2u);
  EXPECT_NE(console.find("New last year:  \n Climate record # 3 has been skipped\n Station C"
                         "\n Number of datasets retained:               2\n"
                         "\n Number of climate data sets read:      2\n"
                         " Total number of climate variables:     2\n"),
            std::string::npos)
      << console;
  EXPECT_NE(call.c.log().find(" Change common interval              Y\n"
                              " Common first year                1911\n"
                              " Common last year                 1980\n"),
            std::string::npos)
      << call.c.log();
  EXPECT_NE(call.c.listing().find("\n         Common first year:              1911\n"
                                  "         Common last year:               1980\n"
                                  "\n         Climate record # 3 has been skipped\n"
                                  "         Station C"),
            std::string::npos)
      << call.c.listing();
  const DataSet& ds = call.ds;
  EXPECT_EQ(ds.first_year, 1911);
  EXPECT_EQ(ds.years, 70);
  EXPECT_EQ(ds.vars, 2);
  EXPECT_EQ(ds.climate_sets, 2);
  EXPECT_FLOAT_EXACT(ds.data(1, 1), plain_value(10, 1));  // Station A's 1911
  EXPECT_FLOAT_EXACT(ds.data(70, 1), plain_value(79, 1));
  EXPECT_FLOAT_EXACT(ds.data(1, 2), plain_value(0, 1));   // Station B's 1911
  EXPECT_EQ(ds.names[1], padded("Station B", NAME_LENGTH));

  // The log replays to the same data and the same listing.
  ClimateCall again("");
  again.c.replay(call.c.log());
  ASSERT_FALSE(again.run(three_datasets()).has_value()) << again.c.console();
  EXPECT_EQ(again.ds.first_year, 1911);
  EXPECT_EQ(again.ds.years, 70);
  EXPECT_EQ(again.ds.vars, 2);
  EXPECT_FLOAT_EXACT(again.ds.data(70, 1), plain_value(79, 1));
  EXPECT_EQ(trimmed_lines(again.c.listing()), trimmed_lines(call.c.listing()));
  EXPECT_EQ(again.c.console().find("Change the common interval"), std::string::npos);
}

TEST(ClimateInterval, TheCommonIntervalKeptRetainsEveryDatasetThatCoversIt) {
  // Counts outside 1 to 2000 and "/" are asked again; an empty format answer is an own layout.
  ClimateCall call("0\n/\n2001\n3\ny\n\n(i4,12f6.1)\n1\n\n");
  ASSERT_FALSE(call.run(three_datasets()).has_value()) << call.c.console();
  EXPECT_EQ(count_of(call.c.console(), "How many climate datasets"), 4u);
  EXPECT_NE(call.c.log().find(" Number of climate datasets          3\n"
                              " Same format & climate mask          y\n"
                              " Climate format option:               \n"
                              " User defined format:             (i4,12f6.1)         \n"),
            std::string::npos)
      << call.c.log();
  EXPECT_EQ(call.ds.first_year, 1950);
  EXPECT_EQ(call.ds.years, 31);
  EXPECT_EQ(call.ds.vars, 3);
  EXPECT_FLOAT_EXACT(call.ds.data(1, 3), plain_value(0, 1));
  EXPECT_EQ(call.c.console().find("New first year"), std::string::npos);
  EXPECT_NE(call.c.log().find(" Change common interval              N\n"
                              " Common first year                1950\n"
                              " Common last year                 1980\n"),
            std::string::npos);
}

TEST(ClimateInterval, AYearItsLogLineCannotHoldIsAskedAgain) {
  // Years -1010 to -991 read under an own layout: -1005 lies inside the coverage but would be
  // logged as "****"; so would the first year that "/" keeps (-1010).
  std::string file = "Far station\n";
  for (int r = 0; r < 20; ++r) {
    char year[8];
    std::snprintf(year, sizeof year, "%5d", -1010 + r);
    file += year + std::string(12 * 6 - 3, ' ') + "1.0\n";
  }
  ClimateCall call("1\n5\n(i5,12f6.1)\n1\nY\n-1005\n/\n-998\n-992\n");
  ASSERT_FALSE(call.run(file).has_value()) << call.c.console();
  EXPECT_EQ(count_of(call.c.console(), "    New first year: "), 3u) << call.c.console();
  EXPECT_EQ(count_of(call.c.console(), "    New last year:  "), 1u);
  // Each re-ask says why; the years outside the coverage are asked again silently.
  EXPECT_EQ(count_of(call.c.console(), "*** -1005 would be logged as ****: enter another value ***"), 1u);
  EXPECT_EQ(count_of(call.c.console(), "*** -1010 would be logged as ****: enter another value ***"), 1u);
  EXPECT_EQ(count_of(call.c.console(), "would be logged"), 2u);
  EXPECT_NE(call.c.log().find(" Common first year                -998\n"
                              " Common last year                 -992\n"),
            std::string::npos)
      << call.c.log();
  EXPECT_EQ(call.ds.first_year, -998);
  EXPECT_EQ(call.ds.years, 7);
}

TEST(ClimateFormat, HelpAtTheMenuPreviewsTheFileAndSkipsItsHeaderLines) {
  // Two lines of heading, a title and four years: 7 records.
  const std::string file = "heading line one\nheading line two\n" + dataset("Station X", 1901, 4);
  ClimateCall call("1\nh\n2\n3\n1\nN\n");
  ASSERT_FALSE(call.run(file).has_value()) << call.c.console();
  const std::string console = call.c.console();
  EXPECT_NE(console.find(" Number of records in the file:    7\n First and last 3 lines from the file:\n"), std::string::npos)
      << console;
  std::string separator;
  for (int i = 0; i < 40; ++i) separator += "- ";
  separator.pop_back();  // the console drops trailing blanks
  EXPECT_NE(console.find("\n heading line one\n heading line two\n Station X\n " + separator + "\n 1902"),
            std::string::npos)
      << console;
  EXPECT_EQ(console.find("\n 1901"), std::string::npos) << "record 4 is not shown";
  EXPECT_EQ(count_of(console, "Some possible climate data formats are:"), 2u);
  EXPECT_EQ(call.ds.names[0], padded("Station X", NAME_LENGTH));
  EXPECT_EQ(call.ds.years, 4);
  EXPECT_NE(call.c.listing().find("\n         DATA TITLE:\n         Station X"), std::string::npos) << call.c.listing();
  EXPECT_EQ(call.c.log().find("h\n"), std::string::npos);

  // Without the skip the first heading line is the title and the rest are passed over.
  ClimateCall plain("1\n3\n1\nN\n");
  ASSERT_FALSE(plain.run(file).has_value());
  EXPECT_EQ(plain.ds.names[0], padded("heading line one", NAME_LENGTH));
  EXPECT_EQ(plain.ds.years, 4);
}

// A title record carrying a latitude in columns 36-40 and a longitude in columns 45-50.
std::string title_at(const std::string& name, const std::string& lat, const std::string& lon) {
  return padded(name, 35) + lat + "    " + lon;
}

TEST(ClimateDatasets, EachDatasetItsOwnMaskWithHeaderCoordinatesFollowingItsVariables) {
  const std::string file = dataset(title_at("Alpha", " 35.7", "-113.8"), 1901, 50) +
                           dataset(title_at("Beta", " 32.3", "-110.6"), 1890, 71) +
                           dataset(title_at("Gamma", " 36.1", "-108.2"), 1930, 31);
  // Own layout and mask per dataset: seasons, single months, January alone; the interval
  // 1905-1950 leaves Gamma out.
  const std::string answers =
      "3\nn\n3\n00001112111211121112\n5\n(i4,12f6.1)\n000011110000\n1\n1\nY\n1905\n1950\n";
  ClimateCall call(answers);
  ASSERT_FALSE(call.run(file, '1').has_value()) << call.c.console();
  const DataSet& ds = call.ds;
  EXPECT_EQ(ds.vars, 8);
  EXPECT_EQ(ds.years, 46);
  EXPECT_EQ(ds.climate_sets, 2);
  EXPECT_EQ(ds.first_mask, 1);  // of the last mask scanned
  for (int j = 1; j <= 8; ++j) {
    SCOPED_TRACE(j);
    const Coord expected = j <= 4 ? Coord{-113.8f, 35.7f} : Coord{-110.6f, 32.3f};
    EXPECT_FLOAT_EXACT(ds.coords[static_cast<std::size_t>(j - 1)].lon, expected.lon);
    EXPECT_FLOAT_EXACT(ds.coords[static_cast<std::size_t>(j - 1)].lat, expected.lat);
    EXPECT_EQ(ds.names[static_cast<std::size_t>(j - 1)].substr(0, 5), j <= 4 ? "Alpha" : "Beta ");
  }
  // Beta's May of 1905 (its 16th year record) is variable 5.
  EXPECT_FLOAT_EXACT(ds.data(1, 5), plain_value(15, 5));
  EXPECT_FLOAT_EXACT(ds.data(1, 1), plain_value(3, 5) + plain_value(3, 6) + plain_value(3, 7) + plain_value(3, 8));
  EXPECT_EQ(count_of(call.c.console(), "Enter the climate mask"), 3u);
  EXPECT_NE(call.c.console().find("\n Climate dataset  2:\n\n Some possible"), std::string::npos);
  const std::string log = call.c.log();
  EXPECT_NE(log.find(" Same format & climate mask          n\n"
                     " Climate dataset  1:\n"
                     " Climate format option:              3\n"
                     " Selected data format:            (i4/i5,12f6.1)\n"
                     " Climate mask:\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" Climate dataset  2:\n"
                     " Climate format option:              5\n"
                     " User defined format:             (i4,12f6.1)         \n"),
            std::string::npos)
      << log;

  ClimateCall again("");
  again.c.replay(log);
  ASSERT_FALSE(again.run(file, '1').has_value()) << again.c.console();
  EXPECT_EQ(again.ds.vars, 8);
  EXPECT_FLOAT_EXACT(again.ds.data(1, 5), plain_value(15, 5));
  EXPECT_FLOAT_EXACT(again.ds.coords[7].lat, 32.3f);
  EXPECT_EQ(trimmed_lines(again.c.listing()), trimmed_lines(call.c.listing()));
}

TEST(ClimateDatasets, BlankRecordsAreNotYearsAndATitleAtTheEndIsNotADataset) {
  // A dataset without a title, two empty lines, and a title the file ends after.
  const std::string file = dataset("", 1901, 10) + "\n      \nOrphan title\n";
  ClimateCall call("3\ny\n3\n1\nN\n");
  ASSERT_FALSE(call.run(file).has_value()) << call.c.console();
  EXPECT_EQ(call.ds.years, 10);
  EXPECT_EQ(call.ds.vars, 1);
  EXPECT_EQ(call.ds.climate_sets, 1);
  EXPECT_EQ(call.ds.names[0], std::string(NAME_LENGTH, ' '));
  EXPECT_NE(call.c.console().find(" Number of climate data sets read:      1\n"), std::string::npos);
}

// The text with its line `n` (1-based) replaced by `line`, removed (nullopt), or doubled.
std::string edit_line(const std::string& text, std::size_t n, std::optional<std::string> line, bool twice = false) {
  std::vector<std::string> lines = split_records(text);
  std::string out;
  for (std::size_t i = 1; i <= lines.size(); ++i) {
    if (i != n) {
      out += lines[i - 1] + "\n";
    } else if (line) {
      out += *line + "\n";
      if (twice) out += *line + "\n";
    }
  }
  return out;
}

struct RecordCase {
  std::string name;
  std::string file;
  std::vector<std::string> warnings;  // the "***" lines, as the console shows them
  std::function<void(const DataSet&, const std::string& console)> check;
};

TEST(ClimateRecords, DamagedMisdatedAndShortYearRecordsAreNamedAndReadAsBefore) {
  // Three datasets of 1901-1910 (lines 1-11, 12-22, 23-33), one variable per month.
  const std::string good = dataset("Station A", 1901, 10) + dataset("Station B", 1901, 10) + dataset("Station C", 1901, 10);
  const std::string record_1905 = split_records(good)[5];  // line 6
  std::string damaged = record_1905;
  damaged.replace(4 + 6 * 6, 6, "   x.x");  // July
  const std::string damaged_year = std::string(record_1905).replace(0, 4, "19x5");
  const auto first_value = [](float expected) {
    return [expected](const DataSet& ds, const std::string&) { EXPECT_FLOAT_EXACT(ds.data(5, 1), expected); };
  };
  const std::string taken_as_title = "Illegal character in numeric input; the record is taken as the next dataset's title";
  const std::string passed_over = "Illegal character in numeric input; the record is passed over";
  std::vector<RecordCase> cases = {
      {"a good file", good, {},
       [](const DataSet& ds, const std::string&) {
         EXPECT_EQ(ds.years, 10);
         EXPECT_EQ(ds.vars, 36);
       }},
      // The damaged record ends dataset 1 and is the title of a dataset 2 that holds 1906-1910;
      // Station C is never read.
      {"a damaged month", edit_line(good, 6, damaged),
       {"*** Climate dataset 1 (title line 1): the July value of 1905 (line 6) does not read: Illegal character in numeric "
        "input; the record is taken as the next dataset's title"},
       [&damaged](const DataSet& ds, const std::string& console) {
         EXPECT_NE(console.find("\n Common interval:  1906 1904   -1 years\n"), std::string::npos);
         EXPECT_EQ(ds.names[12], padded(damaged, NAME_LENGTH));
         EXPECT_EQ(ds.vars, 36);
       }},
      // In the last dataset nothing reads the record as a title: that dataset ends before it.
      {"a damaged month in the last dataset", edit_line(good, 28, damaged),
       {"*** Climate dataset 3 (title line 23): the July value of 1905 (line 28) does not read: Illegal character in numeric "
        "input; the dataset ends there and the records from it on are not read"},
       [](const DataSet& ds, const std::string&) {
         EXPECT_EQ(ds.first_year, 1901);
         EXPECT_EQ(ds.years, 4);
         EXPECT_EQ(ds.vars, 36);
       }},
      // Damaged as dataset 2's first year record, it is passed over as a record before the years:
      // the dataset begins in 1902.
      {"a damaged month in a first year record",
       edit_line(good, 13, std::string(damaged).replace(0, 4, "1901")),
       {"*** Climate dataset 2 (title line 12): the July value of 1901 (line 13) does not read: Illegal character in numeric "
        "input; the record is passed over"},
       [](const DataSet& ds, const std::string&) {
         EXPECT_EQ(ds.first_year, 1902);
         EXPECT_EQ(ds.years, 9);
         EXPECT_FLOAT_EXACT(ds.data(1, 13), plain_value(1, 1));
       }},
      // A damaged year field ends dataset 2 the same way, its twelve values unread: the record
      // is the title of a dataset 3 of 1906-1910 and Station C is never read.
      {"a damaged year", edit_line(good, 17, damaged_year),
       {"*** Climate dataset 2 (title line 12): the year field of the record after 1904 (line 17) does not read: "
        "Illegal character in numeric input; the record is taken as the next dataset's title"},
       [&damaged_year](const DataSet& ds, const std::string& console) {
         EXPECT_NE(console.find("\n Common interval:  1906 1904   -1 years\n"), std::string::npos);
         EXPECT_EQ(ds.names[24], padded(damaged_year, NAME_LENGTH));
         EXPECT_EQ(ds.vars, 36);
       }},
      {"a damaged year in the last dataset", edit_line(good, 28, damaged_year),
       {"*** Climate dataset 3 (title line 23): the year field of the record after 1904 (line 28) does not read: "
        "Illegal character in numeric input; the dataset ends there and the records from it on are not read"},
       [](const DataSet& ds, const std::string&) {
         EXPECT_EQ(ds.first_year, 1901);
         EXPECT_EQ(ds.years, 4);
       }},
      // A record whose year and a value are both damaged has a year record's shape still: all
      // its values but one read.
      {"a damaged year and value", edit_line(good, 17, std::string(damaged).replace(0, 4, "19x5")),
       {"*** Climate dataset 2 (title line 12): the year field and the July value of the record after 1904 (line 17) do "
        "not read: " + taken_as_title},
       [](const DataSet& ds, const std::string&) { EXPECT_EQ(ds.vars, 36); }},
      // A damaged first year record is passed over as a record before the years: the dataset
      // begins in 1902.
      {"a damaged year in a first year record", edit_line(good, 13, std::string(record_1905).replace(0, 4, "1x01")),
       {"*** Climate dataset 2 (title line 12): the year field of the record before 1902 (line 13) does not read: " +
        passed_over},
       [](const DataSet& ds, const std::string&) {
         EXPECT_EQ(ds.first_year, 1902);
         EXPECT_EQ(ds.years, 9);
       }},
      {"a damaged year and value in a first year record", edit_line(good, 13, std::string(damaged).replace(0, 4, "1x01")),
       {"*** Climate dataset 2 (title line 12): the year field and the July value of the record before 1902 (line 13) "
        "do not read: " + passed_over},
       [](const DataSet& ds, const std::string&) { EXPECT_EQ(ds.first_year, 1902); }},
      // Damaged, the first record of a dataset without a title is taken as its title.
      {"a damaged first year record of a dataset without a title",
       edit_line(dataset("", 1901, 10), 1, std::string(record_1905).replace(0, 4, "1x01")) + dataset("Station B", 1901, 10),
       {"*** Climate dataset 1 (title line 1): the year field of the record before 1902 (line 1) does not read: Illegal "
        "character in numeric input; the record is taken as the dataset's title"},
       [](const DataSet& ds, const std::string&) { EXPECT_EQ(ds.first_year, 1902); }},
      // A blank record among the year records, or before the first of them, is passed over: the
      // years after it take the places it leaves.
      {"a blank record among the year records", edit_line(good, 17, ""),
       {"*** Climate dataset 2 (title line 12): the blank record after 1904 (line 17) is passed over",
        "*** Climate dataset 2 (title line 12): record of 1906 (line 18) stands at 1905; later years may be misdated"},
       [](const DataSet& ds, const std::string&) {
         EXPECT_EQ(ds.years, 9);
         EXPECT_FLOAT_EXACT(ds.data(5, 13), plain_value(5, 1));
       }},
      {"a blank record before the first year record", edit_line(good, 13, std::string(70, ' ')),
       {"*** Climate dataset 2 (title line 12): the blank record before 1902 (line 13) is passed over"},
       [](const DataSet& ds, const std::string&) { EXPECT_EQ(ds.first_year, 1902); }},
      // Blank lines between datasets and at the end of the file are passed over without a word.
      {"blank lines between datasets and at the end", dataset("Station A", 1901, 10) + "\n" +
       dataset("Station B", 1901, 10) + dataset("Station C", 1901, 10) + "\n   \n",
       {},
       [](const DataSet& ds, const std::string&) {
         EXPECT_EQ(ds.years, 10);
         EXPECT_EQ(ds.vars, 36);
       }},
      // Titles that are short, or hold numbers after a word, are not year records.
      {"titles with numbers", dataset("B", 1901, 10) + dataset("GRID  35.5 -110.5", 1901, 10) + dataset("1x", 1901, 10),
       {},
       [](const DataSet& ds, const std::string&) { EXPECT_EQ(ds.vars, 36); }},
      // Once a record taken as a title has split dataset 1, Station B is dataset 3: its title line
      // tells where it stands.
      {"datasets numbered after a split", edit_line(edit_line(good, 6, damaged), 20, split_records(good)[19].substr(0, 70)),
       {"*** Climate dataset 1 (title line 1): the July value of 1905 (line 6) does not read: Illegal character in "
        "numeric input; the record is taken as the next dataset's title",
        "*** Climate dataset 3 (title line 12): the record of 1908 (line 20) ends before December: the values missing "
        "read as zero"},
       [](const DataSet& ds, const std::string&) { EXPECT_EQ(ds.names[24], padded("Station B", NAME_LENGTH)); }},
      {"a dataset without a title", edit_line(dataset("", 1901, 10), 5, std::nullopt) + dataset("Station B", 1901, 10),
       {"*** Climate dataset 1 (no title record): record of 1906 (line 5) stands at 1905; later years may be misdated"},
       first_value(plain_value(5, 1))},
      // The years after a missing or doubled record are those of their places.
      {"a missing year record", edit_line(good, 6, std::nullopt),
       {"*** Climate dataset 1 (title line 1): record of 1906 (line 6) stands at 1905; later years may be misdated"},
       first_value(plain_value(5, 1))},
      {"a doubled year record", edit_line(good, 6, record_1905, true),
       {"*** Climate dataset 1 (title line 1): record of 1905 (line 7) stands at 1906; later years may be misdated"},
       [](const DataSet& ds, const std::string&) {
         EXPECT_FLOAT_EXACT(ds.data(6, 1), plain_value(4, 1));
         EXPECT_FLOAT_EXACT(ds.data(10, 1), plain_value(8, 1));
       }},
      // A record cut after June: July to December read as zero. One line per dataset.
      {"short records", edit_line(edit_line(edit_line(good, 6, record_1905.substr(0, 40)), 8, split_records(good)[7].substr(0, 4)), 20,
                                  split_records(good)[19].substr(0, 70)),
       {"*** Climate dataset 1 (title line 1): the record of 1905 (line 6) ends before July: the values missing read as zero",
        "*** Climate dataset 2 (title line 12): the record of 1908 (line 20) ends before December: the values missing read as zero"},
       [](const DataSet& ds, const std::string&) {
         EXPECT_FLOAT_EXACT(ds.data(5, 6), plain_value(4, 6));
         EXPECT_FLOAT_EXACT(ds.data(5, 7), 0.0f);
         EXPECT_FLOAT_EXACT(ds.data(7, 1), 0.0f);
         EXPECT_FLOAT_EXACT(ds.data(8, 24), 0.0f);
       }},
  };
  // Written at the left of its field, a value with blanks after it is whole: a record is short
  // where a field lies wholly past its text, or where it ends inside a value written at the right
  // of its field.
  const auto no_december = [](int r, int m) { return m == 12 ? 0.0f : plain_value(r, m); };
  const std::string left = dataset("Station A", 1901, 10, plain_value, "%-6.1f") +
                           dataset("Station B", 1901, 10, no_december, "%-6.1f") +
                           dataset("Station C", 1901, 10, plain_value, "%-6.1f");
  cases.push_back({"values written at the left of their fields", left, {}, [](const DataSet& ds, const std::string&) {
                     EXPECT_EQ(ds.vars, 36);
                     EXPECT_FLOAT_EXACT(ds.data(5, 12), plain_value(4, 12));
                     EXPECT_FLOAT_EXACT(ds.data(5, 23), plain_value(4, 11));
                     EXPECT_FLOAT_EXACT(ds.data(5, 24), 0.0f);
                   }});
  // "1905" and January to June, written at the left of their fields: the record ends inside
  // June's field, and lacks July.
  cases.push_back({"a short record of values written at the left",
                   edit_line(left, 6, split_records(left)[5].substr(0, 38)),
                   {"*** Climate dataset 1 (title line 1): the record of 1905 (line 6) ends before July: the values "
                    "missing read as zero"},
                   [](const DataSet& ds, const std::string&) {
                     EXPECT_FLOAT_EXACT(ds.data(5, 6), plain_value(4, 6));
                     EXPECT_FLOAT_EXACT(ds.data(5, 7), 0.0f);
                   }});
  // "  60.0" cut to "  6" reads 0.6.
  cases.push_back({"a record cut inside its December value", edit_line(good, 6, record_1905.substr(0, 73)),
                   {"*** Climate dataset 1 (title line 1): the record of 1905 (line 6) ends inside its December "
                    "value, which reads as 0.6: the rest of its number is missing, and the values missing after it "
                    "read as zero"},
                   [](const DataSet& ds, const std::string&) { EXPECT_FLOAT_EXACT(ds.data(5, 12), 0.6f); }});
  // A year field whose column 1 is blank is read under "(i5,12f6.1)", its values one column to
  // the right; it is judged under "(i4,12f6.1)" too.
  for (const std::string year : {"   -", " 9x0", "   x"}) {
    cases.push_back({"year field \"" + year + "\"", edit_line(good, 17, std::string(record_1905).replace(0, 4, year)),
                     {"*** Climate dataset 2 (title line 12): the year field of the record after 1904 (line 17) does not "
                      "read: " + taken_as_title},
                     [](const DataSet& ds, const std::string&) { EXPECT_EQ(ds.vars, 36); }});
  }
  // "   -" before a January value that fills its six columns: under "(i5,12f6.1)" the record
  // would decode, as the year -1 ("   -1") and values one column off; it is a damaged year
  // field all the same, among the years and as a first year record.
  const std::string dash_before_wide = "   -1049.0" + record_1905.substr(10);
  cases.push_back({"year field \"   -\" before a value filling its field", edit_line(good, 17, dash_before_wide),
                   {"*** Climate dataset 2 (title line 12): the year field of the record after 1904 (line 17) does not "
                    "read: " + taken_as_title},
                   [](const DataSet& ds, const std::string&) { EXPECT_EQ(ds.vars, 36); }});
  cases.push_back({"year field \"   -\" before a value filling its field, in a first year record",
                   edit_line(good, 13, dash_before_wide),
                   {"*** Climate dataset 2 (title line 12): the year field of the record before 1902 (line 13) does not "
                    "read: " + passed_over},
                   [](const DataSet& ds, const std::string&) {
                     EXPECT_EQ(ds.first_year, 1902);
                     EXPECT_EQ(ds.years, 9);
                   }});
  for (const RecordCase& rc : cases) {
    SCOPED_TRACE(rc.name);
    ClimateCall call("3\ny\n3\n111111111111\nN\n");
    ASSERT_FALSE(call.run(rc.file).has_value()) << call.c.console();
    const std::string console = call.c.console();
    const std::string listing = call.c.listing();
    EXPECT_EQ(count_of(console, "***"), rc.warnings.size()) << console;
    EXPECT_EQ(count_of(listing, "***"), rc.warnings.size()) << listing;
    for (const std::string& w : rc.warnings) {
      EXPECT_NE(console.find(" " + w + "\n"), std::string::npos) << console;
      EXPECT_NE(listing.find("\n         " + w + "\n"), std::string::npos) << listing;
    }
    rc.check(call.ds, console);

    // The replay reads the same and lists the same lines.
    ClimateCall again("");
    again.c.replay(call.c.log());
    ASSERT_FALSE(again.run(rc.file).has_value()) << again.c.console();
    EXPECT_EQ(trimmed_lines(again.c.listing()), trimmed_lines(listing));
    EXPECT_EQ(count_of(again.c.console(), "***"), rc.warnings.size());
  }

  // With header coordinates the damaged record is named before its coordinates fail to read.
  const std::string located = dataset(title_at("Alpha", " 35.7", "-113.8"), 1901, 10) +
                              dataset(title_at("Beta", " 32.3", "-110.6"), 1901, 10);
  ClimateCall call("2\ny\n3\n1\nN\n");
  const std::optional<RunEnd> end = call.run(edit_line(located, 6, damaged), '1');
  ASSERT_TRUE(end.has_value());
  EXPECT_NE(call.c.console().find(" *** Climate dataset 1 (title line 1): the July value of 1905 (line 6) does not read"),
            std::string::npos)
      << call.c.console();

  // A damaged year field: the coordinates of the dataset it begins are read from its values, as
  // before; the line tells the user where they came from.
  ClimateCall year_call("2\ny\n3\n1\nN\n");
  ASSERT_FALSE(year_call.run(edit_line(located, 6, damaged_year), '1').has_value()) << year_call.c.console();
  EXPECT_NE(year_call.c.console().find(" *** Climate dataset 1 (title line 1): the year field of the record after 1904 "
                                       "(line 6) does not read"),
            std::string::npos)
      << year_call.c.console();
  EXPECT_FLOAT_EXACT(year_call.ds.coords[1].lat, plain_value(4, 6));

  // "   -" in the year field of dataset 1's last record: the record is the title of dataset 2,
  // its coordinates read from its values.
  ClimateCall dash_call("2\ny\n3\n1\nN\n");
  ASSERT_FALSE(dash_call.run(edit_line(located, 11, "   -" + split_records(located)[10].substr(4)), '1').has_value());
  EXPECT_NE(dash_call.c.console().find(" *** Climate dataset 1 (title line 1): the year field of the record after "
                                       "1909 (line 11) does not read"),
            std::string::npos)
      << dash_call.c.console();

  // A title record that ends before its coordinates: what is missing reads as zero.
  for (const auto& [title, what] : std::vector<std::pair<std::string, std::string>>{
           {"Alpha", "latitude"}, {title_at("Alpha", " 35.7", "-110."), "longitude"}}) {
    SCOPED_TRACE(what);
    ClimateCall short_call("1\n3\n1\nN\n");
    ASSERT_FALSE(short_call.run(dataset(title, 1901, 10), '1').has_value());
    const std::string line =
        "*** Climate dataset 1 (title line 1): the title record ends before its " + what + ": the coordinates "
        "missing read as zero\n";
    EXPECT_NE(short_call.c.console().find(" " + line), std::string::npos) << short_call.c.console();
    EXPECT_NE(short_call.c.listing().find("         " + line), std::string::npos) << short_call.c.listing();
    EXPECT_FLOAT_EXACT(short_call.ds.coords[0].lon, what == "latitude" ? 0.0f : -110.0f);
  }

  // A dataset without a title has no header coordinates: they read as zero, also where an
  // earlier call of the reader read coordinates for a dataset of the same number.
  ClimateCall untitled("2\ny\n3\n1\nN\n1\n3\n1\nN\n");
  ASSERT_FALSE(untitled.run(located, '1').has_value());
  ASSERT_FALSE(untitled.run(dataset("", 1901, 10), '1').has_value()) << untitled.c.console();
  EXPECT_NE(untitled.c.console().find(" *** Climate dataset 1 (no title record): it begins with a year record (line 1): "
                                      "no title gives its coordinates, which read as zero\n"),
            std::string::npos)
      << untitled.c.console();
  EXPECT_FLOAT_EXACT(untitled.ds.coords[0].lon, 0.0f);
  EXPECT_FLOAT_EXACT(untitled.ds.coords[0].lat, 0.0f);
}

// The text with `gap` after each year record (a record that begins with a digit): after a
// dataset's last year record (before the next title) when `after_last`, and after the file's
// last record when `at_end`.
std::string spaced(const std::string& text, const std::string& gap, bool after_last, bool at_end) {
  const std::vector<std::string> lines = split_records(text);
  const auto year_record = [&lines](std::size_t i) { return i < lines.size() && std::isdigit(lines[i][0]) != 0; };
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i] + "\n";
    if (!year_record(i)) continue;
    if (i + 1 == lines.size() ? at_end : year_record(i + 1) || after_last) out += gap;
  }
  return out;
}

// Three located datasets of 1901-1910 (lines 1-11, 12-22, 23-33), their values apart.
std::string three_located() {
  std::string text;
  const std::vector<std::string> names{"Alpha", "Beta", "Gamma"};
  for (int d = 0; d < 3; ++d) {
    text += dataset(title_at(names[static_cast<std::size_t>(d)], " 3" + std::to_string(d) + ".5", "-110.5"), 1901, 10,
                    [d](int r, int m) { return plain_value(r, m) + static_cast<float>(200 * d); });
  }
  return text;
}

// Answers for `datasets` datasets read with the typed layout, one variable per month.
std::string typed_answers(int datasets, const std::string& layout) {
  return std::to_string(datasets) + (datasets > 1 ? "\ny" : "") + "\n5\n" + layout + "\n111111111111\nN\n";
}

TEST(ClimateRecords, TheRecordsASlashTakesAfterTheValuesAreTakenAsTheyCome) {
  // A file with an empty line (or two) after each year record, read with a layout that ends in
  // "/" (or "//"), gives the data set of the file without them read without the slash.
  struct Case {
    const char* name;
    int datasets;
    std::string layout;
    std::string gap;
    bool after_last;  // the gap after each dataset's last year record too
    bool at_end;      // and at the end of the file
  };
  const std::vector<Case> cases{
      {"one dataset", 1, "(i4,12f6.1/)", "\n", true, true},
      {"one dataset, the file's last empty line missing", 1, "(i4,12f6.1/)", "\n", true, false},
      {"titles after empty lines", 3, "(i4,12f6.1/)", "\n", true, true},
      {"titles right after the last year records", 3, "(i4,12f6.1/)", "\n", false, false},
      {"titles right after the last year records, an empty line at the end", 3, "(i4,12f6.1/)", "\n", false, true},
      {"two empty lines", 3, "(i4,12f6.1//)", "\n\n", true, false},
      {"two lines, the second of blanks and tabs", 3, "(i4,12f6.1//)", "\n \t \n", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string single = three_located();
    if (c.datasets == 1) single = single.substr(0, single.find("Beta"));
    ClimateCall clean(typed_answers(c.datasets, "(i4,12f6.1)"));
    ASSERT_FALSE(clean.run(single, '1').has_value()) << clean.c.console();

    const std::string file = spaced(single, c.gap, c.after_last, c.at_end);
    ClimateCall call(typed_answers(c.datasets, c.layout));
    ASSERT_FALSE(call.run(file, '1').has_value()) << call.c.console();
    EXPECT_EQ(call.c.console().find("***"), std::string::npos) << call.c.console();
    EXPECT_EQ(call.c.listing().find("***"), std::string::npos) << call.c.listing();
    EXPECT_EQ(call.ds.climate_sets, c.datasets);
    expect_same_data_set(call.ds, clean.ds);
    for (std::size_t j = 0; j < static_cast<std::size_t>(clean.ds.vars); ++j) {
      EXPECT_FLOAT_EXACT(call.ds.coords[j].lat, clean.ds.coords[j].lat);
    }

    ClimateCall again("");
    again.c.replay(call.c.log());
    ASSERT_FALSE(again.run(file, '1').has_value()) << again.c.console();
    EXPECT_EQ(trimmed_lines(again.c.listing()), trimmed_lines(call.c.listing()));
    expect_same_data_set(again.ds, clean.ds);
  }
}

TEST(ClimateRecords, ARecordOutOfStepWithTheSlashesIsNamed) {
  // Three datasets, an empty line after each year record: dataset 1 is its title (line 1) and
  // 1901-1910 in lines 2, 4, ..., 20; dataset 3's 1909 and 1910 stand in lines 60 and 62.
  const std::string good = spaced(three_located(), "\n", true, true);
  const std::string record_1905 = split_records(good)[9];  // line 10
  const auto years = [](int first, int n) {
    return [first, n](const DataSet& ds, const std::string&) {
      EXPECT_EQ(ds.first_year, first);
      EXPECT_EQ(ds.years, n);
    };
  };
  const std::vector<RecordCase> cases{
      {"a year record missing, with its empty line", edit_line(edit_line(good, 11, std::nullopt), 10, std::nullopt),
       {"*** Climate dataset 1 (title line 1): record of 1906 (line 10) stands at 1905; later years may be misdated"},
       years(1901, 9)},
      {"a year record doubled, with its empty line", edit_line(good, 11, "\n" + record_1905 + "\n"),
       {"*** Climate dataset 1 (title line 1): record of 1905 (line 12) stands at 1906; later years may be misdated"},
       years(1901, 10)},
      {"a year record cut short", edit_line(good, 10, record_1905.substr(0, 40)),
       {"*** Climate dataset 1 (title line 1): the record of 1905 (line 10) ends before July: the values missing read "
        "as zero"},
       [](const DataSet& ds, const std::string&) { EXPECT_FLOAT_EXACT(ds.data(5, 7), 0.0f); }},
      // The slash after 1905 takes 1906 as it comes.
      {"an empty line missing among the year records", edit_line(good, 11, std::nullopt),
       {"*** Climate dataset 1 (title line 1): the blank record after 1905 (line 12) is passed over",
        "*** Climate dataset 1 (title line 1): record of 1907 (line 13) stands at 1906; later years may be misdated"},
       years(1901, 9)},
      // The slash after 1909 takes 1910, and no year record follows to tell of it.
      {"an empty line missing before a dataset's last year record", edit_line(good, 19, std::nullopt),
       {"*** Climate dataset 1 (title line 1): the record of 1910 (line 19) is passed over by a slash of the layout: "
        "the dataset ends at 1909"},
       years(1901, 9)},
      {"an empty line missing before the file's last year record", edit_line(good, 61, std::nullopt),
       {"*** Climate dataset 3 (title line 43): the record of 1910 (line 61) is passed over by a slash of the layout: "
        "the dataset ends at 1909"},
       years(1901, 9)},
  };
  for (const RecordCase& rc : cases) {
    SCOPED_TRACE(rc.name);
    ClimateCall call(typed_answers(3, "(i4,12f6.1/)"));
    ASSERT_FALSE(call.run(rc.file, '1').has_value()) << call.c.console();
    const std::string console = call.c.console();
    EXPECT_EQ(count_of(console, "***"), rc.warnings.size()) << console;
    EXPECT_EQ(count_of(call.c.listing(), "***"), rc.warnings.size()) << call.c.listing();
    for (const std::string& w : rc.warnings) {
      EXPECT_NE(console.find(" " + w + "\n"), std::string::npos) << console;
      EXPECT_NE(call.c.listing().find("\n         " + w + "\n"), std::string::npos) << call.c.listing();
    }
    rc.check(call.ds, console);
  }
}

TEST(ClimateRecords, ALineOfBlanksAndTabsIsABlankRecord) {
  // Put where an empty line stands, a line of tabs (and blanks) reads as the empty line does:
  // the same data set as the file without it, and the same lines, "***" among the year records,
  // none between datasets or at the end of the file.
  const std::string good = dataset("Station A", 1901, 10) + dataset("Station B", 1901, 10);
  ClimateCall clean("2\ny\n3\n111111111111\nN\n");
  ASSERT_FALSE(clean.run(good).has_value());
  const std::vector<std::pair<std::size_t, std::size_t>> places{{5, 1}, {11, 0}, {22, 0}};  // after line n, "***"
  for (const auto& [after, named] : places) {
    for (const std::string filler : {"\t", " \t\t  "}) {
      SCOPED_TRACE(std::to_string(after) + " [" + filler + "]");
      const std::string line = split_records(good)[after - 1];
      ClimateCall empty("2\ny\n3\n111111111111\nN\n");
      ASSERT_FALSE(empty.run(edit_line(good, after, line + "\n")).has_value());
      ClimateCall tabbed("2\ny\n3\n111111111111\nN\n");
      ASSERT_FALSE(tabbed.run(edit_line(good, after, line + "\n" + filler)).has_value()) << tabbed.c.console();
      EXPECT_EQ(tabbed.c.console(), empty.c.console());
      EXPECT_EQ(tabbed.c.listing(), empty.c.listing());
      EXPECT_EQ(count_of(tabbed.c.console(), "***"), named) << tabbed.c.console();
      expect_same_data_set(tabbed.ds, clean.ds);
    }
  }
}

TEST(ClimateRecords, ACutOfARealClimateFileIsReadWithoutAWord) {
  // Three datasets of divisional drought index, 1895-2020 (see PROVENANCE.md beside the file),
  // under the layouts that suit it: menu layout 3 and the same layout typed; with and without
  // the coordinates of the title records.
  std::ifstream in(std::filesystem::path(LUNVO_SOURCE_DIR) / "tests" / "input" / "data" / "climate" /
                   "pdsi_az_div01-03.yr12.txt");
  std::ostringstream text;
  text << in.rdbuf();
  ASSERT_EQ(split_records(text.str()).size(), 381u);
  for (const std::string layout : {"3\n", "5\n(i4,12f6.1)\n"}) {
    for (const char code : {'0', '1'}) {
      SCOPED_TRACE(layout + code);
      ClimateCall call("3\ny\n" + layout + "111111111111\nN\n");
      ASSERT_FALSE(call.run(text.str(), code).has_value()) << call.c.console();
      EXPECT_EQ(call.c.console().find("***"), std::string::npos) << call.c.console();
      EXPECT_EQ(call.c.listing().find("***"), std::string::npos) << call.c.listing();
      const DataSet& ds = call.ds;
      EXPECT_EQ(ds.first_year, 1895);
      EXPECT_EQ(ds.years, 126);
      EXPECT_EQ(ds.vars, 36);
      EXPECT_FLOAT_EXACT(ds.data(1, 1), 1.6f);     // division 01, January 1895
      EXPECT_FLOAT_EXACT(ds.data(126, 25), 1.2f);  // division 03, January 2020
      if (code == '1') {
        EXPECT_FLOAT_EXACT(ds.coords[12].lat, 35.6f);
        EXPECT_FLOAT_EXACT(ds.coords[12].lon, -110.8f);
      }
    }
  }
}

TEST(ClimateRecords, TheRealClimateFilesNameNoDamagedYearField) {
  const std::filesystem::path folder = std::filesystem::path(LUNVO_SHARED_DATA) / "real" / "climate";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no shared test data at " << folder;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path());
    std::ostringstream text;
    text << in.rdbuf();
    ++files;
    // Every menu layout, as many datasets as the file holds; a layout that does not suit the
    // file may stop the run, but no title is taken for a damaged year record.
    for (const char option : {'1', '2', '3', '4'}) {
      SCOPED_TRACE(entry.path().filename().string() + " option " + option);
      ClimateCall call(std::string("2000\ny\n") + option + "\n1\nN\n\n");
      call.run(text.str());
      EXPECT_EQ(call.c.console().find("year field"), std::string::npos) << call.c.console();
    }
  }
  EXPECT_GE(files, 6u);
}

// The sweep's fixture: `datasets` datasets (at most three) of `years` years from 1901 in the
// layout "(i4,12f6.1)", each a title (with its coordinates in columns 36-50 when `located`) and
// its year records. With `wide`, every value fills its six columns ("1234.5"), so that no blank
// parts the fields (positive values: one of -99.9 or less is missing, and takes its variable's
// mean, which a damaged record would move in every year).
struct ClimateFixture {
  const char* name;
  bool located;
  bool wide;
  int datasets;
  int years;
  SweepCounts counts;

  int lines_per_dataset() const { return years + 1; }

  std::vector<std::string> lines() const {
    const std::vector<std::vector<std::string>> titles = {
        {"Station A", " 35.7", "-113.8"}, {"Station B", " 32.3", "-110.6"}, {"Station C", " 36.1", "-108.2"}};
    std::string text;
    for (int d = 0; d < datasets; ++d) {
      const std::vector<std::string>& t = titles[static_cast<std::size_t>(d)];
      text += dataset(located ? title_at(t[0], t[1], t[2]) : t[0], 1901, years, [d, this](int r, int m) {
        const float tenths = 0.1f * static_cast<float>((r + m) % 10);
        if (wide) return static_cast<float>(1000 + (d * 840 + r * 120 + m * 7) % 8999) + tenths;
        return static_cast<float>((d * 84 + r * 12 + m) % 53 - 20) + tenths;
      });
    }
    return split_records(text);
  }

  // The file with blank lines before each title after the first and after the last year record,
  // as files may part their datasets and end: read as the clean file without a word.
  std::vector<SoundVariant> sound() const {
    const std::vector<std::string> separator{"", "   "};
    std::vector<std::string> parted;
    const std::vector<std::string> clean = lines();
    for (std::size_t k = 0; k < clean.size(); ++k) {
      if (k > 0 && k % static_cast<std::size_t>(lines_per_dataset()) == 0) {
        parted.insert(parted.end(), separator.begin(), separator.end());
      }
      parted.push_back(clean[k]);
    }
    parted.insert(parted.end(), separator.begin(), separator.end());
    return {{"blank lines between the datasets and after the last", parted}};
  }

  // Dataset d's months are variables 12d + 1 to 12d + 12 (one per month under the sweep's mask).
  SweepCells cells() const {
    SweepCells cells;
    for (int d = 0; d < datasets; ++d) {
      cells.held.emplace_back();  // the title
      for (int year = 1901; year < 1901 + years; ++year) {
        std::vector<Cell>& held = cells.held.emplace_back();
        for (int m = 1; m <= 12; ++m) held.push_back({12 * d + m, year});
      }
    }
    return cells;
  }

  // The rows that no line can name, with the reason.
  std::map<std::string, std::string> silent() const {
    const std::string first = "a dataset's first year record deleted: the dataset begins a year later, and no record "
                              "tells that one is missing";
    const std::string last = "a dataset's last year record deleted: the dataset ends a year earlier, and no record "
                             "tells that one is missing";
    const std::string separator = "a dataset's last year record blanked: a blank record before a title is passed "
                                  "over without a word, as files may part their datasets by blank lines";
    const std::string end = "the file's last record blanked: a blank record at the end of the file is passed over "
                            "without a word, as files may end in empty lines";
    std::map<std::string, std::string> rows;
    for (int d = 0; d < datasets; ++d) {
      const std::string first_year = "line " + std::to_string(d * lines_per_dataset() + 2);
      const std::string last_year = "line " + std::to_string((d + 1) * lines_per_dataset());
      rows[first_year + " deleted"] = first;
      rows[last_year + " deleted"] = last;
      rows[last_year + " blanked"] = d + 1 < datasets ? separator : end;
    }
    return rows;
  }

  // One run of the reader over a file of the sweep: the datasets in menu layout 3, one
  // variable per month, the common interval kept; or the replay of an old log.
  ReaderOutcome run(const std::string& text, const std::string* old_log) const {
    ClimateCall call(old_log != nullptr ? "" : std::to_string(datasets) + "\ny\n3\n111111111111\nN\n");
    if (old_log != nullptr) call.c.replay(*old_log);
    const std::optional<RunEnd> end = call.run(text, located ? '1' : '0');
    return outcome_of(call.ds, end ? end->status : 0, call.c.console(), call.c.listing(),
                      old_log != nullptr ? std::string() : call.c.log());
  }
};

TEST(ClimateSweep, EveryRecordDamagedAloneIsHarmlessNamedOrStops) {
  // The year field is columns 1-4; the later field is April's, columns 23-28.
  const SweepFields fields{.first_from = 1, .first_to = 4, .later_from = 23, .later_to = 28, .year_field = true};
  const std::vector<ClimateFixture> fixtures{
      {"climate, titled datasets", false, false, 3, 7, {41, 160, 0, 9}},
      {"climate, title-line coordinates", true, false, 3, 7, {36, 165, 0, 9}},
      {"climate, titled datasets, values filling their fields", false, true, 2, 5, {24, 74, 0, 6}},
  };
  for (const ClimateFixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    const SweepTally tally = sweep(
        [&f](const std::string& text, const std::string* old_log) { return f.run(text, old_log); }, f.lines(),
        fields, f.cells(), f.sound());
    expect_silent_rows(tally, f.silent(), f.name);
    expect_counts(tally, f.counts);
  }
}

TEST(ClimateMask, TheMostVariablesPerDatasetAreShownInFull) {
  // The block width is 24000 divided by the count of datasets.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1", "24000"}, {"24", "1000"}, {"25", "960"}, {"2000", " 12"}};
  for (const auto& [count, shown] : cases) {
    SCOPED_TRACE(count);
    ClimateCall call(count + (count == "1" ? "" : "\ny") + "\n3\n1\nN\n");
    ASSERT_FALSE(call.run(dataset("A", 1901, 5)).has_value()) << call.c.console();
    EXPECT_NE(call.c.console().find("\n The maximum number of climate variables per dataset is " + shown + "\n"),
              std::string::npos)
        << call.c.console();
  }
}

struct StopCase {
  std::string name;
  std::string answers;  // console answers, or the old log to replay when `replay`
  bool replay;
  std::string file;
  int col_capacity;
  std::string console;  // expected on the console ("" with `silent`)
  std::string listing;  // expected in the listing ("" when none)
};

TEST(ClimateStops, LimitsAndBadInputStopTheRunWithTheirMessages) {
  const std::string two_sets = dataset("A", 1901, 50) + dataset("B", 1960, 31);
  const std::vector<StopCase> cases = {
      {"more than 200 climatic years", "1\n3\n0000000000001\n", false, dataset("Long", 1801, 202),
       MAX_PREDICTANDS, "\n    *** Climate dataset    1 (title line 1) has over 200 climatic years ***\n\n",
       "\n         *** Climate dataset    1 (title line 1) has over 200 climatic years ***\n"},
      {"more variables than the block width", "2000\ny\n3\n1111111111111\n", false, dataset("Wide", 1901, 10),
       MAX_PREDICTANDS, "\n    *** Climate dataset    1 (title line 1) has 13 variables: more than the    12 per dataset ***\n\n",
       "\n         *** Climate dataset    1 (title line 1) has 13 variables: more than the    12 per dataset ***\n"},
      {"more variables in a dataset than the data matrix holds", "1\n3\n111111111111\n", false,
       dataset("Full", 1901, 10), 10, "\n    *** TOO MANY CLIMATE VARIABLES (MAX =    10) ***\n\n",
       "\n         *** TOO MANY CLIMATE VARIABLES (MAX =    10) ***\n"},
      {"more variables in all than the data matrix holds", "2\ny\n3\n111111\nN\n", false,
       dataset("A", 1901, 10) + dataset("B", 1901, 10), 10, "\n    *** TOO MANY CLIMATE VARIABLES (MAX =    10) ***\n\n",
       "\n         *** TOO MANY CLIMATE VARIABLES (MAX =    10) ***\n"},
      {"a mask spanning every year record", "1\n3\n0000111100000000\n", false, dataset("Short", 1901, 1),
       MAX_PREDICTANDS, "\n    *** Climate dataset    1 (title line 1) has    1 year records: the mask leaves no climatic year ***\n\n",
       "\n         *** Climate dataset    1 (title line 1) has    1 year records: the mask leaves no climatic year ***\n"},
      {"a variable missing in every year", "1\n3\n1\nN\n", false,
       dataset("Dry", 1901, 5, [](int r, int m) { return m == 1 ? -99.9f : plain_value(r, m); }), MAX_PREDICTANDS,
       "\n    *** Climate variable    1 is missing in every year: it has no mean ***\n\n",
       "\n         *** Climate variable    1 is missing in every year: it has no mean ***\n"},
      {"a sixth record that is not a year", "1\n3\n1\n\n", false, "t\nu\nv\nw\nx\ny\n" + dataset("", 1901, 5),
       MAX_PREDICTANDS, "\n    *** TOO MANY READ ERRORS IN SERIES #  1 ***\n\n", ""},
      // A typed layout that takes a record before the values, or the values from two records,
      // reads no year record alone: no value is taken from the wrong record.
      {"a typed layout that begins with a slash", "1\n5\n(/i4,12f6.1)\n1\n\n", false,
       spaced(dataset("", 1901, 6), "\n", true, true), MAX_PREDICTANDS,
       "\n    *** TOO MANY READ ERRORS IN SERIES #  1 ***\n\n", ""},
      {"a typed layout with a slash between values", "1\n5\n(i4,6f6.1/6f6.1)\n1\n\n", false,
       spaced(dataset("", 1901, 6), "\n", true, true), MAX_PREDICTANDS,
       "\n    *** TOO MANY READ ERRORS IN SERIES #  1 ***\n\n", ""},
      {"a mask without a month", "1\n3\n000000000000\n", false, dataset("A", 1901, 5), MAX_PREDICTANDS,
       ">\n    *** Bad mask! no months selected! ***\n", ""},
      {"a mask beginning with a blank", "1\n3\n 1\n", false, dataset("A", 1901, 5), MAX_PREDICTANDS,
       ">\n    *** Bad mask! no months selected! ***\n", ""},
      {"a file without a dataset", "1\n3\n1\n", false, "", MAX_PREDICTANDS,
       "\n    *** No climate dataset was read from the file ***\n\n",
       "\n         *** No climate dataset was read from the file ***\n"},
      {"no dataset covers the years typed", "2\ny\n3\n1\nY\n1901\n1990\n", false, two_sets, MAX_PREDICTANDS,
       "\n Number of datasets retained:               0\n", ""},
      {"a replayed count of 0", " Number of climate datasets          0\n", true, dataset("A", 1901, 5),
       MAX_PREDICTANDS, "\n    *** Number of climate datasets     0 is not 1 to 2000 ***\n\n",
       "\n         *** Number of climate datasets     0 is not 1 to 2000 ***\n"},
      {"a replayed count above the capacity", " Number of climate datasets       2001\n", true,
       dataset("A", 1901, 5), MAX_PREDICTANDS, "\n    *** Number of climate datasets  2001 is not 1 to 2000 ***\n\n",
       "\n         *** Number of climate datasets  2001 is not 1 to 2000 ***\n"},
  };
  for (const StopCase& sc : cases) {
    SCOPED_TRACE(sc.name);
    ClimateCall call(sc.replay ? "" : sc.answers, sc.col_capacity);
    if (sc.replay) call.c.replay(sc.answers);
    const std::optional<RunEnd> end = call.run(sc.file);
    ASSERT_TRUE(end.has_value()) << call.c.console();
    EXPECT_EQ(end->status, kStatusFailed);
    EXPECT_EQ(end->message, "");
    const std::string console = call.c.console();
    EXPECT_NE(console.find(sc.console), std::string::npos) << console;
    // The message is the last thing the run shows.
    EXPECT_EQ(console.substr(console.size() - std::min(console.size(), sc.console.size())), sc.console);
    if (!sc.listing.empty()) {
      EXPECT_NE(call.c.listing().find(sc.listing), std::string::npos) << call.c.listing();
    }
  }
  // Exactly 200 climatic years fit.
  ClimateCall fits("1\n3\n0000000000001\nN\n");
  ASSERT_FALSE(fits.run(dataset("Long", 1801, 201)).has_value()) << fits.c.console();
  EXPECT_EQ(fits.ds.years, 200);
  EXPECT_EQ(fits.ds.first_year, 1801);
}

TEST(ClimateHelp, FivePagesOrFewerThenTheMaskQuestionAgain) {
  // "h" at the mask, Return at every "More help?" and at the closing pause.
  ClimateCall call("1\n3\nh\n\n\n\n\n\n1\nN\n");
  ASSERT_FALSE(call.run(dataset("A", 1901, 5)).has_value()) << call.c.console();
  const std::string console = call.c.console();
  EXPECT_EQ(count_of(console, "\n    More help? Y/N: "), 4u);
  EXPECT_EQ(count_of(console, "Enter the climate mask (h for help, / to exit):"), 2u);
  EXPECT_NE(console.find(">\n    The climate mask controls the kinds of climatic years\n"
                         "    or seasons that are used for analysis. Dendroclimatic\n"),
            std::string::npos)
      << console;
  EXPECT_NE(console.find("    generated. Here are some examples.\n\n    A 16-month dendroclimatic year"), std::string::npos);
  EXPECT_NE(console.find("    the current August looks like:\n\n"
                         " JFMAMJJASONDJFMAMJJASONDJFMAMJJASONDJFMAMJJASONDJFMAMJJASOND\n"
                         " 00001111111111111111\n\n"
                         "    Note that zeroes MUST pad out"),
            std::string::npos);
  EXPECT_NE(console.find(" 0000111100000000000000000\n\n"
                         "    because now the 0s extend into the 3rd year.\n\n"
                         "    I hope this is enough information to help you out.\n\n"
                         "\n The maximum number of climate variables per dataset is 24000\n"),
            std::string::npos)
      << console;
  for (const char* example : {"00001112111211121112", "00001113111311131113", "00003333111311133333",
                              "00001111000000001111", "00001122002002001112", "0000111100000000\n"}) {
    EXPECT_NE(console.find(std::string("SOND\n ") + example), std::string::npos) << example;
  }
  const std::string log = call.c.log();
  EXPECT_EQ(log.find("help"), std::string::npos);
  EXPECT_EQ(call.c.listing().find("Dendroclimatic"), std::string::npos);

  // "N" after the first page ends the help.
  ClimateCall brief("1\n3\nH\nn\n1\nN\n");
  ASSERT_FALSE(brief.run(dataset("A", 1901, 5)).has_value());
  EXPECT_EQ(count_of(brief.c.console(), "More help? Y/N: "), 1u);
  EXPECT_EQ(brief.c.log(), log);
}

}  // namespace
}  // namespace lunvo::testing
