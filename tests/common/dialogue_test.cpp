// The dialogue mechanism: answer buffers, special answers, conversions, re-asking, log lines,
// grouped logging and replay reads.
#include "common/dialogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/files.h"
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

// Numeric steps whose log field holds fewer decimals than an answer may carry.
const Step<float> kTenths{
    .prompt = {"(1x,'T',$)", 5, kStop},
    .conversion = "(f5.0)",
    .accept = {},
    .log = "(1x,'t cutoff:',t34,f5.1)",
    .replay = "(t34,f5.0)",  // wider than the log's decimals, as old logs are read
    .replayed = {},
};
const Step<float> kLevel{
    .prompt = {"(1x,'L',$)", 5, kStop},
    .conversion = "(f5.3)",
    .accept = [](float& v) { return v > 0.0f && v <= 1.0f; },
    .log = "(1x,'level:',t34,f5.3)",
    .replay = "(t34,f5.3)",
    .replayed = {},
};
const Step<float> kPercent{
    .prompt = {"(1x,'P',$)", 4, kStop},
    .conversion = "(f4.0)",
    .accept = [](float& v) { return v >= 0.0f && v <= 100.0f; },
    .log = "(1x,'percent:',t35,f4.0)",
    .replay = "(t35,f4.0)",
    .replayed = {},
};

struct LoggedCase {
  const char* name;
  const Step<float>* step;
  const char* answers;
  float value;          // the value taken: the one the log line gives back
  std::size_t prompts;  // times the question was asked
  const char* log;
  // The console lines that say why an answer the log line could not give back is asked again,
  // in order; an answer the step's own checks refuse is asked again without one.
  std::vector<std::string> reasons = {};
};

void PrintTo(const LoggedCase& c, std::ostream* os) { *os << c.name; }

