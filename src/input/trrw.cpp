// Reading and writing one tree-ring series in the Tucson decade layouts, and reading a
// '#'-flagged series block.
//
// Decade records. Ring widths: id in columns 1-8, year in 9-12, ten 6-column fields; indices:
// id in columns 1-6, year in 7-10, ten pairs of a 4-column value and a 3-column sample count.
// The first decade record of a series holds the values from its year to the end of its decade:
// ring widths in its first fields, indices in its last fields. A record that does not decode
// is a text line of the series.
//
// Guards of this reader:
// - a blank record is passed over: it is neither a decade record nor a text line (a stray
//   empty line would otherwise add ten zero values, or open a series of year 0);
// - a series that would not fit in the room it is read into ends the run with a "***" message,
//   and nothing is written past that room;
// - a block whose values cannot all be read keeps the values actually read, never values the
//   read left undefined;
// - a block count below 0 is a block without values, never the end-of-file count;
// - a record that is not a decade record inside a series, or a decade record whose year is not
//   the one its place implies, makes the values after it take the wrong years: the series is
//   named in a "***" line once (console and listing), and read as before; when a blank record
//   inside the series stood before it, the line named is the blank record's, and a blank record
//   that leaves the series without its end value at the end of the file is named too;
// - a decade record that ends before the last column of a value it holds reads the columns
//   missing as blanks (a value of 0, or a value cut): the record is named, once per series (the
//   last record of a series holds its values up to the end value only); where it is the file's
//   last record, it holds no end value, and the line says that the series is dropped;
// - a first decade record that begins a decade right after a blank record, or right after a
//   record of the series that does not read (its id, and numbers but for a character or two),
//   may have lost the first years of the series to that record: it is named; so is a first
//   decade record that repeats the record that ended the series before it, which would begin a
//   series of its own;
// - "IW" ends a series whose last record is full with a record of end values, so that the
//   series reads back ("MW" writes its end value into a new record in that case too).
#include "input/trrw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/layout.h"
#include "common/run_end.h"
#include "common/text.h"
#include "input/record_checks.h"

