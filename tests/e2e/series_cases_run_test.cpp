// Whole runs with the sequential series and casewise readers on both sides: a series file
// written from the real chronologies (each series with a title line and a layout of its own)
// and casewise tables of real station precipitation, read as predictors and as predictands,
// their raw intermediate files, the run going on to the calibration period, and the replays.
// Also: a data set that comes out empty ends its replay the same way as the run that logged it,
// for these readers and for the tree-ring reader.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/files.h"
#include "support/sandbox.h"
#include "support/tree_files.h"

namespace lunvo::testing {
namespace {

// Start, interactive log, intermediate files saved, no southern-hemisphere rings, the title.
const std::string kStart = "\nN\ny\nn\nReaders\n";

// Index values x 1000 by year from a chronology in the Tucson index layout "(A6,I4,10(I4,I3))":
// field f of a record stands for the year of the record's decade plus f.
std::map<int, int> chronology(const std::string& path) {
  std::map<int, int> values;
  for (const std::string& line : split_records(shared_file(path))) {
    if (line.size() < 10) continue;
    const int year = std::stoi(line.substr(6, 4));
    const int decade = year - ((year % 10) + 10) % 10;
    for (int f = 0; f < 10 && 10 + 7 * f + 4 <= static_cast<int>(line.size()); ++f) {
      const int v = std::stoi(line.substr(static_cast<std::size_t>(10 + 7 * f), 4));
      if (v < 9990) values[decade + f] = v;
    }
  }
  return values;
}

// Monthly precipitation of one station from ppt_CRU.csv: 12 values by year.
std::map<int, std::array<int, 12>> station(const std::string& id) {
  std::map<int, std::array<int, 12>> months;
  for (const std::string& line : split_records(shared_file("real/climate/ppt_CRU.csv"))) {
    std::vector<std::string> cells;
    std::size_t from = 0;
    for (std::size_t at = line.find(','); ; at = line.find(',', from)) {
      cells.push_back(line.substr(from, at == std::string::npos ? std::string::npos : at - from));
      if (at == std::string::npos) break;
      from = at + 1;
    }
    if (cells.size() != 17 || cells[2] != "\"" + id + "\"") continue;
    std::array<int, 12>& m = months[std::stoi(cells[4])];
    for (std::size_t k = 0; k < 12; ++k) m[k] = std::stoi(cells[5 + k]);
  }
  return months;
}

std::string printed(const char* layout, double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, layout, v);
  return buf;
}

// The values of the years first to last, `per_record` to a record, each printed with `layout`.
std::string series_records(const std::map<int, int>& v, int first, int last, int per_record, const char* layout,
                           double scale) {
  std::string text;
  int n = 0;
  for (int y = first; y <= last; ++y) {
    text += printed(layout, v.at(y) * scale);
    if (++n % per_record == 0 || y == last) text += "\n";
  }
  return text;
}

// Casewise records: per year the station's months from `month` on (`count` of them), each
// printed with `layout`, after `lead` blanks.
std::string case_records(const std::map<int, std::array<int, 12>>& s, int first, int last, int month, int count,
                         const char* layout, int lead) {
  std::string text;
  for (int y = first; y <= last; ++y) {
    text += std::string(static_cast<std::size_t>(lead), ' ');
    for (int k = 0; k < count; ++k) text += printed(layout, s.at(y)[static_cast<std::size_t>(month - 1 + k)]);
    text += "\n";
  }
  return text;
}

// One row of a raw intermediate file: "(i5,10000f8.3)".
std::string intermediate_row(int year, const std::vector<double>& values) {
  std::string row = right_justified(year, 5);
  for (double v : values) row += printed("%8.3f", v);
  return row + "\n";
}

const char* const kGuardX = "*** The predictor data set holds no variables or no years ***";

// Point-by-point regression and its options (every predictor, all components, the t-statistic
// with a blank cut-off, short output), a Return for each pause after a model and one for the
// verification output length (short).
const std::string kRegression = "1\n1.0\n2\n4\n1\n\nS\n\n\n\n";

// The run and its replay end alike, with the same listing.
void expect_replay_alike(const Sandbox& box, const RunResult& typed) {
  const std::string listing = box.listing_after_title();
  const std::string log = box.read("lunvoOSX_log.txt");
  const RunResult again = box.replay(log);
  EXPECT_EQ(again.status, typed.status) << again.console;
  EXPECT_EQ(box.listing_after_title(), listing);
}

TEST(SeriesCasesRun, SeriesPredictorsAndCasewisePredictands) {
  LUNVO_REQUIRE_SHARED_DATA();
  const std::map<int, int> az568 = chronology("real/crn/az568.crn");
  const std::map<int, int> nm580 = chronology("real/crn/nm580.crn");
  const std::map<int, int> az571 = chronology("real/crn/az571.crn");
  const auto ppt568 = station("AZ568");
  const auto ppt571 = station("AZ571");

  Sandbox box;
  box.put("series.txt", "AZ568 Griffin - Black River, indices\n" +
                            series_records(az568, 1801, 2000, 10, "%7.3f", 0.001) +
                            "NM580 El Malpais, indices\n" + series_records(nm580, 1851, 2004, 8, "%8.4f", 0.001) +
                            "AZ571 Douglas Canyon, index x 1000\n" +
                            series_records(az571, 1820, 1990, 12, "%6.0f", 1.0));
  box.put("cases.txt", "AZ568 precipitation, January to June\n" + case_records(ppt568, 1901, 2000, 1, 6, "%7.0f", 0) +
                           case_records(ppt571, 1911, 2019, 7, 6, "%6.0f", 2));
  const std::string predictors = "series.txt\n4\n\n3\nN\n1801\n2000\n(10F7.3)\n1851\n2004\n(8F8.4)\n1820\n1990\n(12F6.0)\n\n";
  const std::string predictands = "cases.txt\n5\n\n2\n6\n100\n1901\n(6F7.0)\n6\n109\n1911\n(2X,6F6.0)\n\n";
  const RunResult r = box.run(kStart + predictors + "\n\n" + predictands + "\n\n1921\n1980\n" + kRegression);
  EXPECT_EQ(r.status, 0) << r.console;

  EXPECT_NE(r.console.find("\n Data titles:\n AZ568 Griffin - Black River, indices"), std::string::npos) << r.console;
  EXPECT_NE(r.console.find("\n Common period is 1851-1990   140 years\n"), std::string::npos);
  EXPECT_NE(r.console.find("\n Common period of retained series: 1851 - 1990\n Number of retained series:     3\n"),
            std::string::npos);
  EXPECT_NE(r.console.find("\n Data title:\n AZ568 precipitation, January to June"), std::string::npos);
  EXPECT_NE(r.console.find("\n   6 Variables and  100 cases read in\n"), std::string::npos);
  EXPECT_NE(r.console.find("\n   6 Variables and  109 cases read in\n"), std::string::npos);
  EXPECT_NE(r.console.find("\n Common period is 1911-2000    90 cases\n"), std::string::npos);
  EXPECT_NE(r.console.find("\n Predictors-Predictand common period: 1911 - 1990     80 years\n"), std::string::npos)
      << r.console;
  const std::string listing = box.read("lunvoOSX_out.txt");
  EXPECT_NE(listing.find("         For the calibration period:\n"), std::string::npos);
  EXPECT_NE(listing.find("\n         Series   2:\n         Series     2: NM580 El Malpais, indices"),
            std::string::npos)
      << listing;

  // The raw intermediate files: the three series over 1851-1990, the twelve months over
  // 1911-2000.
  const std::vector<std::string> ind = split_records(box.read("lunvoOSX_ind_series.txt"));
  ASSERT_EQ(ind.size(), 141u);
  EXPECT_EQ(ind[0], " year       1       2       3");
  for (int year : {1851, 1990}) {
    EXPECT_EQ(ind[static_cast<std::size_t>(year - 1850)] + "\n",
              intermediate_row(year, {az568.at(year) * 0.001, nm580.at(year) * 0.001, az571.at(year) * 1.0}));
  }
  const std::vector<std::string> dep = split_records(box.read("lunvoOSX_dep_cases.txt"));
  ASSERT_EQ(dep.size(), 91u);
  for (int year : {1911, 2000}) {
    std::vector<double> months;
    for (int k = 0; k < 6; ++k) months.push_back(ppt568.at(year)[static_cast<std::size_t>(k)]);
    for (int k = 6; k < 12; ++k) months.push_back(ppt571.at(year)[static_cast<std::size_t>(k)]);
    EXPECT_EQ(dep[static_cast<std::size_t>(year - 1910)] + "\n", intermediate_row(year, months));
  }

  // The reader lines of the log, and its replay.
  const std::string log = box.read("lunvoOSX_log.txt");
  EXPECT_NE(log.find(" Sequential data option:             4\n"
                     " No series coordinates data:         0\n"
                     " Series coordinates format:       None\n"
                     " Number of series:                   3\n"
                     " Same years and format               N\n"
                     " Series     1:\n"
                     " First year:                      1801\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" Casewise datasets:                  2\n"), std::string::npos);
  expect_replay_alike(box, r);
  EXPECT_EQ(split_records(box.read("lunvoOSX_ind_series.txt")), ind);
  EXPECT_EQ(split_records(box.read("lunvoOSX_dep_cases.txt")), dep);
}

TEST(SeriesCasesRun, CasewisePredictorsAndSeriesPredictands) {
  LUNVO_REQUIRE_SHARED_DATA();
  const auto ppt568 = station("AZ568");
  const auto ppt571 = station("AZ571");
  const std::map<int, int> az568 = chronology("real/crn/az568.crn");
  const std::map<int, int> az571 = chronology("real/crn/az571.crn");

  Sandbox box;
  box.put("cases.txt", "station AZ568\n" + case_records(ppt568, 1901, 2019, 1, 12, "%5.0f", 0) + "station AZ571\n" +
                           case_records(ppt571, 1901, 2019, 1, 12, "%5.0f", 0));
  box.put("series.txt", series_records(az568, 1901, 2000, 10, "%7.3f", 0.001) +
                            series_records(az571, 1901, 2000, 10, "%7.3f", 0.001));
  const std::string predictors = "cases.txt\n5\n\n2\n12\n119\n1901\n(12F5.0)\n12\n119\n1901\n(12F5.0)\n\n";
  const std::string predictands = "series.txt\n4\n\n2\nY\n1901\n2000\n(10F7.3)\n\n";
  const RunResult r = box.run(kStart + predictors + "\n\n" + predictands + "\n\n1931\n1990\n" + kRegression);
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find("\n Common period is 1901-2019   119 cases\n"), std::string::npos) << r.console;
  EXPECT_NE(r.console.find("\n     2 Series of length  100 read in\n"), std::string::npos);
  EXPECT_NE(r.console.find("\n Predictors-Predictand common period: 1901 - 2000    100 years\n"), std::string::npos);

  const std::vector<std::string> ind = split_records(box.read("lunvoOSX_ind_cases.txt"));
  ASSERT_EQ(ind.size(), 120u);
  std::vector<double> row;
  for (int k = 0; k < 12; ++k) row.push_back(ppt568.at(2019)[static_cast<std::size_t>(k)]);
  for (int k = 0; k < 12; ++k) row.push_back(ppt571.at(2019)[static_cast<std::size_t>(k)]);
  EXPECT_EQ(ind[119] + "\n", intermediate_row(2019, row));
  const std::vector<std::string> dep = split_records(box.read("lunvoOSX_dep_series.txt"));
  ASSERT_EQ(dep.size(), 101u);
  EXPECT_EQ(dep[1] + "\n", intermediate_row(1901, {az568.at(1901) * 0.001, az571.at(1901) * 0.001}));
  expect_replay_alike(box, r);
}

// An empty line within a case of a casewise file of two records per case: the run reads the
// clean file's numbers, and the line is named on console and listing.
TEST(SeriesCasesRun, AnEmptyLineWithinACaseIsPassedOverAndNamed) {
  std::vector<std::string> lines{"Six stations, two records per year"};
  for (int year = 1901; year <= 1980; ++year) {
    std::string first;
    std::string second;
    for (int k = 0; k < 3; ++k) {
      first += printed("%8.2f", 10.0 + ((year * 37 + k * 11) % 97) * 0.25);
      second += printed("%8.2f", 20.0 + ((year * 53 + k * 7) % 89) * 0.5);
    }
    lines.push_back(first);
    lines.push_back(second);
  }
  std::vector<std::string> damaged = lines;
  damaged.insert(damaged.begin() + 50, "");  // after line 50, the first record of case 25

  const std::string answers = kStart + "x.crn\n2\n\n\n\n\ncases.txt\n5\n\n1\n6\n80\n1901\n(3F8.2/3F8.2)\n\n" +
                              "\n\n1921\n1980\n" + kRegression + std::string(8, '\n');
  const std::string named = "*** Casewise dataset 1: blank record (line 51) passed over within case 25";
  std::map<std::string, std::string> files[2];
  std::string consoles[2];
  std::string listings[2];
  for (int d = 0; d < 2; ++d) {
    SCOPED_TRACE(d == 0 ? "clean" : "damaged");
    Sandbox box;
    put_example_chronologies(box);
    box.put("cases.txt", joined_lines(d == 0 ? lines : damaged));
    const RunResult r = box.run(answers);
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(r.console.ends_with(" Finished with non-prewhitened lunvoOSX reconstructions\n"));
    consoles[d] = r.console;
    listings[d] = box.listing_after_title();
    files[d] = box.files_starting("lunvoOSX_");
    files[d].erase("lunvoOSX_out.txt");
    files[d].erase("lunvoOSX_log.txt");
    if (d == 1) expect_replay_alike(box, r);
  }
  // Every file the run wrote is the clean run's; console and listing differ by the line alone.
  EXPECT_EQ(files[1], files[0]);
  const std::size_t on_console = consoles[1].find(" " + named + "\n");
  ASSERT_NE(on_console, std::string::npos) << consoles[1];
  EXPECT_EQ(consoles[1].erase(on_console, named.size() + 2), consoles[0]);
  const std::size_t on_listing = listings[1].find("\n         " + named + "\n");
  ASSERT_NE(on_listing, std::string::npos) << listings[1];
  EXPECT_EQ(listings[1].erase(on_listing + 1, named.size() + 10), listings[0]);
}

// A file written with an empty line after each record, read with a layout that ends in a slash:
// the run writes the files of the single-spaced file read without the slash, without a word.
TEST(SeriesCasesRun, ADoubleSpacedFileReadWithASlashWritesTheFilesOfTheSingleSpacedOne) {
  const auto value = [](int year, int k) { return 10.0 + ((year * 37 + k * 11) % 97) * 0.25; };
  // Casewise: 90 cases of 6 values from 1901. Series: three titled series of 1901 to `last`,
  // 10 values to a record.
  const auto casewise = [&](bool spaced) {
    std::string text;
    for (int year = 1901; year <= 1990; ++year) {
      for (int k = 0; k < 6; ++k) text += printed("%8.2f", value(year, k));
      text += spaced ? "\n\n" : "\n";
    }
    return text;
  };
  const auto series = [&](bool spaced, int last) {
    std::string text;
    for (int s = 0; s < 3; ++s) {
      text += "Site " + std::to_string(s + 1) + "\n";
      for (int year = 1901; year <= last; ++year) {
        text += printed("%7.3f", value(year, s) * 0.1);
        if ((year - 1900) % 10 == 0 || year == last) text += spaced ? "\n\n" : "\n";
      }
    }
    return text;
  };
  struct Case {
    const char* name;
    std::string single;
    std::string spaced;
    std::string answers;  // with the layout as "%"
  };
  const std::vector<Case> cases{
      {"casewise, every case", casewise(false), casewise(true), "5\n\n1\n6\n90\n1901\n%\n"},
      {"casewise, fewer cases than the file holds", casewise(false), casewise(true), "5\n\n1\n6\n70\n1911\n%\n"},
      {"series whose last records are full", series(false, 1990), series(true, 1990),
       "4\n\n3\nY\n1901\n1990\n%\n"},
      {"series whose last records are short", series(false, 1985), series(true, 1985),
       "4\n\n3\nY\n1901\n1985\n%\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool cased = c.answers[0] == '5';
    std::map<std::string, std::string> files[2];
    for (int d = 0; d < 2; ++d) {
      std::string answers = c.answers;
      answers.replace(answers.find('%'), 1, d == 0 ? (cased ? "(6F8.2)" : "(10F7.3)") : (cased ? "(6F8.2/)" : "(10F7.3/)"));
      Sandbox box;
      put_example_chronologies(box);
      box.put("y.txt", d == 0 ? c.single : c.spaced);
      const RunResult r = box.run(kStart + "x.crn\n2\n\n\n\n\ny.txt\n" + answers + "\n\n\n1921\n1980\n" + kRegression +
                                  std::string(8, '\n'));
      ASSERT_EQ(r.status, 0) << r.console;
      EXPECT_TRUE(r.console.ends_with(" Finished with non-prewhitened lunvoOSX reconstructions\n")) << r.console;
      EXPECT_EQ(r.console.find("*** "), std::string::npos) << r.console;
      files[d] = box.files_starting("lunvoOSX_");
      files[d].erase("lunvoOSX_out.txt");
      files[d].erase("lunvoOSX_log.txt");
      if (d == 1) expect_replay_alike(box, r);
    }
    EXPECT_EQ(files[1], files[0]);
  }
}

TEST(SeriesCasesRun, AnEmptyDataSetEndsItsReplayLikeTheRunThatLoggedIt) {
  struct Case {
    std::string name;
    std::string content;
    std::string answers;  // from the data kind on
  };
  std::vector<Case> cases{
      {"series: a period that keeps no series", "A\n    1    2\nB\n    3    4\n", "4\n\n2\nY\n1901\n1902\n(2F5.0)\nn\n1850\n1860\n"},
      {"cases: a dataset of no cases", "    1\n", "5\n\n2\n1\n0\n\n(F5.0)\n1\n1\n\n(F5.0)\n\n"},
  };
  if (shared_data_available()) {
    for (const char* f : {"az587", "az588", "nm596", "nm601", "nm602"}) {
      cases.push_back({std::string("trees: no-end-marker/") + f, shared_file(std::string("real/crn/no-end-marker/") + f + ".crn"),
                       "2\n\n"});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.put("x.txt", c.content);
    const RunResult r = box.run(kStart + "x.txt\n" + c.answers);
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_NE(r.console.find(kGuardX), std::string::npos) << r.console;
    const std::string log = box.read("lunvoOSX_log.txt");
    const RunResult again = box.replay(log);
    EXPECT_EQ(again.status, 1) << again.console;
    EXPECT_NE(again.console.find(kGuardX), std::string::npos) << again.console;
  }
}

}  // namespace
}  // namespace lunvo::testing
