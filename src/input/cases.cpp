// The casewise reader (data type option 5): up to five datasets of several variables per case
// (a case is a year), each with its own count of variables and cases, beginning year and data
// format, staged side by side in the work matrix and then joined over their common period.
// Each case is first tried by a free-form read, which tells a title record from data; the data
// preview can be asked for at the count questions and the format question.
//
// Guards of this reader:
// - the dataset count, variables and cases are tested against the capacities in a replay as
//   well, with the same messages and stops;
// - the free-form test read steps back to the record where its values began (blank records
//   before it are passed over), so a case over two records, or a short record, does not shift
//   the cases after it;
// - an end of file met by the test read ends the run like one met by the formatted read;
// - a typed new last year before the new first year is asked again;
// - the cases, beginning year and data format of a dataset are logged together once the
//   format is accepted, and so are the two new years of the common period, so that a back
//   answer leaves no line behind (the replay reads the log line by line: a line left by an
//   answer taken back would be read as the answer to the next question, and the log would
//   replay another run); a capacity stop writes the lines already accepted first, so that the
//   log of a stopped run replays to the same stop;
// - every joined variable is named by its own dataset's title (blank when it has none), and
//   the coordinate rows move with the joined variables;
// - a period that keeps no dataset, or no year, returns an empty data set: the data-set stage
//   reports it;
// - a case record that ends before a field its read takes from it reads the values missing as
//   zero, as the layout says, and one cut inside a value written at the right of its field
//   reads a part of it (said, with what it reads as); the first such case of a dataset is named
//   on console and listing, and the later ones are counted, with their first and last line, at
//   the end of the dataset (a value written at the left of its field, blanks after it, is
//   whole);
// - a blank record is passed over also between the records of a case (it would stand for a
//   record of the case and push its later records into the next case); one met after the
//   dataset's first record is named, the first by its line and the later ones counted; blank
//   lines before a dataset's first record (between datasets) are passed over without a word;
//   a record that a slash of the format takes without reading a field from it is taken as it
//   comes, blank or not, without a word, and named when it is not blank while those the
//   dataset's slashes took before it were (an empty line missing puts the later cases a record
//   late); with a format that begins with a slash, blank lines before the first case beyond
//   those its slashes take, and blank lines before the title, are separators;
// - a case record that repeats the record read before it, with only records that a slash took
//   between them (a record written twice, or a case written twice with its empty line, which
//   shifts the later cases) is named, in datasets of two variables or more;
// - a title met after the first case (a damaged case record looks the same), and the records
//   a case had begun on before it met an unreadable record, are named with their lines.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/dialogue.h"
#include "common/files.h"
#include "common/layout.h"
#include "common/run_end.h"
#include "common/text.h"
#include "input/new_period.h"
#include "input/readers.h"
#include "input/record_checks.h"
#include "input/snoop.h"

