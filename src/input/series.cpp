// The sequential series reader (data type option 4): series one after another, each read by
// one read with a data format that the user types, once for all series or per series. A series
// may be preceded by one title record, which becomes its name. After all series are read the
// common period is settled with the user and the series that cover it are kept, in input order.
//
// Guards of this reader:
// - names start blank on every call, so a series without a title has a blank name;
// - the year lists hold as many series as the data matrix has columns;
// - the series count and each series' length are tested against the capacities in a replay
//   as well, with the same messages and stops;
// - a typed last year before the first year (of a series or of the new common period) is
//   asked again;
// - the first year, last year and data format of a series are logged together once the format
//   is accepted, and so are the two new years of the common period, so that a back answer
//   leaves no line behind (the replay reads the log line by line: a line left by an answer
//   taken back would be read as the answer to the next question, and the log would replay
//   another run); a capacity stop writes the lines already accepted first, so that the log
//   of a stopped run replays to the same stop;
// - the new data format after a sixth unreadable record is asked at the console and logged in
//   neither mode, so that the log stays aligned with the replay reads;
// - a period that keeps no series returns no variables: the data-set stage reports it;
// - an end of file inside a series that follows a record that did not read (not a title) names
//   that record's series and line, since the reads after it took the values of other records;
// - a record that does not read and is not a title standing first (a damaged record among the
//   series' values, taken as its name, or a record passed over) is named with its series, its
//   line, the reason and what became of it: the values are read as before, but they may come
//   from the wrong records, and the user is told where to look;
// - a blank record (an empty line, or blanks and tabs only) from which a series' read is to
//   take a value is passed over and named (the first of a series by its line, the later ones
//   counted): read as values it would be a record of zeros, and the values after it would
//   come one record late; a record that a slash of the layout takes without reading a field
//   from it is taken as it comes, blank or not (an empty line after each record, read with
//   "(10F7.3/)"), and named when it is not blank while those taken before it were (an empty
//   line missing puts the values after it a record late); the one blank record after a short
//   last record, which the slash after it did not reach, is passed over without a word by the
//   next series; blank records where a title is due (at the top of the file, between titled
//   series) part the series and pass without a word when a title follows them; one that
//   stands in place of a title, values after it, is named with those values;
// - the records a series' read took are read again with their ends filled: the first record
//   that ends before a field the read takes from it (the field reads blanks, so its value reads
//   as zero), or inside a value written at the right of its field, is named, with the first
//   value it lacks; a value written at the left of its field, blanks after it, and the series'
//   last record holding fewer values are not short;
// - a record taken as a series' title is named when it has the shape of a record of values
//   (most of its fields read as numbers), or when the file's first series had no title;
// - while every series so far had a title, a record of values where the next series' title is
//   due, or after the last series, is named with the lines of the series before it: a record
//   too many among them, or a title missing; in a file without titles, a series' last record
//   that holds values past the series' last year is named with the series' lines: a record
//   missing or doubled among them; and after the last series, records left that are fewer than
//   a series takes and read as values are named with the lines of the series read: a record
//   written twice has left them unread. The values are read as before in every case.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/dialogue.h"
#include "common/files.h"
#include "common/layout.h"
#include "common/run_end.h"
#include "common/text.h"
#include "input/new_period.h"
#include "input/readers.h"
#include "input/record_checks.h"

