// Reading the climate datasets: the layout and mask questions, the year records of each dataset,
// the climate mask applied to them, the common interval and the retained datasets.
//
// Guards of this reader:
// - datasets are numbered by their place in the dialogue: a dataset whose first record is a year
//   record has no title and gets a blank name; a title followed by the end of the file is not a
//   dataset;
// - an all-blank record is passed over, so a trailing empty line is not a year of zeros;
// - a dataset of more climatic years than the staging array holds stops the run with a message
//   when its record is reached, before anything is stored past the staging rows;
// - more variables in the retained datasets together than the data matrix holds stop the run;
// - a dataset's title and header coordinates are kept in lists of their own, so that a count
//   above the coordinate table's rows never writes past it;
// - the "***" lines name a dataset by its number and the line of its title record: a record
//   taken as a title shifts the numbers of the datasets after it, the line does not.
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/dialogue.h"
#include "common/run_end.h"
#include "common/text.h"
#include "input/climate.h"
#include "input/record_checks.h"
#include "input/snoop.h"

namespace lunvo {
namespace {

constexpr std::size_t kOwnLayoutLength = 20;

// The fixed record layouts of the format menu, options 1 to 4.
struct FixedFormat {
  char option;
  std::string_view shown;     // the layout text of the menu, the log and the listing
  std::string_view col1;      // layout of a record with a non-blank column 1
  std::string_view blank1;    // layout of a record whose column 1 is blank
  std::string_view log;
  std::string_view listing;
};

constexpr std::array<FixedFormat, 4> kFormats{{
    {'1', "(i4/i5,12f5.1)", "(i4,12f5.1)", "(i5,12f5.1)", "(1x,'Selected data format:',t35,'(i4/i5,12f5.1)')",
     "(t10,'Selected data format:',t45,'(i4/i5,12f5.1)')"},
    {'2', "(i4/i5,12f5.2)", "(i4,12f5.2)", "(i5,12f5.2)", "(1x,'Selected data format:',t35,'(i4/i5,12f5.2)')",
     "(t10,'Selected data format:',t45,'(i4/i5,12f5.2)')"},
    {'3', "(i4/i5,12f6.1)", "(i4,12f6.1)", "(i5,12f6.1)", "(1x,'Selected data format:',t35,'(i4/i5,12f6.1)')",
     "(t10,'Selected data format:',t45,'(i4/i5,12f6.1)')"},
    {'4', "(i5,2x,12f5.1)", "(i5,2x,12f5.1)", "(i5,2x,12f5.1)", "(1x,'Selected data format:',t35,'(i5,2x,12f5.1)')",
     "(t10,'Selected data format:',t45,'(i5,2x,12f5.1)')"},
}};

const FixedFormat* fixed_format(char option) {
  for (const FixedFormat& f : kFormats) {
    if (f.option == option) return &f;
  }
  return nullptr;
}

// How the year records of a dataset are decoded: a menu option 1 to 4, or a typed layout.
struct RecordLayout {
  char option = ' ';
  std::string own = std::string(kOwnLayoutLength, ' ');

