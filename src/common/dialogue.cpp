#include "common/dialogue.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace lunvo {

void LogGroup::commit() {
  for (const std::string& line : lines_) io_.log_write(line);
  lines_.clear();
}

namespace {

// Puts the first characters of a console line into a buffer of blanks that keeps its width.
void fill(std::string& buffer, std::string_view line) {
  std::fill(buffer.begin(), buffer.end(), ' ');
  buffer.replace(0, std::min(line.size(), buffer.size()), line, 0, std::min(line.size(), buffer.size()));
}

}  // namespace

Reply read_answer(Io& io, const Prompt& prompt, std::string& buffer, std::string* line) {
  buffer.assign(static_cast<std::size_t>(prompt.width), ' ');
  if (!prompt.layout.empty()) io.con(prompt.layout);
  const std::string typed = io.read_console_line();
  fill(buffer, typed);
  if (line != nullptr) *line = typed;
  const char first = buffer.empty() ? ' ' : buffer[0];
  if ((prompt.specials & kStop) && first == '/') stop_answer();
  if ((prompt.specials & kBack) && is_letter(first, 'B')) return Reply::kBack;
  if ((prompt.specials & kHelp) && is_letter(first, 'H')) return Reply::kHelp;
  return Reply::kAnswer;
}

namespace {

// Why a typed number is asked again before it is converted: it reaches past the characters its
// question reads.
constexpr std::string_view kPastField =
    "(/t5,'*** ',a,' is longer than the ',a,' this question reads: enter another value ***')";

constexpr std::string_view kBlanks = " \t";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when the characters typed past a field (`rest`: not empty, the blanks after it dropped)
// leave the number the field holds as it is, so that the answer is taken as the field reads it:
// - zeros that go on with the decimals after a point inside the field: "0.1000" at five
//   characters is 0.100, "85.00" at four is 85.0;
// - a point, alone or with zeros after it, just after a field that holds a whole number (a sign
//   and digits, no point, no exponent): "1901." at four characters is 1901, "2.0" at one is 2.
//   Not where the conversion implies decimals: "(f5.3)" reads "12345" as 12.345, and the point
//   of "12345." would make it 12345.
// The field must end in the number's last digit (or its point): blanks between the field and
// the characters past it start another word ("1901 .", "0.100 0"), and an exponent after the
// decimals is not extended by zeros ("1.0e0" and "0" make e00, "1.0+3" and "0" make +30).
// Any other character past the field would change the number: " 1930", "19400", "1.0001".
bool reads_the_same(std::string_view field, std::string_view rest, int implied) {
  const auto digits_only = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return is_digit(c); });
  };
  const std::size_t point = field.find('.');
  if (point != std::string_view::npos) {
    return rest.find_first_not_of('0') == std::string_view::npos && digits_only(field.substr(point + 1));
  }
  if (implied > 0 || rest[0] != '.' || rest.find_first_not_of('0', 1) != std::string_view::npos) return false;
  std::string_view number = field.substr(std::min(field.find_first_not_of(kBlanks), field.size()));
  if (!number.empty() && (number[0] == '+' || number[0] == '-')) number.remove_prefix(1);
  return !number.empty() && digits_only(number);
}

// The answer as the reason lines show it: each tab as one blank. A tab echoed as it is would
// move the rest of the line to the console's next tab stop; as one blank, every character of
// the answer keeps its column, so that the characters the question reads can be counted on the
// line, and the number fields read a tab as a blank anyway.
std::string shown(std::string_view answer) {
  std::string text(answer);
  std::replace(text.begin(), text.end(), '\t', ' ');
  return text;
}

}  // namespace

std::string whole_number(std::string_view line, Typed typed) {
  const std::size_t start = line.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return std::string(line);
  const std::size_t end = typed == Typed::kFreeForm ? std::min(line.find_first_of(" \t,/", start), line.size())
                                                    : line.find_last_not_of(kBlanks) + 1;
  const std::string_view number = line.substr(start, end - start);  // empty for "/" or ","
  const std::size_t sign = !number.empty() && (number[0] == '+' || number[0] == '-') ? 1 : 0;
  std::size_t point = sign;
  while (point < number.size() && is_digit(number[point])) ++point;
  if (point == sign || point == number.size() || number[point] != '.' ||
      number.find_first_not_of('0', point + 1) != std::string_view::npos) {
    return std::string(line);
  }
  std::string text(line.substr(0, start + point));
  text.append(line.substr(end));
  return text;
}

bool within_field(Io& io, std::string_view line, int field, int implied) {
  const std::size_t cut = static_cast<std::size_t>(std::max(field, 0));
  const std::string_view typed = line.substr(0, line.find_last_not_of(kBlanks) + 1);  // all blanks: none
  if (typed.size() <= cut || reads_the_same(typed.substr(0, cut), typed.substr(cut), implied)) return true;
  io.con(kPastField, shown(typed), std::to_string(field) + (field == 1 ? " character" : " characters"));
  return false;
}

void replay_items(Io& io, std::string_view layout, std::span<const In> items) {
  const ReadResult r = read_items(io.old_log, layout, items);
  if (!r.ok()) input_error(r.message, "reading the old log file", io.old_log.name());
}