namespace lunvo {
namespace {

constexpr int kTitleWidth = 80;          // a title record is read as 80 characters of text
constexpr int kPassedOverFailures = 5;   // unreadable records before the format is asked again

// The first year, last year and data format of the series being read; with the same-years
// answer "Y" or "y" they serve every series.
struct SeriesLayout {
  int first = 0;
  int last = 0;
  std::string format = std::string(FILE_NAME_LENGTH, ' ');
  int years() const { return last - first + 1; }
};

const Step<int> kCount{
    .prompt = {"(/1X,'How many time series',T45,'==> ',$)", 4, kStop},
    .conversion = "(I4)",
    .accept = {},
    .log = "(1X,'Number of series:',T35,I4)",
    .replay = "(T35,I4)",
    .replayed = {},
};

const Step<char> kSameYears{
    .prompt = {"(1X,'Same years and data format? Y/N',T45,'==> ',$)", 1, kNoSpecial},
    .conversion = {},
    .accept = {},
    .log = "(1X,'Same years and format',T38,A)",
    .replay = "(T38,A)",
    .replayed = {},
};

constexpr std::string_view kFirstYearPrompt = "(1X,'First year',T45,'==> ',$)";
constexpr std::string_view kLastYearPrompt = "(1X,'Last year',T45,'==> ',$)";
constexpr std::string_view kFormatPrompt = "(1X,'Data format (/ to exit)',T45,'==> ',$)";
constexpr std::string_view kFirstYearLog = "(1X,'First year:',T35,I4)";
constexpr std::string_view kLastYearLog = "(1x,'Last year:',t35,i4)";
constexpr std::string_view kFormatLog = "(1X,'Data format:',T35,A)";
constexpr NewPeriodLog kNewPeriodLog{
    .first_year = "(1X,'NEW FIRST YEAR:',T35,I4)",
    .last_year = "(1X,'NEW LAST YEAR:',T35,I4)",
};

// The series count: "must be >0" comes again; a count above the column capacity stops the run
// (also in a replay).
int ask_count(Io& io, int col_capacity) {
  Step<int> step = kCount;
  step.accept = [&io](int& n) {
    if (n > 0) return true;
    io.con("(/t5,'*** Number of series must be >0 ***')");
    return false;
  };
  int count = 0;
  ask(io, step, count);
  if (count > col_capacity) {
    fail_with(io, "(/t5,'*** Number of series too large (>',i5,' series) ***'/)", "(/t10,'*** Number of series too large (>',i5,' series) ***'/)", col_capacity);
  }
  return count;
}

// A series longer than the data matrix holds stops the run (also in a replay). An interactive
// run logs the accepted years first, so that its log replays to the same stop.
void check_length(Io& io, const SeriesLayout& s, int row_capacity, bool log_years) {
  if (s.years() <= row_capacity) return;
  if (log_years) {
    io.log_write(fmt(kFirstYearLog, s.first));
    io.log_write(fmt(kLastYearLog, s.last));
  }
  fail_with(io, "(/t5,'*** Series length too long (>',i4,' years) ***'/)", "(/t10,'*** Series length too long (>',i4,' years) ***'/)", row_capacity);
}

// The steps of a series' years and format. Their log lines are written by the caller, together,
// once the format is accepted.
struct LayoutSteps {
  Step<int> first;
  Step<int> last;
  Step<std::string> format;
};

LayoutSteps layout_steps(const SeriesLayout& s) {
  return {
      Step<int>{
          .prompt = {kFirstYearPrompt, 4, kStop},
          .conversion = "(I4)",
          .accept = [](int& y) { return y >= 0; },
          .log = {},
          .replay = "(T35,I4)",
          .replayed = {},
      },
      Step<int>{
          .prompt = {kLastYearPrompt, 4, kStop | kBack},
          .conversion = "(I4)",
          .accept = [&s](int& y) { return y >= s.first; },
          .log = {},
          .replay = "(T35,I4)",
          .replayed = {},
      },
      Step<std::string>{
          .prompt = {kFormatPrompt, FILE_NAME_LENGTH, kStop | kBack},
          .conversion = {},
          .accept = {},
          .log = {},
          .replay = "(T35,A)",
          .replayed = {},
      },
  };
}

enum class Question { kFirstYear, kLastYear, kFormat, kDone };

// Asks the years and the format at the console from the question `at` on: "B" at the last year
// goes back to the first year, "B" at the format to the last year.
void ask_layout_questions(Io& io, SeriesLayout& s, int row_capacity, Question at, bool log_on_stop) {
  const LayoutSteps steps = layout_steps(s);
  while (at != Question::kDone) {
    switch (at) {
      case Question::kFirstYear:
        ask(io, steps.first, s.first);
        at = Question::kLastYear;
        break;
      case Question::kLastYear:
        if (ask(io, steps.last, s.last) == Reply::kBack) {
          at = Question::kFirstYear;
          break;
        }
        check_length(io, s, row_capacity, log_on_stop);
        at = Question::kFormat;
        break;
      default:
        at = ask(io, steps.format, s.format) == Reply::kBack ? Question::kLastYear : Question::kDone;
        break;
    }
  }
}

// The questions of one series (or of all, with the same-years answer "Y"): the series heading
// after "N" or "n", then the years and the format.
void ask_layout(Io& io, SeriesLayout& s, int k, bool headed, int row_capacity) {
  if (io.replay()) {
    const LayoutSteps steps = layout_steps(s);
    if (headed) replay_skip(io);
    ask(io, steps.first, s.first);
    ask(io, steps.last, s.last);
    check_length(io, s, row_capacity, false);
    ask(io, steps.format, s.format);
    return;
  }
  if (headed) {
    io.con("(/1X,'Series ',I5,':')", k);
    io.log_write(fmt("(1X,'Series ',I5,':')", k));
  }
  ask_layout_questions(io, s, row_capacity, Question::kFirstYear, true);
  io.log_write(fmt(kFirstYearLog, s.first));
  io.log_write(fmt(kLastYearLog, s.last));
  io.log_write(fmt(kFormatLog, s.format));
}

// Puts the dialogue at the console for the questions that are asked there in both modes.
class AtTheConsole {
 public:
  explicit AtTheConsole(Io& io) : io_(io), replaying_(io.replay()) { io_.set_replay(false); }
  ~AtTheConsole() { io_.set_replay(replaying_); }
  AtTheConsole(const AtTheConsole&) = delete;
  AtTheConsole& operator=(const AtTheConsole&) = delete;

