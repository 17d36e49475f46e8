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
//   from the wrong records, and the user is told where to look.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "common/dialogue.h"
#include "common/files.h"
#include "common/layout.h"
#include "common/run_end.h"
#include "common/text.h"
#include "input/new_period.h"
#include "input/readers.h"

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

// The first record of the call that did not read and was not a series' title.
struct DamagedRecord {
  int series = 0;  // 0: none
  std::size_t line = 0;
};

// What became of a record that did not read: the series' name, or passed over; with the lines
// from `first` to `last` that the failed read took before it (none when `first` > `last`).
std::string fate_of(bool title, std::size_t first, std::size_t last) {
  std::string fate = title ? "the record is taken as the series name" : "the record is passed over";
  if (first > last) return fate;
  const std::string lines = first == last ? "line " + std::to_string(first)
                                          : "lines " + std::to_string(first) + " to " + std::to_string(last);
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
  io.con("(1x,'*** Series ',a,': record ',a,' (line ',a,') does not read: ',a,'; ',a)", std::to_string(k),
         std::to_string(line - start), std::to_string(line), reason, fate);
  io.lst("(t10,'*** Series ',a,': record ',a,' (line ',a,') does not read: ',a,'; ',a)", std::to_string(k),
         std::to_string(line - start), std::to_string(line), reason, fate);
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
  for (int k = 1; k <= count; ++k) {
    const std::size_t at = static_cast<std::size_t>(k - 1);
    if (headed) io.lst("(/T10,'Series ',I3,':')", k);
    if (!once || k == 1) ask_layout(io, s, k, headed, row_capacity);

    // One read of the series' values into column k; unreadable records are handled below.
    const std::size_t start = file.position();
    int failures = 0;
    for (;;) {
      const std::span<float> values(ds.data.col(k), static_cast<std::size_t>(std::max(s.years(), 0)));
      const std::size_t before = file.position();
      const ReadResult r = read(file, s.format, values);
      if (r.ok()) break;
      if (r.status == ReadResult::Status::kEnd) end_of_file(io, damaged);
      ++failures;
      // The series' first record is its title when it does not read; any other record that
      // does not read is damaged, and the reads after it take the values of the wrong records.
      // (A format that does not compile fails before it takes a record: no record is named.)
      const std::size_t line = file.position();
      const bool is_damaged = line > before && (failures > 1 || line != start + 1);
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
        if (is_damaged) name_failed_record(io, k, start, before, line, r.message, true);
      } else if (failures <= kPassedOverFailures) {
        // Passed over, with the records the failed read took before it.
        if (is_damaged) name_failed_record(io, k, start, before, line, r.message, false);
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