  std::string_view for_record(const std::string& record) const {
    if (const FixedFormat* f = fixed_format(option)) return record[0] != ' ' ? f->col1 : f->blank1;
    return own;
  }
};

const Step<char> kSameStep{
    .prompt = {"(/1x,'Same format & climate mask for all? y/n',t45,'==> ',$)", 1, kNoSpecial},
    .conversion = {},
    .accept =
        [](char& c) {
          if (c == ' ') c = 'y';
          return is_letter(c, 'Y') || is_letter(c, 'N');
        },
    .log = "(1x,'Same format & climate mask',t38,a)",
    .replay = "(t38,a)",
    .replayed = {},
};

const Step<char> kFormatMenu{
    .prompt = {"(1x,'Some possible climate data formats are:'/"
               "3x,'1. (i4/i5,12f5.1) e.g. Temperature'/"
               "3x,'2. (i4/i5,12f5.2) e.g. Precipitation'/"
               "3x,'3. (i4/i5,12f6.1) e.g. Sealevel pressure'/"
               "3x,'4. (i5,2x,12f5.1) giss Temperature data'/"
               "3x,'5. (enter your own?) e.g. any monthly data'/"
               "3x,'Enter format number (h for help)',t45,'==> ',$)",
               1, kHelp},
    .conversion = {},
    .accept = {},
    .log = "(1x,'Climate format option:',t38,a)",
    .replay = "(t38,a)",
    .replayed = {},
};

const Step<std::string> kOwnLayout{
    .prompt = {"(/t5,'Enter your own format',t45,'==> ',$)", kOwnLayoutLength, kNoSpecial},
    .conversion = {},
    .accept = {},
    .log = "(1x,'User defined format:',t35,a)",
    .replay = "(t35,a)",
    .replayed = {},
};

const Step<char> kChangeStep{
    .prompt = {"(/1x,'Change the common interval? Y/N',t45,'==> ',$)", 1, kNoSpecial},
    .conversion = {},
    .accept =
        [](char& c) {
          if (c == ' ') c = 'N';
          return true;
        },
    .log = "(1x,'Change common interval',t38,a)",
    .replay = "(T38,A)",
    .replayed = {},
};

// The format menu ("h" shows the preview of the data file) and, for any answer but 1 to 4, the
// own layout. A replay reads the option and the layout text that the log holds.
void ask_layout(Io& io, InFile& file, RecordLayout& layout) {
  while (ask(io, kFormatMenu, layout.option) == Reply::kHelp) snoop(io, file);
  io.lst("(t10,'Climate format option:',t45,a)", one_char(layout.option));
  const FixedFormat* fixed = fixed_format(layout.option);
  if (io.replay()) {
    std::string text(kOwnLayoutLength, ' ');
    replay_read(io, "(t35,a)", text);
    if (layout.option < '5') {
      io.lst("(t10,'Selected data format:',t45,a)", text);
    } else {
      io.lst("(t10,'User defined format:',t45,a)", text);
    }
    if (fixed == nullptr) layout.own = text;
    return;
  }
  if (fixed != nullptr) {
    io.log_write(fmt(fixed->log));
    io.lst(fixed->listing);
    return;
  }
  ask(io, kOwnLayout, layout.own);
  io.lst("(t10,'User defined format:',t45,a)", layout.own);
}

constexpr std::string_view kCommonFirstLog = "(1x,'Common first year',t35,i4)";
constexpr std::string_view kCommonLastLog = "(1x,'Common last year',t35,i4)";
constexpr std::string_view kCommonYearReplay = "(T35,I4)";

// A common interval year typed free form. The target starts at the interval's year, so "/" keeps
// it; a read that fails, a year outside the maximum coverage or one that its log line cannot
// hold asks again.
int ask_year(Io& io, std::string_view prompt, std::string_view log, int preset, int lowest, int highest) {
  for (;;) {
    io.con(prompt);
    const std::string line = io.read_console_line();
    BufferSource src(line);
    int year = preset;
    if (!read_free(src, year).ok()) continue;
    if (year < lowest || year > highest) continue;
    const int typed = year;
    if (as_logged(log, kCommonYearReplay, year)) return year;
    say_not_logged(io, std::to_string(typed), log, typed);
  }
}

bool all_blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// The header coordinates of a title record.
Coord header_position(const std::string& title, char coord_code, const InFile& file) {
  float lat = 0.0f;
  float lon = 0.0f;
  ReadResult r;
  if (coord_code == '1') {
    r = convert(title, "(t36,f5.1,t45,f6.1)", lat, lon);
  } else if (coord_code == '2') {
    r = convert(title, "(f8.4,f9.4)", lat, lon);
  } else {
    r = convert(title, "(f9.2,f8.2)", lat, lon);
  }
  if (!r.ok()) input_error(r.message, "reading the coordinates of a climate title record of", file.name());
  return Coord{lon, lat};
}

constexpr int kMaxUnreadable = 5;

constexpr std::string_view kYearsConsole =
    "(/t5,'*** Climate dataset ',i4,' (',a,') has over ',i3,' climatic years ***'/)";
constexpr std::string_view kYearsListing =
    "(/t10,'*** Climate dataset ',i4,' (',a,') has over ',i3,' climatic years ***'/)";

constexpr std::array<std::string_view, 12> kMonthNames{"January", "February", "March",     "April",
                                                        "May",     "June",     "July",      "August",
                                                        "September", "October", "November", "December"};

// A dataset as the "***" lines name it: its number and where its title stands in the file.
std::string dataset_name(int d, std::size_t title_line) {
  return "Climate dataset " + std::to_string(d) + " (" + title_line_text(title_line) + ")";
}

// What the reader tells about the year records of one dataset, each at most once: they are
// read as before, but their values or years may not be what the file meant.
struct RecordWarnings {
  bool misdated = false;
  bool short_record = false;
};

// A year record that ends before its layout's last field: the fields past its end read as
// zeros. Named once per dataset, with the first month that it lacks.
void check_short(Io& io, RecordWarnings& warned, const std::string& who, const std::string& buffer,
                 std::string_view layout, int year, std::size_t line) {
  if (warned.short_record) return;
  const std::string filled = filled_record(buffer, CLIMATE_RECORD_LENGTH);
  int y = 0;
  std::array<float, 12> values{};
  if (convert(filled, layout, y, std::span<float>(values)).ok()) return;
  warned.short_record = true;
  const int field = first_unreadable_field(filled, layout, 12);
  const std::string what =
      field >= 1 ? "ends before " + std::string(kMonthNames[static_cast<std::size_t>(field - 1)]) : "is short";
  io.con("(1x,'*** ',a,': the record of ',a,' (line ',a,') ',a,': the values missing read as zero')", who,
         std::to_string(year), std::to_string(line), what);
  io.lst("(t10,'*** ',a,': the record of ',a,' (line ',a,') ',a,': the values missing read as zero')", who,
         std::to_string(year), std::to_string(line), what);
}

// A record that does not decode but whose year field reads as a year its place expects: a year
// record with a damaged value. After year records of dataset d it is the year that comes next
// (after the last year record's, or at its place `due`); such a record ends the dataset and is
// read as the next dataset's title, as any record that does not decode (after the last dataset
// nothing more is read: the record and those after it are left unread). Before the first year
// record it is the year before that record's: it was passed over as a record before the years.
// After year records, a record whose year field alone does not read, its twelve values reading
// as numbers, is a year record with a damaged year, and ends the dataset the same way.
// Either way the record is read as before; the user is told which field failed and what became
// of the record.
enum class DamagedFate { kNextTitle, kLeftUnread, kPassedOver };

std::string_view fate_text(DamagedFate fate) {
  switch (fate) {
    case DamagedFate::kNextTitle:
      return "the record is taken as the next dataset's title";
    case DamagedFate::kLeftUnread:
      return "the dataset ends there and the records from it on are not read";
    case DamagedFate::kPassedOver:
      break;
  }
  return "the record is passed over";
}

// The columns (0-based, first and last) of the year field that `layout` reads first, in a record
// of `length` columns: those where a character that no number holds makes the year alone fail to
// read in a record of zeros. None when such a record does not read its year either.
std::optional<std::pair<std::size_t, std::size_t>> year_field(std::string_view layout, std::size_t length) {
  std::string probe(length, '0');
  int year = 0;
  if (!convert(probe, layout, year).ok()) return std::nullopt;
  std::optional<std::pair<std::size_t, std::size_t>> field;
  for (std::size_t c = 0; c < length; ++c) {
    probe[c] = 'x';
    const bool in_field = !convert(probe, layout, year).ok();
    probe[c] = '0';
    if (in_field) {
      field = std::pair{field ? field->first : c, c};
    } else if (field) {
      break;  // a field is one run of columns
    }
  }
  return field;
}

// A record whose year field alone does not read: with that field taken as zeros it reads whole
// under `layout`, none of its twelve values taken from past the end of its text (a title that
// is short or blank after its first columns is not a year record).
bool only_year_unreadable(const std::string& buffer, std::string_view layout) {
  int year = 0;
  if (convert(buffer, layout, year).ok()) return false;
  std::string filled = filled_record(buffer, CLIMATE_RECORD_LENGTH);
  const auto field = year_field(layout, filled.size());
  if (!field) return false;
  std::fill(filled.begin() + static_cast<std::ptrdiff_t>(field->first),
            filled.begin() + static_cast<std::ptrdiff_t>(field->second) + 1, '0');
  std::array<float, 12> values{};
  return convert(filled, layout, year, std::span<float>(values)).ok();
}

void check_damaged(Io& io, const std::string& who, const std::string& buffer, std::string_view layout,
                   long long next_year, long long due, std::size_t line, DamagedFate fate) {
  int year = 0;
  if (const ReadResult y = convert(buffer, layout, year); !y.ok()) {
    // A year record whose year field is damaged, among the years of the dataset.
    if (fate == DamagedFate::kPassedOver || !only_year_unreadable(buffer, layout)) return;
    io.con("(1x,'*** ',a,': the year field of the record after ',a,' (line ',a,') does not read: ',a,'; ',a)",
           who, std::to_string(next_year - 1), std::to_string(line), y.message, fate_text(fate));
    io.lst("(t10,'*** ',a,': the year field of the record after ',a,' (line ',a,') does not read: ',a,'; ',a)",
           who, std::to_string(next_year - 1), std::to_string(line), y.message, fate_text(fate));
    return;
  }
  if (year != next_year && year != due) return;
  std::array<float, 12> values{};
  const ReadResult r = convert(buffer, layout, year, std::span<float>(values));
  const int field = first_unreadable_field(buffer, layout, 12);
  const std::string what =
      field >= 1 ? "the " + std::string(kMonthNames[static_cast<std::size_t>(field - 1)]) + " value of " : "the record of ";
  const std::string_view became = fate_text(fate);
  io.con("(1x,'*** ',a,': ',a,a,' (line ',a,') does not read: ',a,'; ',a)", who, what, std::to_string(year),
         std::to_string(line), r.message, became);
  io.lst("(t10,'*** ',a,': ',a,a,' (line ',a,') does not read: ',a,'; ',a)", who, what, std::to_string(year),
         std::to_string(line), r.message, became);
}

// The year records of one dataset as read: how many, the year of the first, and the line of the
// title record (0 when the dataset has none).
struct DatasetRecords {
  int records = 0;
  int y0 = 0;
  std::size_t title_line = 0;
};

// Reads the year records of dataset d into the monthly value vector: the title and up to four
// more records before them, the years up to a record that is not a year (stepped back over: it
// is the next title) or the end of the file. No year records: the file ends before any (`last`:
// no dataset follows d). The years are those of their places after the first year record; a
// record whose year differs, one too short for its layout and a damaged year record (among the
// years, or the last record passed over before them) are named.
DatasetRecords read_dataset_records(Io& io, ClimateState& state, std::span<float> monthly, InFile& file, int d,
                                    bool last, const RecordLayout& layout, const ClimateMask& mask, char coord_code) {
  const std::size_t at = static_cast<std::size_t>(d - 1);
  const bool header_coords = coord_code == '1' || coord_code == '2' || coord_code == '3';
  const int max_records = std::min(CLIMATE_STAGING_ROWS + mask.span, static_cast<int>(monthly.size() / 12));
  state.titles[at].assign(NAME_LENGTH, ' ');
  int unreadable = 0;
  DatasetRecords read;
  int& records = read.records;
  int last_year = 0;  // the year field of the last year record
  std::string who = dataset_name(d, 0);
  std::string passed_over;  // the last record passed over before the first year record
  std::size_t passed_over_line = 0;
  RecordWarnings warned;
  std::string buffer(CLIMATE_RECORD_LENGTH, ' ');
  std::string line;
  for (;;) {
    if (!file.next_record(line)) return read;
    buffer = padded(line, CLIMATE_RECORD_LENGTH);
    if (all_blank(buffer)) continue;
    int year = 0;
    std::array<float, 12> values{};
    const std::string_view record_layout = layout.for_record(buffer);
    if (convert(buffer, record_layout, year, std::span<float>(values)).ok()) {
      if (records == max_records) {
        fail_with(io, kYearsConsole, kYearsListing, d, title_line_text(read.title_line), CLIMATE_STAGING_ROWS);
      }
      if (records == 0) {
        read.y0 = year;
        if (passed_over_line > 0) {
          check_damaged(io, who, passed_over, layout.for_record(passed_over), static_cast<long long>(year) - 1,
                        static_cast<long long>(year) - 1, passed_over_line, DamagedFate::kPassedOver);
        }
      } else if (const long long due = static_cast<long long>(read.y0) + records; year != due && !warned.misdated) {
        warn_misdated(io, who, due, year, file.position());
        warned.misdated = true;
      }
      check_short(io, warned, who, buffer, record_layout, year, file.position());
      std::copy(values.begin(), values.end(), monthly.begin() + static_cast<std::ptrdiff_t>(records) * 12);
      last_year = year;
      ++records;
      continue;
    }
    if (records > 0) {
      check_damaged(io, who, buffer, record_layout, static_cast<long long>(last_year) + 1,
                    static_cast<long long>(read.y0) + records, file.position(),
                    last ? DamagedFate::kLeftUnread : DamagedFate::kNextTitle);
      file.backspace();
      return read;
    }
    ++unreadable;
    if (unreadable == 1) {
      read.title_line = file.position();
      who = dataset_name(d, read.title_line);
      state.titles[at] = padded(buffer, NAME_LENGTH);
      if (header_coords) state.positions[at] = header_position(buffer, coord_code, file);
      if (d == 1) io.lst("(/T10,'DATA TITLE:')");
      io.lst("(T10,A)", buffer);
    } else if (unreadable > kMaxUnreadable) {
      io.con("(/t5,'*** TOO MANY READ ERRORS IN SERIES #',i3,' ***'/)", d);
      io.pause("");
      end_run(kStatusFailed);
    } else {
      passed_over = buffer;
      passed_over_line = file.position();
    }
  }
}

}  // namespace

SeasonResult season(Io& io, ClimateState& state, MatView work, InFile& file, int count, char coord_code,
                    int var_capacity, std::string& label) {
  const int width = CLIMATE_STAGING_COLS / count;
  const std::span<float> monthly(work.data, static_cast<std::size_t>(work.ld) * static_cast<std::size_t>(work.cols));

  char same = 'y';
  if (count > 1 || io.replay()) {
    ask(io, kSameStep, same);
  } else {
    io.log_write(fmt(kSameStep.log, one_char(same)));
  }
  io.lst("(t10,'Same format & climate mask:',t45,a)", one_char(same));
  const bool each = is_letter(same, 'N');

  RecordLayout layout;
  ClimateMask mask;
  label.assign(CLIMATE_LABEL_LENGTH, ' ');
  int read = 0;
  for (int d = 1; d <= count; ++d) {
    if (each) {
      io.con("(/1x,'Climate dataset ',i2,':'/)", d);
      io.lst("(/t10,'Climate dataset ',i2,':')", d);
      if (io.replay()) {
        replay_skip(io);  // the caption line
      } else {
        io.log_write(fmt("(1x,'Climate dataset ',i2,':')", d));
      }
    }
    if (d == 1 || each) {
      ask_layout(io, file, layout);
      ask_climate_mask(io, mask, width);
    }

    const DatasetRecords records =
        read_dataset_records(io, state, monthly, file, d, d == count, layout, mask, coord_code);
    if (records.records == 0) break;  // the file has ended: no more datasets
    const std::size_t at = static_cast<std::size_t>(d - 1);
    const MaskTarget target{MatView{state.staging.col((d - 1) * width + 1), CLIMATE_STAGING_ROWS, width}, d,
                            records.title_line, var_capacity};
    const MaskedYears m = apply_climate_mask(io, mask, monthly.data(), records.records, records.y0, target, label);
    state.first_years[at] = m.first_year;
    state.last_years[at] = m.first_year + m.years - 1;
    state.var_counts[at] = m.vars;
    read = d;
  }

  if (read == 0) {
    // No interval to settle, and no year that the interval question could accept.
    fail_with(io, "(/t5,'*** No climate dataset was read from the file ***'/)", "(/t10,'*** No climate dataset was read from the file ***'/)");
  }

  // The maximum coverage and the common interval of the datasets read.
  int earliest_first = 9999;
  int latest_first = -9999;
  int earliest_last = 9999;
  int latest_last = -9999;
  for (int d = 1; d <= read; ++d) {
    const std::size_t at = static_cast<std::size_t>(d - 1);
    earliest_first = std::min(earliest_first, state.first_years[at]);
    latest_first = std::max(latest_first, state.first_years[at]);
    earliest_last = std::min(earliest_last, state.last_years[at]);
    latest_last = std::max(latest_last, state.last_years[at]);
  }
  io.con("(/1X,'Maximum coverage: ',I4,I5,I5,' years')", earliest_first, latest_last,
         latest_last - earliest_first + 1);
  io.con("(1X,'Common interval:  ',I4,I5,I5,' years')", latest_first, earliest_last,
         earliest_last - latest_first + 1);
  int first = latest_first;
  int last = earliest_last;
  char change = 'N';
  ask(io, kChangeStep, change);
  if (io.replay()) {
    replay_read(io, kCommonYearReplay, first);
    replay_read(io, kCommonYearReplay, last);
  } else {
    if (!is_letter(change, 'N')) {
      first = ask_year(io, "(t5,'New first year: ',$)", kCommonFirstLog, latest_first, earliest_first, latest_last);
      last = ask_year(io, "(t5,'New last year:  ',$)", kCommonLastLog, earliest_last, earliest_first, latest_last);
    }
    io.log_write(fmt(kCommonFirstLog, first));
    io.log_write(fmt(kCommonLastLog, last));
  }
  io.lst("(/t10,'Common first year:',t42,i4)", first);
  io.lst("(t10,'Common last year:',t42,i4)", last);

  // Retention: the m-th dataset that covers the interval moves to block m, its rows of the
  // interval to rows 1 to n.
  const int years = last - first + 1;
  io.con("(1x,a)", " ");
  int kept = 0;
  int vars = 0;
  MatView staging = state.staging.view();
  for (int d = 1; d <= read; ++d) {
    const std::size_t at = static_cast<std::size_t>(d - 1);
    if (state.first_years[at] > first || state.last_years[at] < last) {
      io.con("(1x,'Climate record #',i2,' has been skipped')", d);
      io.con("(1x,a)", state.titles[at]);
      io.lst("(/t10,'Climate record #',i2,' has been skipped')", d);
      io.lst("(t10,a)", state.titles[at]);
      continue;
    }
    ++kept;
    const int n_vars = state.var_counts[at];
    if (vars + n_vars > var_capacity) {
      fail_with(io, "(/T5,'*** TOO MANY CLIMATE VARIABLES (MAX = ',I5,') ***'/)", "(/T10,'*** TOO MANY CLIMATE VARIABLES (MAX = ',I5,') ***'/)", var_capacity);
    }
    const int offset = first - state.first_years[at];  // 0 or more: rows move up, never down
    for (int j = 1; j <= n_vars; ++j) {
      float* to = staging.col((kept - 1) * width + j);
      const float* from = staging.col((d - 1) * width + j);
      for (int i = 1; i <= years; ++i) to[i - 1] = from[i - 1 + offset];
    }
    const std::size_t m = static_cast<std::size_t>(kept - 1);
    state.var_counts[m] = n_vars;
    state.retained[m] = d;
    vars += n_vars;
  }
  io.con("(1x,'Number of datasets retained:',t43,i3)", kept);
  io.lst("(t10,'Number of datasets retained:',t43,i3)", kept);
  if (kept == 0) end_run(kStatusFailed);
  return SeasonResult{kept, vars, years, first, mask.first_pos};
}

}  // namespace lunvo
