// Whole runs through the start of a run: notice, start prompt, log mode, options and title.
#include <gtest/gtest.h>

#include "support/sandbox.h"

namespace lunvo::testing {
namespace {

// The console drops the trailing blanks of complete lines (two notice lines end in one).
const char* const kNotice =
    "\n"
    " Lunvo December/28/2011 **************************************\n"
    "\n"
    "  This program is currently dimensioned to process up to\n"
    "   1321 predictors of length 2500 and  3301 predictands\n"
    "  of length  200. Each number of variables includes the\n"
    "  original input plus any lags or leads generated from them\n"
    "  Thus, if no lags or leads are used, this represents the\n"
    "  maximum number of predictors and predictands that can be\n"
    "  read in. If the maximum number of lags (5) and leads (5)\n"
    "  per variable is used, the number of input predictors is\n"
    "    120 and input predictands is   300. Keep this in mind.\n"
    "  If you have too much data, enter / exit. Otherwise, hit\n"
    "  <RET> to continue on to greater glory with PC regression.\n";

// The interactive test shows this prompt three times: the answers "x" and an empty line each bring
// it back, and only "N" moves on.
const char* const kLogModePrompt = "\n Read commands from log file? Y/N           ==> ";
// This prompt follows the title. In the interactive test, console input runs out here, which is
// why that run ends with status 1 and the end-of-input line.
const char* const kNextQuestion = "\n Enter your predictor file name             ==> ";

// A slash after the notice bails out with status 0 before the log mode is even asked. So nothing
// is written and the sandbox stays empty.
TEST(Startup, SlashAtTheStartPromptBailsOutAndCreatesNoFile) {
  Sandbox box;
  const RunResult r = box.run("/\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, std::string(kNotice) + "BAILOUT TIME\n");
  EXPECT_TRUE(box.files().empty());
}

// The input is a Return past the notice, then "x" and an empty answer, both refused at the log
// mode, then "N". After that come "yes" to saving, "y" for southern rings, "3" (refused at the set
// question), "2" (taken) and the title.
TEST(Startup, InteractiveRunLogsTheOptionsAndReplaysThem) {
  Sandbox box;
  const RunResult r = box.run("\nx\n\nN\nyes\ny\n3\n2\nRidge sites\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, std::string(kNotice) + kLogModePrompt + kLogModePrompt + kLogModePrompt +
                           " New log file opened: lunvoosx_log.txt\n"
                           "\n Save intermediate output files? Y/<N>      ==> "
                           " Any southern hemisphere tree rings? Y/N:   ==> "
                           " Enter which variable set:\n"
                           "    predictors   (1)\n"
                           "    predictands  (2)                        ==> "
                           " Enter which variable set:\n"
                           "    predictors   (1)\n"
                           "    predictands  (2)                        ==> "
                           "\n Title: " +
                           kNextQuestion + "\n *** End of console input: the run stops\n");
  // The log holds only the accepted choices, with "yes" shortened to "y". The title field is
  // padded with blanks.
  EXPECT_EQ(box.read("lunvoOSX_log.txt"),
            " Save intermediate output:           y\n"
            " Southern hemisphere tree rings:     y\n"
            " Predictand set:                     2\n"
            " Title:                           Ridge sites                                       \n");
  // The listing spells the options out. Southern rings as predictands add a line saying the
  // predictors' first year is shifted back one year.
  const std::string listing =
      "\n"
      "         New log file opened:               lunvoOSX_log.txt\n"
      "         Intermediate output files will be saved\n"
      "\n"
      "         Southern hemisphere tree rings are predictands:\n"
      "         First year of predictors will be shifted backward one year\n"
      "\n"
      "         Title: Ridge sites                                                      \n";
  EXPECT_EQ(box.read("lunvoOSX_out.txt"), listing);

  // The log replays to the same options.
  box.put("old.txt", box.read("lunvoOSX_log.txt"));
  // The replay input is a Return past the notice and "y" to reading a log. It then gives the name
  // of a file that does not exist, and old.txt, which opens.
  const RunResult again = box.run("\ny\nnosuchfile\nold.txt\n");
  EXPECT_EQ(again.status, 255);  // the old log ends before the predictor file name
  EXPECT_NE(again.console.find("Attempt to read past end of file"), std::string::npos);
  EXPECT_NE(again.console.find(" Old log file opened: old.txt\n"), std::string::npos);
  EXPECT_NE(again.console.find("\n Title: Ridge sites\n"), std::string::npos);
  const std::string replayed = box.read("lunvoOSX_out.txt");
  // Only the part from "Intermediate" on is compared, because the opening line names a new log in
  // one run and an old log in the other.
  EXPECT_EQ(replayed.substr(replayed.find("         Intermediate")), listing.substr(listing.find("         Intermediate")));
}

// Only "y" and "Y" are logged as given. An empty answer, "Q" and " y" with a leading blank all log
// as "n". Each log line is 39 characters: a 37-character label, the answer and the newline, so the
// second line starts at offset 39.
TEST(Startup, SaveAnswersAreNormalisedAndReplayedAsCapitalN) {
  struct Case {
    const char* answer;
    const char* logged;
  };
  for (const Case& c : {Case{"", "n"}, Case{"yes", "y"}, Case{"Y", "Y"}, Case{"Q", "n"}, Case{" y", "n"}}) {
    SCOPED_TRACE(c.answer);
    Sandbox box;
    // The input is a Return, "n" to reading a log, the answer under test, "n" for southern rings
    // and the title T.
    box.run(std::string("\nn\n") + c.answer + "\nn\nT\n");
    const std::string log = box.read("lunvoOSX_log.txt");
    EXPECT_EQ(log.substr(0, 39), std::string(" Save intermediate output:           ") + c.logged + "\n");
    EXPECT_EQ(log.substr(39, 39), " Southern hemisphere tree rings:     n\n");
  }
  Sandbox box;
  // The second log line carries an unknown label and the answer "q". The listing still says files
  // will not be saved and has no southern-hemisphere lines.
  box.put("old.txt", " Save intermediate output:           n\n Anything at all                     q\n Title: x\n");
  box.run("\nY\nold.txt\n");
  const std::string listing = box.read("lunvoOSX_out.txt");
  EXPECT_NE(listing.find("Intermediate output files will not be saved"), std::string::npos);
  EXPECT_EQ(listing.find("Southern"), std::string::npos);
}

TEST(Startup, BackAtTheSouthernQuestionAsksTheLogModeAgainAndStartsTheLogAfresh) {
  Sandbox box;
  // "B" at the southern question goes back to the log mode, and the second pass answers "N",
  // Return (logged as "n") and "y". Then "b" at the set question brings back the southern
  // question, where "n" replaces that "y". The title comes last.
  const RunResult r = box.run("\nN\ny\nB\nN\n\ny\nb\nn\nT\n");
  EXPECT_EQ(r.status, 1);
  // The log holds the second pass only; the back answer at the set question left no line.
  EXPECT_EQ(box.read("lunvoOSX_log.txt"),
            " Save intermediate output:           n\n"
            " Southern hemisphere tree rings:     n\n"
            " Title:                           T" +
                std::string(49, ' ') + "\n");
  // The log mode is asked once at the start and once after "B".
  EXPECT_EQ(count_of(r.console, "Read commands from log file?"), 2u);
}

TEST(Startup, ATitleOfSeventyCharactersIsLoggedAsFiftyAndListedAsSixtyFive) {
  Sandbox box;
  const std::string title = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ01234567";
  // The title has 70 characters. The log keeps the first 50 and the listing the first 65, so a
  // replay lists the 50 logged characters padded with 15 blanks.
  box.run("\nN\n\n\n" + title + "\n");
  const std::string log = box.read("lunvoOSX_log.txt");
  EXPECT_NE(log.find(" Title:                           " + title.substr(0, 50) + "\n"), std::string::npos);
  EXPECT_NE(box.read("lunvoOSX_out.txt").find("\n         Title: " + title.substr(0, 65) + "\n"), std::string::npos);

  box.replay(log);
  EXPECT_NE(box.read("lunvoOSX_out.txt").find("\n         Title: " + title.substr(0, 50) + std::string(15, ' ') + "\n"),
            std::string::npos);
}

TEST(Startup, ReplayStopsWithTheInputErrorReport) {
  struct Case {
    const char* name;
    const char* old_log;
    const char* message;
  };
  // The first old log ends before the southern answer. The second has "x" where a predictor set
  // number is read. Both stop with status 255 and a report that names old.txt.
  for (const Case& c : {Case{"ends early", " Save intermediate output:           n\n",
                             "Attempt to read past end of file"},
                        Case{"does not convert",
                             " Save intermediate output:           n\n Southern hemisphere tree rings:     y\n Predictor set:                      x\n",
                             "Illegal character in numeric input"}}) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    const RunResult r = box.replay(c.old_log);
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("old.txt"), std::string::npos);
  }
}

TEST(Startup, EndOfConsoleInputStopsCleanly) {
  Sandbox box;
  // Console input runs out at the save question. The log file has already been opened by then, so
  // it exists even though the run ends with status 1.
  const RunResult r = box.run("\nN\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("End of console input"), std::string::npos);
  EXPECT_TRUE(box.exists("lunvoOSX_log.txt"));
}

// LUNVO_THREADS sets the count of threads and nothing else: any value that is not a whole
// number of 1 or more stops the run before its first line, with one line that names the
// variable, and the failure status; nothing is asked and no file is written. A whole number
// too large for a count is told so, with its value. A count, even one above the CPUs, runs as
// usual.
TEST(Startup, LunvoThreadsThatIsNoCountOfThreadsStopsTheRunBeforeItsFirstLine) {
  // Values that are not a whole number of 1 or more get this fixed line. Whole numbers too large
  // for a count get a line that repeats the value.
  const std::string no_count = " *** LUNVO_THREADS must be a whole number of threads, 1 or more: the run stops\n";
  const auto too_large = [](const std::string& value) {
    return " *** LUNVO_THREADS=" + value + " is too large a number of threads: the run stops\n";
  };
  struct Case {
    const char* value;
    std::string console;
  };
  // The values "0" and "-2" are below 1, while "x", "" and "3x" are not whole numbers. 2147483648
  // is one past the largest 32-bit int, and 99999999999 is far beyond it.
  for (const Case& c : {Case{"0", no_count}, Case{"-2", no_count}, Case{"x", no_count}, Case{"", no_count},
                        Case{"3x", no_count}, Case{"2147483648", too_large("2147483648")},
                        Case{"99999999999", too_large("99999999999")}}) {
    SCOPED_TRACE(std::string("LUNVO_THREADS=\"") + c.value + "\"");
    Sandbox box;
    const RunResult r = box.run("\nN\n", {{"LUNVO_THREADS", c.value}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, c.console);
    // The stop comes before the notice and the first prompt, so no log or listing is created.
    EXPECT_TRUE(box.files().empty());
  }
  // A valid count, including 64, which may be more than the machine's CPUs, leaves the run
  // unchanged. It bails out at the slash exactly as it does without the variable.
  for (const char* value : {"1", "64"}) {
    SCOPED_TRACE(std::string("LUNVO_THREADS=") + value);
    Sandbox box;
    const RunResult r = box.run("/\n", {{"LUNVO_THREADS", value}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console, std::string(kNotice) + "BAILOUT TIME\n");
  }
}

}  // namespace
}  // namespace lunvo::testing