void replay_skip(Io& io) { replay_items(io, "(a)", {}); }

bool convert_answer(std::string_view buffer, std::string_view layout, int& value) {
  int v = 0;
  if (!convert(buffer, layout, v).ok()) return false;
  value = v;
  return true;
}

bool convert_answer(std::string_view buffer, std::string_view layout, float& value) {
  float v = 0.0f;
  if (!convert(buffer, layout, v).ok()) return false;
  value = v;
  return true;
}

namespace {

template <class T>
bool read_back(std::string_view log, std::string_view replay, T& value) {
  std::string line = fmt(log, value);
  line.erase(std::min(line.find('\n'), line.size()));  // the one record of the line
  T back{};
  if (!convert(line, replay.empty() ? log : replay, back).ok()) return false;
  // A small negative logs as "-0.0" and reads back as -0, which a line written from it shows
  // unsigned: take +0, so that the line the run writes gives back the value it uses.
  value = back == T{} ? T{} : back;
  return true;
}

}  // namespace

bool as_logged(std::string_view log, std::string_view replay, int& value) { return read_back(log, replay, value); }
bool as_logged(std::string_view log, std::string_view replay, float& value) {
  return read_back(log, replay, value);
}

namespace {

// The number of characters a typed number's question reads: the answer buffer's width, or the
// field of its conversion where that is narrower ("(i1)" reads one character of five). A
// conversion is one field: "(", its letter, then its width ("(i4)", "(f5.3)").
int typed_field(const Prompt& prompt, std::string_view conversion) {
  const std::size_t letter = conversion.find_first_not_of("( ");
  int width = 0;
  for (std::size_t i = letter == std::string_view::npos ? conversion.size() : letter + 1;
       i < conversion.size() && conversion[i] >= '0' && conversion[i] <= '9' && width < prompt.width; ++i) {
    width = width * 10 + (conversion[i] - '0');
  }
  return width > 0 && width < prompt.width ? width : prompt.width;
}

// The decimals a conversion implies where a typed number holds no point: d of "(f5.3)"; none
// for an integer field ("(i4)").
int implied_decimals(std::string_view conversion) {
  const std::size_t letter = conversion.find_first_not_of("( ");
  if (letter == std::string_view::npos || std::string_view("FfEeDdGg").find(conversion[letter]) == std::string_view::npos) {
    return 0;
  }
  const std::size_t point = conversion.find('.', letter);
  int decimals = 0;
  for (std::size_t i = point == std::string_view::npos ? conversion.size() : point + 1;
       i < conversion.size() && is_digit(conversion[i]); ++i) {
    decimals = decimals * 10 + (conversion[i] - '0');
  }
  return decimals;
}

// The characters a typed number's question reads; 0 for the answers that are not numbers. A
// one-character step whose answer is an option number names the one-digit conversion "(i1)":
// it reads one character, and its value stays the character.
int number_field(const Step<char>& step) {
  return step.conversion.empty() ? 0 : typed_field(step.prompt, step.conversion);
}
int number_field(const Step<int>& step) { return typed_field(step.prompt, step.conversion); }
int number_field(const Step<float>& step) { return typed_field(step.prompt, step.conversion); }
int number_field(const Step<std::string>& step) {
  return step.conversion.empty() ? 0 : typed_field(step.prompt, step.conversion);
}

// True for a step that takes a whole number from its buffer: an integer conversion ("(i4)",
// "(I1)") at a step whose value is the number or the buffer that its caller converts, not a
// one-character option.
template <class T>
bool takes_whole_number(const Step<T>& step) {
  if constexpr (std::is_same_v<T, char>) {
    return false;
  } else {
    const std::size_t letter = step.conversion.find_first_not_of("( ");
    return letter != std::string_view::npos && (step.conversion[letter] == 'i' || step.conversion[letter] == 'I');
  }
}

// Whether a typed answer is held to the characters its question reads. Every answer of a number
// step is; at a one-character option step only an answer that begins like a number (its first
// character after the blanks a digit, a sign or a point): a word such as "abc" is read by its
// first character, as the option letters are.
template <class T>
bool held_to_field(const Step<T>&, std::string_view line) {
  if constexpr (std::is_same_v<T, char>) {
    const std::size_t first = line.find_first_not_of(kBlanks);
    return first != std::string_view::npos && (is_digit(line[first]) || std::string_view("+-.").find(line[first]) != std::string_view::npos);
  } else {
    return true;
  }
}

// How a value of each kind comes out of its answer buffer, goes into its log line and comes
// back from a replayed line.
bool from_buffer(const std::string& buffer, std::string_view, char& value) {
  value = buffer.empty() ? ' ' : buffer[0];
  return true;
}
bool from_buffer(const std::string& buffer, std::string_view conversion, int& value) {
  return convert_answer(buffer, conversion, value);
}
bool from_buffer(const std::string& buffer, std::string_view conversion, float& value) {
  return convert_answer(buffer, conversion, value);
}
bool from_buffer(const std::string& buffer, std::string_view, std::string& value) {
  value = buffer;
  return true;
}

// The value's field as its log line would show it ("0.000", "*****"): the line's last word, as
// every log line ends with its answer's field, set apart from the caption by a tab.
template <class T>
std::string logged_field(std::string_view log, const T& value) {
  std::string line = fmt(log, value);
  line.erase(std::min(line.find('\n'), line.size()));
  line.erase(std::min(line.find_last_not_of(' ') + 1, line.size()));
  const std::size_t blank = line.find_last_of(' ');
  return blank == std::string::npos ? line : line.substr(blank + 1);
}

// A typed number goes on as its log line gives it back; false when the line does not read back
// or the logged value fails the step's checks, with `field` set to the value's field as the
// line would show it. Other answers are logged as they stand.
template <class T>
bool take_as_logged(const Step<T>& step, T& value, std::string& field) {
  if constexpr (std::is_same_v<T, int> || std::is_same_v<T, float>) {
    const std::string_view log = step.log.empty() ? step.caller_log : step.log;
    if (log.empty()) return true;
    T logged = value;
    // The checks again only for a value the log changed (compared bit by bit: -0 becomes +0).
    const bool taken = as_logged(log, step.replay, logged) &&
                       (std::memcmp(&logged, &value, sizeof(T)) == 0 || !step.accept || step.accept(logged));
    if (!taken) {
      field = logged_field(log, value);
      return false;
    }
    value = logged;
  }
  return true;
}

// The answer as it stood in its buffer, without the blanks around it.
std::string_view answer_text(std::string_view buffer) {
  const std::size_t first = buffer.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return buffer.substr(first, buffer.find_last_not_of(' ') - first + 1);
}

// Why an answer that passed the question's own checks is asked again: its log line could not
// give it back, or would give back a value the checks refuse.
constexpr std::string_view kNotLoggable = "(/t5,'*** ',a,' would be logged as ',a,': enter another value ***')";

void say_why(Io& io, std::string_view answer, const std::string& field) {
  const std::string text = shown(answer);
  io.con(kNotLoggable, answer_text(text), field);
}

std::string log_text(std::string_view layout, const char& value) { return fmt(layout, one_char(value)); }
std::string log_text(std::string_view layout, const int& value) { return fmt(layout, value); }
std::string log_text(std::string_view layout, const float& value) { return fmt(layout, value); }
std::string log_text(std::string_view layout, const std::string& value) { return fmt(layout, value); }

void replay_value(Io& io, std::string_view layout, int width, char& value) {
  (void)width;
  std::string field(1, ' ');
  replay_read(io, layout, field);
  value = field[0];
}
void replay_value(Io& io, std::string_view layout, int, int& value) {
  value = 0;
  replay_read(io, layout, value);
}
void replay_value(Io& io, std::string_view layout, int, float& value) {
  value = 0.0f;
  replay_read(io, layout, value);
}
void replay_value(Io& io, std::string_view layout, int width, std::string& value) {
  value.assign(static_cast<std::size_t>(width), ' ');
  replay_read(io, layout, value);
}

}  // namespace