 private:
  Io& io_;
  bool replaying_;
};

// After a sixth unreadable record: a new format at the console, whose "B" leads on to the last
// year and the first year. Nothing is logged, in either mode.
void ask_new_format(Io& io, SeriesLayout& s, int row_capacity) {
  const AtTheConsole console(io);
  ask_layout_questions(io, s, row_capacity, Question::kFormat, false);
}

// A "***" line about series k on console and listing: `body` is the rest of the layout after
// "Series K: ", its items follow. Every count and line is a text item.
template <class... A>
void name_in_series(Io& io, int k, std::string_view body, const A&... a) {
  const std::string rest = std::string(body) + ")";
  io.con("(1x,'*** Series ',a,': " + rest, std::to_string(k), a...);
  io.lst("(t10,'*** Series ',a,': " + rest, std::to_string(k), a...);
}

// The first record of the call that did not read and was not a series' title.
struct DamagedRecord {
  int series = 0;  // 0: none
  std::size_t line = 0;
};

// "line 5" or "lines 5 to 7".
std::string lines_text(std::size_t first, std::size_t last) {
  return first == last ? "line " + std::to_string(first)
                        : "lines " + std::to_string(first) + " to " + std::to_string(last);
}

// What became of a record that did not read: the series' name, or passed over; with the lines
// from `first` to `last` that the failed read took before it (none when `first` > `last`).
std::string fate_of(bool title, std::size_t first, std::size_t last) {
  std::string fate = title ? "the record is taken as the series name" : "the record is passed over";
  if (first > last) return fate;
  const std::string lines = lines_text(first, last);
  return fate + (title ? " and the values read before it (" + lines + ") are dropped"
                       : " and so are the values read before it (" + lines + ")");
}

// Names a record of series k that did not read and is not a title standing first: record
// `line - start` of the series, at `line` of the file, taken by a read that began after line
// `before`. The reads after it take the values of the records that follow, so the values of
// this series, and of the series after it, may come from the wrong records.
void name_failed_record(Io& io, int k, std::size_t start, std::size_t before, std::size_t line,
                        std::string_view reason, bool title) {
  const std::string fate = fate_of(title, before + 1, line - 1);
  name_in_series(io, k, "record ',a,' (line ',a,') does not read: ',a,'; ',a", std::to_string(line - start),
                 std::to_string(line), reason, fate);
}

// The file ends inside a series: the run stops. When a record did not read before, the reads
// after it went on from the wrong records, so the message names that record too.
[[noreturn]] void end_of_file(Io& io, const DamagedRecord& damaged) {
  if (damaged.series == 0) {
    fail_with(io, "(/T5,'*** END OF FILE ENCOUNTERED ***'/)", "(/T10,'*** END OF FILE ENCOUNTERED ***'/)");
  }
  fail_with(io,
            "(/T5,'*** END OF FILE ENCOUNTERED ***'/"
            "T5,'*** Series ',a,' first failed to read at line ',a,' of the data file ***'/)",
            "(/T10,'*** END OF FILE ENCOUNTERED ***'/"
            "T10,'*** Series ',a,' first failed to read at line ',a,' of the data file ***'/)",
            std::to_string(damaged.series), std::to_string(damaged.line));
}

// Columns past a series' longest record that the checks fill: a field the read takes from
// further out than this, past a gap of blanks, is not seen.
constexpr std::size_t kFillMargin = 128;

std::string text_of(std::size_t n) { return std::to_string(n); }


constexpr float kUnread = std::numeric_limits<float>::quiet_NaN();
constexpr char kNoNumber = '?';  // no numeric field reads this character

// The number of values a read stored before it stopped: a read stores its values in order and
// leaves the value of a field that fails as it was (no field reads as NaN).
std::size_t stored(std::span<const float> values) {
  return static_cast<std::size_t>(
      std::find_if(values.begin(), values.end(), [](float v) { return std::isnan(v); }) - values.begin());
}

// Reads `record` alone under the layout, as the first record of a series' read, into `values`;
// the read's status and the number of values it stored.
std::pair<ReadResult::Status, std::size_t> read_alone(std::string_view record, std::string_view format,
                                                      std::span<float> values) {
  std::fill(values.begin(), values.end(), kUnread);
  BufferSource source(record);
  const ReadResult r = read(source, format, values);
  return {r.status, stored(values)};
}

// Whether a record, read as the first record of a series' read, reads as values (a title does
// not: it fails).
bool reads_as_values(std::string_view record, std::string_view format, std::size_t years) {
  std::vector<float> values(years);
  return read_alone(record, format, values).first != ReadResult::Status::kError;
}

// Whether a record taken as a series' title has the shape of a record of values: read alone
// under the series' layout, its columns past its text filled (a field there does not read),
// at least one of its fields reads as a number and no fewer than those that do not. A title
// of words fails in most of its fields; a record of values with a damaged field, in that field
// alone. Each column of the record's text is placed in its field by reading a record of zeros
// with that column spoilt; then each field is read alone among zeros.
bool shaped_as_values(std::string_view record, std::string_view format, std::size_t years) {
  const std::size_t end = record.find_last_not_of(" \t");
  const std::size_t text = end == std::string_view::npos ? 0 : end + 1;
  std::string zeros(text + kFillMargin, '0');
  std::vector<float> values(years);
  const auto [status, fields] = read_alone(zeros, format, values);
  if (status == ReadResult::Status::kError || fields < 2) return false;  // a layout that reads no numbers
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  const auto failed_field = [&](std::string_view probe) {
    const auto [st, read] = read_alone(probe, format, values);
    return st == ReadResult::Status::kError ? read : kNone;
  };
  std::vector<std::size_t> field_of(text);
  for (std::size_t c = 0; c < text; ++c) {
    zeros[c] = kNoNumber;
    field_of[c] = failed_field(zeros);
    zeros[c] = '0';
  }
  // The fields from the first one that reaches past the text on do not read.
  std::string past = zeros;
  std::fill(past.begin() + static_cast<std::ptrdiff_t>(text), past.end(), kNoNumber);
  const std::size_t within = std::min(failed_field(past), fields);
  std::size_t numbers = 0;
  for (std::size_t f = 0; f < within; ++f) {
    std::string probe = zeros;
    for (std::size_t c = 0; c < text; ++c) {
      if (field_of[c] == f) probe[c] = record[c];
    }
    if (failed_field(probe) != f) ++numbers;
  }
  return numbers >= 1 && numbers >= fields - numbers;
}

// As many records as a read of a series took, to read the last one again: it is cut after a
// number of its columns and filled from there with a character that no numeric field accepts,
// so that a read that fails took a field, or a part of one, from past the cut. The records
// before it are empty: they only bring the layout to where the last record begins.
class LastRecord : public RecordSource {
 public:
  explicit LastRecord(std::size_t records) : records_(records) {}