// The console lines of a "***" message.
std::vector<std::string> message_lines(const std::string& console) {
  std::vector<std::string> lines;
  for (const std::string& line : split_records(console)) {
    if (line.find("***") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

class TypedNumber : public ::testing::TestWithParam<LoggedCase> {};

TEST_P(TypedNumber, IsTakenAsItsLogLineReplaysOrAskedAgain) {
  const LoggedCase& c = GetParam();
  ScriptedIo d(c.answers, Opened::kLogOnly);
  float value = -7.0f;
  ASSERT_EQ(ask(d.io, *c.step, value), Reply::kAnswer);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(d.log(), c.log);
  EXPECT_EQ(testing::count_of(d.console(), fmt(c.step->prompt.layout)), c.prompts);
  EXPECT_EQ(message_lines(d.console()), c.reasons) << d.console();

  ScriptedIo r("", Opened::kNothing);
  r.replay(c.log);
  float replayed = -7.0f;
  ask(r.io, *c.step, replayed);
  EXPECT_EQ(std::signbit(replayed), std::signbit(value));
  EXPECT_EQ(replayed, value);
  EXPECT_EQ(r.console(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Fields, TypedNumber,
    ::testing::Values(
        LoggedCase{"TenthsRounded", &kTenths, "2.26\n", 2.3f, 1, " t cutoff:                         2.3\n"},
        LoggedCase{"TenthsAsTyped", &kTenths, "-99.9\n", -99.9f, 1, " t cutoff:                       -99.9\n"},
        // 1000.0 and -100.0 would print as asterisks.
        LoggedCase{"TenthsTooLargeAskedAgain", &kTenths, "1000.\n-100\n999.9\n", 999.9f, 3,
                   " t cutoff:                       999.9\n",
                   {"    *** 1000. would be logged as *****: enter another value ***",
                    "    *** -100 would be logged as *****: enter another value ***"}},
        // -0.01 logs as "-0.0", but a line written from -0 shows no sign: the run takes +0.
        LoggedCase{"TenthsNegativeZero", &kTenths, "-0.01\n", 0.0f, 1, " t cutoff:                         0.0\n"},
        // Without a point the field's three implied decimals apply: "1e-3" is 1e-6, logged 0.000.
        LoggedCase{"LevelWithExponent", &kLevel, "1e-3\n1.e-3\n", 0.001f, 2,
                   " level:                          0.001\n",
                   {"    *** 1e-3 would be logged as 0.000: enter another value ***"}},
        // 0.0004 passes as typed but logs 0.000, which the level may not be.
        LoggedCase{"LevelLoggedAsZeroAskedAgain", &kLevel, " 4e-4\n.0004\n.0006\n", 0.001f, 3,
                   " level:                          0.001\n",
                   {"    *** 4e-4 would be logged as 0.000: enter another value ***",
                    "    *** .0004 would be logged as 0.000: enter another value ***"}},
        LoggedCase{"LevelTooLargeForTheCheck", &kLevel, "12.5\n1.0\n", 1.0f, 2, " level:                          1.000\n"},
        LoggedCase{"PercentRounded", &kPercent, "85.4\n", 85.0f, 1, " percent:                          85.\n"},
        LoggedCase{"PercentRoundedUpToOneHundred", &kPercent, "99.5\n", 100.0f, 1,
                   " percent:                         100.\n"},
        LoggedCase{"PercentWithExponent", &kPercent, "9e1\n", 90.0f, 1, " percent:                          90.\n"},
        // The number fields read a tab as a blank: "10<tab>00" is 1000; the line shows the tab as one.
        LoggedCase{"TabShownAsABlank", &kTenths, "10\t00\n999.9\n", 999.9f, 2,
                   " t cutoff:                       999.9\n",
                   {"    *** 10 00 would be logged as *****: enter another value ***"}}),
    [](const ::testing::TestParamInfo<LoggedCase>& i) { return std::string(i.param.name); });

// Steps of each kind for the field rule, each with a log line that shows the value taken.
const Step<float> kLevelOfFive{
    .prompt = {"(1x,'L',$)", 5, kStop},
    .conversion = "(f5.3)",
    .accept = {},
    .log = "(1x,'level:',t34,f5.3)",
    .replay = "(t34,f5.3)",
    .replayed = {},
};
// One digit read from a five-character buffer.
const Step<int> kDigit{
    .prompt = {"(1x,'D',$)", 5, kStop | kBack | kHelp},
    .conversion = "(i1)",
    .accept = {},
    .log = "(1x,'digit:',t38,i1)",
    .replay = "(t38,i1)",
    .replayed = {},
};
// A count: a whole number of up to four characters.
const Step<int> kCount{
    .prompt = {"(1x,'C',$)", 4, kStop},
    .conversion = "(i4)",
    .accept = {},
    .log = "(1x,'count:',t35,i4)",
    .replay = "(t35,i4)",
    .replayed = {},
};
// A year its caller converts from the buffer.
const Step<std::string> kYearText{
    .prompt = {"(1x,'Y',$)", 4, kStop},
    .conversion = "(i4)",
    .accept = {},
    .log = "(1x,'year:',t35,a)",
    .replay = {},
    .replayed = {},
};
const Step<std::string> kName{
    .prompt = {"(1x,'N',$)", 5, kStop},
    .conversion = {},
    .accept = {},
    .log = "(1x,'name:',t35,a)",
    .replay = {},
    .replayed = {},
};
// A menu of option numbers: one character, the letters "H", "B" and "/" before the field rule.
const Step<char> kMenu{
    .prompt = {"(1x,'M',$)", 1, kStop | kBack | kHelp},
    .conversion = "(i1)",
    .accept = {},
    .log = "(1x,'menu:',t38,a)",
    .replay = "(t38,a)",
    .replayed = {},
};
const Step<char> kLetter{
    .prompt = {"(1x,'Y/N',$)", 1, kStop},
    .conversion = {},
    .accept = {},
    .log = "(1x,'letter:',t38,a)",
    .replay = {},
    .replayed = {},
};

template <class T, const Step<T>& step>
Reply ask_step(Io& io) {
  T value{};
  return ask(io, step, value);
}

struct FieldCase {
  const char* name;
  Reply (*ask_it)(Io&);
  const char* answers;
  std::optional<Reply> reply;  // none: the run stops
  std::vector<std::string> reasons;
  const char* log;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

std::string past(const char* typed, const char* characters) {
  return std::string("    *** ") + typed + " is longer than the " + characters +
         " this question reads: enter another value ***";
}

class TypedField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(TypedField, CharactersPastTheFieldThatWouldChangeTheNumberAreAskedAgainUnlogged) {
  const FieldCase& c = GetParam();
  ScriptedIo d(c.answers, Opened::kLogOnly);
  std::optional<Reply> reply;
  const std::optional<RunEnd> end = stop_of([&] { reply = c.ask_it(d.io); });
  EXPECT_EQ(reply, c.reply);
  if (!c.reply) {
    ASSERT_TRUE(end) << "no stop";
    EXPECT_EQ(end->status, kStatusDone);
  }
  EXPECT_EQ(message_lines(d.console()), c.reasons) << d.console();
  EXPECT_EQ(d.log(), c.log);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TypedField,
    ::testing::Values(
        FieldCase{"YearTooLong", &ask_step<int, kYear>, "19400\n1940\n", Reply::kAnswer,
                  {past("19400", "4 characters")}, " new first year:                  1940\n"},
        FieldCase{"LeadingBlankPushesADigitOut", &ask_step<int, kYear>, " 1930\n1930\n", Reply::kAnswer,
                  {past(" 1930", "4 characters")}, " new first year:                  1930\n"},
        FieldCase{"TrailingBlanksAccepted", &ask_step<int, kYear>, "1930   \t \n", Reply::kAnswer, {},
                  " new first year:                  1930\n"},
        // Before the conversion and the checks: "19a5" alone would not convert, "0005" fail.
        FieldCase{"BeforeTheConversionAndTheChecks", &ask_step<int, kYear>, "19a50\n00050\n1950\n", Reply::kAnswer,
                  {past("19a50", "4 characters"), past("00050", "4 characters")},
                  " new first year:                  1950\n"},
        FieldCase{"LevelTooLong", &ask_step<float, kLevelOfFive>, "1.0001\n1.0 \n", Reply::kAnswer,
                  {past("1.0001", "5 characters")}, " level:                          1.000\n"},
        // The conversion reads one character of the five the buffer holds.
        FieldCase{"ConversionNarrowerThanTheBuffer", &ask_step<int, kDigit>, "12\n 2\n2\n", Reply::kAnswer,
                  {past("12", "1 character"), past(" 2", "1 character")}, " digit:                              2\n"},
        FieldCase{"BackAsBefore", &ask_step<int, kDigit>, "back to the question before\n", Reply::kBack, {}, ""},
        FieldCase{"HelpAsBefore", &ask_step<int, kDigit>, "help me\n", Reply::kHelp, {}, ""},
        FieldCase{"StopAsBefore", &ask_step<int, kYear>, "/ at once\n", std::nullopt, {}, ""},
        FieldCase{"YearTheCallerConverts", &ask_step<std::string, kYearText>, "19400\n1940\n", Reply::kAnswer,
                  {past("19400", "4 characters")}, " year:                            1940\n"},
        FieldCase{"TextAsBefore", &ask_step<std::string, kName>, "Ridge Road\n", Reply::kAnswer, {},
                  " name:                            Ridge\n"},
        FieldCase{"LetterAsBefore", &ask_step<char, kLetter>, "yes\n", Reply::kAnswer, {},
                  " letter:                             y\n"},
        // A menu's option number is held to its one character as any typed number is.
        FieldCase{"MenuOptionTooLong", &ask_step<char, kMenu>, "12\n10\n2\n", Reply::kAnswer,
                  {past("12", "1 character"), past("10", "1 character")}, " menu:                               2\n"},
        FieldCase{"MenuOptionWithATrailingPoint", &ask_step<char, kMenu>, "2.\n", Reply::kAnswer, {},
                  " menu:                               2\n"},
        FieldCase{"MenuBlankAsBefore", &ask_step<char, kMenu>, "\n", Reply::kAnswer, {},
                  " menu:                                \n"},
        // Only an answer that begins like a number is held to the one character; a word is read
        // by its first character, as a letter is.
        FieldCase{"MenuWordReadByItsFirstCharacter", &ask_step<char, kMenu>, "abc\n", Reply::kAnswer, {},
                  " menu:                               a\n"},
        FieldCase{"MenuNumberAfterABlankOrASign", &ask_step<char, kMenu>, " 1\n-1\n.5\n1\n", Reply::kAnswer,
                  {past(" 1", "1 character"), past("-1", "1 character"), past(".5", "1 character")},
                  " menu:                               1\n"},
        FieldCase{"MenuHelpAsBefore", &ask_step<char, kMenu>, "help\n", Reply::kHelp, {}, ""},
        FieldCase{"MenuBackAsBefore", &ask_step<char, kMenu>, "back\n", Reply::kBack, {}, ""},
        FieldCase{"MenuStopAsBefore", &ask_step<char, kMenu>, "/ now\n", std::nullopt, {}, ""},
        // Characters past the field that leave its number as it reads are taken: zeros that go on
        // with the decimals of a point inside the field, or a point after a whole number.
        FieldCase{"ZerosAfterThePointInTheField", &ask_step<float, kLevelOfFive>, "0.1000\n", Reply::kAnswer, {},
                  " level:                          0.100\n"},
        FieldCase{"ZerosAfterTheDecimalsInTheField", &ask_step<float, kLevelOfFive>, "0.0500\n", Reply::kAnswer, {},
                  " level:                          0.050\n"},
        FieldCase{"ZerosAfterAPointWithoutDecimals", &ask_step<float, kPercent>, "85.00\n", Reply::kAnswer, {},
                  " percent:                          85.\n"},
        FieldCase{"YearWithATrailingPoint", &ask_step<int, kYear>, "1901.\n", Reply::kAnswer, {},
                  " new first year:                  1901\n"},
        FieldCase{"YearWithAPointAndZeros", &ask_step<int, kYear>, "1901.05\n1901.00\n", Reply::kAnswer,
                  {past("1901.05", "4 characters")}, " new first year:                  1901\n"},
        FieldCase{"DigitWithAPointAndZeros", &ask_step<int, kDigit>, "2.5\n2.0 \n", Reply::kAnswer,
                  {past("2.5", "1 character")}, " digit:                              2\n"},
        // An integer field does not read a point, yet a whole number with a point is the whole
        // number inside the field as past it; other digits after the point or an exponent are not.
        FieldCase{"CountWithAPointInTheField", &ask_step<int, kCount>, "15.\n", Reply::kAnswer, {},
                  " count:                             15\n"},
        FieldCase{"CountWithAPointAndZerosInTheField", &ask_step<int, kCount>, " 15.0000 \n", Reply::kAnswer, {},
                  " count:                             15\n"},
        FieldCase{"NegativeCountWithAPoint", &ask_step<int, kCount>, "-3.\n", Reply::kAnswer, {},
                  " count:                             -3\n"},
        FieldCase{"CountWithDecimalsAsBefore", &ask_step<int, kCount>, "15.5\n1.e1\n15 .\n15.05\n7\n",
                  Reply::kAnswer, {past("15.05", "4 characters")}, " count:                              7\n"},
        FieldCase{"YearTheCallerConvertsWithAPoint", &ask_step<std::string, kYearText>, "190.\n", Reply::kAnswer, {},
                  " year:                            190 \n"},
        // "00123" reads as 0.123 under the field's implied decimals; "00123." would be 123.
        FieldCase{"TrailingPointAfterImpliedDecimals", &ask_step<float, kLevelOfFive>, "00123.\n00123.0\n00123\n",
                  Reply::kAnswer, {past("00123.", "5 characters"), past("00123.0", "5 characters")},
                  " level:                          0.123\n"},
        FieldCase{"ExponentNotExtendedByZeros", &ask_step<float, kLevelOfFive>, "1.0e00\n1.0+00\n1.0e0\n",
                  Reply::kAnswer, {past("1.0e00", "5 characters"), past("1.0+00", "5 characters")},
                  " level:                          1.000\n"},
        FieldCase{"ExponentBeforeATrailingPoint", &ask_step<float, kPercent>, "1e20.\n90\n", Reply::kAnswer,
                  {past("1e20.", "4 characters")}, " percent:                          90.\n"},
        // A blank between the field and the characters past it starts another word.
        FieldCase{"BlankBeforeThePoint", &ask_step<int, kYear>, "1901 .\n190 .\n1901\n", Reply::kAnswer,
                  {past("1901 .", "4 characters"), past("190 .", "4 characters")},
                  " new first year:                  1901\n"},
        FieldCase{"BlankBeforeTheZeros", &ask_step<float, kLevelOfFive>, "0.100 0\n0.1\n", Reply::kAnswer,
                  {past("0.100 0", "5 characters")}, " level:                          0.100\n"},
        // The reason line shows a tab as one blank, in the tab's column.
        FieldCase{"TabShownAsABlank", &ask_step<int, kYear>, "\t1930\n1930\t1\n1930\t\n", Reply::kAnswer,
                  {past(" 1930", "4 characters"), past("1930 1", "4 characters")},
                  " new first year:                  1930\n"}),
    [](const ::testing::TestParamInfo<FieldCase>& i) { return std::string(i.param.name); });

TEST(TypedNumber, AWholeNumberWithAPointIsTheWholeNumber) {
  struct Case {
    const char* line;
    Typed typed;
    const char* expected;
  };
  for (const Case& c : {
           Case{"15.", Typed::kField, "15"},
           Case{" -3.000 \t", Typed::kField, " -3 \t"},
           Case{"+0015.0", Typed::kField, "+0015"},
           Case{"15.5", Typed::kField, "15.5"},
           Case{"15.e0", Typed::kField, "15.e0"},
           Case{"15 .", Typed::kField, "15 ."},
           Case{"15.0 3", Typed::kField, "15.0 3"},  // a blank inside: not one number
           Case{"-.", Typed::kField, "-."},
           Case{"1895.", Typed::kFreeForm, "1895"},
           Case{"  1895.00, 1900.", Typed::kFreeForm, "  1895, 1900."},
           Case{"1895./", Typed::kFreeForm, "1895/"},
           Case{"1895.5 x", Typed::kFreeForm, "1895.5 x"},
           Case{"2*1895.", Typed::kFreeForm, "2*1895."},
           Case{"/", Typed::kFreeForm, "/"},
           Case{"", Typed::kFreeForm, ""},
       }) {
    EXPECT_EQ(whole_number(c.line, c.typed), c.expected) << '"' << c.line << '"';
  }
}

TEST(TypedNumber, ALineTheCallerWritesRoundsTheValueTheSameWay) {
  Step<float> held = kTenths;
  held.log = {};
  held.caller_log = kTenths.log;
  ScriptedIo d("1000\n2.26\n", Opened::kLogOnly);
  float value = 0.0f;
  ask(d.io, held, value);
  EXPECT_EQ(value, 2.3f);
  EXPECT_EQ(d.log(), "");  // the caller writes the line
  EXPECT_EQ(testing::count_of(d.console(), fmt(held.prompt.layout)), 2u);
  EXPECT_EQ(message_lines(d.console()),
            std::vector<std::string>{"    *** 1000 would be logged as *****: enter another value ***"});
}

TEST(TypedNumber, AsLoggedFailsForAFieldOfAsterisks) {
  int year = 12345;
  EXPECT_FALSE(as_logged("(1x,'Common first year',t35,i4)", "(t35,i4)", year));
  EXPECT_EQ(year, 12345);
  year = -999;
  EXPECT_TRUE(as_logged("(1x,'Common first year',t35,i4)", "(t35,i4)", year));
  EXPECT_EQ(year, -999);
  float level = 0.0015f;
  EXPECT_TRUE(as_logged("(1x,'level:',t34,f5.3)", {}, level));
  EXPECT_EQ(level, 0.002f);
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