void say_not_logged(Io& io, std::string_view answer, std::string_view log, int value) {
  say_why(io, answer, logged_field(log, value));
}
void say_not_logged(Io& io, std::string_view answer, std::string_view log, float value) {
  say_why(io, answer, logged_field(log, value));
}

template <class T>
Reply ask(Io& io, const Step<T>& step, T& value, LogGroup* group) {
  if (io.replay()) {
    replay_value(io, step.replay, step.prompt.width, value);
    if (step.replayed) step.replayed(value);
    return Reply::kAnswer;
  }
  const int field = number_field(step);
  const int implied = implied_decimals(step.conversion);
  const bool whole = takes_whole_number(step);
  std::string buffer;
  std::string line;
  for (;;) {
    if (step.show) step.show(io);
    const Reply reply = read_answer(io, step.prompt, buffer, &line);
    if (reply != Reply::kAnswer) return reply;
    if (field > 0 && held_to_field(step, line) && !within_field(io, line, field, implied)) continue;
    // An integer field does not read a point: "15." is taken as 15, as "0015." is.
    if (whole) fill(buffer, whole_number(line, Typed::kField));
    T candidate{};
    if (!from_buffer(buffer, step.conversion, candidate)) continue;
    if (step.accept && !step.accept(candidate)) continue;
    if (std::string field; !take_as_logged(step, candidate, field)) {
      say_why(io, buffer, field);
      continue;
    }
    value = candidate;
    break;
  }
  if (!step.log.empty()) {
    std::string line = log_text(step.log, value);
    if (group != nullptr) {
      group->add_formatted(std::move(line));
    } else {
      io.log_write(line);
    }
  }
  return Reply::kAnswer;
}

template Reply ask<char>(Io&, const Step<char>&, char&, LogGroup*);
template Reply ask<int>(Io&, const Step<int>&, int&, LogGroup*);
template Reply ask<float>(Io&, const Step<float>&, float&, LogGroup*);
template Reply ask<std::string>(Io&, const Step<std::string>&, std::string&, LogGroup*);

}  // namespace lunvo
