// The casewise reader: datasets joined side by side with their titles and coordinates, the
// preview at its three questions, the beginning year and the back answers, the test read that
// steps back to where its values began, title and unreadable records, ends of file, the
// capacities in both modes, and every interactive log replaying to the same data set.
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
using testing::joined_lines;
using testing::right_justified;
using testing::ScriptedIo;
using testing::stop_of;

constexpr int kRows = 200;
constexpr int kColumns = 30;  // staging blocks of 6 variables

// A record of the values, each right-justified in 6 columns.
std::string rec(const std::vector<int>& values) {
  std::string r;
  for (int v : values) r += right_justified(v, 6);
  return r + "\n";
}

// The value of variable j of dataset d in a year: d, j and the year's last digits in one number.
int value_of(int d, int j, int year) { return d * 1000 + j * 100 + (year - 1900); }

// The case records of dataset d with `vars` variables over the years first to last.
std::string cases_of(int d, int vars, int first, int last) {
  std::string text;
  for (int y = first; y <= last; ++y) {
    std::vector<int> v;
    for (int j = 1; j <= vars; ++j) v.push_back(value_of(d, j, y));
    text += rec(v);
  }
  return text;
}

// One call of the reader over a data file, with a scripted console or an old log file.
class CasesRun : public ScriptedIo {
 public:
  using ScriptedIo::ScriptedIo;

  void read(std::string_view content) {
    for (std::string& name : ds.names) name = padded("stale name", NAME_LENGTH);
    for (int j = 1; j <= kColumns; ++j) ds.coords[static_cast<std::size_t>(j - 1)] = {-100.0f - static_cast<float>(j), 30.0f};
    dir().put("data.txt", content);
    ASSERT_TRUE(file_.open(dir().path("data.txt")));
    end = stop_of([&] { cases(io, ds, work_.view(), file_, lists_); });
  }

  std::vector<float> column(int j) const { return testing::column_of(ds, j); }

  DataSet ds{kRows, kColumns};
  std::optional<RunEnd> end;

 private:
  Matrix work_{2500, kColumns};
  ReaderLists lists_;
  InFile file_;
};

// Replays the log of the interactive run over the same file and expects the same data set,
// listing and end.
void expect_replays_alike(CasesRun& run, std::string_view content) {
  CasesRun again;
  again.replay(run.log());
  again.read(content);
  ASSERT_EQ(again.end.has_value(), run.end.has_value()) << again.console();
  if (run.end) {
    EXPECT_EQ(again.end->status, run.end->status);
  }
  EXPECT_EQ(again.listing(), run.listing());
  testing::expect_same_data_set(again.ds, run.ds);
  for (int j = 1; j <= run.ds.vars; ++j) {
    const std::size_t at = static_cast<std::size_t>(j - 1);
    EXPECT_EQ(again.ds.coords[at].lon, run.ds.coords[at].lon) << "variable " << j;
  }
}

std::vector<float> values_of(int d, int j, int first, int last) {
  std::vector<float> v;
  for (int y = first; y <= last; ++y) v.push_back(static_cast<float>(value_of(d, j, y)));
  return v;
}

// ---------------------------------------------------------------------------------------------
// The join

// Dataset 1: "Station one", 2 variables, 1901-1906. Dataset 2: no title, 3 variables,
// 1902-1905. Dataset 3: "Station three", 1 variable, 1903-1910.
const std::string kThreeDatasets = "Station one\n" + cases_of(1, 2, 1901, 1906) + cases_of(2, 3, 1902, 1905) +
                                   "Station three\n" + cases_of(3, 1, 1903, 1910);
const std::string kThreeAnswers =
    "3\n2\n6\n1901\n(2F6.0)\n3\n4\n1902\n(3F6.0)\n1\n8\n1903\n(F6.0)\n";

