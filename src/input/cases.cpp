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
// - a case record that ends before its format's last field reads the values missing as zero,
//   as the layout says; the first such case of a dataset is named on console and listing.
#include <algorithm>
#include <array>
#include <span>
#include <string>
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

// Reports an end of file inside a dataset and stops the run.
[[noreturn]] void end_of_file(Io& io) {
  fail_with(io, "(/T5,'*** End of file encountered ***'/)", "(/T10,'*** End of file encountered ***'/)");
}

// Steps back to the first record at or after `from` that is not blank: where the values of a
// free-form read that began at `from` stand.
void back_to_values(InFile& file, std::size_t from) {
  file.seek(from);
  std::string record;
  while (file.next_record(record)) {
    if (record.find_first_not_of(" \t") != std::string::npos) {
      file.backspace();
      return;
    }
  }
}

// The records that the read of case i took, from record `from` on, end before its format's
// last field: the fields past their end read blanks, so the values there read as zero. The
// case is named once per dataset, with the first value it lacks and the line of the record
// that holds that value's field (the case's first record or a later one); the file is left
// where it stands. True when the case was named.
bool check_short(Io& io, InFile& file, const Dataset& d, int number, int i, std::size_t from,
                 std::vector<float>& scratch) {
  const std::size_t to = file.position();
  std::vector<std::string> records;
  file.seek(from);
  std::string record;
  while (file.position() < to && file.next_record(record)) records.push_back(record);
  file.seek(to);
  constexpr std::size_t kFilledLength = 8192;  // columns a format of this reader may reach
  // Reads the first `values` values of the filled records; the line of the record read last.
  std::size_t line = from;
  const auto reads = [&](std::size_t values) {
    FilledRecords filled(records, kFilledLength);
    const bool ok = read(filled, d.format, std::span<float>(scratch.data(), values)).ok();
    line = from + filled.taken();
    return ok;
  };
  if (reads(scratch.size())) return false;
  std::size_t lacking = 1;
  while (reads(lacking)) ++lacking;  // stops at the whole case at the latest
  io.con("(1x,'*** Casewise dataset ',a,': case ',a,' (line ',a,') ends before value ',a,"
         "': the values missing read as zero')",
         std::to_string(number), std::to_string(i), std::to_string(line), std::to_string(lacking));
  io.lst("(t10,'*** Casewise dataset ',a,': case ',a,' (line ',a,') ends before value ',a,"
         "': the values missing read as zero')",
         std::to_string(number), std::to_string(i), std::to_string(line), std::to_string(lacking));
  return true;
}

// Reads the cases of dataset d (1-based) into its staging block. Each case is tried free form
// first; an unreadable record is the dataset's title the first time and stops the run the
// second time.
void read_dataset(Io& io, InFile& file, Dataset& d, int number, MatView staging, int width,
                  std::span<float> values) {
  const std::span<float> one_case = values.first(static_cast<std::size_t>(d.vars));
  const int column0 = (number - 1) * width;
  int unreadable = 0;
  bool warned_short = false;  // a short case record has been named
  std::vector<float> scratch(static_cast<std::size_t>(d.vars));
  for (int i = 1; i <= d.cases; ++i) {
    bool test_read = true;
    for (;;) {
      ReadResult r;
      if (test_read) {
        const std::size_t from = file.position();
        r = read_free(file, one_case);
        if (r.status == ReadResult::Status::kEnd) end_of_file(io);
        if (r.ok()) back_to_values(file, from);
      }
      if (r.ok()) {
        const std::size_t from = file.position();
        r = read(file, d.format, one_case);
        if (r.status == ReadResult::Status::kEnd) end_of_file(io);
        if (r.ok() && !warned_short) warned_short = check_short(io, file, d, number, i, from, scratch);
      }
      if (r.ok()) break;

      ++unreadable;
      file.backspace();
      if (unreadable == 1) {
        // The first unreadable record is the dataset's title; the case is read again from
        // the next record with the data format only.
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
  for (int number = 1; number <= count; ++number) {
    Dataset& d = sets[static_cast<std::size_t>(number - 1)];
    io.con("(/1X,'Casewise dataset ',I3,':')", number);
    io.lst("(/T10,'Casewise dataset ',I3,':')", number);
    d.vars = ask_variables(io, file, width);
    ask_cases_year_format(io, file, d, row_capacity);
    first = std::max(first, d.first);
    last = std::min(last, d.last());
    read_dataset(io, file, d, number, staging, width, lists.case_values);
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
