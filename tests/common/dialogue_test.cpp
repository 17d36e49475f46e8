// The dialogue mechanism: answer buffers, special answers, conversions, re-asking, log lines,
// grouped logging and replay reads.
#include "common/dialogue.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/scripted_io.h"

namespace lunvo {
namespace {

using testing::Opened;
using testing::ScriptedIo;
using testing::stop_of;

const Step<int> kYear{
    .prompt = {"(t5,'New first year',t45,'==> ',$)", 4, kStop | kBack},
    .conversion = "(i4)",
    .accept = [](int& y) { return y > 100; },
    .log = "(1x,'new first year:',t35,i4)",
    .replay = "(t35,i4)",
    .replayed = {},
};

TEST(AnswerBuffer, TakesTheFirstCharactersOfTheLineBlankPadded) {
  ScriptedIo c("yes please\n\n x\n", Opened::kLogOnly);
  std::string buffer;
  for (const char* expected : {"y", " ", " "}) {
    read_answer(c.io, {"(1x,'Q',$)", 1, kNoSpecial}, buffer);
    EXPECT_EQ(buffer, expected);
  }
  ScriptedIo d("Ridge\n", Opened::kLogOnly);
  read_answer(d.io, {"(1x,'Q',$)", 8, kNoSpecial}, buffer);
  EXPECT_EQ(buffer, "Ridge   ");
}

TEST(AnswerBuffer, SpecialAnswersOnlyWhereTheQuestionAllowsThem) {
  std::string buffer;
  ScriptedIo c("b\nh\nB\n", Opened::kLogOnly);
  EXPECT_EQ(read_answer(c.io, {"(1x,'Q',$)", 1, kBack}, buffer), Reply::kBack);
  EXPECT_EQ(read_answer(c.io, {"(1x,'Q',$)", 1, kHelp}, buffer), Reply::kHelp);
  EXPECT_EQ(read_answer(c.io, {"(1x,'Q',$)", 1, kStop}, buffer), Reply::kAnswer);
  EXPECT_EQ(buffer, "B");

  ScriptedIo stop("/\n", Opened::kLogOnly);
  const std::optional<RunEnd> end = stop_of([&] { read_answer(stop.io, {"(1x,'Q',$)", 1, kStop}, buffer); });
  ASSERT_TRUE(end) << "no stop";
  EXPECT_EQ(end->status, kStatusDone);
  EXPECT_EQ(end->message, "");
  ScriptedIo name("/data\n", Opened::kLogOnly);
  read_answer(name.io, {"(1x,'Q',$)", 5, kNoSpecial}, buffer);
  EXPECT_EQ(buffer, "/data");
}

TEST(Step, ReasksSilentlyUntilTheAnswerConvertsAndPassesThenLogsOnce) {
  // "19a5" does not convert, 0 fails the check, "19 5" is 195 (blanks are ignored).
  ScriptedIo d("19a5\n0\n19 5\n", Opened::kLogOnly);
  int year = -1;
  EXPECT_EQ(ask(d.io, kYear, year), Reply::kAnswer);
  EXPECT_EQ(year, 195);
  EXPECT_EQ(d.log(), " new first year:                   195\n");
  const std::string prompt = "    New first year                          ==> ";
  EXPECT_EQ(d.console(), prompt + prompt + prompt);
}

TEST(Step, EndOfConsoleInputStopsInsteadOfAskingForever) {
  ScriptedIo c("abc\n", Opened::kLogOnly);
  int year = 0;
  const std::optional<RunEnd> end = stop_of([&] { ask(c.io, kYear, year); });
  ASSERT_TRUE(end) << "no stop";
  EXPECT_EQ(end->status, kStatusFailed);
  EXPECT_NE(end->message.find("End of console input"), std::string::npos);
}

TEST(LogGroup, LinesReachTheLogOnlyWhenTheGroupIsCommitted) {
  ScriptedIo c("1950\nb\n1960\n1990\n", Opened::kLogOnly);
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
  ScriptedIo r("", Opened::kNothing);
  r.replay(" anything at all here:            1950\n");
  int year = 0;
  EXPECT_EQ(ask(r.io, kYear, year), Reply::kAnswer);
  EXPECT_EQ(year, 1950);
  EXPECT_EQ(r.console(), "");  // no prompt in a replay
}

TEST(Replay, ALineThatDoesNotConvertOrTheEndOfTheOldLogIsAnInputError) {
  for (const char* old_log : {" new first year:                  19a5\n", ""}) {
    SCOPED_TRACE(old_log);
    ScriptedIo r("", Opened::kNothing);
    r.replay(old_log);
    int year = 0;
    const std::optional<RunEnd> end = stop_of([&] { ask(r.io, kYear, year); });
    ASSERT_TRUE(end) << "no stop";
    EXPECT_EQ(end->status, kStatusInputError);
    EXPECT_NE(end->message.find(*old_log ? "Illegal character in numeric input" : "Attempt to read past end of file"),
              std::string::npos);
    EXPECT_NE(end->message.find("old.txt"), std::string::npos);
  }
}

}  // namespace
}  // namespace lunvo
