// Whole runs through the verification on the shipped example's real chronologies: eight of them
// as predictors, three others as predictands (common period 1809-2004).
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "common/files.h"
#include "support/sandbox.h"

namespace lunvo::testing {
namespace {

// The answers up to the verification: both data sets as they are, the calibration years,
// point-by-point regression and its options (level 0.1, two tails, PVP, maximum adjusted RSQ,
// short output) and a Return at the pause after each of the three models.
std::string answers(const char* cal_first, const char* cal_last) {
  return std::string("\nN\nn\nn\nVerification\nx.crn\n2\n\n\nn\nn\ny.crn\n2\n\n\nn\nn\n") + cal_first + "\n" +
         cal_last + "\n1\n0.1\n2\n3\n3\nS\n\n\n\n";
}

const std::string kEnd = "\n\n\n Finished with non-prewhitened lunvoOSX reconstructions\n";
const char* const kTableHeadings[] = {"Calibration Period Results On Undifferenced Data",
                                      "Calibration Period Results On 1st-differenced Data",
                                      "Verification Period Results On Undifferenced Data",
                                      "Verification Period Results On 1st-differenced Data"};

// The rows of each statistics table in a text (console or listing).
std::vector<std::vector<std::string>> table_rows(const std::string& text) {
  std::vector<std::vector<std::string>> tables;
  const std::vector<std::string> lines = split_records(text);
  std::size_t at = 0;
  for (const char* heading : kTableHeadings) {
    while (at < lines.size() && lines[at].find(heading) == std::string::npos) ++at;
    while (at < lines.size() && lines[at].find("Var   Corr") == std::string::npos) ++at;
    std::vector<std::string> rows;
    // The rows, up to an empty line or the line after the last table.
    for (++at; at < lines.size(); ++at) {
      const std::size_t lead = lines[at].find_first_not_of(' ');
      if (lead == std::string::npos || !std::isdigit(static_cast<unsigned char>(lines[at][lead]))) break;
      rows.push_back(lines[at]);
    }
    tables.push_back(rows);
  }
  return tables;
}

// Every field of a row (a model number `label_width` wide, then 12 numbers) is a finite
// number; returns the model number.
int check_row(const std::string& row, std::size_t label_width) {
  const std::size_t widths[] = {7, 6, 7, 6, 7, 6, 8, 8, 8, 8, 9, 6};
  EXPECT_EQ(row.find_first_of("*nNiI"), std::string::npos) << row;
  std::size_t at = label_width;
  for (const std::size_t w : widths) {
    EXPECT_LE(at + w, row.size()) << row;
    if (at + w > row.size()) break;
    const double v = std::stod(row.substr(at, w));
    EXPECT_TRUE(std::isfinite(v)) << row;
    at += w;
  }
  EXPECT_EQ(at, row.size()) << row;
  return std::stoi(row.substr(0, label_width));
}

// With verification years on both sides of the calibration period the four tables are
// complete on the console and the listing, every number in them finite; the log replays to
// byte-identical tables.
TEST(VerificationRun, RealChronologiesGiveCompleteFiniteTablesThatReplay) {
  Sandbox box;
  put_example_chronologies(box);
  const RunResult r = box.run(answers("1900", "1960") + "\n");
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.console.ends_with(kEnd)) << r.console;
  EXPECT_NE(r.console.find("\n The verification periods are: 1809 - 1899  and  1961 - 2004\n\n"
                           " Verification will be performed on   3 calibrated models\n\n\n"
                           " Long (L) or Short (S) verification output  ==> \n"),
            std::string::npos)
      << r.console;
  const std::string listing = box.listing_after_title();
  EXPECT_NE(listing.find("\n         The verification periods are: 1809 - 1899  and  1961 - 2004\n"), std::string::npos);
  for (const auto& [text, width] : {std::pair{r.console, std::size_t{4}}, std::pair{listing, std::size_t{7}}}) {
    const std::vector<std::vector<std::string>> tables = table_rows(text);
    for (std::size_t t = 0; t < tables.size(); ++t) {
      SCOPED_TRACE(kTableHeadings[t]);
      ASSERT_EQ(tables[t].size(), 3u);
      EXPECT_EQ(check_row(tables[t][0], width), 1);
      EXPECT_EQ(check_row(tables[t][1], width), 2);
      EXPECT_EQ(check_row(tables[t][2], width), 3);
    }
  }