namespace lunvo {
namespace {

constexpr int kRecordWidth = 80;  // title and unreadable records are read as 80 characters

// One dataset as its questions describe it.
struct Dataset {
  int vars = 0;
  int cases = 0;
  int first = 1;  // beginning year
  std::string format = std::string(FILE_NAME_LENGTH, ' ');
  std::string title = std::string(NAME_LENGTH, ' ');  // blank when the dataset has none
  int last() const { return first + cases - 1; }
};

constexpr std::string_view kCasesLog = "(1X,'Number of cases:',T35,I4)";
constexpr std::string_view kFirstYearLog = "(1X,'First year:',T35,I4)";
constexpr std::string_view kFormatLog = "(1X,'Data format:',T35,A)";
constexpr NewPeriodLog kNewPeriodLog{
    .first_year = "(1X,'New first year:',T35,I4)",
    .last_year = "(1X,'New last year:',T35,I4)",
};

int ask_dataset_count(Io& io) {
  const Step<int> step{
      .prompt = {{}, 4, kStop},
      .conversion = "(i4)",
      .accept =
          [&io](int& n) {
            if (n > 0) return true;
            io.con("(/t5,'*** Number of datasets must be >0 ***')");
            return false;
          },
      .log = "(1x,'Casewise datasets:',t34,i5)",
      .replay = "(t34,i5)",
      .replayed = {},
      .show = [](Io& io) { io.con("(/1x,'How many casewise datasets (max = ',i3,')',t45,'==> ',$)", MAX_CASEWISE_DATASETS); },
  };
  int count = 0;
  ask(io, step, count);
  if (count > MAX_CASEWISE_DATASETS) {
    fail_with(io, "(/t5,'*** Number of datasets too large (>',i3,' sets) ***'/)",
                  "(/t10,'*** number of datasets too large (>',i3,' sets) ***'/)", MAX_CASEWISE_DATASETS);
  }
  return count;
}

// The number of variables; "H" shows the preview and asks again.
int ask_variables(Io& io, InFile& file, int width) {
  const Step<int> step{
      .prompt = {{}, 4, kStop | kHelp},
      .conversion = "(I4)",
      .accept =
          [&io](int& n) {
            if (n > 0) return true;
            io.con("(/T5,'*** Number of variables must be >0 ***')");
            return false;
          },
      .log = "(1X,'Number of variables:',T35,I4)",
      .replay = "(T35,I4)",
      .replayed = {},
      .show = [width](Io& io) { io.con("(/1X,'How many variables (max = ',I5,')',T45,'==> ',$)", width); },
  };
  int vars = 0;
  while (ask(io, step, vars) == Reply::kHelp) snoop(io, file);
  if (vars > width) {
    fail_with(io, "(/T5,'*** Number of variables too large (>',I3,' variables) ***'/)",
                  "(/T10,'*** Number of variables too large (>',I3,' variables) ***'/)", width);
  }
  return vars;
}

void check_cases(Io& io, const Dataset& d, int row_capacity, bool log_cases) {
  if (d.cases <= row_capacity) return;
  if (log_cases) io.log_write(fmt(kCasesLog, d.cases));
  fail_with(io, "(/T5,'*** Too many cases (>',I4,' cases) ***'/)",
                "(/T10,'*** Too many cases (>',I4,' cases) ***'/)", row_capacity);
}

// The cases, beginning year and data format of a dataset. "B" at the beginning year goes back
// to the cases, "B" at the format to the beginning year; "H" at the cases and the format shows
// the preview. The three lines are logged together once the format is accepted.
void ask_cases_year_format(Io& io, InFile& file, Dataset& d, int row_capacity) {
  const Step<int> cases_step{
      .prompt = {"(1X,'How many cases (H for help)',T45,'==> ',$)", 4, kStop | kHelp},
      .conversion = "(I4)",
      .accept = [](int& n) { return n >= 0; },
      .log = {},
      .replay = "(T35,I4)",
      .replayed = {},
  };
  // The beginning year is taken from its buffer here: an empty answer keeps year 1, while
  // "0" is year 0.
  const Step<std::string> year_step{
      .prompt = {"(1X,'Enter beginning year <RET> to skip',T45,'==> ',$)", 4, kStop | kBack},
      .conversion = "(I4)",
      .accept = {},
      .log = {},
      .replay = {},
      .replayed = {},
  };
  const Step<std::string> format_step{
      .prompt = {"(1X,'Data format (H for help, / to exit)',T45,'==> ',$)", FILE_NAME_LENGTH,
                 kStop | kBack | kHelp},
      .conversion = {},
      .accept = {},
      .log = {},
      .replay = "(T35,A)",
      .replayed = {},
  };

  if (io.replay()) {
    ask(io, cases_step, d.cases);
    check_cases(io, d, row_capacity, false);
    d.first = 1;
    replay_read(io, "(T35,I4)", d.first);
    ask(io, format_step, d.format);
    return;
  }

  enum class Question { kCases, kYear, kFormat, kDone } at = Question::kCases;
  std::string buffer;
  while (at != Question::kDone) {
    switch (at) {
      case Question::kCases:
        if (ask(io, cases_step, d.cases) == Reply::kHelp) {
          snoop(io, file);
          break;
        }
        check_cases(io, d, row_capacity, true);
        at = Question::kYear;
        break;
      case Question::kYear:
        d.first = 1;
        if (ask(io, year_step, buffer) == Reply::kBack) {
          at = Question::kCases;
          break;
        }
        if (buffer.find_first_not_of(' ') != std::string::npos && !convert_answer(buffer, "(I4)", d.first)) {
          d.first = 1;
          break;  // a failed conversion asks the year again
        }
        at = Question::kFormat;
        break;
      default:
        switch (ask(io, format_step, d.format)) {
          case Reply::kHelp: snoop(io, file); break;
          case Reply::kBack: at = Question::kYear; break;
          default: at = Question::kDone; break;
        }
        break;
    }
  }
  io.log_write(fmt(kCasesLog, d.cases));
  io.log_write(fmt(kFirstYearLog, d.first));
  io.log_write(fmt(kFormatLog, d.format));
}

// What the reading of one dataset has named so far.
struct DatasetNotes {
  NamedOnce blanks;    // blank records passed over
  NamedOnce shorts;    // cases that end before or inside one of their values
  bool shorts_cut = false;  // one of the later ones ends inside a value
  NamedOnce repeats;   // case records that repeat the record read before them
  NamedOnce skipped;   // records that the format skips, not blank where others were
  SkippedRecords skipping;
};

// The last record that a case read took a value from, and its line: a record written twice
// reads as a case of its own (or as a case's later record) and shifts the cases after it. The
// records that a slash took after it (an empty line after each case, read with "(6F8.1/)") stand
// between it and the next one: a case written twice with its empty line repeats it as well.
struct LastRecord {
  std::string text;
  std::size_t line = 0;     // 0: none to compare with
  std::size_t reached = 0;  // the line of the last record that a read took
};

// A record that repeats the one a value was read from before it: their lines.
struct Repeat {
  std::size_t line = 0;
  std::size_t of = 0;
};

// The records a case read took values from that repeat the record a value was read from before
// them, with only records that a slash took between them; `last` carries that record from one
// read to the next.
std::vector<Repeat> repeated_records(const ValueRecords& taken, LastRecord& last) {
  std::vector<Repeat> repeats;
  for (std::size_t r = 0; r < taken.records().size(); ++r) {
    const std::size_t line = taken.lines()[r];
    // A record passed over between them (a blank one, or a title) parts them.
    if (line != last.reached + 1) last.line = 0;
    last.reached = line;
    if (!taken.valued()[r]) continue;
    const std::string& text = taken.records()[r];
    if (last.line > 0 && text == last.text && !is_blank_record(text)) repeats.push_back({line, last.line});
    last.text = text;
    last.line = line;
  }
  return repeats;
}

// A "***" line about dataset `number` on console and listing: `body` is the rest of the layout
// after "Casewise dataset N: ", its items follow. Every count and line is a text item.
template <class... A>
void name_in_dataset(Io& io, int number, std::string_view body, const A&... a) {
  const std::string rest = std::string(body) + ")";
  io.con("(1x,'*** Casewise dataset ',a,': " + rest, std::to_string(number), a...);
  io.lst("(t10,'*** Casewise dataset ',a,': " + rest, std::to_string(number), a...);
}

// A blank record at `line`, passed over before case i (`within`: between the records of case
// i). The first is named where it stands, the later ones are counted.
void blank_passed(Io& io, DatasetNotes& notes, int number, int i, std::size_t line, bool within) {
  if (!notes.blanks.first(line)) return;
  name_in_dataset(io, number, "blank record (line ',a,') passed over ',a,' case ',a", std::to_string(line),
                  std::string(within ? "within" : "before"), std::to_string(i));
}

// A case record that repeats the one read before it, in case i. Named for datasets of two
// variables or more, the first where it stands; a single value is often the same in two cases.
void repeat_met(Io& io, DatasetNotes& notes, const Dataset& d, int number, int i, const Repeat& repeat) {
  if (d.vars < 2) return;
  if (!notes.repeats.first(repeat.line)) return;
  name_in_dataset(io, number,
                  "case ',a,' (line ',a,') repeats line ',a,': a record written twice would shift the cases after it'",
                  std::to_string(i), std::to_string(repeat.line), std::to_string(repeat.of));
}

// A record at `line` that the format's slash took in the read of case i without reading a value
// from it, not blank where those it took before were (see `SkippedRecords`). The first is named
// where it stands, the later ones are counted.
void skipped_met(Io& io, DatasetNotes& notes, int number, int i, std::size_t line) {
  if (!notes.skipped.first(line)) return;
  name_in_dataset(io, number,
                  "line ',a,', which the format skips as it reads case ',a,', is not blank as the lines it skipped"
                  " before were: an empty line may be missing, and the cases after it may be a record late'",
                  std::to_string(line), std::to_string(i));
}

// The line that counts the records of one kind met after the first (see `name_later_lines`).
void count_line(Io& io, int number, const LaterLines& later, std::string_view one, std::string_view many) {
  name_later_lines(later, one, many,
                   [&](std::string_view body, const auto&... a) { name_in_dataset(io, number, body, a...); });
}

// The lines that count what a dataset met after the first of each kind it named: at its end,
// or before a stop.
void later_lines(Io& io, const DatasetNotes& notes, int number) {
  count_line(io, number, notes.blanks.later, "1 more blank record (line ',a,') passed over'",
             "',a,' more blank records (lines ',a,' to ',a,') passed over'");
  count_line(io, number, notes.repeats.later, "1 more case record (line ',a,') repeats the record read before it'",
             "',a,' more case records (lines ',a,' to ',a,') repeat the record read before them'");
  count_line(io, number, notes.skipped.later, "1 more line that the format skips (line ',a,') is not blank'",
             "',a,' more lines that the format skips (lines ',a,' to ',a,') are not blank'");
  if (notes.shorts_cut) {
    count_line(io, number, notes.shorts.later,
               "1 more case (line ',a,') ends inside one of its values: it reads as a part of its number, and the"
               " values missing after it as zero'",
               "',a,' more cases (lines ',a,' to ',a,') end before or inside one of their values: the values missing"
               " read as zero, a value cut as a part of its number'");
  } else {
    count_line(io, number, notes.shorts.later,
               "1 more case (line ',a,') ends before one of its values: the values missing read as zero'",
               "',a,' more cases (lines ',a,' to ',a,') end before one of their values: the values missing read as "
               "zero'");
  }
}

// Reports an end of file inside a dataset and stops the run.
[[noreturn]] void end_of_file(Io& io, const DatasetNotes& notes, int number) {
  later_lines(io, notes, number);
  fail_with(io, "(/T5,'*** End of file encountered ***'/)", "(/T10,'*** End of file encountered ***'/)");
}

// Passes the blank records where the file stands, before case i. Those before a dataset's
// first record (blank lines between datasets) are passed over without a word; those after
// its first record (its title, or a case) are named.
void pass_blanks(Io& io, InFile& file, DatasetNotes& notes, int number, int i, bool named) {
  std::string record;
  while (file.next_record(record)) {
    if (!is_blank_record(record)) {
      file.backspace();
      return;
    }
    if (named) blank_passed(io, notes, number, i, file.position(), false);
  }
}

// Before the first case of a dataset read with a format whose slashes take records before its
// values ("(/6F8.1)": an empty line before each case): blank records there beyond those the
// slashes take are separators (blank lines at the top of the file, or between datasets), passed
// over without a word, so that the slashes take the blank records right before the first case.
void pass_separators(InFile& file, std::size_t lead) {
  std::size_t blanks = 0;
  const std::size_t at = file.position();
  std::string record;
  while (file.next_record(record) && is_blank_record(record)) ++blanks;
  file.seek(at + (blanks > lead ? blanks - lead : 0));
}

// True when the records from line `from` to line `to` (1-based, none when `from` > `to`) are all
// blank; the file is left where it stands.
bool blank_lines_between(InFile& file, std::size_t from, std::size_t to) {
  const std::size_t at = file.position();
  file.seek(from - 1);
  std::string record;
  bool blank = true;
  for (std::size_t line = from; line <= to && blank && file.next_record(record); ++line) {
    blank = is_blank_record(record);
  }
  file.seek(at);
  return blank;
}

// A record that the read of case i took lacks a value (see `first_lacking_value`): it ends
// before the value's field, which reads blanks, so the value reads as zero, or inside a value
// written at the right of its field. The first such case of a dataset is named with the first
// value it lacks and the line of the record that holds that value's field (the case's first
// record or a later one); the later ones are counted.
void check_short(Io& io, const Dataset& d, DatasetNotes& notes, int number, int i, const ValueRecords& taken,
                 std::span<const float> one_case) {
  constexpr std::size_t kFilledLength = 8192;  // columns a format of this reader may reach
  const auto lacking = first_lacking_value(taken.records(), d.format, one_case, kFilledLength);
  if (!lacking) return;
  const std::size_t line = taken.lines()[lacking->record - 1];
  if (!notes.shorts.first(line)) {
    notes.shorts_cut = notes.shorts_cut || lacking->cut;
    return;
  }
  if (lacking->cut) {
    name_in_dataset(io, number,
                    "case ',a,' (line ',a,') ends inside value ',a,', which reads as ',a,': the rest of its number is"
                    " missing, and the values missing after it read as zero'",
                    std::to_string(i), std::to_string(line), std::to_string(lacking->value),
                    value_text(one_case[lacking->value - 1]));
  } else {
    name_in_dataset(io, number, "case ',a,' (line ',a,') ends before value ',a,': the values missing read as zero'",
                    std::to_string(i), std::to_string(line), std::to_string(lacking->value));
  }
}

// An unreadable record at `line`, taken as the title while case i is read, after the case's
// read began at line `begun`. A title after the first case may be a damaged case record, and
// the records before it that the case had begun on are passed over: both are named. Before the
// first case, blank records before the title (which a format with a leading slash does not pass
// as separators) are not named.
void title_met(Io& io, InFile& file, int number, int i, std::size_t begun, std::size_t line) {
  if (i == 1 && blank_lines_between(file, begun, line - 1)) return;
  const std::string at = std::to_string(i);
  name_in_dataset(io, number, "case ',a,': line ',a,' does not read as a case and is passed over as a title'", at,
                  std::to_string(line));
  if (line == begun + 1) {
    name_in_dataset(io, number, "case ',a,': line ',a,', read before it, is passed over too'", at,
                    std::to_string(begun));
  } else if (line > begun + 1) {
    name_in_dataset(io, number, "case ',a,': lines ',a,' to ',a,', read before it, are passed over too'", at,
                    std::to_string(begun), std::to_string(line - 1));
  }
}

// Reads the cases of dataset d (1-based) into its staging block. Each case is tried free form
// first; an unreadable record is the dataset's title the first time and stops the run the
// second time. Blank records are passed over; those within the dataset are named, and so are
// short cases, repeated records, a title met after the first case, and the records a case had
// begun on before it met an unreadable record.
void read_dataset(Io& io, InFile& file, Dataset& d, int number, MatView staging, int width,
                  std::span<float> values, LastRecord& last) {
  const std::span<float> one_case = values.first(static_cast<std::size_t>(d.vars));
  const int column0 = (number - 1) * width;
  int unreadable = 0;
  DatasetNotes notes;
  const std::size_t lead = records_before_values(d.format);
  for (int i = 1; i <= d.cases; ++i) {
    bool test_read = true;
    for (;;) {
      // (Blank records that the format's leading slashes take are taken as they come.)
      if (lead == 0) {
        pass_blanks(io, file, notes, number, i, i > 1 || unreadable > 0);
      } else if (i == 1 && unreadable == 0) {
        pass_separators(file, lead);
      }
      const std::size_t begun = file.position() + 1;  // the line of the case's first record
      ReadResult r;
      if (test_read) {
        r = read_free(file, one_case);
        if (r.status == ReadResult::Status::kEnd) end_of_file(io, notes, number);
        if (r.ok()) file.seek(begun - 1);
      }
      if (r.ok()) {
        // A blank record that the format is to read values from is passed over, so that it
        // does not stand for a record of the case and push the case's later records into the
        // next case; one that a slash takes without reading from it (an empty line after each
        // case, read with "(6F8.1/)") is taken as the layout asks.
        ValueRecords taken(file);
        r = read(taken, d.format, one_case);
        in_line_order(
            taken.blank_lines(), notes.skipping.unexpected(taken),
            [&](std::size_t line) { blank_passed(io, notes, number, i, line, true); },
            [&](std::size_t line) { skipped_met(io, notes, number, i, line); });
        for (const Repeat& repeat : repeated_records(taken, last)) repeat_met(io, notes, d, number, i, repeat);
        if (r.status == ReadResult::Status::kEnd) end_of_file(io, notes, number);
        if (r.ok()) check_short(io, d, notes, number, i, taken, one_case);
      }
      if (r.ok()) break;

      ++unreadable;
      file.backspace();
      if (unreadable == 1) {
        // The first unreadable record is the dataset's title; the case is read again from
        // the next record with the data format only.
        title_met(io, file, number, i, begun, file.position() + 1);
        blank(d.title);
        read(file, "(A)", d.title);
        if (i == 1) {
          io.con("(/1X,'Data title:')");
          io.lst("(T10,'Data title:')");
        }
        io.con("(1X,A80)", d.title);
        io.lst("(T10,A70)", d.title);
        test_read = false;
        continue;
      }
      later_lines(io, notes, number);
      std::string record(kRecordWidth, ' ');
      read(file, "(A)", record);
      io.con("(/1X,'*** Read format error in case ',I3,' ***'/)", i);
      io.con("(1X,A80/)", record);
      io.lst("(/T10,'*** Read format error in case ',I3,' ***'/)", i);
      io.lst("(T10,A70/)", record);
      file.rewind();
      end_run(kStatusFailed);
    }
    for (int j = 1; j <= d.vars; ++j) staging(i, column0 + j) = one_case[static_cast<std::size_t>(j - 1)];
  }
  later_lines(io, notes, number);

  io.con("(/1X,I3,' Variables and ',I4,' cases read in')", d.vars, d.cases);
  io.lst("(/T10,'Data type:',T45,'Casewise data')");
  io.lst("(T10,'Data format:',T45,A)", d.format);
  if (d.first != 1) io.lst("(T10,'First year:',T45,I4)", d.first);
  io.lst("(T10,'Number of cases:',T45,I4)", d.cases);
  io.lst("(T10,'Number of variables:',T45,I4)", d.vars);
}

// The common-period question and, after "N" or "n", the new years (logged together).
void ask_period(Io& io, int& first, int& last) {
  const Step<char> okay_step{
      .prompt = {"(1X,'Is this common period okay? Y/N',T45,'==> ',$)", 1, kStop},
      .conversion = {},
      .accept =
          [](char& c) {
            if (c == ' ') c = 'Y';
            return true;
          },
      .log = "(1X,'Common period okay:',T38,A)",
      .replay = "(T38,A)",
      .replayed = {},
  };
  char okay = 'Y';
  ask(io, okay_step, okay);
  if (!is_letter(okay, 'N')) return;

  ask_new_period(io, kNewPeriodLog, first, last);
}

}  // namespace

void cases(Io& io, DataSet& ds, MatView work, InFile& file, ReaderLists& lists) {
  const int row_capacity = ds.row_capacity();
  const int width = ds.col_capacity() / MAX_CASEWISE_DATASETS;
  // The staging blocks, addressed with the data set's row capacity as leading dimension.
  const std::size_t room = static_cast<std::size_t>(work.ld) * static_cast<std::size_t>(work.cols);
  const MatView staging{work.data, row_capacity, static_cast<int>(room / static_cast<std::size_t>(row_capacity))};

  const int count = ask_dataset_count(io);
  std::array<Dataset, MAX_CASEWISE_DATASETS> sets;
  int first = -9999;
  int last = 9999;
  LastRecord last_record;
  for (int number = 1; number <= count; ++number) {
    Dataset& d = sets[static_cast<std::size_t>(number - 1)];
    io.con("(/1X,'Casewise dataset ',I3,':')", number);
    io.lst("(/T10,'Casewise dataset ',I3,':')", number);
    d.vars = ask_variables(io, file, width);
    ask_cases_year_format(io, file, d, row_capacity);
    first = std::max(first, d.first);
    last = std::min(last, d.last());
    read_dataset(io, file, d, number, staging, width, lists.case_values, last_record);
  }

  io.con("(/1X,'Common period is ',I4,'-',I4,2X,I4,' cases')", first, last, last - first + 1);
  ask_period(io, first, last);
  const int years = last - first + 1;

  // Join the datasets that cover the period side by side, in input order. A variable's
  // coordinate row stands at its place among all the datasets' variables.
  int joined = 0;
  int input = 0;  // variables of the datasets before this one
  for (int number = 1; number <= count; ++number) {
    const Dataset& d = sets[static_cast<std::size_t>(number - 1)];
    const bool kept = d.first <= first && d.last() >= last;
    if (kept) {
      const int offset = first - d.first;
      const int column0 = (number - 1) * width;
      for (int j = 1; j <= d.vars; ++j) {
        for (int k = 1; k <= years; ++k) ds.data(k, joined + j) = staging(offset + k, column0 + j);
        const std::size_t to = static_cast<std::size_t>(joined + j - 1);
        ds.names[to] = d.title;
        ds.coords[to] = ds.coords[static_cast<std::size_t>(input + j - 1)];
      }
      joined += d.vars;
    }
    input += d.vars;
  }

  ds.first_year = first;
  ds.years = years;
  ds.vars = joined;
}

}  // namespace lunvo