namespace lunvo {
namespace {

constexpr std::string_view kRingWidthRecord = "(A,T9,I4,10I6)";
constexpr std::string_view kIndexRecord = "(A,T7,I4,10(I4,I3))";
constexpr std::string_view kRingWidthWrite = "(A8,I4,10I6)";
constexpr std::string_view kIndexWrite = "(A6,I4,10(I4,I3))";
constexpr std::string_view kCountRecord = "(2(2X,I8),T23,A)";

constexpr int kRingWidthEnd = 999;  // exactly this value ends a ring-width series
constexpr int kIndexEnd = 9990;     // this value or more ends an index series
constexpr int kIndexId = 6;         // an index series id is columns 1-6
constexpr int kLayoutLength = 8;    // the count record's layout field, columns 23-30
constexpr float kIndexLimit = 9.98949f;  // largest index that "IW" writes unscaled

// Values the first decade record of a series holds: from its year to the end of its decade.
int first_record_values(int year) {
  if (year >= 0) return 10 - year % 10;
  const int rest = -(year % 10);
  return rest == 0 ? 10 : rest;
}

// The series does not fit in the room it is read into: the run stops.
[[noreturn]] void too_long(Io& io, const std::string& id, std::size_t room) {
  const int values = static_cast<int>(std::min<std::size_t>(room, std::numeric_limits<int>::max()));
  fail_with(io, "(/t5,'*** Series ',a,' holds more than ',i8,' values: the work array is full ***'/)", "(/t10,'*** Series ',a,' holds more than ',i8,' values: the work array is full ***'/)", id, values);
}

// What a series has been warned of: each at most once per series.
struct Warned {
  bool years = false;   // its records lost their step, or its first years may be lost
  bool columns = false; // a record lacks columns of its values
  bool no_end = false;  // the series was named as ending without its end value
};

// A "***" line about series `s` on console and listing: `body` is the rest of the layout after
// the series' label, its items follow.
template <class... A>
void warn_series(Io& io, const TreeSeries& s, std::string_view body, const A&... a) {
  const std::string label = series_label(s);
  io.con("(1x,'*** ',a,': " + std::string(body) + ")", label, a...);
  io.lst("(t10,'*** ',a,': " + std::string(body) + ")", label, a...);
}

// The decade records of a series lost their step: a record that is not a decade record stands
// after the first one (at the year `due`), or a decade record carries a year (`year`) other
// than the one its place implies (`due`). The reader goes on as before, so the values after it
// take the years of their place.
void warn_series_misdated(Io& io, const TreeSeries& s, int due, std::optional<int> year, std::size_t line) {
  warn_misdated(io, series_label(s), due, year, line);
}

// A blank record stood inside the series (at the year `due`), where the record after it shows
// that values are missing: the values after it take the years of their place.
void warn_blank_inside(Io& io, const TreeSeries& s, int due, std::size_t line) {
  warn_series(io, s, "blank record (line ',a,') at ',a,'; later years may be misdated'", std::to_string(line),
              std::to_string(due));
}

// What stood right before the first decade record of a series.
enum class FirstRecord {
  kInStep,           // nothing that may have held values of the series
  kRepeat,           // the record is the record that ended the series before, repeated
  kAfterBlank,       // a blank record, and the first record begins a decade
  kAfterUnreadable,  // a decade record of the series that does not read, and the first record
                     // begins a decade
};

// The first decade record of series `s` (at `line`) may not be its first: a blank record or an
// unreadable decade record (at `before`) right before it may have held its first years, or it
// repeats the record at `before` that ended the series before and begins a series of its own.
void warn_first_record(Io& io, const TreeSeries& s, FirstRecord what, std::size_t before, std::size_t line) {
  if (what == FirstRecord::kRepeat) {
    warn_series(io, s, "record of ',a,' (line ',a,') repeats line ',a,' and begins a series of its own'",
                std::to_string(s.first_year), std::to_string(line), std::to_string(before));
    return;
  }
  warn_series(io, s, "',a,' record (line ',a,') before its first record, of ',a,'; its earlier years may be missing'",
              what == FirstRecord::kAfterBlank ? "blank" : "unreadable", std::to_string(before),
              std::to_string(s.first_year));
}

// 1-based columns of the last character of value field f (0-based) of a decade record.
std::size_t field_end(TrrwMode mode, int f) {
  return static_cast<std::size_t>(mode == TrrwMode::MR ? 18 + 6 * f : 14 + 7 * f);
}

// A text line that is a decade record of the series with one or two characters damaged: the
// series' id in its id columns, and after them digits, signs and blanks with at most two other
// characters and at least the digits of a year.
bool damaged_decade_record(const std::string& text, const std::string& id, TrrwMode mode) {
  const std::size_t id_length = mode == TrrwMode::MR ? SERIES_ID_LENGTH : kIndexId;
  const std::size_t last = mode == TrrwMode::MR ? 72 : 80;  // the last column of the layout
  if (text.compare(0, id_length, id, 0, id_length) != 0) return false;
  int others = 0;
  int digits = 0;
  for (std::size_t c = id_length; c < std::min(last, text.size()); ++c) {
    const char ch = text[c];
    if (ch >= '0' && ch <= '9') {
      ++digits;
    } else if (ch != ' ' && ch != '\t' && ch != '+' && ch != '-') {
      ++others;
    }
  }
  return others <= 2 && digits >= 4;
}

// Decodes a decade record into its id, year and ten value fields; false for a text line.
bool decode_decade(const std::string& record, TrrwMode mode, std::string& id, int& year,
                   std::array<int, 10>& fields) {
  id.assign(SERIES_ID_LENGTH, ' ');
  year = 0;
  if (mode == TrrwMode::MR) {
    return convert(record, kRingWidthRecord, id, year, std::span<int>(fields)).ok();
  }
  std::array<int, 20> pairs{};
  if (!convert(record, kIndexRecord, id, year, std::span<int>(pairs)).ok()) return false;
  id = padded(std::string_view(id).substr(0, kIndexId), SERIES_ID_LENGTH);
  for (std::size_t f = 0; f < fields.size(); ++f) fields[f] = pairs[2 * f];  // counts dropped
  return true;
}

}  // namespace

std::string series_label(const TreeSeries& s) {
  const std::size_t id_end = s.id.find_last_not_of(' ');
  std::string label = "Series " + std::to_string(s.counter);
  if (id_end != std::string::npos) {
    label += ' ';
    label.append(s.id, 0, id_end + 1);
  }
  return label;
}

void trrw(Io& io, TreeSeries& s, InFile& file, TrrwMode mode, char coord_code) {
  if (mode != TrrwMode::MR && mode != TrrwMode::IR) {
    throw std::logic_error("trrw: a write mode needs an output file");
  }
  blank(s.header);
  s.header_line = 0;
  s.blank_before_header = 0;
  s.counter = s.counter < 0 ? 1 : s.counter + 1;
  s.count = 0;
  int text_lines = 0;
  int decade_records = 0;
  Warned warned;
  const int header_line = coord_code == '2' ? 2 : 1;
  // Records met on the way: the first blank record inside the series since its last decade
  // record; the last blank record and the last text line (with its text) before the first one.
  std::size_t blank_inside = 0;
  std::size_t blank_before = 0;
  std::size_t text_before = 0;
  std::string text_before_record;
  // What stood right before the first decade record, named once the series proves to hold
  // values (a series without values is passed over without a word).
  FirstRecord before_first = FirstRecord::kInStep;
  std::size_t before_line = 0;

  std::string record(TREE_RECORD_LENGTH, ' ');
  std::string id(SERIES_ID_LENGTH, ' ');
  std::array<int, 10> fields{};
  for (;;) {
    blank(record);
    if (!read(file, "(a)", record).ok()) {
      // The end of the file; a series it interrupts is dropped. When a blank record inside it
      // stands where its end record would be, that record is named.
      if (decade_records > 0 && blank_inside > 0 && !warned.years && !warned.no_end) {
        warn_series(io, s, "blank record (line ',a,') at ',a,'; the file ends before the series'' end value: "
                    "the series is dropped'",
                    std::to_string(blank_inside), std::to_string(s.first_year + s.count));
      }
      s.count = kEndOfFile;
      s.counter = kEndOfFile;
      return;
    }
    const std::size_t line = file.position();
    if (s.count == 0 && record[TREE_RECORD_LENGTH - 1] == '#') {
      file.backspace();  // datar reads the '#' record again
      s.end_line = 0;
      datar(io, record, s, file);
      if (s.count == kEndOfFile) {
        s.counter = kEndOfFile;
        return;
      }
      s.id = record.substr(0, SERIES_ID_LENGTH);
      return;
    }
    if (is_blank_record(record)) {
      if (decade_records > 0) {
        if (blank_inside == 0) blank_inside = line;
      } else {
        blank_before = line;
        if (text_lines < header_line && s.blank_before_header == 0) s.blank_before_header = line;
      }
      continue;
    }

    int year = 0;
    if (!decode_decade(record, mode, id, year, fields)) {
      if (decade_records > 0 && !warned.years) {
        const int due = s.first_year + s.count;
        if (blank_inside > 0) {
          warn_blank_inside(io, s, due, blank_inside);
        } else {
          warn_series_misdated(io, s, due, std::nullopt, line);
        }
        warned.years = true;
      }
      ++text_lines;
      if (text_lines == header_line) {
        s.header = record;
        s.header_line = line;
      }
      if (decade_records == 0) {
        text_before = line;
        text_before_record = record;
      }
      if (text_lines > MAX_TEXT_LINES) end_run(kStatusFailed, "Sbr TRRW:  Over 25 text lines");
      continue;
    }

    ++decade_records;
    int r = 10;
    // A record out of step is named for its years; the columns it lacks for the place it takes
    // are not named again.
    bool out_of_step = false;
    if (decade_records == 1) {
      s.id = id;
      s.first_year = year;
      r = first_record_values(year);
      if (s.end_line > 0 && line == s.end_line + 1 && record == s.end_record) {
        before_first = FirstRecord::kRepeat;
        before_line = s.end_line;
      } else if (year % 10 == 0 && blank_before > 0 && blank_before + 1 == line) {
        before_first = FirstRecord::kAfterBlank;
        before_line = blank_before;
      } else if (year % 10 == 0 && text_before > 0 && text_before + 1 == line &&
                 damaged_decade_record(text_before_record, id, mode)) {
        before_first = FirstRecord::kAfterUnreadable;
        before_line = text_before;
      }
    } else if (year != s.first_year + s.count) {
      out_of_step = true;
      if (!warned.years) {
        if (blank_inside > 0) {
          warn_blank_inside(io, s, s.first_year + s.count, blank_inside);
        } else {
          warn_series_misdated(io, s, s.first_year + s.count, year, line);
        }
        warned.years = true;
      }
    }
    blank_inside = 0;  // the record is in step, or the series has been named
    // Ring widths fill fields 1 to r, indices fields 11 - r to 10.
    const int from = mode == TrrwMode::MR ? 0 : 10 - r;
    const int to = mode == TrrwMode::MR ? r : 10;
    const std::size_t text_end = record.find_last_not_of(" \t") + 1;  // the record is not blank
    for (int f = from; f < to; ++f) {
      const int v = fields[static_cast<std::size_t>(f)];
      if (mode == TrrwMode::MR ? v == kRingWidthEnd : v >= kIndexEnd) {
        s.end_record = record;
        s.end_line = line;
        return;
      }
      if (s.count == 0 && before_first != FirstRecord::kInStep) {
        warn_first_record(io, s, before_first, before_line, line);
        warned.years = true;
      }
      if (field_end(mode, f) > text_end && !warned.columns && !out_of_step) {
        // The record ends before this value's last column: the columns missing read as blanks.
        // Where nothing but blank records follows, the series has no end value: the end of the
        // file drops it.
        const bool last = !next_filled_record(file);
        warn_series(io, s, last ? "record of ',a,' (line ',a,') ends early, at its value of ',a,"
                                  "', and the file ends there: the series has no end value and is dropped'"
                                : "record of ',a,' (line ',a,') ends early, at its value of ',a,"
                                  "': the values missing read as zero'",
                    std::to_string(year), std::to_string(line), std::to_string(s.first_year + s.count));
        warned.columns = true;
        warned.no_end = last;
      }
      if (static_cast<std::size_t>(s.count) >= s.values.size()) too_long(io, s.id, s.values.size());
      s.values[static_cast<std::size_t>(s.count)] =
          static_cast<float>(v) * (mode == TrrwMode::MR ? 0.01f : 0.001f);
      ++s.count;
    }
  }
}

void datar(Io& io, std::string& title, TreeSeries& s, InFile& file) {
  std::string record(TREE_RECORD_LENGTH, ' ');
  std::string layout(kLayoutLength, ' ');
  int count = 0;
  int first_year = 0;
  for (;;) {
    blank(record);
    if (!read(file, "(a)", record).ok()) {
      s.count = kEndOfFile;
      return;
    }
    if (record.compare(0, 3, "N  ") != 0) title = record;
    blank(layout);
    if (!convert(record, kCountRecord, count, first_year, layout).ok()) continue;
    if (layout.find('(') == std::string::npos || layout.find(')') == std::string::npos) continue;
    break;
  }
  s.first_year = first_year;
  s.count = 0;
  if (count <= 0) return;  // a block without values
  if (static_cast<std::size_t>(count) > s.values.size()) {
    too_long(io, title.substr(0, SERIES_ID_LENGTH), s.values.size());
  }

  // The values come unscaled, by one read under the block's own layout. A read stores each
  // value as it converts it, and no value read is ever NaN: the first NaN left marks where a
  // failed read stopped.
  const std::span<float> values = s.values.first(static_cast<std::size_t>(count));
  std::fill(values.begin(), values.end(), std::numeric_limits<float>::quiet_NaN());
  // A descriptor that does not take reals (the layout comes from the data file) fails the
  // read like a value that does not convert.
  const ReadResult r = read(file, layout, values);
  if (r.ok()) {
    s.count = count;
    return;
  }
  if (r.status == ReadResult::Status::kEnd) {
    io.con("(1x,'>> Sbr DATAR:  Unexpected end reading data')");
  } else {
    io.con("(1x,'>> Sbr DATAR:  Error reading data')");
  }
  const auto read_up_to = std::find_if(values.begin(), values.end(), [](float v) { return std::isnan(v); });
  s.count = static_cast<int>(read_up_to - values.begin());
}

void trrw(Io& io, const TreeSeries& s, OutFile& file, TrrwMode mode) {
  if (mode != TrrwMode::MW && mode != TrrwMode::IW) {
    throw std::logic_error("trrw: a read mode needs an input file");
  }
  if (s.count < 1) return;
  const std::span<const float> values = s.values.first(static_cast<std::size_t>(s.count));
  const int r = first_record_values(s.first_year);

  if (mode == TrrwMode::MW) {
    // The fields in order, the end value after the last one; the first record takes r of
    // them, every later record ten.
    std::vector<int> fields;
    fields.reserve(values.size() + 1);
    for (float v : values) {
      const int n = static_cast<int>(std::lround(v * 100.0f));
      fields.push_back(n == kRingWidthEnd ? kRingWidthEnd + 1 : n);
    }
    fields.push_back(kRingWidthEnd);
    int year = s.first_year;
    std::size_t next = 0;
    for (int room = r; next < fields.size(); room = 10) {
      const std::size_t n = std::min(fields.size() - next, static_cast<std::size_t>(room));
      file.put(kRingWidthWrite, s.id, year, std::span<const int>(fields).subspan(next, n));
      year += static_cast<int>(n);
      next += n;
    }
    return;
  }

  float largest = values[0];
  for (float v : values) largest = std::max(largest, v);
  float factor = 1.0f;
  while (largest * factor > kIndexLimit) factor *= 0.1f;
  if (factor != 1.0f) {
    io.con("('>> Sbr TRRW: Series ',A8,' max value',F12.3, ' multiplied by',F10.6)", s.id, largest, factor);
  }
  const bool counted = !s.samples.empty() && s.samples[0] > 0.0f;
  // Every pair starts as an end value; the first record fills its last r pairs, every later
  // record all ten. A record with a pair left over holds the end of the series; when the last
  // record is full, a record of end values follows it.
  std::array<int, 20> pairs{};
  int year = s.first_year;
  std::size_t i = 0;
  for (bool ended = false, first = true; !ended; first = false) {
    const int room = first ? r : 10;
    for (std::size_t p = 0; p < 10; ++p) {
      pairs[2 * p] = kIndexEnd;
      pairs[2 * p + 1] = 0;
    }
    std::size_t p = static_cast<std::size_t>(10 - room);
    for (; p < 10 && i < values.size(); ++p, ++i) {
      pairs[2 * p] = static_cast<int>(std::lround(values[i] * 1000.0f * factor));
      pairs[2 * p + 1] = counted && i < s.samples.size() ? static_cast<int>(std::lround(s.samples[i])) : 1;
    }
    ended = p < 10;
    file.put(kIndexWrite, s.id, year, std::span<const int>(pairs));
    year += room;  // the next multiple of 10
  }
}

}  // namespace lunvo