  const RunResult again = box.replay();
  ASSERT_EQ(again.status, 0) << again.console;
  EXPECT_EQ(box.listing_after_title(), listing);
  const std::size_t tables_from = r.console.find(kTableHeadings[0]);
  ASSERT_NE(again.console.find(kTableHeadings[0]), std::string::npos) << again.console;
  EXPECT_EQ(again.console.substr(again.console.find(kTableHeadings[0])), r.console.substr(tables_from));
}

// Five verification years or more (in one segment or two) lead to the question and the tables;
// fewer take the short path, in the run and in its replay alike.
TEST(VerificationRun, FiveYearTestOnTheVerificationPeriod) {
  struct Case {
    const char* first;
    const char* last;
    const char* line;  // on the console
    bool verified;
  };
  Sandbox box;
  put_example_chronologies(box);
  for (const Case& c : {Case{"1811", "2002", "\n Insufficient data for verification, only  4 years\n", false},
                        Case{"1809", "2004", "\n Insufficient data for verification, only  0 years\n", false},
                        Case{"1814", "2004", "\n The verification period is: 1809 - 1813\n", true},
                        Case{"1809", "1999", "\n The verification period is: 2000 - 2004\n", true}}) {
    SCOPED_TRACE(std::string(c.first) + "-" + c.last);
    const RunResult r = box.run(answers(c.first, c.last) + "\n");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(r.console.ends_with(kEnd)) << r.console;
    EXPECT_NE(r.console.find(c.line), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("verification output") != std::string::npos, c.verified);
    EXPECT_EQ(count_of(r.console, "see output if >20"), c.verified ? 4u : 0u);
    EXPECT_EQ(box.read("lunvoOSX_log.txt").find("verification output length") != std::string::npos, c.verified);
    const std::string listing = box.listing_after_title();
    EXPECT_EQ(count_of(listing, "Period Results On"), c.verified ? 4u : 0u);
    if (!c.verified) {
      EXPECT_NE(listing.find("\n         Insufficient data for verification, only "), std::string::npos);
    }

    const RunResult again = box.replay();
    EXPECT_EQ(again.status, 0) << again.console;
    EXPECT_EQ(box.listing_after_title(), listing);
  }
}

// "L" gives long output, any other answer short; every answer but "S" or "s" (a blank is "s")
// pauses after each model of an interactive run, and "/" there stops the run without a
// message.
TEST(VerificationRun, OutputLengthAnswersAndPauses) {
  struct Case {
    const char* typed;  // the answer, then the pauses
    const char* logged;
    std::size_t pauses;
    bool long_output;
    bool stopped;  // "/" at a pause
  };
  Sandbox box;
  put_example_chronologies(box);
  for (const Case& c : {Case{"\n", "s", 0, false, false}, Case{"S\n", "S", 0, false, false},
                        Case{"x\n\n\n\n", "x", 3, false, false}, Case{"L\n\n\n\n", "L", 3, true, false},
                        Case{"l\n/\n", "l", 1, true, true}}) {
    SCOPED_TRACE(c.typed);
    const RunResult r = box.run(answers("1900", "1960") + c.typed);
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(r.console.ends_with(kEnd), !c.stopped) << r.console;
    const std::string verification = r.console.substr(r.console.find("verification output"));
    EXPECT_EQ(count_of(verification, "<ret> to continue or / to stop"), c.pauses);
    EXPECT_EQ(count_of(verification, "Verification tests for predictand"), c.long_output ? c.pauses : 0u);
    EXPECT_EQ(count_of(verification, "see output if >20"), c.stopped ? 0u : 4u);
    const std::vector<std::string> log = split_records(box.read("lunvoOSX_log.txt"));
    EXPECT_EQ(log.back(), std::string(" verification output length:         ") + c.logged);
    if (c.stopped) {
      EXPECT_TRUE(r.console.ends_with("<ret> to continue or / to stop")) << r.console;
    }
  }
}

// A replay whose old log file ends just before the output-length question takes short output
// and adds the answer to the old log file, on a line of its own even when the last line had
// no line end.
TEST(VerificationRun, EndedOldLogTakesShortOutputAndGetsTheAnswerAppended) {
  Sandbox box;
  put_example_chronologies(box);
  const RunResult r = box.run(answers("1900", "1960") + "\n");
  ASSERT_EQ(r.status, 0) << r.console;
  const std::string listing = box.listing_after_title();
  std::vector<std::string> log = split_records(box.read("lunvoOSX_log.txt"));
  ASSERT_EQ(log.back(), " verification output length:         s");
  log.pop_back();
  const std::string ended = joined_lines(log);
  for (const std::string& old : {ended, ended.substr(0, ended.size() - 1)}) {
    SCOPED_TRACE(old.ends_with("\n") ? "with its last line end" : "without its last line end");
    const RunResult again = box.replay(old);
    ASSERT_EQ(again.status, 0) << again.console;
    EXPECT_TRUE(again.console.ends_with(kEnd)) << again.console;
    EXPECT_EQ(box.listing_after_title(), listing);
    EXPECT_EQ(box.read("old.txt"), ended + " Verification output length:         s\n");
  }
}

}  // namespace
}  // namespace lunvo::testing
