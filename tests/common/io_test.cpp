// The console writes complete lines without their trailing blanks; an open prompt, the listing
// and the log keep their records whole. The end of a run reports files that fail as they close,
// and a failure while reporting one starts no other report.
#include "common/io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/text.h"
#include "support/scripted_io.h"

namespace lunvo::testing {
namespace {

TEST(Console, CompleteLinesLoseTheirTrailingBlanks) {
  struct Case {
    const char* name;
    std::string written;  // one console write
    std::string shown;
  };
  const Case cases[] = {
      {"a padded name field", " 1  xxxstd" + std::string(74, ' ') + "\n", " 1  xxxstd\n"},
      {"a blank line", "     \n", "\n"},
      {"several lines in one write", "a  \n  b \n\nc\n", "a\n  b\n\nc\n"},
      {"an open prompt keeps its blank", "\n Title: ", "\n Title: "},
      {"lines, then a prompt", " x   \n Name   ==> ", " x\n Name   ==> "},
      {"blanks inside a line stay", " a   b\n", " a   b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedIo s;
    s.io.con_write(c.written);
    EXPECT_EQ(s.console(), c.shown);
  }
}

TEST(Console, AnOpenLineFinishedByALaterWriteLosesOnlyTheLaterBlanks) {
  ScriptedIo s;
  s.io.con("(1x,'Answer',t20,'==> ',$)");
  s.io.con("('   ')");
  s.io.con("(1x,'next',3x)");
  EXPECT_EQ(s.console(), " Answer            ==> \n next\n");
}

TEST(Console, TheListingAndTheLogKeepTheirTrailingBlanks) {
  ScriptedIo s;
  s.io.lst("(t10,a)", std::string("name      "));
  s.io.log_write(fmt("(1x,'Title:',t35,a50)", padded("Ridge", 80)));
  EXPECT_EQ(s.listing(), "         name      \n");
  EXPECT_EQ(s.log(), " Title:                           Ridge" + std::string(45, ' ') + "\n");
}

// A stop that would end well, with the log and the listing on a full disk: both fail only as
// they close (their text is still buffered). The log's report goes to the console and to the
// listing, whose write or close then fails in turn and is reported on the console only; the
// run ends with the failure status and nothing escapes.
TEST(EndOfRun, FilesFailingAsTheyCloseTurnSuccessIntoAReportedFailure) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  ScriptedIo s("", Opened::kNothing);
  ASSERT_TRUE(s.io.listing.open("/dev/full"));
  ASSERT_TRUE(s.io.log.open("/dev/full"));
  s.io.lst("(1x,'listing line')");
  s.io.log_write(fmt("(1x,'log line')"));
  int status = kStatusDone;
  EXPECT_NO_THROW(status = s.io.end_of_run(RunEnd{kStatusDone, {}, {}}));
  EXPECT_EQ(status, kStatusFailed);
  EXPECT_EQ(s.console(),
            "\n *** Output failure: the file /dev/full could not be written: No space left on device\n"
            "\n *** Output failure: the file /dev/full could not be written: No space left on device\n");
  EXPECT_FALSE(s.io.listing.is_open());
  EXPECT_FALSE(s.io.log.is_open());
}

// A replay that appends an answer to its old log file, which can no longer be written.
TEST(EndOfRun, AnOldLogThatCannotBeAppendedToStopsTheRun) {
  ScriptedIo s;
  s.replay(" Title:  x\n");
  const std::string old = s.io.old_log.name();
  std::filesystem::remove(old);
  std::filesystem::create_directory(old);
  const std::optional<RunEnd> end = stop_of([&] { s.io.append_old_log(fmt("(1x,'added')")); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, kStatusFailed);
  EXPECT_EQ(end->message, "\n *** Output failure: the file " + old + " could not be written: Is a directory");
  EXPECT_EQ(end->listing, "\n         *** Output failure: the file " + old + " could not be written: Is a directory\n");
}

}  // namespace
}  // namespace lunvo::testing
