#pragma once
// Dialogue steps: one question with its prompt, answer buffer, conversion, checks, log line and
// replay read. In an interactive run a step prompts, reads a console line into its answer
// buffer, tests the special answers it allows, applies its default and checks, re-asks on
// failure and writes its log line. In a replay the same step reads the same field back from the
// next line of the old log file, with no prompt, no special answers and no checks.
//
// Questions between which a back answer can move are logged together: their lines go to a
// LogGroup and reach the log file only when the group's last answer is accepted, so no line
// that a back answer stepped over is ever left in the log.
#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/io.h"
#include "common/layout.h"
#include "common/run_end.h"

namespace lunvo {

// Special answers, tested on the first character of the answer buffer.
enum Special : unsigned {
  kNoSpecial = 0,
  kStop = 1,  // "/": the run ends at once without a message
  kBack = 2,  // "B" or "b": back to an earlier question
  kHelp = 4,  // "H" or "h": a help page, then the same question again
};

enum class Reply { kAnswer, kBack, kHelp };

// Log lines held back until the last question of a group is accepted. Lines not committed
// when the group goes away are dropped: the dialogue stepped back out of the group.
class LogGroup {
 public:
  explicit LogGroup(Io& io) : io_(io) {}
  LogGroup(const LogGroup&) = delete;
  LogGroup& operator=(const LogGroup&) = delete;

  template <class... A>
  void add(std::string_view layout, const A&... a) {
    lines_.push_back(fmt(layout, a...));
  }
  void add_formatted(std::string text) { lines_.push_back(std::move(text)); }
  // Writes the held lines to the log file (nothing in a replay) and empties the group.
  void commit();
  // Forgets the held lines.
  void clear() { lines_.clear(); }

