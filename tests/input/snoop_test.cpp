// The data-file preview: which records it shows, the skip question and where it leaves the file.
#include "input/snoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_io.h"

namespace lunvo::testing {
namespace {

// A file of n records "rec 1", "rec 2", ...
std::string records(int n) {
  // Builds the file text, one record per line: records(2) gives "rec 1\nrec 2\n", and records(0)
  // gives an empty file.
  std::string text;
  for (int i = 1; i <= n; ++i) text += "rec " + std::to_string(i) + "\n";
  return text;
}

// The record lines the preview showed, in order, without their padding ("--" for the separator).
std::vector<std::string> shown(const std::string& console) {
  std::vector<std::string> lines;
  for (const std::string& line : split_records(console)) {
    // Keeps only console lines that start " rec ". substr counts up to the last non-blank index,
    // so " rec 1   " (last non-blank at 5) gives substr(1, 5) = "rec 1".
    if (line.rfind(" rec ", 0) == 0) lines.push_back(line.substr(1, line.find_last_not_of(' ')));
    // A line starting " - - " is the separator between the first and last records and is recorded
    // as "--".
    if (line.rfind(" - - ", 0) == 0) lines.push_back("--");
  }
  return lines;
}

// n is the record count written to the file, k the count the heading announces for each end, and
// lines the record lines expected in order.
struct PreviewCase {
  int n;
  int k;
  std::vector<std::string> lines;
};

TEST(Snoop, ShowsTheFirstAndLastLinesUnderTheRuler) {
  // In the 7-record case record 4 is not shown; in the 6-record case the two ends meet with
  // nothing left out. One record gives k = 0 and only the separator; an empty file shows no record
  // lines.
  const std::vector<PreviewCase> cases = {
      {25, 5, {"rec 1", "rec 2", "rec 3", "rec 4", "rec 5", "--", "rec 21", "rec 22", "rec 23", "rec 24", "rec 25"}},
      {7, 3, {"rec 1", "rec 2", "rec 3", "--", "rec 5", "rec 6", "rec 7"}},
      {6, 3, {"rec 1", "rec 2", "rec 3", "--", "rec 4", "rec 5", "rec 6"}},
      {1, 0, {"--"}},
      {0, 0, {}},
  };
  for (const PreviewCase& pc : cases) {
    SCOPED_TRACE(pc.n);
    // The single empty answer to the skip question skips nothing.
    ScriptedIo c("\n");
    c.dir().put("data.txt", records(pc.n));
    InFile file;
    ASSERT_TRUE(file.open(c.dir().path("data.txt")));
    snoop(c.io, file);
    const std::string console = c.console();
    // The record count is right-justified in four columns, three blanks below 10 and two from 10
    // to 99: 7 gives "   7" and 25 gives "  25".
    EXPECT_NE(console.find("\n Snooping in the data file:\n Number of records in the file: " +
                           std::string(pc.n < 10 ? "   " : "  ") + std::to_string(pc.n) + "\n First and last " +
                           std::to_string(pc.k) + " lines from the file:\n"
                           " .........1.........2.........3.........4.........5.........6.........7.........8\n"),
              std::string::npos)
        << console;
    EXPECT_EQ(shown(console), pc.lines);
    EXPECT_NE(console.find("\n Skip how many lines (Max = 9)              ==> "), std::string::npos);
    // A record is shown from column 2 (its 80-character field without its trailing blanks).
    if (pc.k > 0) {
      EXPECT_NE(console.find("\n rec 1\n"), std::string::npos);
    }
    // Nothing skipped: the file is at its start again.
    std::string first;
    // After an empty answer the next read starts again at "rec 1". For an empty file it returns
    // false.
    EXPECT_EQ(file.next_record(first), pc.n > 0);
    if (pc.n > 0) {
      EXPECT_EQ(first, "rec 1");
    }
    // The preview writes to the console only, never to the listing or the log.
    EXPECT_EQ(c.listing(), "");
    EXPECT_EQ(c.log(), "");
  }
}

TEST(Snoop, SkipsFromTheStartOfTheFileAfterAskingAgainOnABadAnswer) {
  // "a" does not convert; "12" and " 3" reach past the one digit the question reads.
  ScriptedIo c("a\n12\n 3\n3\n");
  c.dir().put("data.txt", records(12));
  InFile file;
  ASSERT_TRUE(file.open(c.dir().path("data.txt")));
  std::string record;
  // The two reads leave the file at "rec 3". "rec 4" after skipping 3 shows that the skip counts
  // from the file's start, not from this position.
  file.next_record(record);  // the calling reader had already read part of the file
  file.next_record(record);
  snoop(c.io, file);
  EXPECT_EQ(count_of(c.console(), "Skip how many lines"), 4u);
  EXPECT_NE(c.console().find("==> \n    *** 12 is longer than the 1 character this question reads: enter another "
                             "value ***\n\n Skip how many lines (Max = 9)              ==> \n    ***  3 is longer "
                             "than the 1 character this question reads: enter another value ***\n"),
            std::string::npos)
      << c.console();
  ASSERT_TRUE(file.next_record(record));
  EXPECT_EQ(record, "rec 4");
}

TEST(Snoop, ADigitWithATrailingPointIsTakenAsTheDigit) {
  ScriptedIo c("3.\n");
  c.dir().put("data.txt", records(12));
  InFile file;
  ASSERT_TRUE(file.open(c.dir().path("data.txt")));
  snoop(c.io, file);
  // "3." is taken at once: one prompt and no "***" message.
  EXPECT_EQ(count_of(c.console(), "Skip how many lines"), 1u);
  EXPECT_EQ(c.console().find("***"), std::string::npos) << c.console();
  std::string record;
  ASSERT_TRUE(file.next_record(record));
  EXPECT_EQ(record, "rec 4");
}

TEST(Snoop, StopsOnSlashAndOnASkipPastTheEnd) {
  {
    ScriptedIo c("/\n");
    c.dir().put("data.txt", records(3));
    InFile file;
    ASSERT_TRUE(file.open(c.dir().path("data.txt")));
    // stop_of holds the run end that snoop raised; a value there means snoop did not return
    // normally.
    const auto end = stop_of([&] { snoop(c.io, file); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->status, kStatusDone);
    EXPECT_EQ(end->message, "");
  }
  {
    // The prompt's maximum is 9, but a skip of 5 in a 3-record file runs past the end and stops
    // the run as an input error.
    ScriptedIo c("5\n");
    c.dir().put("data.txt", records(3));
    InFile file;
    ASSERT_TRUE(file.open(c.dir().path("data.txt")));
    const auto end = stop_of([&] { snoop(c.io, file); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->status, kStatusInputError);
    EXPECT_NE(end->message.find("Attempt to read past end of file"), std::string::npos) << end->message;
  }
}

}  // namespace
}  // namespace lunvo::testing