  void cut(std::string_view record, std::size_t columns, std::size_t length) {
    last_.assign(record.substr(0, columns));
    last_.resize(std::max(length, record.size()), kNoNumber);
  }
  // Reads the records from the first under the layout into `values`.
  ReadResult read_values(std::string_view format, std::span<float> values) {
    next_ = 0;
    return read(*this, format, values);
  }

  bool next_record(std::string& record) override {
    if (next_ >= records_) return false;
    if (++next_ < records_) {
      record.clear();
    } else {
      record = last_;
    }
    return true;
  }

 private:
  std::size_t records_;
  std::string last_;
  std::size_t next_ = 0;
};

// The least number of columns of the last record, `last`, the rest filled, with which a read
// of as many values as `values` holds still reads: the end of the last field that the read
// takes from the last record. The read is known to succeed with the whole record.
std::size_t columns_taken(LastRecord& records, const std::string& last, std::size_t length, std::string_view format,
                          std::span<float> values) {
  std::size_t low = 0;
  std::size_t high = last.size();
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    records.cut(last, mid, length);
    if (records.read_values(format, values).ok()) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return high;
}

// What the records of a series' read show when read again with their ends filled.
struct ReadShape {
  std::size_t short_record = 0;  // 1-based among the records taken; 0: none ends early
  std::size_t lacking = 0;       // 1-based: the first value that the short record lacks
  bool cut = false;              // the record ends inside that value
  bool more_values = false;      // the last record holds a value past the series' last year
};

// Reads the records that a series' read took, which gave `as_is`, again: the first record that
// lacks a value (see `first_lacking_value`) is short. With `look_past`, the records are also
// read for one value more, the last one's end filled with a character no numeric field
// accepts: when the last record holds that field within its text and its columns are not
// blank, it holds a value past the series' last year.
ReadShape shape_of(const std::vector<std::string>& records, std::string_view format, std::span<const float> as_is,
                   bool look_past) {
  ReadShape shape;
  const std::size_t years = as_is.size();
  if (records.empty() || years == 0) return shape;
  std::size_t longest = 0;
  for (const std::string& r : records) longest = std::max(longest, r.size());
  const std::size_t length = longest + kFillMargin;
  if (const auto lacking = first_lacking_value(records, format, as_is, length)) {
    shape.short_record = lacking->record;
    shape.lacking = lacking->value;
    shape.cut = lacking->cut;
  }
  if (!look_past) return shape;
  const std::string& last = records.back();
  LastRecord again(records.size());
  again.cut(last, last.size(), length);
  std::vector<float> scratch(years + 1);
  if (!again.read_values(format, scratch).ok()) return shape;
  const std::span<float> values(scratch.data(), years);
  const std::size_t from = columns_taken(again, last, length, format, values);
  const std::size_t to = columns_taken(again, last, length, format, scratch);
  shape.more_values = from < to && !is_blank_record(std::string_view(last).substr(from, to - from));
  return shape;
}

// The lines of the records that a series' values were read from, and whether its first record
// was a title (one not shaped as values).
struct SeriesLines {
  std::size_t first = 0;
  std::size_t last = 0;
  bool titled = false;
};


// The records of one kind that series k's reads met after the first (see `NamedOnce`), named
// together once the series is read (see `name_later_lines`).
void name_later(Io& io, int k, NamedOnce& met, std::string_view one, std::string_view many) {
  name_later_lines(met.later, one, many,
                   [&](std::string_view body, const auto&... a) { name_in_series(io, k, body, a...); });
  met.later = {};
}

// The blank records and the records that the format skips, not blank, that series k's reads met.
struct SeriesNotes {
  NamedOnce blanks;
  NamedOnce skipped;
};

// A blank record that series k's read passed over, at `line`, record `line - start` of the
// series.
void name_blank_record(Io& io, int k, std::size_t start, std::size_t line, SeriesNotes& notes) {
  if (!notes.blanks.first(line)) return;
  name_in_series(io, k, "record ',a,' (line ',a,') is blank; it is passed over'", text_of(line - start),
                 text_of(line));
}

// Names what the filled records of series k's read show: a record that ends before a field
// the read takes from it, or a last record that holds values past the series' last year (a
// record missing or doubled among the series' records has moved them).
void name_shape(Io& io, int k, std::size_t start, const SeriesLayout& s, const ValueRecords& taken,
                std::span<const float> values, const ReadShape& shape) {
  const std::vector<std::size_t>& lines = taken.lines();
  if (shape.short_record > 0) {
    const std::size_t line = lines[shape.short_record - 1];
    const std::string year = std::to_string(s.first + static_cast<int>(shape.lacking) - 1);
    if (shape.cut) {
      name_in_series(io, k,
                     "record ',a,' (line ',a,') ends inside value ',a,' (',a,'), which reads as ',a,': the rest of"
                     " its number is missing, and the values missing after it read as zero'",
                     text_of(line - start), text_of(line), text_of(shape.lacking), year,
                     value_text(values[shape.lacking - 1]));
    } else {
      name_in_series(io, k,
                     "record ',a,' (line ',a,') ends before value ',a,' (',a,'): the values missing read as zero'",
                     text_of(line - start), text_of(line), text_of(shape.lacking), year);
    }
  }
  if (shape.more_values) {
    const std::size_t line = lines.back();
    name_in_series(io, k,
                   "record ',a,' (line ',a,') holds values past ',a,', its last year: a record may be missing or"
                   " doubled in lines ',a,' to ',a",
                   text_of(line - start), text_of(line), std::to_string(s.last), text_of(lines.front()),
                   text_of(line));
  }
}

// Series k of a file whose series so far had titles: its first record is due to be its title.
// A record that reads as values there (the line returned, 0 for none) is named, with the lines
// of the series before it: a title missing, or a record too many in the series before, puts
// values where the title is due.
std::size_t values_where_title_due(InFile& file, const SeriesLayout& s) {
  const auto next = next_filled_record(file);
  if (!next || !reads_as_values(next->first, s.format, static_cast<std::size_t>(s.years()))) return 0;
  return next->second;
}

// `blanks`: the blank records before the record, which stand where the title is due.
void name_values_where_title_due(Io& io, int k, std::size_t start, std::size_t line, const SeriesLines& before,
                                 std::span<const std::size_t> blanks) {
  const std::string after =
      blanks.empty() ? std::string()
                     : (blanks.size() == 1 ? ", after a blank record (" : ", after blank records (") +
                           lines_text(blanks.front(), blanks.back()) + ")";
  name_in_series(io, k,
                 "record ',a,' (line ',a,') reads as values where a title is due',a,': a title may be"
                 " missing',a,', or a record doubled in lines ',a,' to ',a,' (series ',a,')'",
                 text_of(line - start), text_of(line), after, std::string(blanks.empty() ? "" : " or blanked"),
                 text_of(before.first), text_of(before.last), std::to_string(k - 1));
}

// Series k, whose title may be due (the file's first series, or one after series that all
// had titles): blank records before a record that does not read as values, its title, part
// the series and are passed over without a word.
void pass_separators(InFile& file, const SeriesLayout& s) {
  const auto next = next_filled_record(file);
  if (!next || reads_as_values(next->first, s.format, static_cast<std::size_t>(s.years()))) return;
  file.seek(next->second - 1);
}

// After the last series of a file whose series all had titles: a record that reads as values
// is named, with the lines of the last series: a record doubled among them has left the
// series' last record behind.
void check_record_after(Io& io, InFile& file, int k, const SeriesLayout& s, const SeriesLines& last) {
  const auto next = next_filled_record(file);
  if (!next || !reads_as_values(next->first, s.format, static_cast<std::size_t>(s.years()))) return;
  name_in_series(io, k,
                 "the record after its values (line ',a,') reads as values: a record may be doubled in lines ',a,"
                 "' to ',a,', or the file hold years after ',a",
                 text_of(next->second), text_of(last.first), text_of(last.last), std::to_string(s.last));
}

// A record that series k's read took without reading a value from it (a slash of its format
// took it), not blank where those taken before were (see `SkippedRecords`).
void name_skipped_record(Io& io, int k, std::size_t line, SeriesNotes& notes) {
  if (!notes.skipped.first(line)) return;
  name_in_series(io, k,
                 "line ',a,', which the format skips, is not blank as the lines it skipped before were: an empty"
                 " line may be missing, and the values after it may be a record late'",
                 text_of(line));
}

// The lines that count what series k's reads met after the first of each kind: once the series
// is read, or before a stop.
void name_later_records(Io& io, int k, SeriesNotes& notes) {
  name_later(io, k, notes.blanks, "1 more blank record (line ',a,') is passed over'",
             "',a,' more blank records (lines ',a,' to ',a,') are passed over'");
  name_later(io, k, notes.skipped, "1 more line that the format skips (line ',a,') is not blank'",
             "',a,' more lines that the format skips (lines ',a,' to ',a,') are not blank'");
}

// Whether a series' read that took `taken` stopped short of a slash that its format has after
// its values: the read took records without values (its format's slashes skip records, as in a
// file written with an empty line after each record) and ended on a record it read values from
// (a last record holding fewer values than the others ends the read before the slash after it).
bool stopped_before_slash(const ValueRecords& taken) {
  const std::vector<bool>& valued = taken.valued();
  return !valued.empty() && valued.back() && std::find(valued.begin(), valued.end(), false) != valued.end();
}

// After the last series of a file whose series did not all have titles: records left in the file
// that are not blank, fewer than the last series' read took (`taken`) and of which the first
// reads as values, are named with the lines of the series read (from line `from`): a record
// written twice among them has left the last one unread. More records than a series takes may
// be series that were not asked for, and records that do not read as values other text: they
// pass without a word.
void check_records_left(Io& io, InFile& file, int k, const SeriesLayout& s, std::size_t taken, std::size_t from,
                        std::size_t to) {
  const std::size_t at = file.position();
  std::vector<std::size_t> left;
  std::string first;
  std::string record;
  while (file.next_record(record) && left.size() < taken) {
    if (is_blank_record(record)) continue;
    if (left.empty()) first = record;
    left.push_back(file.position());
  }
  file.seek(at);
  if (left.empty() || left.size() >= taken || !reads_as_values(first, s.format, static_cast<std::size_t>(s.years()))) {
    return;
  }
  if (left.size() == 1) {
    name_in_series(io, k,
                   "the record after its values (line ',a,') is left unread: a record may be doubled in lines ',a,' to"
                   " ',a,', or the file hold more than was asked for'",
                   text_of(left.front()), text_of(from), text_of(to));
  } else {
    name_in_series(io, k,
                   "',a,' records after its values (lines ',a,' to ',a,') are left unread: a record may be doubled in"
                   " lines ',a,' to ',a,', or the file hold more than was asked for'",
                   std::to_string(left.size()), text_of(left.front()), text_of(left.back()), text_of(from),
                   text_of(to));
  }
}

}  // namespace

void series(Io& io, DataSet& ds, InFile& file, ReaderLists& lists) {
  const int row_capacity = ds.row_capacity();
  const int col_capacity = ds.col_capacity();

  const int count = ask_count(io, col_capacity);
  for (int k = 1; k <= count; ++k) blank(ds.names[static_cast<std::size_t>(k - 1)]);

  char same = 'Y';
  if (count > 1) ask(io, kSameYears, same);
  const bool once = is_yes(same);
  const bool headed = is_letter(same, 'N');

  SeriesLayout s;
  DamagedRecord damaged;
  int latest_first = -9999;
  int earliest_last = 9999;
  bool first_titled = false;  // the file's first series had a title
  bool all_titled = true;     // every series so far had a title
  SeriesLines previous;
  SkippedRecords skipping;          // the records the format's slashes took, in the series read with it
  std::string skipping_format;      // that format
  bool blank_left = false;          // the last read stopped before the slash after its values
  std::size_t first_line_read = 0;  // the line of the first series' first record
  std::size_t last_taken = 0;       // the records of the last series' read that are not blank
  for (int k = 1; k <= count; ++k) {
    const std::size_t at = static_cast<std::size_t>(k - 1);
    if (headed) io.lst("(/T10,'Series ',I3,':')", k);
    if (!once || k == 1) ask_layout(io, s, k, headed, row_capacity);
    // One read of the series' values into column k; unreadable records are handled below. The
    // series' first record is the first one that is not blank. The blank record that the
    // slash after the last series' values would have taken, had its last record been full,
    // is passed over without a word (unless the format's own slashes take records before its
    // values).
    if (blank_left && records_before_values(s.format) == 0) {
      std::string record;
      if (file.next_record(record) && !is_blank_record(record)) file.backspace();
    }
    if ((k == 1 || all_titled) && s.years() > 0) pass_separators(file, s);
    const std::size_t start = file.position();
    std::size_t title_due = k > 1 && all_titled && s.years() > 0 ? values_where_title_due(file, s) : 0;
    SeriesNotes notes;
    const auto first_record = next_filled_record(file);
    const std::size_t first_line = first_record ? first_record->second : start + 1;
    SeriesLines lines;
    int failures = 0;
    for (;;) {
      // (A new format after a sixth unreadable record may come with new years.)
      const std::size_t years = static_cast<std::size_t>(std::max(s.years(), 0));
      const std::span<float> values(ds.data.col(k), years);
      const std::size_t before = file.position();
      ValueRecords taken(file);
      const ReadResult r = read(taken, s.format, values);
      std::span<const std::size_t> blank_lines = taken.blank_lines();
      if (s.format != skipping_format) {
        skipping = {};
        skipping_format = s.format;
      }
      if (title_due > 0) {
        // The blank records before the values where the title is due are named with them.
        const auto before_values = static_cast<std::size_t>(
            std::find_if(blank_lines.begin(), blank_lines.end(), [title_due](std::size_t l) { return l > title_due; }) -
            blank_lines.begin());
        name_values_where_title_due(io, k, start, title_due, previous, blank_lines.first(before_values));
        blank_lines = blank_lines.subspan(before_values);
        title_due = 0;
      }
      in_line_order(
          blank_lines, skipping.unexpected(taken),
          [&](std::size_t line) { name_blank_record(io, k, start, line, notes); },
          [&](std::size_t line) { name_skipped_record(io, k, line, notes); });
      if (r.ok()) {
        if (!taken.lines().empty()) {
          lines.first = taken.lines().front();
          lines.last = taken.lines().back();
        }
        blank_left = stopped_before_slash(taken);
        last_taken = static_cast<std::size_t>(std::count_if(taken.records().begin(), taken.records().end(),
                                                            [](const std::string& r) { return !is_blank_record(r); }));
        // Past the last year, only where no title is due to stand after the series.
        const bool titled_so_far = all_titled && lines.titled;
        name_shape(io, k, start, s, taken, values, shape_of(taken.records(), s.format, values, !titled_so_far));
        break;
      }
      if (r.status == ReadResult::Status::kEnd) {
        name_later_records(io, k, notes);
        end_of_file(io, damaged);
      }
      ++failures;
      // The series' first record is its title when it does not read; any other record that
      // does not read is damaged, and the reads after it take the values of the wrong records.
      // (A format that does not compile fails before it takes a record: no record is named.)
      const std::size_t line = file.position();
      const bool took_record = line > before;
      const bool is_damaged = took_record && (failures > 1 || line != first_line);
      // The line before the first record the failed read took its values from (blank records
      // it passed over hold none).
      const std::size_t read_from = taken.lines().empty() ? before : taken.lines().front() - 1;
      if (damaged.series == 0 && is_damaged) damaged = {k, line};
      if (failures == 1) {
        // The first unreadable record is the series' title.
        file.backspace();
        std::string& name = ds.names[at];
        blank(name);
        read(file, "(A)", name);
        if (k == 1) {
          io.con("(/1X,'Data titles:')");
          if (once) io.lst("(/t10,'Data titles:')");
        }
        io.con("(1x,a80)", name);
        io.lst("(t10,'Series ',i5,': ',a60)", k, name);
        if (is_damaged) {
          name_failed_record(io, k, start, read_from, line, r.message, true);
        } else if (took_record) {
          // A title standing first, named when it may be a record of values.
          const bool shaped = shaped_as_values(taken.records().back(), s.format, years);
          lines.titled = !shaped;
          if (shaped || (k > 1 && !first_titled)) {
            name_failed_record(io, k, start, line - 1, line, r.message, true);
            if (damaged.series == 0) damaged = {k, line};
          }
        }
      } else if (failures <= kPassedOverFailures) {
        // Passed over, with the records the failed read took before it.
        if (is_damaged) name_failed_record(io, k, start, read_from, line, r.message, false);
      } else {
        file.backspace();
        std::string record(kTitleWidth, ' ');
        read(file, "(A)", record);
        io.con("(/t5,'*** Read format error in series ',i5,' ***'/)", k);
        io.con("(1x,a80/)", record);
        io.lst("(/t10,'*** Read format error in series ',i5,' ***')", k);
        io.lst("(T10,A70/)", record);
        ask_new_format(io, s, row_capacity);
        failures = 0;
      }
    }
    name_later_records(io, k, notes);
    if (k == 1) {
      first_titled = lines.titled;
      first_line_read = first_line;
    }
    all_titled = all_titled && lines.titled;
    previous = lines;

    lists.first_years[at] = s.first;
    lists.last_years[at] = s.last;
    latest_first = std::max(latest_first, s.first);
    earliest_last = std::min(earliest_last, s.last);
    if (headed) {
      io.lst("(t10,'First year:',t45,i4)", s.first);
      io.lst("(t10,'Last year:',t45,i4)", s.last);
      io.lst("(t10,'Number of years:',t45,i4)", s.years());
      io.lst("(t10,'Data format:',t45,a)", s.format);
    }
  }

  if (all_titled && s.years() > 0) check_record_after(io, file, count, s, previous);
  if (!all_titled && s.years() > 0) check_records_left(io, file, count, s, last_taken, first_line_read, previous.last);

  int years = earliest_last - latest_first + 1;
  if (once) {
    io.con("(/1x,i5,' Series of length ',i4,' read in')", count, years);
    io.lst("(/t10,'Data type:',t45,'time series')");
    io.lst("(t10,'First year:',t45,i4)", latest_first);
    io.lst("(t10,'Last year:',t45,i4)", earliest_last);
    io.lst("(t10,'Number of years:',t45,i4)", years);
    io.lst("(t10,'Data format:',t45,a)", s.format);
    io.lst("(t10,'Number of series:',t45,i4)", count);
  }
  io.con("(/1x,'Common period is ',i4,'-',i4,2x,i4,' years')", latest_first, earliest_last, years);

  // The common-period question: an empty answer accepts the period; "N" or "n" asks the new
  // years. Typed, any other answer is asked again; replayed, it accepts the period.
  char okay = 'Y';
  const Step<char> okay_step{
      .prompt = {"(/1X,'Is this common period okay? Y/N',T45,'==> ',$)", 1, kStop},
      .conversion = {},
      .accept =
          [](char& c) {
            if (c == ' ') c = 'Y';
            return is_yes(c) || is_letter(c, 'N');
          },
      .log = "(1X,'COMMON PERIOD OKAY:',T38,A)",
      .replay = "(T38,A)",
      .replayed = {},
  };
  ask(io, okay_step, okay);
  int first = latest_first;
  int last = earliest_last;
  if (is_letter(okay, 'N')) {
    ask_new_period(io, kNewPeriodLog, first, last);
    years = last - first + 1;
  }

  // Keep the series that cover the period, in input order: the m-th kept series moves to
  // column m with its name and coordinates, its values of the period in rows 1 to years.
  int kept = 0;
  for (int j = 1; j <= count; ++j) {
    const std::size_t at = static_cast<std::size_t>(j - 1);
    if (lists.first_years[at] > first || lists.last_years[at] < last) continue;
    ++kept;
    const int offset = first - lists.first_years[at];  // 0 or more: rows move up, never down
    for (int i = 1; i <= years; ++i) ds.data(i, kept) = ds.data(i + offset, j);
    const std::size_t to = static_cast<std::size_t>(kept - 1);
    if (to != at) {
      ds.names[to] = ds.names[at];
      ds.coords[to] = ds.coords[at];
    }
  }
  io.con("(/1X,'Common period of retained series: ',I4,' - ',I4)", first, last);
  io.con("(1X,'Number of retained series: ',I5)", kept);
  io.lst("(/T10,'Common period of retained series: ',I4,' - ',I4)", first, last);
  io.lst("(T10,'Number of retained series: ',I5)", kept);

  ds.first_year = first;
  ds.years = years;
  ds.vars = kept;
}

}  // namespace lunvo
