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
//   named in a "***" line once (console and listing), and read as before;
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

bool is_blank_record(std::string_view record) {
  return record.find_first_not_of(" \t") == std::string_view::npos;
}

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

// The decade records of a series lost their step: a record that is not a decade record stands
// after the first one (at the year `due`), or a decade record carries a year (`year`) other
// than the one its place implies (`due`). The reader goes on as before, so the values after it
// take the years of their place; the user is told once per series, on console and listing.
void warn_series_misdated(Io& io, const TreeSeries& s, int due, std::optional<int> year, std::size_t line) {
  const std::size_t id_end = s.id.find_last_not_of(' ');
  std::string series = "Series " + std::to_string(s.counter);
  if (id_end != std::string::npos) {
    series += ' ';
    series.append(s.id, 0, id_end + 1);
  }
  warn_misdated(io, series, due, year, line);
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

void trrw(Io& io, TreeSeries& s, InFile& file, TrrwMode mode, char coord_code) {
  if (mode != TrrwMode::MR && mode != TrrwMode::IR) {
    throw std::logic_error("trrw: a write mode needs an output file");
  }
  blank(s.header);
  s.counter = s.counter < 0 ? 1 : s.counter + 1;
  s.count = 0;
  int text_lines = 0;
  int decade_records = 0;
  bool warned = false;  // the series has been named in a misdating warning
  const int header_line = coord_code == '2' ? 2 : 1;

  std::string record(TREE_RECORD_LENGTH, ' ');
  std::string id(SERIES_ID_LENGTH, ' ');
  std::array<int, 10> fields{};
  for (;;) {
    blank(record);
    if (!read(file, "(a)", record).ok()) {
      // The end of the file; a series it interrupts is dropped.
      s.count = kEndOfFile;
      s.counter = kEndOfFile;
      return;
    }
    if (s.count == 0 && record[TREE_RECORD_LENGTH - 1] == '#') {
      file.backspace();  // datar reads the '#' record again
      datar(io, record, s, file);
      if (s.count == kEndOfFile) {
        s.counter = kEndOfFile;
        return;
      }
      s.id = record.substr(0, SERIES_ID_LENGTH);
      return;
    }
    if (is_blank_record(record)) continue;

    int year = 0;
    if (!decode_decade(record, mode, id, year, fields)) {
      if (decade_records > 0 && !warned) {
        warn_series_misdated(io, s, s.first_year + s.count, std::nullopt, file.position());
        warned = true;
      }
      ++text_lines;
      if (text_lines == header_line) s.header = record;
      if (text_lines > MAX_TEXT_LINES) end_run(kStatusFailed, "Sbr TRRW:  Over 25 text lines");
      continue;
    }

    ++decade_records;
    int r = 10;
    if (decade_records == 1) {
      s.id = id;
      s.first_year = year;
      r = first_record_values(year);
    } else if (year != s.first_year + s.count && !warned) {
      warn_series_misdated(io, s, s.first_year + s.count, year, file.position());
      warned = true;
    }
    // Ring widths fill fields 1 to r, indices fields 11 - r to 10.
    const int from = mode == TrrwMode::MR ? 0 : 10 - r;
    const int to = mode == TrrwMode::MR ? r : 10;
    for (int f = from; f < to; ++f) {
      const int v = fields[static_cast<std::size_t>(f)];
      if (mode == TrrwMode::MR ? v == kRingWidthEnd : v >= kIndexEnd) return;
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
