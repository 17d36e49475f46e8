// The dialogue mechanism: answer buffers, special answers, conversions, re-asking, log lines,
// grouped logging and replay reads.
#include "common/dialogue.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/support.h"

namespace lunvo {
namespace {

using testing::TempDir;

// An interactive dialogue over a scripted console, logging into a temporary folder.
struct Console {
  explicit Console(std::string answers) : in(std::move(answers)), io(in, out) {
    EXPECT_TRUE(io.log.open(dir.path("log.txt")));
  }
  std::string log() {
    io.log.flush();
    return dir.read("log.txt");
  }
  TempDir dir;
  std::istringstream in;
  std::ostringstream out;
  Io io;
};

// A replay of the given old log file.
struct Replay {
  explicit Replay(std::string_view old_log) : in(""), io(in, out) {
    dir.put("old.txt", old_log);
    EXPECT_TRUE(io.old_log.open(dir.path("old.txt")));
    io.set_replay(true);
  }
  TempDir dir;
  std::istringstream in;
  std::ostringstream out;
  Io io;
};

const Step<int> kYear{
    .prompt = {"(t5,'New first year',t45,'==> ',$)", 4, kStop | kBack},
    .conversion = "(i4)",
    .accept = [](int& y) { return y > 100; },
    .log = "(1x,'new first year:',t35,i4)",
    .replay = "(t35,i4)",
    .replayed = {},
};

TEST(AnswerBuffer, TakesTheFirstCharactersOfTheLineBlankPadded) {
  Console c("yes please\n\n x\n");
  std::string buffer;
  for (const char* expected : {"y", " ", " "}) {
    read_answer(c.io, {"(1x,'Q',$)", 1, kNoSpecial}, buffer);
    EXPECT_EQ(buffer, expected);
  }
  Console d("Ridge\n");
  read_answer(d.io, {"(1x,'Q',$)", 8, kNoSpecial}, buffer);
  EXPECT_EQ(buffer, "Ridge   ");
}

TEST(AnswerBuffer, SpecialAnswersOnlyWhereTheQuestionAllowsThem) {
  std::string buffer;
  Console c("b\nh\nB\n");
  EXPECT_EQ(read_answer(c.io, {"(1x,'Q',$)", 1, kBack}, buffer), Reply::kBack);
  EXPECT_EQ(read_answer(c.io, {"(1x,'Q',$)", 1, kHelp}, buffer), Reply::kHelp);
  EXPECT_EQ(read_answer(c.io, {"(1x,'Q',$)", 1, kStop}, buffer), Reply::kAnswer);
  EXPECT_EQ(buffer, "B");

  Console stop("/\n");
  try {
    read_answer(stop.io, {"(1x,'Q',$)", 1, kStop}, buffer);
    FAIL() << "no stop";
  } catch (const RunEnd& e) {
    EXPECT_EQ(e.status, kStatusDone);
    EXPECT_EQ(e.message, "");
  }
  Console name("/data\n");
  read_answer(name.io, {"(1x,'Q',$)", 5, kNoSpecial}, buffer);
  EXPECT_EQ(buffer, "/data");
}

TEST(Step, ReasksSilentlyUntilTheAnswerConvertsAndPassesThenLogsOnce) {
  // "19a5" does not convert, 0 fails the check, "19 5" is 195 (blanks are ignored).
  Console d("19a5\n0\n19 5\n");
  int year = -1;
  EXPECT_EQ(ask(d.io, kYear, year), Reply::kAnswer);
  EXPECT_EQ(year, 195);
  EXPECT_EQ(d.log(), " new first year:                   195\n");
  const std::string prompt = "    New first year                          ==> ";
  EXPECT_EQ(d.out.str(), prompt + prompt + prompt);
}

TEST(Step, EndOfConsoleInputStopsInsteadOfAskingForever) {
  Console c("abc\n");
  int year = 0;
  try {
    ask(c.io, kYear, year);
    FAIL() << "no stop";
  } catch (const RunEnd& e) {
    EXPECT_EQ(e.status, kStatusFailed);
    EXPECT_NE(e.message.find("End of console input"), std::string::npos);
  }
}

TEST(LogGroup, LinesReachTheLogOnlyWhenTheGroupIsCommitted) {
  Console c("1950\nb\n1960\n1990\n");
  LogGroup group(c.io);
  int first = 0;
  for (;;) {
    group.clear();
    ask(c.io, kYear, first, &group);
    int last = 0;
    if (ask(c.io, kYear, last, &group) == Reply::kBack) continue;
    break;
  }
  EXPECT_EQ(c.log(), "");
  group.commit();
  EXPECT_EQ(c.log(), " new first year:                  1960\n new first year:                  1990\n");
}

TEST(Replay, ReadsTheAnswerFieldWhateverTheCaption) {
  Replay r(" anything at all here:            1950\n");
  int year = 0;
  EXPECT_EQ(ask(r.io, kYear, year), Reply::kAnswer);
  EXPECT_EQ(year, 1950);
  EXPECT_EQ(r.out.str(), "");  // no prompt in a replay
}

TEST(Replay, ALineThatDoesNotConvertOrTheEndOfTheOldLogIsAnInputError) {
  for (const char* old_log : {" new first year:                  19a5\n", ""}) {
    SCOPED_TRACE(old_log);
    Replay r(old_log);
    int year = 0;
    try {
      ask(r.io, kYear, year);
      FAIL() << "no stop";
    } catch (const RunEnd& e) {
      EXPECT_EQ(e.status, kStatusInputError);
      EXPECT_NE(e.message.find(*old_log ? "Illegal character in numeric input" : "Attempt to read past end of file"),
                std::string::npos);
      EXPECT_NE(e.message.find("old.txt"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace lunvo
