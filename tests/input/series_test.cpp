// The sequential series reader: typed layouts over several records, title records, the three
// paths of the same-years answer, back answers and typed periods, the retention, the recovery
// after a sixth unreadable record, the capacities in both modes, and every interactive log
// replaying to the same data set.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/run_end.h"
#include "common/text.h"
#include "input/readers.h"
#include "support/damage_sweep.h"
#include "support/data_set.h"
#include "support/scripted_io.h"
#include "support/tree_files.h"

namespace lunvo {
namespace {

using testing::count_of;
using testing::right_justified;
using testing::ScriptedIo;
using testing::stop_of;

constexpr int kRows = 200;
constexpr int kColumns = 10;

// A record of the values, each right-justified in `width` columns.
std::string rec(int width, const std::vector<std::string>& values) {
  std::string r;
  for (const std::string& v : values) r += std::string(static_cast<std::size_t>(width) - v.size(), ' ') + v;
  return r + "\n";
}

// How the line that names the records left after the last untitled series ends.
const std::string kMoreThanAsked = ", or the file hold more than was asked for";

// One call of the reader over a data file, with a scripted console or an old log file. Names
// hold a stale text before the call, as after an earlier data set.
class SeriesRun : public ScriptedIo {
 public:
  using ScriptedIo::ScriptedIo;

  void read(std::string_view content) {
    for (std::string& name : ds.names) name = padded("stale name", NAME_LENGTH);
    dir().put("data.txt", content);
    ASSERT_TRUE(file_.open(dir().path("data.txt")));
    end = stop_of([&] { series(io, ds, file_, lists_); });
  }

  std::vector<float> column(int j) const { return testing::column_of(ds, j); }

  DataSet ds{kRows, kColumns};
  std::optional<RunEnd> end;