TEST(Cases, DatasetsJoinSideBySideWithTheirOwnTitlesAndCoordinates) {
  struct Kept {
    int dataset;
    int variable;
    int input;  // the variable's place among all variables read: its coordinate row
  };
  struct Case {
    const char* name;
    std::string period;
    int first;
    int years;
    std::vector<Kept> kept;
    std::string log;
  };
  const std::vector<Case> cases{
      {"the common period 1903-1905 keeps all three",
       "\n", 1903, 3, {{1, 1, 1}, {1, 2, 2}, {2, 1, 3}, {2, 2, 4}, {2, 3, 5}, {3, 1, 6}},
       " Common period okay:                 Y\n"},
      {"the new period 1903-1906 drops the second",
       "n\n1903\n1906\n", 1903, 4, {{1, 1, 1}, {1, 2, 2}, {3, 1, 6}},
       " Common period okay:                 n\n New first year:                  1903\n"
       " New last year:                   1906\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CasesRun run(kThreeAnswers + c.period);
    run.read(kThreeDatasets);
    ASSERT_FALSE(run.end) << run.console();
    EXPECT_EQ(run.ds.first_year, c.first);
    EXPECT_EQ(run.ds.years, c.years);
    ASSERT_EQ(run.ds.vars, static_cast<int>(c.kept.size()));
    const int last = c.first + c.years - 1;
    for (std::size_t m = 0; m < c.kept.size(); ++m) {
      const Kept& k = c.kept[m];
      EXPECT_EQ(run.column(static_cast<int>(m) + 1), values_of(k.dataset, k.variable, c.first, last)) << m;
      const char* title = k.dataset == 1 ? "Station one" : k.dataset == 3 ? "Station three" : "";
      EXPECT_EQ(run.ds.names[m], padded(title, NAME_LENGTH)) << m;
      EXPECT_EQ(run.ds.coords[m].lon, -100.0f - static_cast<float>(k.input)) << m;
    }
    EXPECT_NE(run.console().find("\n Common period is 1903-1905     3 cases\n"
                                 " Is this common period okay? Y/N            ==> "),
              std::string::npos)
        << run.console();
    const std::string log = run.log();
    EXPECT_EQ(log.substr(log.find(" Common period okay")), c.log);
    expect_replays_alike(run, kThreeDatasets);
  }
}

TEST(Cases, EachDatasetIsListedAndLogged) {
  CasesRun run(kThreeAnswers + "\n");
  run.read(kThreeDatasets);
  ASSERT_FALSE(run.end) << run.console();
  const std::string first_lines =
      " Casewise datasets:                  3\n"
      " Number of variables:                2\n"
      " Number of cases:                    6\n"
      " First year:                      1901\n"
      " Data format:                     (2F6.0)                                 \n";
  EXPECT_EQ(run.log().substr(0, first_lines.size()), first_lines);
  EXPECT_NE(run.console().find("\n Casewise dataset   1:\n\n How many variables (max =     6)           ==> "),
            std::string::npos)
      << run.console();
  EXPECT_NE(run.console().find("\n Data title:\n Station one\n\n   2 Variables and    6 cases read in\n"),
            std::string::npos);
  EXPECT_NE(run.listing().find("\n         Casewise dataset   1:\n"
                               "         Data title:\n"
                               "         Station one" + std::string(59, ' ') + "\n"
                               "\n         Data type:                         Casewise data\n"
                               "         Data format:                       (2F6.0)                                 \n"
                               "         First year:                        1901\n"
                               "         Number of cases:                      6\n"
                               "         Number of variables:                  2\n"),
            std::string::npos)
      << run.listing();
}

// ---------------------------------------------------------------------------------------------
// Dialogue: preview, beginning year, back answers

TEST(Cases, ThePreviewAtEachOfItsQuestionsSkipsHeaderLines) {
  const std::string content = "header line one\nheader line two\n" + cases_of(1, 2, 1901, 1903);
  struct Case {
    const char* name;
    std::string answers;
  };
  const std::vector<Case> cases{
      {"at the variables", "1\nH\n2\n2\n3\n1901\n(2F6.0)\n\n"},
      {"at the cases", "1\n2\nh\n2\n3\n1901\n(2F6.0)\n\n"},
      {"at the format", "1\n2\n3\n1901\nH\n2\n(2F6.0)\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CasesRun run(c.answers);
    run.read(content);
    ASSERT_FALSE(run.end) << run.console();
    EXPECT_NE(run.console().find("\n Snooping in the data file:\n Number of records in the file:    5\n"),
              std::string::npos);
    EXPECT_EQ(run.column(2), values_of(1, 2, 1901, 1903));
    EXPECT_EQ(run.console().find("Data title:"), std::string::npos) << "the header lines were skipped";
    EXPECT_EQ(run.log(),
              " Casewise datasets:                  1\n"
              " Number of variables:                2\n"
              " Number of cases:                    3\n"
              " First year:                      1901\n"
              " Data format:                     (2F6.0)                                 \n"
              " Common period okay:                 Y\n");
  }

  // A later dataset's preview rewinds the file: its skip counts from the start of the file.
  const std::string two = "Title one\n" + cases_of(1, 1, 1901, 1902) + cases_of(2, 1, 1901, 1902);
  CasesRun later("2\n1\n2\n1901\n(F6.0)\nh\n3\n1\n2\n1901\n(F6.0)\n\n");
  later.read(two);
  ASSERT_FALSE(later.end) << later.console();
  EXPECT_EQ(later.column(2), values_of(2, 1, 1901, 1902));
}

TEST(Cases, TheBeginningYearAndTheBackAnswers) {
  struct Case {
    const char* name;
    std::string answers;  // up to the format
    int first;
    std::string log;      // the dataset's last three lines
  };
  const std::string two_cases =
      " Number of cases:                    2\n First year:                      %\n"
      " Data format:                     (2F6.0)                                 \n";
  const auto log_of = [&two_cases](const char* year) {
    std::string s = two_cases;
    return s.replace(s.find('%'), 1, year);
  };
  const std::vector<Case> cases{
      {"an empty answer is year 1", "2\n\n(2F6.0)\n", 1, log_of("   1")},
      {"a year", "2\n1950\n(2F6.0)\n", 1950, log_of("1950")},
      {"a negative year; a failed conversion asks again", "2\n19x0\n-5\n(2F6.0)\n", -5, log_of("  -5")},
      {"B at the year asks the cases again", "9\nb\n2\n1950\n(2F6.0)\n", 1950, log_of("1950")},
      {"B at the format asks the year again, which starts from 1", "2\n1950\nB\n\n(2F6.0)\n", 1, log_of("   1")},
  };
  const std::string content = rec({1, 2}) + rec({3, 4});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CasesRun run("1\n2\n" + c.answers + "\n");
    run.read(content);
    ASSERT_FALSE(run.end) << run.console();
    EXPECT_EQ(run.ds.first_year, c.first);
    EXPECT_EQ(run.ds.years, 2);
    EXPECT_EQ(run.column(2), (std::vector<float>{2.0f, 4.0f}));
    const std::vector<std::string> log = run.log_lines();
    ASSERT_EQ(log.size(), 6u) << run.log();
    EXPECT_EQ(joined_lines(std::vector<std::string>(log.begin() + 2, log.begin() + 5)), c.log);
    EXPECT_EQ(run.listing().find("First year:") != std::string::npos, c.first != 1);
    expect_replays_alike(run, content);
  }
}

TEST(Cases, ANewCommonPeriodAsksALastYearBeforeTheFirstAgain) {
  CasesRun run(kThreeAnswers + "N\n1906\n1903\nb\n1904\n1905\n");
  run.read(kThreeDatasets);
  ASSERT_FALSE(run.end) << run.console();
  const std::string log = run.log();
  EXPECT_EQ(log.substr(log.find(" Common period okay")),
            " Common period okay:                 N\n"
            " New first year:                  1904\n"
            " New last year:                   1905\n");
  EXPECT_EQ(run.ds.first_year, 1904);
  EXPECT_EQ(run.ds.years, 2);
  EXPECT_EQ(run.ds.vars, 6);
  expect_replays_alike(run, kThreeDatasets);
}

// ---------------------------------------------------------------------------------------------
// Reading the cases

// The "***" lines of a text, each without the columns before its "***".
std::vector<std::string> starred_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (const std::string& line : split_records(text)) {
    if (const std::size_t at = line.find("***"); at != std::string::npos) lines.push_back(line.substr(at));
  }
  return lines;
}