 private:
  Io& io_;
  std::vector<std::string> lines_;
};

// The console side of a question.
struct Prompt {
  std::string_view layout;     // console layout written before the read; usually ends in '$'.
                               // Empty: the caller has written a prompt that carries values.
  int width = 1;               // answer buffer width
  unsigned specials = kStop;   // special answers the question tests
};

// Interactive read: sets the buffer to `width` blanks, writes the prompt, reads one console
// line into the buffer (its first `width` characters, blank-padded) and tests the special
// answers the prompt allows: "/" ends the run, "B" and "H" are returned. `line`, when given,
// receives the console line whole.
Reply read_answer(Io& io, const Prompt& prompt, std::string& buffer, std::string* line = nullptr);

// A typed number must lie within the characters its question reads (its answer buffer, or the
// narrower field of its conversion): characters past the first `field` characters of the
// console line that would change the number would be cut off unseen. Blanks after the number
// are ignored, and so are characters that leave the number as the field reads it: zeros that
// go on with the decimals after a point inside the field ("0.1000" at five characters), or a
// point after a whole number, with zeros after it or none ("1901." at four, "2.0" at one),
// unless the conversion implies `implied` decimals ("12345." under "(f5.3)", which reads
// "12345" as 12.345). False after the console line "*** 19400 is longer than the 4 characters
// this question reads: enter another value ***" (the line as typed, leading blanks kept, a tab
// shown as a blank); nothing is logged.
bool within_field(Io& io, std::string_view line, int field, int implied = 0);

// How a whole number stands on its console line: it fills a field (the line but for the blanks
// around it), or it is read free form (the line's first value, which ends at a blank, a comma or
// a slash).
enum class Typed { kField, kFreeForm };

// A whole number typed with a point, with zeros after the point or none ("15.", "1895.000",
// "-3."), is that whole number, although an integer field does not read a point: returns the
// console line with the point and its zeros dropped (" 15.0 " gives " 15 ", "1895., 1900" read
// free form gives "1895, 1900"). Any other line is returned as it is: other digits after the
// point ("15.5"), an exponent ("15.e0"), a blank before the point ("15 .").
std::string whole_number(std::string_view line, Typed typed);

// The answer field of a one-character step as a text item.
inline std::string_view one_char(const char& c) { return std::string_view(&c, 1); }

// Replay: reads the next line of the old log file under the layout into the items. A line
// that does not convert, or the end of the old log file, ends the run with the input-error
// report.
void replay_items(Io& io, std::string_view layout, std::span<const In> items);
template <class... A>
void replay_read(Io& io, std::string_view layout, A&&... a) {
  const std::array<In, sizeof...(A)> items{In(a)...};
  replay_items(io, layout, items);
}
// Replay: reads and drops a line that carries only a caption.
void replay_skip(Io& io);

// Converts an answer buffer under a short layout ("(i4)", "(f5.3)", ...); false on failure.
bool convert_answer(std::string_view buffer, std::string_view layout, int& value);
bool convert_answer(std::string_view buffer, std::string_view layout, float& value);

// Takes the value as a replay of its log line will: writes it under the log line layout and
// reads the line back under the replay layout (the log layout itself when that is empty).
// False, with the value unchanged, when the line does not read back: the field cannot hold the
// value and shows asterisks.
bool as_logged(std::string_view log, std::string_view replay, int& value);
bool as_logged(std::string_view log, std::string_view replay, float& value);

// Says on the console why a typed number is asked again although the question accepts it: its
// log line (layout `log`) would not give it back ("*** 1000 would be logged as *****: enter
// another value ***"). `answer` is the answer as typed (shown with a tab as a blank); nothing
// is logged.
void say_not_logged(Io& io, std::string_view answer, std::string_view log, int value);
void say_not_logged(Io& io, std::string_view answer, std::string_view log, float value);

// One question, described as data. T is char (one-letter answers and menu options), int or
// float (converted with `conversion`), or std::string (the buffer itself: names, layouts, title;
// or a number that the caller converts from the buffer, when `conversion` is set).
template <class T>
struct Step {
  Prompt prompt;
  // Numeric steps: the short layout that converts the buffer. A text step that holds a number
  // names the conversion its caller applies, and a one-character step whose answer is an option
  // number names "(i1)", so that the number is held to its field as well (the value stays the
  // buffer, or its character). Under an integer conversion a whole number typed with a point
  // ("15.") goes into the buffer without it, except at a one-character option step.
  std::string_view conversion;
  // Interactive: applies the blank default and normalisation, then checks the value; false
  // brings the question back without a message. Empty: every converted answer is accepted.
  std::function<bool(T&)> accept;
  std::string_view log;         // log line layout with the value as its one item; empty: none
  // The log line layout of the value when the caller writes the line itself (held with the
  // lines of other answers); `log` is then empty. A typed number is taken as this line gives
  // it back, as with `log`.
  std::string_view caller_log = {};
  std::string_view replay;      // replay read layout for the value
  std::function<void(T&)> replayed;  // normalisation of a replayed value, where there is one
  // Interactive: writes a prompt that carries values before every read (the prompt layout is
  // then empty), so that the question comes again whole after a failed answer.
  std::function<void(Io&)> show = {};
};

// Asks one step. Interactive: re-asks until the answer converts and is accepted, then writes
// the log line (to `group` when given, else to the log file at once); returns kBack or kHelp
// for those answers when the step allows them. A typed number that reaches past the characters
// its question reads with characters that would change it (see `within_field`) is asked again
// after a console line that says so ("*** 19400 is longer than the 4 characters this question
// reads: enter another value ***"), and an accepted number whose log line would not give it
// back as an accepted value after a console line that shows how it would be logged ("*** 1000
// would be logged as *****: enter another value ***"); other re-asks are silent. At a
// one-character option step only an answer that begins like a number (a digit, a sign or a
// point after the blanks) is held to its character: a word ("abc") is read by its first
// character. At an integer conversion a whole number typed with a point ("15.", "0015.0") is
// the whole number (see `whole_number`). Replay: reads the value and returns kAnswer.
template <class T>
Reply ask(Io& io, const Step<T>& step, T& value, LogGroup* group = nullptr);

extern template Reply ask<char>(Io&, const Step<char>&, char&, LogGroup*);
extern template Reply ask<int>(Io&, const Step<int>&, int&, LogGroup*);
extern template Reply ask<float>(Io&, const Step<float>&, float&, LogGroup*);
extern template Reply ask<std::string>(Io&, const Step<std::string>&, std::string&, LogGroup*);

// True for "Y" or "y" (and likewise for the other one-letter answers).
inline bool is_letter(char c, char upper) { return c == upper || c == upper - 'A' + 'a'; }
inline bool is_yes(char c) { return is_letter(c, 'Y'); }

}  // namespace lunvo