 private:
  ReaderLists lists_;
  InFile file_;
};

// Replays the log of the interactive run over the same file (with `console` for what is asked
// at the console in both modes) and expects the same data set, listing and end.
void expect_replays_alike(SeriesRun& run, std::string_view content, std::string console = "") {
  SeriesRun again(std::move(console));
  again.replay(run.log());
  again.read(content);
  ASSERT_EQ(again.end.has_value(), run.end.has_value()) << again.console();
  if (run.end) {
    EXPECT_EQ(again.end->status, run.end->status);
    EXPECT_EQ(again.end->message, run.end->message);
  }
  EXPECT_EQ(again.listing(), run.listing());
  testing::expect_same_data_set(again.ds, run.ds);
}

// Expects the "***" lines of the run to be `named`, each written exactly once to the console
// (where it may follow a prompt left open) and once to the listing.
void expect_named_once(SeriesRun& run, const std::vector<std::string>& named) {
  const std::string console = run.console();
  const std::string listing = "\n" + run.listing();
  EXPECT_EQ(count_of(console, "***"), named.size()) << console;
  EXPECT_EQ(count_of(listing, "***"), named.size()) << listing;
  for (const std::string& line : named) {
    EXPECT_EQ(count_of(console, " " + line + "\n"), 1u) << line << "\n" << console;
    EXPECT_EQ(count_of(listing, "\n         " + line + "\n"), 1u) << line << "\n" << listing;
  }
}

std::vector<float> range_of(float from, float to, float step = 1.0f) {
  std::vector<float> v;
  for (float x = from; x <= to; x += step) v.push_back(x);
  return v;
}

// ---------------------------------------------------------------------------------------------
// One series: layouts, titles

struct LayoutCase {
  const char* name;
  std::string content;
  std::string answers;
  std::vector<float> values;
  std::string title;  // the series name; blank when the series has no title
};

TEST(Series, TypedLayoutsReadTheirValuesOverSeveralRecords) {
  const std::vector<LayoutCase> cases{
      {"reversion to the start: 12 values of 5 per record",
       "Ice core A\n" + rec(5, {"1.0", "2.0", "3.0", "4.0", "5.0"}) + rec(5, {"6.0", "7.0", "8.0", "9.0", "10.0"}) +
           rec(5, {"11.0", "12.0"}),
       "1\n1901\n1912\n(5F5.1)\n\n", range_of(1, 12), "Ice core A"},
      {"reversion to the last group, implied decimals",
       "Coral B\n" + rec(5, {"10", "20", "30"}) + rec(5, {"40", "50", "60", "70"}) + rec(5, {"80", "90", "100"}),
       "1\n1901\n1910\n(3F5.1/(4F5.1))\n\n", range_of(1, 10), "Coral B"},
      {"a title of digits only is read as data", rec(5, {"1", "2"}) + rec(5, {"3", "4"}),
       "1\n1901\n1904\n(2F5.0)\n\n", range_of(1, 4), ""},
      {"an unreadable record among the values is the title; the values start after it",
       rec(5, {"9", "9"}) + "a note in the series\n" + rec(5, {"1", "2"}) + rec(5, {"3", "4"}),
       "1\n1901\n1904\n(2F5.0)\n\n", range_of(1, 4), "a note in the series"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    SeriesRun run(c.answers);
    run.read(c.content);
    ASSERT_FALSE(run.end) << run.console();
    EXPECT_EQ(run.ds.vars, 1);
    EXPECT_EQ(run.ds.first_year, 1901);
    EXPECT_EQ(run.column(1), c.values);
    EXPECT_EQ(run.ds.names[0], padded(c.title, NAME_LENGTH));
    EXPECT_EQ(run.ds.names[1], padded("stale name", NAME_LENGTH)) << "names past the count are left alone";
    if (c.title.empty()) {
      EXPECT_EQ(run.console().find("Data titles:"), std::string::npos);
    } else {
      EXPECT_NE(run.console().find("\n Data titles:\n " + c.title + "\n"), std::string::npos)
          << run.console();
      EXPECT_NE(run.listing().find("\n         Data titles:\n         Series     1: " + padded(c.title, 60) + "\n"),
                std::string::npos)
          << run.listing();
    }
    expect_replays_alike(run, c.content);
  }
}

// ---------------------------------------------------------------------------------------------
// Two series: the same-years answer

// Series A 1900-1905 in one record of six values, series B 1902-1907 in records of three.
const std::string kTwoSeries = "Series A title\n" + rec(5, {"1", "2", "3", "4", "5", "6"}) + "Series B title\n" +
                               rec(6, {"1.25", "2.25", "3.25"}) + rec(6, {"4.25", "5.25", "6.25"});

TEST(Series, TheSameYearsAnswerAsksOnceOrPerSeriesWithOrWithoutHeadings) {
  struct Case {
    const char* name;
    std::string answers;
    std::string log;  // the reader's lines
    bool headings;
    bool summary;
  };
  const std::string per_series = "1900\n1905\n(6F5.0)\n1902\n1907\n(3F6.2)\n\n";
  const std::string per_series_log =
      " First year:                      1900\n"
      " Last year:                       1905\n"
      " Data format:                     (6F5.0)                                 \n";
  const std::string second_log =
      " First year:                      1902\n"
      " Last year:                       1907\n"
      " Data format:                     (3F6.2)                                 \n";
  const std::vector<Case> cases{
      {"N: per series, with headings", "2\nN\n" + per_series,
       " Number of series:                   2\n Same years and format               N\n Series     1:\n" +
           per_series_log + " Series     2:\n" + second_log + " COMMON PERIOD OKAY:                 Y\n",
       true, false},
      {"n: the same as N", "2\nn\n" + per_series,
       " Number of series:                   2\n Same years and format               n\n Series     1:\n" +
           per_series_log + " Series     2:\n" + second_log + " COMMON PERIOD OKAY:                 Y\n",
       true, false},
      {"any other answer: per series, without headings", "2\n\n" + per_series,
       " Number of series:                   2\n Same years and format                \n" + per_series_log + second_log +
           " COMMON PERIOD OKAY:                 Y\n",
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeriesRun run(c.answers);
    run.read(kTwoSeries);
    ASSERT_FALSE(run.end) << run.console();
    EXPECT_EQ(run.log(), c.log);
    // The common period 1902-1905: series A from its third value on.
    EXPECT_EQ(run.ds.first_year, 1902);
    EXPECT_EQ(run.ds.years, 4);
    EXPECT_EQ(run.ds.vars, 2);
    EXPECT_EQ(run.column(1), range_of(3, 6));
    EXPECT_EQ(run.column(2), range_of(1.25f, 4.25f));
    EXPECT_EQ(run.ds.names[1], padded("Series B title", NAME_LENGTH));
    const std::string listing = run.listing();
    EXPECT_EQ(count_of(run.console(), "\n Series     "), c.headings ? 2u : 0u);
    EXPECT_EQ(count_of(listing, "\n         Series   2:\n"), c.headings ? 1u : 0u);
    const std::string block =
        "         First year:                        1902\n"
        "         Last year:                         1907\n"
        "         Number of years:                      6\n"
        "         Data format:                       (3F6.2)";
    EXPECT_EQ(count_of(listing, block), c.headings ? 1u : 0u) << listing;
    EXPECT_EQ(listing.find("Data titles:"), std::string::npos) << "only with the same-years answer Y";
    EXPECT_EQ(listing.find("time series"), std::string::npos);
    EXPECT_NE(run.console().find("\n Common period is 1902-1905     4 years\n"), std::string::npos);
    EXPECT_NE(listing.find("\n         Common period of retained series: 1902 - 1905\n"
                           "         Number of retained series:     2\n"),
              std::string::npos);
    expect_replays_alike(run, kTwoSeries);
  }
}

TEST(Series, TheSameYearsAnswerYAsksOnceAndListsASummary) {
  const std::string content = "Ice\n" + rec(5, {"1", "2", "3"}) + "Coral\n" + rec(5, {"4", "5", "6"}) +
                              "Index\n" + rec(5, {"7", "8", "9"});
  SeriesRun run("3\ny\n1901\n1903\n(3F5.0)\n\n");
  run.read(content);
  ASSERT_FALSE(run.end) << run.console();
  EXPECT_EQ(run.ds.vars, 3);
  EXPECT_EQ(run.column(3), range_of(7, 9));
  EXPECT_EQ(count_of(run.console(), "First year"), 1u);
  EXPECT_NE(run.console().find("\n Data titles:\n Ice"), std::string::npos);
  EXPECT_NE(run.console().find("\n     3 Series of length    3 read in\n"), std::string::npos);
  EXPECT_NE(run.listing().find("\n         Data titles:\n"
                               "         Series     1: Ice"),
            std::string::npos);
  EXPECT_NE(run.listing().find("\n         Data type:                         time series\n"
                               "         First year:                        1901\n"
                               "         Last year:                         1903\n"
                               "         Number of years:                      3\n"
                               "         Data format:                       (3F5.0)                                 \n"
                               "         Number of series:                     3\n"),
            std::string::npos)
      << run.listing();
  expect_replays_alike(run, content);
}

// ---------------------------------------------------------------------------------------------
// Back answers, typed periods, retention

TEST(Series, BackAnswersAndPeriodsOfNoYearsLogOnlyWhatWasAccepted) {
  // Series 1: "b" at the last year, a last year before the first, "b" at the format. Then the
  // new common period: a last year before the first, "b" at the new last year.
  SeriesRun run("2\nN\n1800\nb\n1900\n1899\n1905\nb\n1906\n(7F5.0)\n"
                "1902\n1907\n(3F6.2)\n"
                "n\n1903\n1902\nB\n1903\n1904\n");
  const std::string content = "Series A title\n" + rec(5, {"1", "2", "3", "4", "5", "6", "7"}) + kTwoSeries.substr(kTwoSeries.find("Series B"));
  run.read(content);
  ASSERT_FALSE(run.end) << run.console();
  EXPECT_EQ(run.log(),
            " Number of series:                   2\n"
            " Same years and format               N\n"
            " Series     1:\n"
            " First year:                      1900\n"
            " Last year:                       1906\n"
            " Data format:                     (7F5.0)                                 \n"
            " Series     2:\n"
            " First year:                      1902\n"
            " Last year:                       1907\n"
            " Data format:                     (3F6.2)                                 \n"
            " COMMON PERIOD OKAY:                 n\n"
            " NEW FIRST YEAR:                  1903\n"
            " NEW LAST YEAR:                   1904\n");
  EXPECT_EQ(run.ds.first_year, 1903);
  EXPECT_EQ(run.ds.years, 2);
  EXPECT_EQ(run.column(1), range_of(4, 5));
  EXPECT_EQ(run.column(2), range_of(2.25f, 3.25f));
  EXPECT_EQ(count_of(run.console(), "New last year"), 3u);
  expect_replays_alike(run, content);
}

TEST(Series, ANewPeriodKeepsTheSeriesThatCoverItWithTheirNamesAndCoordinates) {
  // 1901-1910, 1901-1905 and 1901-1910; coordinates as a coordinates file left them.
  const std::string content = "First\n" + rec(5, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}) +
                              "Second\n" + rec(5, {"1", "2", "3", "4", "5"}) + "Third\n" +
                              rec(5, {"21", "22", "23", "24", "25", "26", "27", "28", "29", "30"});
  struct Case {
    const char* name;
    std::string period;  // answers to the common-period question
    int first;
    int years;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases{
      {"the full common period keeps all", "\n", 1901, 5, {"First", "Second", "Third"}},
      {"1904-1908 drops the second series", "n\n1904\n1908\n", 1904, 5, {"First", "Third"}},
      {"1895-1908 keeps none", "n\n1895\n1908\n", 1895, 14, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeriesRun run("3\nn\n1901\n1910\n(10F5.0)\n1901\n1905\n(10F5.0)\n1901\n1910\n(10F5.0)\n" + c.period);
    run.ds.coords[0] = {-110.5f, 33.25f};
    run.ds.coords[1] = {-111.5f, 34.25f};
    run.ds.coords[2] = {-112.5f, 35.25f};
    run.read(content);
    ASSERT_FALSE(run.end) << run.console();
    EXPECT_EQ(run.ds.first_year, c.first);
    EXPECT_EQ(run.ds.years, c.years);
    ASSERT_EQ(run.ds.vars, static_cast<int>(c.kept.size()));
    for (std::size_t m = 0; m < c.kept.size(); ++m) {
      EXPECT_EQ(run.ds.names[m], padded(c.kept[m], NAME_LENGTH));
      const float lon = c.kept[m] == "First" ? -110.5f : c.kept[m] == "Second" ? -111.5f : -112.5f;
      EXPECT_EQ(run.ds.coords[m].lon, lon);
      const float base = c.kept[m] == "Third" ? 20.0f : 0.0f;
      const int offset = c.first - 1901;
      EXPECT_EQ(run.column(static_cast<int>(m) + 1).front(), base + static_cast<float>(offset + 1));
    }
    EXPECT_NE(run.console().find("\n Number of retained series: " + right_justified(run.ds.vars, 5) + "\n"),
              std::string::npos);
    expect_replays_alike(run, content);
  }
}

// ---------------------------------------------------------------------------------------------
// Unreadable records, end of file, capacities

TEST(Series, TheSixthUnreadableRecordAsksANewFormatAtTheConsoleAndLogsNothing) {
  // A title, then real values that an I layout cannot read: records 2 to 5 fail and are
  // passed over, each named by its line; the sixth failure shows its record and asks a new
  // format.
  std::string content = "Tree index\n";
  for (int r = 1; r <= 6; ++r) content += rec(6, {std::to_string(r) + ".5", "0.5"});
  content += rec(6, {"7.5", "8.5"});
  struct Case {
    const char* name;
    std::string recovery;  // console answers after the sixth failure
    int first;
  };
  const std::vector<Case> cases{
      {"a new format", "(2F6.1)\n", 1901},
      {"B leads on to the last year and the first year", "b\nb\n1950\n1951\n(2F6.1)\n", 1950},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeriesRun run("1\n1901\n1902\n(2I6)\n" + c.recovery + "\n");
    run.read(content);
    ASSERT_FALSE(run.end) << run.console();
    EXPECT_NE(run.console().find("\n    *** Read format error in series     1 ***\n\n    5.5   0.5\n\n Data format (/ to exit)"),
              std::string::npos)
        << run.console();
    EXPECT_NE(run.listing().find("\n         *** Read format error in series     1 ***\n         " +
                                 padded("   5.5   0.5", 70) + "\n\n"),
              std::string::npos)
        << run.listing();
    EXPECT_EQ(run.ds.first_year, c.first);
    EXPECT_EQ(run.column(1), (std::vector<float>{6.5f, 0.5f})) << "the values after the shown record";
    EXPECT_EQ(run.ds.names[0], padded("Tree index", NAME_LENGTH));
    for (int line = 2; line <= 5; ++line) {
      const std::string named = "*** Series 1: record " + std::to_string(line) + " (line " + std::to_string(line) +
                                ") does not read: Format descriptor does not match the data item; the record is passed over\n";
      EXPECT_EQ(count_of(run.console(), "\n " + named), 1u) << run.console();
      EXPECT_EQ(count_of(run.listing(), "\n         " + named), 1u) << run.listing();
    }
    EXPECT_EQ(run.log(),
              " Number of series:                   1\n"
              " First year:                      1901\n"
              " Last year:                       1902\n"
              " Data format:                     (2I6)                                   \n"
              " COMMON PERIOD OKAY:                 Y\n");
    expect_replays_alike(run, content, c.recovery);
  }
}

TEST(Series, ADamagedRecordInsideASeriesIsReadAsBeforeAndNamedByItsLine) {
  // Two series of 1901-1904 read with the same layout, one value per record, from files that
  // hold three: a damaged record in series 1 moves the later series' values up, as before, and
  // every record that does not read and is not a title standing first is named; so is a title
  // standing first when the first series had none, and values where a title is due.
  const auto records = [](const std::vector<std::string>& values) {
    std::string text;
    for (const std::string& v : values) text += v + "\n";
    return text;
  };
  const std::string reason = "does not read: Illegal character in numeric input; the record ";
  struct Case {
    const char* name;
    std::string content;
    std::vector<float> first;
    std::vector<float> second;
    std::string first_name;
    std::string second_name;
    std::vector<std::string> named;  // the lines, as the console and the listing show them
  };
  const std::vector<Case> cases{
      {"titles standing first name nothing",
       records({"Alpha", "1", "2", "3", "4", "Beta", "21", "22", "23", "24"}), range_of(1, 4), range_of(21, 24),
       "Alpha", "Beta", {}},
      {"a damaged record of an untitled series becomes its name",
       records({"1", "2", "-1.2x", "4", "21", "22", "23", "24", "31", "32", "33", "34"}),
       {4, 21, 22, 23}, {24, 31, 32, 33}, "-1.2x", "",
       {"*** Series 1: record 3 (line 3) " + reason +
            "is taken as the series name and the values read before it (lines 1 to 2) are dropped",
        // The file's third series is left a record short.
        "*** Series 2: the record after its values (line 12) is left unread: a record may be doubled in lines 1 to "
        "11" + kMoreThanAsked}},
      {"a damaged record after the title is passed over",
       records({"Alpha", "1", "2", "-1.2x", "4", "21", "22", "23", "24", "31", "32", "33", "34"}),
       {4, 21, 22, 23}, {24, 31, 32, 33}, "Alpha", "",
       {"*** Series 1: record 4 (line 4) " + reason +
            "is passed over and so are the values read before it (lines 2 to 3)",
        // Series 1 had a title: values where series 2's is due.
        "*** Series 2: record 1 (line 9) reads as values where a title is due: a title may be missing, or a record "
        "doubled in lines 5 to 8 (series 1)",
        "*** Series 2: the record after its values (line 13) is left unread: a record may be doubled in lines 1 to "
        "12" + kMoreThanAsked}},
      // The name, then the next series' title passed over: series 1 takes the values of the
      // file's second series, series 2 is the file's third.
      {"a damaged record, then a title passed over",
       records({"1", "2", "-1.2x", "4", "Beta", "21", "22", "23", "24", "Gamma", "31", "32", "33", "34"}),
       range_of(21, 24), range_of(31, 34), "-1.2x", "Gamma",
       {"*** Series 1: record 3 (line 3) " + reason +
            "is taken as the series name and the values read before it (lines 1 to 2) are dropped",
        "*** Series 1: record 5 (line 5) " + reason +
            "is passed over and so are the values read before it (line 4)",
        // Series 1 had no title of its own: the title of series 2 may be a record of values.
        "*** Series 2: record 1 (line 10) " + reason + "is taken as the series name"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeriesRun run("2\nY\n1901\n1904\n(F5.0)\n\n");
    run.read(c.content);
    ASSERT_FALSE(run.end) << run.console();
    EXPECT_EQ(run.column(1), c.first);
    EXPECT_EQ(run.column(2), c.second);
    EXPECT_EQ(run.ds.names[0], padded(c.first_name, NAME_LENGTH));
    EXPECT_EQ(run.ds.names[1], padded(c.second_name, NAME_LENGTH));
    EXPECT_EQ(count_of(run.console(), "***"), c.named.size()) << run.console();
    EXPECT_EQ(count_of(run.listing(), "***"), c.named.size()) << run.listing();
    for (const std::string& line : c.named) {
      EXPECT_EQ(count_of(run.console(), "\n " + line + "\n"), 1u) << run.console();
      EXPECT_EQ(count_of(run.listing(), "\n         " + line + "\n"), 1u) << run.listing();
    }
    expect_replays_alike(run, c.content);
  }
}

TEST(Series, AnEndOfFileInsideASeriesStopsTheRunNamingTheFirstRecordThatDidNotRead) {
  // Three titled series of five values, one per record (lines 1-6, 7-12, 13-18).
  const auto three_series = [](const std::string& damaged_line_4) {
    std::string content;
    for (const char* title : {"Alpha", "Beta", "Gamma"}) {
      content += std::string(title) + "\n";
      for (int v = 1; v <= 5; ++v) content += rec(5, {std::to_string(v)});
    }
    std::vector<std::string> lines = split_records(content);
    if (!damaged_line_4.empty()) lines[3] = damaged_line_4;
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
  };
  struct Case {
    const char* name;
    std::string answers;
    std::string content;
    std::string named;  // the line naming the record, on console and listing ("": none)
  };
  const std::vector<Case> cases{
      {"the file ends inside the only series", "1\n1901\n1910\n(5F5.0)\n", rec(5, {"1", "2", "3", "4", "5"}), ""},
      // A series of six values: Beta's title stands where Alpha's sixth value should.
      {"a series longer than its values", "3\nY\n1901\n1906\n(F5.0)\n", three_series(""),
       "*** Series 1 first failed to read at line 7 of the data file ***\n\n"},
      // The re-read after the damaged record takes Beta's values for Alpha, Gamma's for Beta,
      // and the third series meets the end of the file.
      {"a damaged value", "3\nY\n1901\n1905\n(F5.0)\n", three_series("  x.x"),
       "*** Series 1 first failed to read at line 4 of the data file ***\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeriesRun run(c.answers);
    run.read(c.content);
    ASSERT_TRUE(run.end);
    EXPECT_EQ(run.end->status, kStatusFailed);
    if (c.named.empty()) {
      EXPECT_TRUE(run.console().ends_with("\n    *** END OF FILE ENCOUNTERED ***\n\n")) << run.console();
      EXPECT_TRUE(run.listing().ends_with("\n         *** END OF FILE ENCOUNTERED ***\n\n")) << run.listing();
    } else {
      EXPECT_TRUE(run.console().ends_with("\n    *** END OF FILE ENCOUNTERED ***\n    " + c.named)) << run.console();
      EXPECT_TRUE(run.listing().ends_with("\n         *** END OF FILE ENCOUNTERED ***\n         " + c.named))
          << run.listing();
    }
    expect_replays_alike(run, c.content);
  }
}

TEST(Series, CountsAboveTheCapacitiesStopTheRunInBothModes) {
  struct Case {
    const char* name;
    std::string answers;
    std::string console;
    std::string listing;
  };
  const std::vector<Case> cases{
      {"more series than columns", "0\n11\n", "\n    *** Number of series too large (>   10 series) ***\n\n",
       "\n         *** Number of series too large (>   10 series) ***\n\n"},
      {"a series longer than the rows", "1\n1801\n2001\n", "\n    *** Series length too long (> 200 years) ***\n\n",
       "\n         *** Series length too long (> 200 years) ***\n\n"},
      {"a later series longer than the rows", "2\nN\n1801\n1802\n(2F5.0)\n1700\n1900\n",
       "\n    *** Series length too long (> 200 years) ***\n\n",
       "\n         *** Series length too long (> 200 years) ***\n\n"},
  };
  const std::string content = rec(5, {"1", "2"}) + rec(5, {"3", "4"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeriesRun run(c.answers);
    run.read(content);
    ASSERT_TRUE(run.end);
    EXPECT_EQ(run.end->status, kStatusFailed);
    EXPECT_NE(run.console().find(c.console), std::string::npos) << run.console();
    EXPECT_NE(run.listing().find(c.listing), std::string::npos);

    SeriesRun again;
    again.replay(run.log());
    again.read(content);
    ASSERT_TRUE(again.end);
    EXPECT_EQ(again.end->status, kStatusFailed);
    EXPECT_EQ(again.console(), c.console);
    EXPECT_EQ(again.listing(), run.listing());
  }
  // The interactive "must be >0" comes again with its message.
  SeriesRun zero("0\n-3\n1\n1901\n1902\n(2F5.0)\n\n");
  zero.read(content);
  ASSERT_FALSE(zero.end);
  EXPECT_EQ(count_of(zero.console(), "\n    *** Number of series must be >0 ***\n"), 2u);
}


// ---------------------------------------------------------------------------------------------
// Blank, short and extra records, and titles that may be values

namespace small {

// Three series of 1901-1912 in "(5F6.1)": records of five, five and two values. Series s holds
// s * 10 + (year - 1900) / 10, so that a value tells its series and its year. With titles the
// series stand at lines 1-4, 5-8 and 9-12, without at lines 1-3, 4-6 and 7-9.
std::vector<std::string> lines(bool titled, const char* layout = "%6.1f") {
  std::vector<std::string> out;
  for (int s = 1; s <= 3; ++s) {
    if (titled) out.push_back("Site " + std::to_string(s) + " index");
    std::string record;
    for (int y = 1901; y <= 1912; ++y) {
      char field[16];
      std::snprintf(field, sizeof field, layout, s * 10 + (y - 1900) / 10.0);
      record += field;
      if (y % 5 == 0 || y == 1912) {
        out.push_back(record);
        record.clear();
      }
    }
  }
  return out;
}

std::string text(const std::vector<std::string>& lines) {
  std::string t;
  for (const std::string& l : lines) t += l + "\n";
  return t;
}

// The value of series s in year y, as the file holds it.
float value(int s, int y) { return std::stof(std::to_string(s * 10 + (y - 1900) / 10.0)); }

std::vector<float> values(int s, int from, int to) {
  std::vector<float> v;
  for (int y = from; y <= to; ++y) v.push_back(value(s, y));
  return v;
}

std::vector<float> joined(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace small

TEST(Series, BlankShortAndExtraRecordsAndTitlesThatMayBeValuesAreNamedByTheirLines) {
  using small::joined;
  const std::string three = "3\nY\n1901\n1912\n(5F6.1)\n\n";
  const std::string two = "2\nY\n1901\n1912\n(5F6.1)\n\n";
  const auto edited = [](bool titled, const std::function<void(std::vector<std::string>&)>& edit) {
    std::vector<std::string> l = small::lines(titled);
    edit(l);
    return small::text(l);
  };
  const std::vector<float> zeros3(3, 0.0f);
  struct Case {
    const char* name;
    std::string answers;
    std::string content;
    std::vector<std::vector<float>> columns;
    std::vector<std::string> named;  // the "***" lines, as the console shows them
  };
  const std::vector<Case> cases{
      {"an empty line among the values is passed over", three,
       edited(false, [](auto& l) { l.insert(l.begin() + 1, ""); }),
       {small::values(1, 1901, 1912), small::values(2, 1901, 1912), small::values(3, 1901, 1912)},
       {"*** Series 1: record 2 (line 2) is blank; it is passed over"}},
      {"a line of blanks before a title parts the series without a word", three,
       edited(true, [](auto& l) { l.insert(l.begin() + 4, "      "); }),
       {small::values(1, 1901, 1912), small::values(2, 1901, 1912), small::values(3, 1901, 1912)}, {}},
      {"a record cut short reads its missing values as zero", three,
       edited(false, [](auto& l) { l[1].resize(12); }),
       {joined(joined(small::values(1, 1901, 1907), zeros3), small::values(1, 1911, 1912)),
        small::values(2, 1901, 1912), small::values(3, 1901, 1912)},
       {"*** Series 1: record 2 (line 2) ends before value 8 (1908): the values missing read as zero"}},
      {"values written at the left of their fields are not short", three, small::text(small::lines(false, "%-6.1f")),
       {small::values(1, 1901, 1912), small::values(2, 1901, 1912), small::values(3, 1901, 1912)}, {}},
      {"a record of values written at the left cut after a value lacks the values after it", three,
       [] {
         std::vector<std::string> l = small::lines(false, "%-6.1f");
         l[1].resize(10);
         return small::text(l);
       }(),
       {joined(joined(small::values(1, 1901, 1907), zeros3), small::values(1, 1911, 1912)),
        small::values(2, 1901, 1912), small::values(3, 1901, 1912)},
       {"*** Series 1: record 2 (line 2) ends before value 8 (1908): the values missing read as zero"}},
      // "  11.0" cut to "  11" reads 1.1.
      {"a record cut inside a value written at the right of its field", three,
       edited(false, [](auto& l) { l[1].resize(28); }),
       {joined(joined(small::values(1, 1901, 1909), {1.1f}), small::values(1, 1911, 1912)),
        small::values(2, 1901, 1912), small::values(3, 1901, 1912)},
       {"*** Series 1: record 2 (line 2) ends inside value 10 (1910), which reads as 1.1: the rest of its number is "
        "missing, and the values missing after it read as zero"}},
      // "  10.8" cut to "  10" reads 1.0; 1909 and 1910 read as zero.
      {"a record cut inside a value before others names the value cut", three,
       edited(false, [](auto& l) { l[1].resize(16); }),
       {joined(joined(small::values(1, 1901, 1907), {1.0f, 0.0f, 0.0f}), small::values(1, 1911, 1912)),
        small::values(2, 1901, 1912), small::values(3, 1901, 1912)},
       {"*** Series 1: record 2 (line 2) ends inside value 8 (1908), which reads as 1: the rest of its number is "
        "missing, and the values missing after it read as zero"}},
      // Untitled: series 2's title is its first record, so it starts a record late and ends in
      // series 3; its shorter last record is read as a record of five.
      {"a letter in series 2's first record, the first series without a title", two,
       edited(false, [](auto& l) { l[3][3] = 'x'; }),
       {small::values(1, 1901, 1912),
        joined(joined(small::values(2, 1906, 1912), zeros3), small::values(3, 1901, 1902))},
       {"*** Series 2: record 1 (line 4) does not read: Illegal character in numeric input; the record is taken as "
        "the series name",
        "*** Series 2: record 3 (line 6) ends before value 8 (1908): the values missing read as zero",
        "*** Series 2: record 4 (line 7) holds values past 1912, its last year: a record may be missing or doubled in "
        "lines 5 to 7",
        "*** Series 2: 2 records after its values (lines 8 to 9) are left unread: a record may be doubled in lines 1 "
        "to 7" + kMoreThanAsked}},
      {"a damaged record of values taken as the first series' title", two,
       edited(false, [](auto& l) { l[0][9] = 'x'; }),
       {joined(joined(small::values(1, 1906, 1912), zeros3), small::values(2, 1901, 1902)),
        joined(joined(small::values(2, 1906, 1912), zeros3), small::values(3, 1901, 1902))},
       {"*** Series 1: record 1 (line 1) does not read: Illegal character in numeric input; the record is taken as "
        "the series name",
        "*** Series 1: record 3 (line 3) ends before value 8 (1908): the values missing read as zero",
        "*** Series 1: record 4 (line 4) holds values past 1912, its last year: a record may be missing or doubled in "
        "lines 2 to 4",
        "*** Series 2: record 2 (line 6) ends before value 8 (1908): the values missing read as zero",
        "*** Series 2: record 3 (line 7) holds values past 1912, its last year: a record may be missing or doubled in "
        "lines 5 to 7",
        "*** Series 2: 2 records after its values (lines 8 to 9) are left unread: a record may be doubled in lines 1 "
        "to 7" + kMoreThanAsked}},
      // Titled: the doubled record leaves series 1's last record where series 2's title is due.
      {"a record doubled in the first of titled series", three,
       edited(true, [](auto& l) { l.insert(l.begin() + 1, l[1]); }),
       {joined(small::values(1, 1901, 1905), small::values(1, 1901, 1907)), small::values(2, 1901, 1912),
        small::values(3, 1901, 1912)},
       {"*** Series 2: record 1 (line 5) reads as values where a title is due: a title may be missing, or a record "
        "doubled in lines 2 to 4 (series 1)",
        "*** Series 2: record 2 (line 6) does not read: Illegal character in numeric input; the record is taken as "
        "the series name and the values read before it (line 5) are dropped"}},
      {"a record doubled in the last of titled series", three,
       edited(true, [](auto& l) { l.insert(l.begin() + 9, l[9]); }),
       {small::values(1, 1901, 1912), small::values(2, 1901, 1912),
        joined(small::values(3, 1901, 1905), small::values(3, 1901, 1907))},
       {"*** Series 3: the record after its values (line 13) reads as values: a record may be doubled in lines 10 "
        "to 12, or the file hold years after 1912"}},
      {"a record doubled in untitled series", two, edited(false, [](auto& l) { l.insert(l.begin(), l[0]); }),
       {joined(small::values(1, 1901, 1905), small::values(1, 1901, 1907)),
        joined(joined(small::values(1, 1911, 1912), zeros3), small::values(2, 1901, 1907))},
       {"*** Series 1: record 3 (line 3) holds values past 1912, its last year: a record may be missing or doubled "
        "in lines 1 to 3",
        "*** Series 2: record 1 (line 4) ends before value 3 (1903): the values missing read as zero",
        "*** Series 2: record 3 (line 6) holds values past 1912, its last year: a record may be missing or doubled "
        "in lines 4 to 6"}},
      // A sequence number after the fields, as on punched cards: no field of the layout holds it.
      {"card images", three,
       edited(false, [](auto& l) { for (std::string& r : l) r = padded(r, 72) + "     1.0"; }),
       {small::values(1, 1901, 1912), small::values(2, 1901, 1912), small::values(3, 1901, 1912)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeriesRun run(c.answers);
    run.read(c.content);
    ASSERT_FALSE(run.end) << run.console();
    ASSERT_EQ(run.ds.vars, static_cast<int>(c.columns.size()));
    for (std::size_t j = 0; j < c.columns.size(); ++j) {
      EXPECT_EQ(run.column(static_cast<int>(j) + 1), c.columns[j]) << "series " << j + 1;
    }
    expect_named_once(run, c.named);
    expect_replays_alike(run, c.content);
  }
}

TEST(Series, OneSeriesWithAnEmptyLineAmongItsRecordsReadsItsLastRecord) {
  // 1895-1959 in "(5F12.3)": thirteen records, an empty line after the twelfth. It was read as
  // a record of zeros, and 1955-1959 read 0.000.
  std::string content;
  std::vector<float> expected;
  for (int r = 0; r < 13; ++r) {
    if (r == 12) content += "\n";
    std::vector<std::string> fields;
    for (int k = 0; k < 5; ++k) {
      const int y = 1895 + 5 * r + k;
      fields.push_back(std::to_string(y - 1900) + ".125");
      expected.push_back(std::stof(fields.back()));
    }
    content += rec(12, fields);
  }
  SeriesRun run("1\n1895\n1959\n(5F12.3)\n\n");
  run.read(content);
  ASSERT_FALSE(run.end);
  EXPECT_EQ(run.column(1), expected);
  EXPECT_NE(run.console().find(" *** Series 1: record 13 (line 13) is blank; it is passed over\n"), std::string::npos)
      << run.console();
  EXPECT_NE(("\n" + run.listing()).find("\n         *** Series 1: record 13 (line 13) is blank; it is passed over\n"),
            std::string::npos);
  expect_replays_alike(run, content);
}

TEST(Series, BlankRecordsAmongUnreadableOnesLeaveTheTitleAndTheRecovery) {
  // As in the sixth-failure test, with an empty line before the title (passed without a word)
  // and one among the records that an I layout cannot read: the title is still the first
  // record, the sixth failure is still the record of 5.5.
  std::string content = "\nTree index\n";
  for (int r = 1; r <= 6; ++r) {
    if (r == 3) content += "   \n";
    content += rec(6, {std::to_string(r) + ".5", "0.5"});
  }
  content += rec(6, {"7.5", "8.5"});
  SeriesRun run("1\n1901\n1902\n(2I6)\n(2F6.1)\n\n");
  run.read(content);
  ASSERT_FALSE(run.end) << run.console();
  EXPECT_EQ(run.ds.names[0], padded("Tree index", NAME_LENGTH));
  EXPECT_EQ(run.column(1), (std::vector<float>{6.5f, 0.5f}));
  EXPECT_NE(run.console().find("\n    *** Read format error in series     1 ***\n\n    5.5   0.5\n\n"), std::string::npos)
      << run.console();
  const std::string line = "*** Series 1: record 4 (line 5) is blank; it is passed over";
  EXPECT_EQ(count_of(run.console(), "is blank"), 1u) << run.console();
  EXPECT_EQ(count_of(run.console(), " " + line + "\n"), 1u) << run.console();
  EXPECT_EQ(count_of("\n" + run.listing(), "\n         " + line + "\n"), 1u) << run.listing();
  EXPECT_EQ(count_of(run.console(), "record is taken as the series name"), 0u) << "the title stands first";
  expect_replays_alike(run, content, "(2F6.1)\n");
}


// ---------------------------------------------------------------------------------------------
// Blank records the file means: a layout's slash, separators before titles

namespace spaced {

// Three series of 1901 to `last` in "(10F7.3)", series s holding s * 10 + (year - 1900) / 100,
// with a title before each (titled) or none; an empty line after each value record when
// `double_spaced`.
std::vector<std::string> lines(bool titled, int last, bool double_spaced) {
  std::vector<std::string> out;
  for (int s = 1; s <= 3; ++s) {
    if (titled) out.push_back("Site " + std::to_string(s) + " index");
    std::string record;
    for (int y = 1901; y <= last; ++y) {
      char field[16];
      std::snprintf(field, sizeof field, "%7.3f", s * 10 + (y - 1900) / 100.0);
      record += field;
      if ((y - 1900) % 10 == 0 || y == last) {
        out.push_back(record);
        if (double_spaced) out.push_back("");
        record.clear();
      }
    }
  }
  return out;
}

std::string answers(bool titled, int last, const char* format) {
  return std::string(titled ? "3" : "2") + "\nY\n1901\n" + std::to_string(last) + "\n" + format + "\n\n";
}

}  // namespace spaced

TEST(Series, ALayoutsSlashTakesTheEmptyLineAfterEachRecordAsItComes) {
  struct Case {
    const char* name;
    bool titled;
    int last;  // 1920: full last records; 1912: last records of two values
    std::vector<std::string> named;
  };
  // A series whose last record is short ends before the slash after it: the empty line after
  // that record is left to the next read, which passes it over without a word (before a title
  // as a separator, in a file without titles as the record the slash would have taken).
  const std::vector<Case> cases{
      {"titled, full last records", true, 1920, {}},
      {"titled, short last records", true, 1912, {}},
      {"untitled, full last records", false, 1920, {}},
      {"untitled, short last records", false, 1912, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeriesRun single(spaced::answers(c.titled, c.last, "(10F7.3)"));
    single.read(testing::joined_lines(spaced::lines(c.titled, c.last, false)));
    ASSERT_FALSE(single.end) << single.console();
    ASSERT_EQ(count_of(single.console(), "***"), 0u) << single.console();

    const std::string content = testing::joined_lines(spaced::lines(c.titled, c.last, true));
    SeriesRun run(spaced::answers(c.titled, c.last, "(10F7.3/)"));
    run.read(content);
    ASSERT_FALSE(run.end) << run.console();
    testing::expect_same_data_set(run.ds, single.ds);
    expect_named_once(run, c.named);
    expect_replays_alike(run, content);
  }
}

TEST(Series, BlankLinesWhereATitleIsDueOrAfterTheLastSeriesPassWithoutAWord) {
  using Edit = std::function<void(std::vector<std::string>&)>;
  struct Case {
    const char* name;
    bool titled;
    Edit edit;
    std::vector<std::string> named;
  };
  const std::vector<Case> cases{
      {"empty lines at the top, before each title and at the end", true,
       [](auto& l) {
         for (const std::size_t at : {8u, 4u, 0u}) l.insert(l.begin() + static_cast<std::ptrdiff_t>(at), "");
         l.insert(l.begin(), "   ");
         l.insert(l.end(), {"", "\t", ""});
       },
       {}},
      {"empty lines after the last series of a file without titles", false,
       [](auto& l) { l.insert(l.end(), {"", ""}); }, {}},
      // Values where the title is due: the blank record stands for the title.
      {"a blanked title", true, [](auto& l) { l[4] = "      "; },
       {"*** Series 2: record 2 (line 6) reads as values where a title is due, after a blank record (line 5): a title "
        "may be missing or blanked, or a record doubled in lines 2 to 4 (series 1)"}},
      // Between series without titles an empty line may stand for a lost first record.
      {"an empty line between series without titles", false, [](auto& l) { l.insert(l.begin() + 3, ""); },
       {"*** Series 2: record 1 (line 4) is blank; it is passed over"}},
      {"an empty line at the top of a file without titles", false, [](auto& l) { l.insert(l.begin(), ""); },
       {"*** Series 1: record 1 (line 1) is blank; it is passed over"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string answers = c.titled ? "3\nY\n1901\n1912\n(5F6.1)\n\n" : "2\nY\n1901\n1912\n(5F6.1)\n\n";
    SeriesRun clean(answers);
    clean.read(small::text(small::lines(c.titled)));
    ASSERT_FALSE(clean.end) << clean.console();
    std::vector<std::string> l = small::lines(c.titled);
    c.edit(l);
    const std::string content = small::text(l);
    SeriesRun run(answers);
    run.read(content);
    ASSERT_FALSE(run.end) << run.console();
    ASSERT_EQ(run.ds.vars, clean.ds.vars);
    EXPECT_EQ(run.ds.first_year, clean.ds.first_year);
    for (int j = 1; j <= clean.ds.vars; ++j) EXPECT_EQ(run.column(j), clean.column(j)) << "series " << j;
    expect_named_once(run, c.named);
    expect_replays_alike(run, content);
  }
}

TEST(Series, TheBlankRecordsOfASeriesAreNamedByTheFirstAndThenCounted) {
  // A double-spaced file read without a slash: each empty line is passed over.
  const std::string content = testing::joined_lines(spaced::lines(true, 1920, true));
  SeriesRun run(spaced::answers(true, 1920, "(10F7.3)"));
  run.read(content);
  ASSERT_FALSE(run.end) << run.console();
  SeriesRun single(spaced::answers(true, 1920, "(10F7.3)"));
  single.read(testing::joined_lines(spaced::lines(true, 1920, false)));
  testing::expect_same_data_set(run.ds, single.ds);
  // Series 1 at lines 1-5: its title, a record, the empty line, a record; the empty line after
  // its last record is part of the separator before series 2's title.
  const std::vector<std::string> named{
      "*** Series 1: record 3 (line 3) is blank; it is passed over",
      "*** Series 2: record 3 (line 8) is blank; it is passed over",
      "*** Series 3: record 3 (line 13) is blank; it is passed over",
  };
  expect_named_once(run, named);

  // Values of one series over many records: the first blank record by its line, the others
  // counted with their first and last line, on console and listing.
  SeriesRun one("1\n1901\n1940\n(10F7.3)\n\n");
  const std::vector<std::string> all = spaced::lines(false, 1940, true);
  const std::string first_series = testing::joined_lines(std::vector<std::string>(all.begin(), all.begin() + 8));
  one.read(first_series);
  ASSERT_FALSE(one.end) << one.console();
  expect_named_once(one, {"*** Series 1: record 2 (line 2) is blank; it is passed over",
                          "*** Series 1: 2 more blank records (lines 4 to 6) are passed over"});
  expect_replays_alike(one, first_series);
}

TEST(Series, RecordsLeftAfterTheLastUntitledSeriesAndSkippedRecordsOfValuesAreNamed) {
  using Edit = std::function<void(std::vector<std::string>&)>;
  struct Case {
    const char* name;
    int last;  // 1920: full last records; 1912: last records of two values
    bool double_spaced;
    Edit edit;
    std::vector<std::string> named;
    bool clean_values;  // the run gives the values of the file without the edit
  };
  const std::string lost = ": an empty line may be missing, and the values after it may be a record late";
  const std::vector<Case> cases{
      // Series 2's first record twice: series 3 begins with series 2's last record and leaves
      // its own last record unread.
      {"a record doubled, full last records", 1920, false, [](auto& l) { l.insert(l.begin() + 2, l[2]); },
       {"*** Series 3: the record after its values (line 7) is left unread: a record may be doubled in lines 1 to "
        "6" + kMoreThanAsked},
       false},
      {"a record doubled in the last series", 1920, false, [](auto& l) { l.insert(l.begin() + 4, l[4]); },
       {"*** Series 3: the record after its values (line 7) is left unread: a record may be doubled in lines 1 to "
        "6" + kMoreThanAsked},
       false},
      // More than a series takes may be series that were not asked for; text is not values.
      {"a series more than asked for", 1920, false, [](auto& l) { l.insert(l.end(), {l[0], l[1]}); }, {}, true},
      {"a line of text after the last series", 1920, false, [](auto& l) { l.push_back("end of data"); }, {}, true},
      {"a double-spaced file with a record doubled with its empty line", 1920, true,
       [](auto& l) { l.insert(l.begin() + 4, {l[4], l[5]}); },
       {"*** Series 3: the record after its values (line 13) is left unread: a record may be doubled in lines 1 to "
        "12" + kMoreThanAsked},
       false},
      // The slash after series 2's first record takes its second record unread; the next read
      // passes the empty line after it over.
      // (The file holds a fourth series, so that the series asked for end before the file.)
      {"a double-spaced file with an empty line missing", 1920, true,
       [](auto& l) {
         l.erase(l.begin() + 5);
         l.insert(l.end(), {l[0], l[1], l[2], l[3]});
       },
       {"*** Series 2: line 6, which the format skips, is not blank as the lines it skipped before were" + lost,
        "*** Series 2: record 3 (line 7) is blank; it is passed over",
        "*** Series 3: the record after its values (line 14) is left unread: a record may be doubled in lines 1 to "
        "13" + kMoreThanAsked},
       false},
      // After a short last record one empty line is the one the slash would have taken; a
      // second one may stand for a lost record.
      {"two empty lines after a short last record", 1912, true, [](auto& l) { l.insert(l.begin() + 4, ""); },
       {"*** Series 2: record 1 (line 5) is blank; it is passed over"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string answers = "3\nY\n1901\n" + std::to_string(c.last) + "\n" +
                                (c.double_spaced ? "(10F7.3/)" : "(10F7.3)") + "\n\n";
    SeriesRun clean(answers);
    clean.read(testing::joined_lines(spaced::lines(false, c.last, c.double_spaced)));
    ASSERT_FALSE(clean.end) << clean.console();
    ASSERT_EQ(count_of(clean.console(), "***"), 0u) << clean.console();
    std::vector<std::string> l = spaced::lines(false, c.last, c.double_spaced);
    c.edit(l);
    const std::string content = testing::joined_lines(l);
    SeriesRun run(answers);
    run.read(content);
    ASSERT_FALSE(run.end) << run.console();
    if (c.clean_values) testing::expect_same_data_set(run.ds, clean.ds);
    EXPECT_EQ(count_of(run.console(), "***"), c.named.size()) << run.console();
    EXPECT_EQ(count_of(run.listing(), "***"), c.named.size()) << run.listing();
    for (const std::string& line : c.named) {
      EXPECT_EQ(count_of(run.console(), " " + line + "\n"), 1u) << run.console();
      EXPECT_EQ(count_of("\n" + run.listing(), "\n         " + line + "\n"), 1u) << run.listing();
    }
    expect_replays_alike(run, content);
  }
}

// ---------------------------------------------------------------------------------------------
// The damage sweep

namespace sweep_fixture {

// A file of the sweep: its lines, and the cells each record holds.
struct SweepFile {
  std::vector<std::string> lines;
  testing::SweepCells cells;
};

// `count` series of 1895 to `last` in "(10f8.2)" (up to 2019: twelve full records and one of
// five values each; up to 2014: twelve full records), with a title record before each (titled)
// or none, and with `double_spaced` an empty line after every record; each value written as
// `field` gives it (at the right of its 8 columns, or at the left with blanks after it). Series
// s is variable s.
// When a record does not read, the reader may take it as the series' name and drop the values
// of the series read before it, and says so: those cells are then not known.
SweepFile series_file(bool titled, const char* field, int last, int count, bool double_spaced) {
  SweepFile f;
  f.cells.drops = "read before it";
  const auto add = [&f](std::string line, int series, std::vector<testing::Cell> cells) {
    f.lines.push_back(std::move(line));
    f.cells.held.push_back(std::move(cells));
    f.cells.group.push_back(series);
  };
  for (int s = 1; s <= count; ++s) {
    if (titled) add("Site " + std::to_string(s) + " ring width chronology", s, {});
    std::string record;
    std::vector<testing::Cell> cells;
    for (int y = 1895; y <= last; ++y) {
      char text[16];
      // Hundredths of 1 to 9: a value cut after its first digits never reads as itself.
      const float value = static_cast<float>(s * 10) + (y * 37 % 101) / 10.0f + (y * 13 % 9 + 1) / 100.0f - 5.0f;
      std::snprintf(text, sizeof text, field, static_cast<double>(value));
      record += text;
      cells.push_back({s, y});
      if (record.size() == 80 || y == last) {
        add(std::move(record), s, std::move(cells));
        if (double_spaced) add("", s, {});
        record.clear();
        cells.clear();
      }
    }
  }
  return f;
}

// The variants of a series file that read as it does without a word: blank lines at the top
// of the file and before each title (titled files), after the last series, and for a
// double-spaced file the file without its last empty line.
std::vector<testing::SoundVariant> sound_variants(const std::vector<std::string>& lines, bool titled,
                                                  bool double_spaced) {
  const std::vector<std::string> separator{"", "   "};
  std::vector<testing::SoundVariant> variants;
  if (titled) {
    std::vector<std::string> top = separator;
    top.insert(top.end(), lines.begin(), lines.end());
    variants.push_back({"blank lines at the top", top});
    std::vector<std::string> parted;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (k > 0 && lines[k].starts_with("Site ")) parted.insert(parted.end(), separator.begin(), separator.end());
      parted.push_back(lines[k]);
    }
    variants.push_back({"blank lines before each title after the first", parted});
  }
  std::vector<std::string> end = lines;
  end.insert(end.end(), separator.begin(), separator.end());
  variants.push_back({"blank lines after the last series", end});
  if (double_spaced) variants.push_back({"the last empty line missing", {lines.begin(), lines.end() - 1}});
  return variants;
}

testing::ReaderOutcome run_series(const std::string& text, const std::string* old_log, const std::string& answers) {
  SeriesRun run(old_log ? "" : answers);
  if (old_log) run.replay(*old_log);
  run.read(text);
  return testing::outcome_of(run.ds, run.end ? run.end->status : 0, run.console(), run.listing(),
                             old_log ? "" : run.log());
}

}  // namespace sweep_fixture

namespace sweep_fixture {

// A fixture of the sweep: series of 1895 to `last` in "(10f8.2)", or "(10f8.2/)" when
// double-spaced, every record damaged alone; its counts and silent rows as the readers give
// them.
struct Fixture {
  const char* name;
  bool titled;
  const char* field;
  int last;
  int series;  // in the file
  int read;    // series read
  bool double_spaced;
  testing::SweepFields fields;
  testing::SweepCounts counts;
  std::map<std::string, std::string> silent;
};

void expect_sweep(const Fixture& f) {
  SCOPED_TRACE(f.name);
  const std::string answers = std::to_string(f.read) + "\nY\n1895\n" + std::to_string(f.last) +
                              (f.double_spaced ? "\n(10f8.2/)\n\n" : "\n(10f8.2)\n\n");
  const SweepFile file = series_file(f.titled, f.field, f.last, f.series, f.double_spaced);
  const testing::SweepTally tally = testing::sweep(
      [&answers](const std::string& text, const std::string* old_log) { return run_series(text, old_log, answers); },
      file.lines, f.fields, file.cells, sound_variants(file.lines, f.titled, f.double_spaced));
  testing::expect_silent_rows(tally, f.silent, f.name);
  testing::expect_counts(tally, f.counts);
}

constexpr testing::SweepFields kFields{.first_from = 1, .first_to = 8, .later_from = 25, .later_to = 32,
                                       .year_field = false};

}  // namespace sweep_fixture

TEST(SeriesSweep, EveryDamagedRecordStopsReadsTheSameOrIsNamed) {
  using sweep_fixture::kFields;
  // Values at the left of their fields: the later field is where the text of a full record's
  // last value stands (columns 73-76, its text four or five columns), so that a cut falls
  // inside it. The last record of a series, shorter, is cut at half its text, inside its third
  // value, its fourth and fifth past the cut. Series of 1895-1949: five full records and one of
  // five values each; two series of the three are read.
  const testing::SweepFields last_field{.first_from = 1, .first_to = 8, .later_from = 73, .later_to = 76,
                                        .year_field = false};
  std::map<std::string, std::string> cut_in_last_field;
  for (int s = 0; s < 2; ++s) {
    for (int r = 1; r <= 5; ++r) {
      cut_in_last_field["line " + std::to_string(6 * s + r) + " cut short"] =
          "a record cut inside the last value the read takes from it, written at the left of its field: what is "
          "left of the number reads as a whole value, and the record looks like a sound one";
    }
  }
  const std::vector<sweep_fixture::Fixture> fixtures{
      {"series, titled", true, "%8.2f", 2019, 3, 3, false, kFields, {66, 75, 195, 0}, {}},
      {"series, untitled", false, "%8.2f", 2019, 3, 2, false, kFields, {131, 181, 0, 0}, {}},
      {"series, untitled, values at the left of their fields", false, "%-8.2f", 1949, 3, 2, false, last_field,
       {59, 69, 0, 10}, cut_in_last_field},
      {"series, untitled, full last records", false, "%8.2f", 2014, 2, 2, false, kFields, {25, 47, 120, 0}, {}},
  };
  for (const sweep_fixture::Fixture& f : fixtures) sweep_fixture::expect_sweep(f);
}

TEST(SeriesSweep, DoubleSpacedSeriesReadWithASlash) {
  using sweep_fixture::kFields;
  // In a file without titles that holds more series than are read, a record written twice (with
  // its empty line: the records at lines 1, 3, ..., 45) leaves the series read a record early;
  // what is left after them is more than a series, as series not asked for are.
  std::map<std::string, std::string> doubled_before_more;
  for (int line = 1; line <= 45; line += 2) {
    doubled_before_more["line " + std::to_string(line) + " doubled with its empty line"] =
        "in a file without titles whose series' records are all full, a record written twice moves the later values "
        "by a record; where the file holds more series than are read, the records left after the last one read are "
        "as many as series not asked for leave, and nothing tells of it";
  }
  const std::vector<sweep_fixture::Fixture> fixtures{
      {"series, double-spaced, titled, short last records", true, "%8.2f", 2019, 2, 2, true, kFields,
       {98, 50, 154, 0}, {}},
      {"series, double-spaced, titled, full last records", true, "%8.2f", 2014, 2, 2, true, kFields,
       {92, 46, 142, 0}, {}},
      {"series, double-spaced, untitled, full last records", false, "%8.2f", 2014, 2, 2, true, kFields,
       {74, 47, 143, 0}, {}},
      // A series' short last record ends before the slash after it: the empty line after it is
      // left to the next series, which takes it without a word.
      {"series, double-spaced, untitled, short last records", false, "%8.2f", 2019, 2, 2, true, kFields,
       {80, 52, 154, 0}, {}},
      // Two series of the three in the file: an empty line missing leaves the series read a
      // record late instead of meeting the end of the file, and is named.
      {"series, double-spaced, untitled, full last records, two of three read", false, "%8.2f", 2014, 3, 2, true,
       kFields, {206, 167, 0, 23}, doubled_before_more},
  };
  for (const sweep_fixture::Fixture& f : fixtures) sweep_fixture::expect_sweep(f);
}

}  // namespace
}  // namespace lunvo