// Expects the "***" lines of the run, the same on console (from column 2: a line may follow
// the prompt of the answer before it) and listing (from column 10).
void expect_starred(CasesRun& run, const std::vector<std::string>& lines) {
  EXPECT_EQ(starred_lines(run.console()), lines) << run.console();
  EXPECT_EQ(starred_lines(run.listing()), lines) << run.listing();
  for (const std::string& line : lines) {
    EXPECT_NE(run.console().find(" " + line + "\n"), std::string::npos) << line;
    EXPECT_NE(run.listing().find("\n         " + line + "\n"), std::string::npos) << line;
  }
}

TEST(Cases, TheTestReadStepsBackAndEveryBlankShortOrRepeatedRecordIsNamedByItsLine) {
  struct Case {
    const char* name;
    std::string content;
    std::string format;
    std::vector<std::vector<float>> columns;
    std::vector<std::string> lines;  // the "***" lines
    int vars = 3;
  };
  const std::string lacks = ": the values missing read as zero";
  const std::string cut = ": the rest of its number is missing, and the values missing after it read as zero";
  const std::string twice = ": a record written twice would shift the cases after it";
  const std::vector<Case> cases{
      {"a short record reads as zeros and shifts no later case", rec({1, 2, 3}) + rec({4, 5}) + rec({7, 8, 9}),
       "(3F6.0)", {{1, 4, 7}, {2, 5, 8}, {3, 0, 9}},
       {"*** Casewise dataset 1: case 2 (line 2) ends before value 3" + lacks}},
      {"the first short record is named, the next counted", rec({4, 5}) + rec({7, 8}) + rec({1, 2, 3}), "(3F6.0)",
       {{4, 7, 1}, {5, 8, 2}, {0, 0, 3}},
       {"*** Casewise dataset 1: case 1 (line 1) ends before value 3" + lacks,
        "*** Casewise dataset 1: 1 more case (line 2) ends before one of its values" + lacks}},
      {"the short records after the first are counted with their first and last line",
       rec({4, 5}) + rec({7, 8}) + rec({1, 2}) + rec({3}), "(3F6.0)", {{4, 7, 1}, {5, 8, 2}, {0, 0, 0}},
       {"*** Casewise dataset 1: case 1 (line 1) ends before value 3" + lacks,
        "*** Casewise dataset 1: 2 more cases (lines 2 to 3) end before one of their values" + lacks}},
      // Written at the left of its field, a value with blanks after it is whole: a record is
      // short where a field lies wholly past its text, or where it ends inside a value written
      // at the right of its field.
      {"values written at the left of their fields, some after a sign column, are whole",
       "1.5   -2.5  0\n 4.5   5.5  -6.5\n-7.5   8.5   9.5\n", "(3F6.1)",
       {{1.5f, 4.5f, -7.5f}, {-2.5f, 5.5f, 8.5f}, {0, -6.5f, 9.5f}}, {}},
      {"values written at the left of their fields in cases over two records", "1     2\n3\n4     5\n0\n7     8\n9\n",
       "(2F6.0/F6.0)", {{1, 4, 7}, {2, 5, 8}, {3, 0, 9}}, {}},
      {"a short record of values written at the left lacks the value after its last",
       "1     2     3\n4     5\n7     8     9\n", "(3F6.0)", {{1, 4, 7}, {2, 5, 8}, {3, 0, 9}},
       {"*** Casewise dataset 1: case 2 (line 2) ends before value 3" + lacks}},
      {"a record cut inside a value written at the right of its field", rec({1, 2, 3}) + "     4     5   -6\n" +
       rec({7, 8, 9}), "(3F6.0)", {{1, 4, 7}, {2, 5, 8}, {3, -6, 9}},
       {"*** Casewise dataset 1: case 2 (line 2) ends inside value 3, which reads as -6" + cut}},
      {"a record cut inside a value after a column that no field takes", "     1      2\n     4    -5\n     7      8\n",
       "(F6.0,1X,F6.0)", {{1, 4, 7}, {2, -5, 8}},
       {"*** Casewise dataset 1: case 2 (line 2) ends inside value 2, which reads as -5" + cut}, 2},
      {"a record cut inside its only value", rec({1, 2}) + rec({3}) + rec({4, 5}) + "   -6\n" + rec({7, 8}) + rec({9}),
       "(2F6.0/F6.0)", {{1, 4, 7}, {2, 5, 8}, {3, -6, 9}},
       {"*** Casewise dataset 1: case 2 (line 4) ends inside value 3, which reads as -6" + cut}},
      {"cases over two records", rec({1, 2}) + rec({3}) + rec({4, 5}) + rec({6}) + rec({7, 8}) + rec({9}),
       "(2F6.0/F6.0)", {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}, {}},
      {"a short first record of a case over two records", rec({1, 2}) + rec({3}) + rec({4}) + rec({6}) + rec({7, 8}) + rec({9}),
       "(2F6.0/F6.0)", {{1, 4, 7}, {2, 0, 8}, {3, 6, 9}},
       {"*** Casewise dataset 1: case 2 (line 3) ends before value 2" + lacks}},
      {"a short second record of a case over two records is named by its own line",
       rec({1}) + rec({2, 3}) + rec({4}) + rec({5}) + rec({7}) + rec({8, 9}), "(F6.0/2F6.0)",
       {{1, 4, 7}, {2, 5, 8}, {3, 0, 9}}, {"*** Casewise dataset 1: case 2 (line 4) ends before value 3" + lacks}},
      {"an empty line within a case over two records is passed over: no later case moves",
       rec({1, 2}) + rec({3}) + rec({4, 5}) + "\n" + rec({6}) + rec({7, 8}) + rec({9}), "(2F6.0/F6.0)",
       {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}},
       {"*** Casewise dataset 1: blank record (line 4) passed over within case 2"}},
      {"blank records between cases are passed over, the first named, the next counted",
       rec({1, 2, 3}) + "\n   \n" + rec({4, 5, 6}) + "\n" + rec({7, 8, 9}), "(3F6.0)",
       {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}},
       {"*** Casewise dataset 1: blank record (line 2) passed over before case 2",
        "*** Casewise dataset 1: 2 more blank records (lines 3 to 5) passed over"}},
      {"blank lines before the dataset are passed over without a word", "\n  \n" + rec({1, 2, 3}) + rec({4, 5, 6}) +
       rec({7, 8, 9}), "(3F6.0)", {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}, {}},
      {"a blank line after the title is passed over and named", "Title\n\n" + rec({1, 2, 3}) + rec({4, 5, 6}) +
       rec({7, 8, 9}), "(3F6.0)", {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}},
       {"*** Casewise dataset 1: blank record (line 2) passed over before case 1"}},
      {"a case record that repeats the one before it is named", rec({1, 2, 3}) + rec({1, 2, 3}) + rec({4, 5, 6}),
       "(3F6.0)", {{1, 1, 4}, {2, 2, 5}, {3, 3, 6}},
       {"*** Casewise dataset 1: case 2 (line 2) repeats line 1" + twice}},
      {"a repeated record within a case over two records, and the repeats after the first",
       rec({1, 2}) + rec({1, 2}) + rec({1, 2}) + rec({1, 2}) + rec({3, 4}) + rec({5}), "(2F6.0/F6.0)",
       {{1, 1, 3}, {2, 2, 4}, {1, 1, 5}},
       {"*** Casewise dataset 1: case 1 (line 2) repeats line 1" + twice,
        "*** Casewise dataset 1: 2 more case records (lines 3 to 4) repeat the record read before them"}},
      {"a repeated value of one variable is not named", rec({1}) + rec({1}) + rec({2}), "(F6.0)", {{1, 1, 2}}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CasesRun run("1\n" + std::to_string(c.vars) + "\n3\n\n" + c.format + "\n\n");
    run.read(c.content);
    ASSERT_FALSE(run.end) << run.console();
    for (int j = 1; j <= c.vars; ++j) EXPECT_EQ(run.column(j), c.columns[static_cast<std::size_t>(j - 1)]) << j;
    expect_starred(run, c.lines);
    expect_replays_alike(run, c.content);
  }
}

TEST(Cases, TitleRecordsAndUnreadableRecords) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<float> first_column;  // empty: the run stops
    std::string title;
    std::string console;
    std::vector<std::string> lines;  // the "***" lines before the end
  };
  const std::string title = ": line 3 does not read as a case and is passed over as a title";
  const std::vector<Case> cases{
      {"a text line later in the dataset is shown without the heading, skipped and named",
       rec({1, 2}) + "a remark\n" + rec({3, 4}) + rec({5, 6}), {1, 3, 5}, "a remark", "\n   2 Variables",
       {"*** Casewise dataset 1: case 2: line 2 does not read as a case and is passed over as a title"}},
      {"the record a case began on before a text line is named as passed over",
       rec({1, 2}) + rec({3}) + "a remark\n" + rec({5, 6}) + rec({7, 8}), {1, 5, 7}, "a remark", "\n   2 Variables",
       {"*** Casewise dataset 1: case 2" + title,
        "*** Casewise dataset 1: case 2: line 2, read before it, is passed over too"}},
      {"so are the records before a first text line",
       rec({3}) + "\n" + "Title\n" + rec({5, 6}) + rec({7, 8}) + rec({9, 10}), {5, 7, 9}, "Title",
       "\n Data title:\n Title",
       {"*** Casewise dataset 1: case 1" + title,
        "*** Casewise dataset 1: case 1: lines 1 to 2, read before it, are passed over too"}},
      {"a numeric title line that reads with the format is the first case", rec({1990, 2000}) + rec({1, 2}) + rec({3, 4}),
       {1990, 1, 3}, "", "\n   2 Variables", {}},
      {"a record that reads free form but not with the format is unreadable",
       "   1,2\n" + rec({1, 2}) + rec({3, 4}) + rec({5, 6}), {1, 3, 5}, "   1,2", "\n Data title:\n    1,2", {}},
      {"a second text line stops the run", "Title\n" + rec({1, 2}) + "second text\n" + rec({3, 4}), {}, "Title",
       "\n *** Read format error in case   2 ***\n\n second text\n\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CasesRun run("1\n2\n3\n\n(2F6.0)\n\n");
    run.read(c.content);
    EXPECT_NE(run.console().find(c.console), std::string::npos) << run.console();
    if (c.first_column.empty()) {
      ASSERT_TRUE(run.end);
      EXPECT_EQ(run.end->status, kStatusFailed);
      EXPECT_NE(run.listing().find("\n         *** Read format error in case   2 ***\n\n"
                                   "         second text" + std::string(59, ' ') + "\n\n"),
                std::string::npos)
          << run.listing();
    } else {
      ASSERT_FALSE(run.end) << run.console();
      EXPECT_EQ(run.column(1), c.first_column);
      EXPECT_EQ(run.ds.names[0], padded(c.title, NAME_LENGTH));
      EXPECT_EQ(run.console().find("Data title:") != std::string::npos, c.console.find("Data title:") != std::string::npos);
      expect_starred(run, c.lines);
    }
    expect_replays_alike(run, c.content);
  }
}

TEST(Cases, AnEndOfFileInEitherReadStopsTheRun) {
  struct Case {
    const char* name;
    std::string content;
    std::string format;
    std::vector<std::string> lines;  // the "***" lines before the end
  };
  const std::vector<Case> cases{
      {"in the test read", rec({1, 2}) + rec({3, 4}), "(2F6.0)", {}},
      {"in the read with the format", rec({1, 2}) + rec({3, 4}) + rec({5, 6}), "(F6.0/F6.0)", {}},
      {"the short cases after the first are counted before the stop", rec({1}) + rec({2}) + rec({3}), "(2F6.0)",
       {"*** Casewise dataset 1: case 1 (line 1) ends before value 2: the values missing read as zero",
        "*** Casewise dataset 1: 1 more case (line 2) ends before one of its values: the values missing read as zero"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CasesRun run("1\n2\n3\n\n" + c.format + "\n");
    run.read(c.content);
    ASSERT_TRUE(run.end);
    EXPECT_EQ(run.end->status, kStatusFailed);
    EXPECT_NE(run.console().find("\n    *** End of file encountered ***\n\n"), std::string::npos) << run.console();
    EXPECT_NE(run.listing().find("\n         *** End of file encountered ***\n\n"), std::string::npos);
    std::vector<std::string> lines = c.lines;
    lines.push_back("*** End of file encountered ***");
    EXPECT_EQ(starred_lines(run.console()), lines) << run.console();
    EXPECT_EQ(starred_lines(run.listing()), lines) << run.listing();
    expect_replays_alike(run, c.content);
  }
}

TEST(Cases, CountsAboveTheCapacitiesStopTheRunInBothModes) {
  struct Case {
    const char* name;
    std::string answers;
    std::string console;
    std::string listing;
  };
  const std::vector<Case> cases{
      {"six datasets", "6\n", "\n    *** Number of datasets too large (>  5 sets) ***\n\n",
       "\n         *** number of datasets too large (>  5 sets) ***\n\n"},
      {"more variables than a staging block", "1\n7\n", "\n    *** Number of variables too large (>  6 variables) ***\n\n",
       "\n         *** Number of variables too large (>  6 variables) ***\n\n"},
      {"more cases than rows", "1\n2\n201\n", "\n    *** Too many cases (> 200 cases) ***\n\n",
       "\n         *** Too many cases (> 200 cases) ***\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CasesRun run(c.answers);
    run.read(rec({1, 2}));
    ASSERT_TRUE(run.end);
    EXPECT_EQ(run.end->status, kStatusFailed);
    EXPECT_NE(run.console().find(c.console), std::string::npos) << run.console();
    EXPECT_NE(run.listing().find(c.listing), std::string::npos) << run.listing();

    CasesRun again;
    again.replay(run.log());
    again.read(rec({1, 2}));
    ASSERT_TRUE(again.end);
    EXPECT_EQ(again.end->status, kStatusFailed);
    EXPECT_NE(again.console().find(c.console), std::string::npos) << again.console();
    EXPECT_EQ(again.listing(), run.listing());
  }
  // Counts of 0 or less come again with their message; a negative case count without one.
  CasesRun low("0\n1\n-2\n0\n1\n-1\n2\n\n(2F6.0)\n\n");
  low.read(rec({1, 2}) + rec({3, 4}));
  ASSERT_FALSE(low.end) << low.console();
  EXPECT_EQ(count_of(low.console(), "*** Number of datasets must be >0 ***"), 1u);
  EXPECT_EQ(count_of(low.console(), "*** Number of variables must be >0 ***"), 2u);
  EXPECT_EQ(count_of(low.console(), "How many cases"), 2u);
  EXPECT_EQ(count_of(low.console(), "How many variables (max =     6)"), 3u) << "the prompt comes again whole";
}

TEST(Cases, ADatasetOfNoCasesLeavesNoCommonYears) {
  CasesRun run("2\n1\n0\n1901\n(F6.0)\n1\n2\n1901\n(F6.0)\n\n");
  const std::string content = rec({1}) + rec({2});
  run.read(content);
  ASSERT_FALSE(run.end) << run.console();
  EXPECT_NE(run.console().find("\n Common period is 1901-1900     0 cases\n"), std::string::npos) << run.console();
  EXPECT_EQ(run.ds.years, 0);
  EXPECT_EQ(run.ds.vars, 2);
  expect_replays_alike(run, content);
}

// ---------------------------------------------------------------------------------------------
// A layout's slash takes its record as it comes

// 110 cases of 6 variables in "(6F8.1)"; with `spacing`, an empty line after each case
// ("after"), two ("after two") or one before it ("before").
std::string six_variable_cases(const char* spacing = "") {
  std::string text;
  for (int i = 0; i < 110; ++i) {
    if (std::string_view(spacing) == "before") text += "\n";
    for (int j = 1; j <= 6; ++j) {
      char field[16];
      std::snprintf(field, sizeof field, "%8.1f", j * 100 + i * 0.7);
      text += field;
    }
    text += "\n";
    if (std::string_view(spacing) == "after") text += "\n";
    if (std::string_view(spacing) == "after two") text += "\n\n";
    if (std::string_view(spacing) == "comment") text += "station " + std::to_string(i + 1) + " checked\n";
  }
  return text;
}

// The lines of a text, edited and joined again.
std::string edited_lines(const std::string& text, const std::function<void(std::vector<std::string>&)>& edit) {
  std::vector<std::string> lines = split_records(text);
  edit(lines);
  return joined_lines(lines);
}

TEST(Cases, ALayoutsSlashTakesTheEmptyLineAfterEachCaseAsItComes) {
  struct Case {
    const char* name;
    std::string content;
    const char* format;
    int cases;
  };
  std::string no_last_empty_line = six_variable_cases("after");
  no_last_empty_line.pop_back();
  const std::vector<Case> cases{
      {"50 cases of a file with an empty line after each case", six_variable_cases("after"), "(6F8.1/)", 50},
      {"every case of the file", six_variable_cases("after"), "(6F8.1/)", 110},
      {"every case, the empty line after the last one missing", no_last_empty_line, "(6F8.1/)", 110},
      {"an empty line before each case, taken by a leading slash", six_variable_cases("before"), "(/6F8.1)", 110},
      {"two slashes take two empty lines after each case", six_variable_cases("after two"), "(6F8.1//)", 110},
      {"a comment line after each case, taken by a slash", six_variable_cases("comment"), "(6F8.1/)", 110},
      // Blank lines before the first case beyond those a leading slash takes, and blank lines
      // between them and a title, are separators.
      {"an empty line before each case and two more at the top", "\n\n" + six_variable_cases("before"), "(/6F8.1)",
       110},
      {"a title after an empty line, then an empty line before each case", "\nSix stations\n" +
       six_variable_cases("before"), "(/6F8.1)", 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string answers = "1\n6\n" + std::to_string(c.cases) + "\n1951\n";
    CasesRun single(answers + "(6F8.1)\n\n");
    single.read(six_variable_cases());
    ASSERT_FALSE(single.end) << single.console();

    CasesRun run(answers + c.format + "\n\n");
    run.read(c.content);
    ASSERT_FALSE(run.end) << run.console();
    EXPECT_EQ(count_of(run.console(), "***"), 0u) << run.console();
    EXPECT_EQ(count_of(run.listing(), "***"), 0u) << run.listing();
    ASSERT_EQ(run.ds.vars, 6);
    EXPECT_EQ(run.ds.first_year, 1951);
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(run.column(j), single.column(j)) << "variable " << j;
    expect_replays_alike(run, c.content);
  }
}

TEST(Cases, InAFileWithAnEmptyLineAfterEachCaseACaseWrittenTwiceOrAnEmptyLineMissingIsNamed) {
  struct Case {
    const char* name;
    std::string content;
    const char* format;
    int cases;
    std::vector<std::string> lines;
  };
  const std::string after = six_variable_cases("after");
  const std::string lost = ": an empty line may be missing, and the cases after it may be a record late";
  const std::vector<Case> cases{
      // Case 30 at lines 59 and 60; its copy, read as case 31, repeats the record read before it.
      {"a case written twice with its empty line", edited_lines(after, [](auto& l) {
         l.insert(l.begin() + 60, {l[58], l[59]});
       }),
       "(6F8.1/)", 50,
       {"*** Casewise dataset 1: case 31 (line 61) repeats line 59: a record written twice would shift the cases after "
        "it"}},
      // The slash after case 20 takes case 21 unread; the next case read passes the empty line.
      {"the empty line after case 20 missing", edited_lines(after, [](auto& l) { l.erase(l.begin() + 39); }),
       "(6F8.1/)", 50,
       {"*** Casewise dataset 1: line 40, which the format skips as it reads case 20, is not blank as the lines it "
        "skipped before were" + lost,
        "*** Casewise dataset 1: blank record (line 41) passed over before case 21"}},
      {"the empty line before case 21 missing", edited_lines(six_variable_cases("before"), [](auto& l) {
         l.erase(l.begin() + 40);
       }),
       "(/6F8.1)", 50,
       {"*** Casewise dataset 1: line 41, which the format skips as it reads case 21, is not blank as the lines it "
        "skipped before were" + lost,
        "*** Casewise dataset 1: blank record (line 42) passed over within case 21"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CasesRun run("1\n6\n" + std::to_string(c.cases) + "\n1951\n" + c.format + "\n\n");
    run.read(c.content);
    ASSERT_FALSE(run.end) << run.console();
    expect_starred(run, c.lines);
    expect_replays_alike(run, c.content);
  }
}

// ---------------------------------------------------------------------------------------------
// The damage sweep: every record of a small file damaged alone

// A case record: the year in 8 columns, then the values in F8.2 fields; each written at the
// right of its field, or with `left` at the left of it, blanks after it.
std::string case_record(int year, const std::vector<double>& values, bool left = false) {
  std::string r;
  if (year != 0) r = left ? padded(std::to_string(year), 8) : right_justified(year, 8);
  for (const double v : values) {
    char field[16];
    std::snprintf(field, sizeof field, left ? "%-8.2f" : "%8.2f", v);
    r += field;
  }
  return r;
}

// Cases of 5 variables over two records each: the year and two values, then two values.
std::vector<std::string> two_record_cases(int first, int cases, double base, bool left = false) {
  std::vector<std::string> lines;
  for (int i = 0; i < cases; ++i) {
    const double v = base + 1.25 * i;
    lines.push_back(case_record(first + i, {v, v + 0.5}, left));
    lines.push_back(case_record(0, {v + 10.75, -v}, left));
  }
  return lines;
}

// Cases of 3 variables in one record each: the year and two values.
std::vector<std::string> one_record_cases(int first, int cases, double base) {
  std::vector<std::string> lines;
  for (int i = 0; i < cases; ++i) lines.push_back(case_record(first + i, {base + 2.5 * i, -base + 0.75 * i}));
  return lines;
}

// Cases of 6 variables in one record each: the year in columns 1-4, then the values in F8.2
// fields.
std::vector<std::string> six_value_cases(int first, int cases, double base) {
  std::vector<std::string> lines;
  for (int i = 0; i < cases; ++i) {
    std::string r = std::to_string(first + i);
    for (int j = 1; j <= 6; ++j) {
      char field[16];
      std::snprintf(field, sizeof field, "%8.2f", base + 2.5 * i + 1.37 * j);
      r += field;
    }
    lines.push_back(r);
  }
  return lines;
}

// Cases of one variable in records of one digit each.
std::vector<std::string> one_digit_cases(std::string_view digits) {
  std::vector<std::string> lines;
  for (const char d : digits) lines.emplace_back(1, d);
  return lines;
}

constexpr std::string_view kTwoRecordFormat = "(F8.0,2F8.2/2F8.2)";
constexpr std::string_view kOneRecordFormat = "(F8.0,2F8.2)";

// Where a dataset's cases have an empty line of their own: none, one after each case, or one
// before each case.
enum class Spacing { kNone, kAfter, kBefore };

// A file of the sweep, built dataset by dataset: its lines, and the cells each record holds.
// Each case read is a group of its own: when a record of a case does not read, the reader takes
// it as the title, passes over the case's records read before it and says so; those cells are
// then not known.
struct CaseFile {
  std::vector<std::string> lines;
  testing::SweepCells cells{.held = {}, .group = {}, .drops = "read before it"};
  std::vector<std::size_t> starts;  // the 0-based line where each dataset begins (its title, if any)
  int vars = 0;   // variables of the datasets so far
  int cases = 0;  // cases read so far, in every dataset

  CaseFile& title(std::string text) {
    starts.push_back(lines.size());
    titled_ = true;
    add(std::move(text), {}, 0);
    return *this;
  }
  // The records of a dataset whose cases, from 1901, take the records in turn, record r of a
  // case holding `vars_in[r]` variables; the first `read` cases are read. With `spacing`, each
  // case has an empty line after it or before it.
  CaseFile& dataset(const std::vector<std::string>& records, const std::vector<int>& vars_in, int read,
                    Spacing spacing = Spacing::kNone) {
    if (!titled_) starts.push_back(lines.size());
    titled_ = false;
    const std::size_t per_case = vars_in.size();
    for (std::size_t k = 0; k < records.size(); ++k) {
      const int i = static_cast<int>(k / per_case);  // the case, 0-based
      const std::size_t r = k % per_case;
      const int group = i < read ? cases + i + 1 : 0;
      int var = vars;
      for (std::size_t q = 0; q < r; ++q) var += vars_in[q];
      std::vector<testing::Cell> held;
      if (i < read) {
        for (int j = 1; j <= vars_in[r]; ++j) held.push_back({var + j, 1901 + i});
      }
      if (spacing == Spacing::kBefore && r == 0) add("", {}, group);
      add(records[k], std::move(held), group);
      if (spacing == Spacing::kAfter && r + 1 == per_case) add("", {}, group);
    }
    for (const int n : vars_in) vars += n;
    cases += read;
    return *this;
  }

  // The variants of the file that read as it does without a word: blank lines before each
  // dataset's first record (at the top of the file, between datasets) and after the file's last
  // record; a file that ends in an empty line, without it.
  std::vector<testing::SoundVariant> sound() const {
    const std::vector<std::string> separator{"", "   "};
    std::vector<testing::SoundVariant> variants;
    for (std::size_t d = 0; d < starts.size(); ++d) {
      std::vector<std::string> parted = lines;
      parted.insert(parted.begin() + static_cast<std::ptrdiff_t>(starts[d]), separator.begin(), separator.end());
      variants.push_back({d == 0 ? "blank lines at the top" : "blank lines before dataset " + std::to_string(d + 1),
                          parted});
    }
    std::vector<std::string> end = lines;
    end.insert(end.end(), separator.begin(), separator.end());
    variants.push_back({"blank lines after the last record", end});
    if (!lines.empty() && lines.back().empty()) {
      variants.push_back({"the last empty line missing", {lines.begin(), lines.end() - 1}});
    }
    return variants;
  }

 private:
  bool titled_ = false;  // a title was given for the next dataset

  void add(std::string line, std::vector<testing::Cell> held, int group) {
    lines.push_back(std::move(line));
    cells.held.push_back(std::move(held));
    cells.group.push_back(group);
  }
};

// Reads the file with the answers given (interactive), or replaying the log of such a run.
testing::SweepReader cases_reader(std::string answers) {
  return [answers](const std::string& text, const std::string* old_log) {
    CasesRun run(old_log ? "" : answers);
    if (old_log) run.replay(*old_log);
    run.read(text);
    return testing::outcome_of(run.ds, run.end ? run.end->status : 0, run.console(), run.listing(),
                               old_log ? std::string() : run.log());
  };
}

// The first field is the year of a case's first record (the first value of its second record),
// the later one the value after it.
constexpr testing::SweepFields kCaseFields{.first_from = 1, .first_to = 8, .later_from = 9, .later_to = 16,
                                           .year_field = true};
// Cases of 6 variables in one record: the year in columns 1-4, then the second value.
constexpr testing::SweepFields kSixValueFields{.first_from = 1, .first_to = 4, .later_from = 13, .later_to = 20,
                                               .year_field = true};
// Records of one digit: the digit is the first field, and no record is cut.
constexpr testing::SweepFields kDigitFields{.first_from = 1, .first_to = 1, .later_from = 0, .later_to = 0,
                                            .year_field = false};

// Why a row cannot be named. In a file read to its end a record lost or taken as a title
// leaves the last dataset a record short, and the end of the file stops the run; where the
// file holds more cases than are read, nothing stops it.
const std::string kTitleReason =
    "the first record of a dataset without a title does not read: it is taken as the dataset's title, as a "
    "text line there is, and the cases begin a record late";
const std::string kBlankReason =
    "the first record of a dataset blanked: passed over as the blank lines between datasets are, and the "
    "cases begin a record late";
const std::string kDeletedReason =
    "a casewise record carries nothing that tells its case: with a record deleted the later cases move up "
    "a record, and the records the file holds after the last case read hide it";
const std::string kDoubledDigitReason =
    "a record written twice in a table of one variable: a single value is often the same in two cases, so the "
    "repeat is not named; the later cases move down a record, and the record it pushes past the last case read "
    "is left unread";

// A fixture of the sweep: its file, the answers that read it, and its counts and silent rows as
// the reader gives them.
struct SweepFixture {
  const char* name;
  CaseFile file;
  std::string answers;
  testing::SweepFields fields;
  testing::SweepCounts counts;
  std::map<std::string, std::string> silent;
};

void expect_sweep(const SweepFixture& f) {
  SCOPED_TRACE(f.name);
  const testing::SweepTally tally =
      testing::sweep(cases_reader(f.answers), f.file.lines, f.fields, f.file.cells, f.file.sound());
  testing::expect_silent_rows(tally, f.silent, f.name);
  testing::expect_counts(tally, f.counts);
}

TEST(CasewiseSweep, EveryRecordDamagedAloneStopsKeepsTheValuesOrIsNamed) {
  const std::string one_then_two = "2\n3\n3\n1901\n" + std::string(kOneRecordFormat) + "\n5\n3\n1901\n" +
                                   std::string(kTwoRecordFormat) + "\n\n";
  const std::string two_records = "1\n5\n4\n1901\n" + std::string(kTwoRecordFormat) + "\n\n";
  // The first record of an untitled dataset damaged, in a file that holds more cases.
  std::map<std::string, std::string> first_records;
  for (const std::string at : {"line 1", "line 4"}) {
    first_records[at + " blanked"] = kBlankReason;
    for (const char* damage : {" letter in first field", " year field \"   -\"", " letter in later field",
                               " both fields damaged"}) {
      first_records[at + damage] = kTitleReason;
    }
  }
  // Line 1 deleted: dataset 1 takes dataset 2's first record, whose cases then end short from
  // line 4 on, too far from the damage to name it. Line 9, the second record of the last case
  // read: the case takes the next case's first record, which holds the two fields the format
  // reads from a second record.
  first_records["line 1 deleted"] = kDeletedReason;
  first_records["line 9 deleted"] = kDeletedReason;
  // Records of one digit: a doubled record is not named; in a file that holds more cases than
  // are read, neither is a deleted one, nor a damaged first record.
  std::map<std::string, std::string> digits_read_to_end;
  std::map<std::string, std::string> digits_of_more;
  for (int line = 1; line <= 6; ++line) {
    const std::string at = "line " + std::to_string(line);
    if (line < 6) digits_of_more[at + " doubled"] = kDoubledDigitReason;
    digits_of_more[at + " deleted"] = kDeletedReason;
    // The title is line 1: cases are lines 2 to 7, the last one doubled is read as it was.
    if (line > 1) digits_read_to_end[at + " doubled"] = kDoubledDigitReason;
  }
  digits_of_more["line 1 blanked"] = kBlankReason;
  digits_of_more["line 1 letter in first field"] = kTitleReason;

  // Cases with an empty line after each (lines 1, 3, ...): the first record damaged is not named
  // where the file holds more cases than are read.
  std::map<std::string, std::string> after_each_of_more{
      {"line 1 blanked", kBlankReason},
      {"line 1 deleted", kDeletedReason},
  };
  for (const char* damage : {" letter in first field", " year field \"   -\"", " letter in later field",
                             " both fields damaged"}) {
    after_each_of_more[std::string("line 1") + damage] = kTitleReason;
  }
  const std::string after_each = "1\n6\n12\n1901\n(4x,6F8.2/)\n\n";
  const std::vector<SweepFixture> fixtures{
      {"one untitled dataset, 4 cases of two records", CaseFile().dataset(two_record_cases(1901, 4, 10.0), {3, 2}, 4),
       two_records, kCaseFields, {9, 14, 49, 0}, {}},
      {"one untitled dataset, 4 cases of two records, values at the left of their fields",
       CaseFile().dataset(two_record_cases(1901, 4, 10.0, true), {3, 2}, 4), two_records, kCaseFields,
       {9, 13, 50, 0}, {}},
      {"a titled dataset of 3 one-record cases, an untitled one of 3 two-record cases",
       CaseFile().title("Station one").dataset(one_record_cases(1901, 3, 20.0), {3}, 3).dataset(
           two_record_cases(1901, 3, 30.0), {3, 2}, 3),
       one_then_two, kCaseFields, {18, 16, 56, 0}, {}},
      {"an untitled dataset of 3 one-record cases, a titled one of 3 two-record cases",
       CaseFile().dataset(one_record_cases(1901, 3, 40.0), {3}, 3).title("Station two").dataset(
           two_record_cases(1901, 3, 50.0), {3, 2}, 3),
       one_then_two, kCaseFields, {19, 14, 57, 0}, {}},
      {"untitled datasets of 3 one-record cases and of 3 two-record cases of 4 in the file",
       CaseFile().dataset(one_record_cases(1901, 3, 60.0), {3}, 3).dataset(two_record_cases(1901, 4, 70.0), {3, 2},
                                                                           3),
       one_then_two, kCaseFields, {28, 59, 0, 12}, first_records},
      {"a titled dataset of 3 one-record cases of 5 in the file",
       CaseFile().title("Station one").dataset(one_record_cases(1901, 5, 60.0), {3}, 3),
       "1\n3\n3\n1901\n" + std::string(kOneRecordFormat) + "\n\n", kCaseFields, {30, 8, 13, 3},
       {{"line 2 deleted", kDeletedReason}, {"line 3 deleted", kDeletedReason}, {"line 4 deleted", kDeletedReason}}},
      {"a titled dataset of 6 one-digit cases",
       CaseFile().title("Station one").dataset(one_digit_cases("314159"), {1}, 6), "1\n1\n6\n1901\n(F1.0)\n\n",
       kDigitFields, {12, 0, 19, 5}, digits_read_to_end},
      {"an untitled dataset of 6 one-digit cases of 8 in the file",
       CaseFile().dataset(one_digit_cases("31415926"), {1}, 6), "1\n1\n6\n1901\n(F1.0)\n\n", kDigitFields,
       {17, 10, 0, 13}, digits_of_more},
      {"an untitled dataset of 12 cases of 6 variables, an empty line after each",
       CaseFile().dataset(six_value_cases(1901, 12, 10.0), {6}, 12, Spacing::kAfter), after_each, kSixValueFields,
       {38, 22, 84, 0}, {}},
      {"an untitled dataset of 8 cases of 6 variables of 12 in the file, an empty line after each",
       CaseFile().dataset(six_value_cases(1901, 12, 10.0), {6}, 8, Spacing::kAfter),
       "1\n6\n8\n1901\n(4x,6F8.2/)\n\n", kSixValueFields, {74, 64, 0, 6}, after_each_of_more},
  };
  for (const SweepFixture& f : fixtures) expect_sweep(f);
}

// A format's leading slash takes the empty line before each case; blank lines before a dataset
// (at the top of the file, before the second dataset's title) must pass without a word.
TEST(CasewiseSweep, DatasetsWithAnEmptyLineBeforeEachCase) {
  // The cases stand at lines 3 to 13 and 16 to 26: the last case of each dataset has no empty
  // line after it.
  expect_sweep({"two titled datasets of 6 cases of 6 variables, an empty line before each case",
                CaseFile()
                    .title("Station one")
                    .dataset(six_value_cases(1901, 6, 20.0), {6}, 6, Spacing::kBefore)
                    .title("Station two")
                    .dataset(six_value_cases(1901, 6, 40.0), {6}, 6, Spacing::kBefore),
                "2\n6\n6\n1901\n(/4x,6F8.2)\n6\n6\n1901\n(/4x,6F8.2)\n\n", kSixValueFields, {54, 20, 84, 0},
                {}});
}

}  // namespace
}  // namespace lunvo
