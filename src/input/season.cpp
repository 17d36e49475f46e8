// Reading the climate datasets: the layout and mask questions, the year records of each dataset,
// the climate mask applied to them, the common interval and the retained datasets.
//
// Guards of this reader:
// - datasets are numbered by their place in the dialogue: a dataset whose first record is a year
//   record has no title and gets a blank name; a title followed by the end of the file is not a
//   dataset;
// - an all-blank record (blanks and tabs, or empty) is passed over, so a trailing empty line is
//   not a year of zeros; one that stands just before a year record is named, as the years after
//   it may be out of step;
// - the records that the slashes of a typed layout take after a year record's values (an empty
//   line after each year record, read with "(i4,12f6.1/)") are taken as they come, blank or
//   not, without a word; a record there that is not a year record (the next dataset's title,
//   where no empty line follows a dataset's last year record) is left to be read next, and a
//   year record taken that way as a dataset's last is named, as no later year tells of it;
// - a dataset without a title record has header coordinates of zero, named, never those that
//   an earlier call of the reader left for the same dataset number;
// - a dataset of more climatic years than the staging array holds stops the run with a message
//   when its record is reached, before anything is stored past the staging rows;
// - more variables in the retained datasets together than the data matrix holds stop the run;
// - a dataset's title and header coordinates are kept in lists of their own, so that a count
//   above the coordinate table's rows never writes past it;
// - the "***" lines name a dataset by its number and the line of its title record: a record
//   taken as a title shifts the numbers of the datasets after it, the line does not.
#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A year record read again to count the records that a read of it takes after it: those the
// slashes of the layout take once every value has been read ("(i4,12f6.1/)": 1). The records
// after the first are empty, and a read that would take a value from one of them fails.
class SlashCount : public RecordSource {
 public:
  explicit SlashCount(const std::string& record) : record_(record) {}
  bool next_record(std::string& record) override {
    if (taken_++ == 0) {
      record = record_;
    } else {
      record.clear();
    }
    return true;
  }
  bool value_record(std::string&) override { return taken_ == 1; }
  std::size_t after_first() const { return taken_ - 1; }

 private:
  const std::string& record_;
  std::size_t taken_ = 0;
};

// How the year records of a dataset are decoded: a menu option 1 to 4, or a typed layout.
struct RecordLayout {
  char option = ' ';
  std::string own = std::string(kOwnLayoutLength, ' ');

  std::string_view for_record(const std::string& record) const {
    if (const FixedFormat* f = fixed_format(option)) return record[0] != ' ' ? f->col1 : f->blank1;
    return own;
  }
  // The layout of the other column-1 variant of options 1 to 3 (the one a record whose column 1
  // were the other way would be read with); empty for option 4 and a typed layout.
  std::string_view other_variant(const std::string& record) const {
    const FixedFormat* f = fixed_format(option);
    if (f == nullptr || f->col1 == f->blank1) return {};
    return record[0] != ' ' ? f->blank1 : f->col1;
  }
  // The records that the slashes of a typed layout take after the values of a year record
  // that decodes: "(i4,12f6.1/)" 1, "(i4,12f6.1//)" 2; 0 for the menu layouts, which have none.
  std::size_t records_after_values(const std::string& record) const {
    if (fixed_format(option) != nullptr) return 0;
    SlashCount count(record);
    int year = 0;
    std::array<float, 12> values{};
    if (!read(count, own, year, std::span<float>(values)).ok()) return 0;
    return count.after_first();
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
    .conversion = "(i1)",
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
// it; a whole number typed with a point ("1895.") is that year; a read that fails, a year outside
// the maximum coverage or one that its log line cannot hold asks again.
int ask_year(Io& io, std::string_view prompt, std::string_view log, int preset, int lowest, int highest) {
  for (;;) {
    io.con(prompt);
    const std::string line = whole_number(io.read_console_line(), Typed::kFreeForm);
    BufferSource src(line);
    int year = preset;
    if (!read_free(src, year).ok()) continue;
    if (year < lowest || year > highest) continue;
    const int typed = year;
    if (as_logged(log, kCommonYearReplay, year)) return year;
    say_not_logged(io, std::to_string(typed), log, typed);
  }
}

// The layout of the header coordinates of a title record: latitude, then longitude.
std::string_view header_layout(char coord_code) {
  if (coord_code == '1') return "(t36,f5.1,t45,f6.1)";
  if (coord_code == '2') return "(f8.4,f9.4)";
  return "(f9.2,f8.2)";
}

// The header coordinates of a title record.
Coord header_position(const std::string& title, char coord_code, const InFile& file) {
  float lat = 0.0f;
  float lon = 0.0f;
  const ReadResult r = convert(title, header_layout(coord_code), lat, lon);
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

std::string month_name(int month) { return std::string(kMonthNames[static_cast<std::size_t>(month - 1)]); }

// A dataset as the "***" lines name it: its number and where its title stands in the file.
std::string dataset_name(int d, std::size_t title_line) {
  return "Climate dataset " + std::to_string(d) + " (" + title_line_text(title_line) + ")";
}

// What the reader tells about the records of one dataset, each at most once: they are read as
// before, but their values or years may not be what the file meant.
struct RecordWarnings {
  bool misdated = false;
  bool short_record = false;
  bool blank = false;
};

// A year record that lacks a value (see `first_lacking_value`): it ends before a field its
// layout takes from it, whose value reads as zero, or inside a value written at the right of
// its field. Named once per dataset, with the first month that it lacks.
void check_short(Io& io, RecordWarnings& warned, const std::string& who, const std::string& buffer,
                 std::string_view layout, int year, std::span<const float> values, std::size_t line) {
  if (warned.short_record) return;
  const auto lacking =
      first_lacking_value(std::span<const std::string>(&buffer, 1), layout, values, CLIMATE_RECORD_LENGTH, year);
  if (!lacking) return;
  warned.short_record = true;
  std::string what = "is short: the values missing read as zero";
  if (lacking->cut) {
    what = "ends inside its " + month_name(static_cast<int>(lacking->value)) + " value, which reads as " +
           value_text(values[lacking->value - 1]) +
           ": the rest of its number is missing, and the values missing after it read as zero";
  } else if (lacking->value >= 1) {
    what = "ends before " + month_name(static_cast<int>(lacking->value)) + ": the values missing read as zero";
  }
  io.con("(1x,'*** ',a,': the record of ',a,' (line ',a,') ',a)", who, std::to_string(year), std::to_string(line),
         what);
  io.lst("(t10,'*** ',a,': the record of ',a,' (line ',a,') ',a)", who, std::to_string(year), std::to_string(line),
         what);
}

// A blank record passed over just before a year record: among the year records (after the year
// `place` names) or before the first of them. A blank record before a title, or at the end of
// the file, is not named.
void warn_blank(Io& io, RecordWarnings& warned, const std::string& who, const std::string& place, std::size_t line) {
  if (warned.blank) return;
  warned.blank = true;
  io.con("(1x,'*** ',a,': the blank record ',a,' (line ',a,') is passed over')", who, place, std::to_string(line));
  io.lst("(t10,'*** ',a,': the blank record ',a,' (line ',a,') is passed over')", who, place, std::to_string(line));
}

// A record that does not decode but reads as a year record: a year record with a damaged year
// or value. After year records it ends the dataset and is read as the next dataset's title, as
// any record that does not decode (after the last dataset nothing more is read: the record and
// those after it are left unread). Before the first year record it is passed over as a record
// before the years. It is named when its year field reads as a year its place expects (after
// year records the year that comes next, after the last year record's or at its place; before
// them the year before the first year record's), or when it has a year record's shape (see
// `year_shape`). The first record of the file, taken as the first dataset's title, is judged as
// a record before the years (the titles of later datasets are the records that ended the
// datasets before them, judged there). Either way the record is read as before; the user is told which field failed
// and what became of the record.
enum class DamagedFate { kNextTitle, kLeftUnread, kPassedOver, kTitle };

std::string_view fate_text(DamagedFate fate) {
  switch (fate) {
    case DamagedFate::kNextTitle:
      return "the record is taken as the next dataset's title";
    case DamagedFate::kTitle:
      return "the record is taken as the dataset's title";
    case DamagedFate::kLeftUnread:
      return "the dataset ends there and the records from it on are not read";
    case DamagedFate::kPassedOver:
      break;
  }
  return "the record is passed over";
}

// Where the fields of a year record layout stand in a record of the reader's record length,
// found once per layout for one call of the reader.
class FieldColumns {
 public:
  // The shortest text whose year field and first eleven value fields all lie within it: a record
  // ending sooner leaves two of its fields past its end (the year field coming first, as in
  // every menu layout), so it has no year record's shape. 0 when a record of zeros does not read
  // under the layout.
  std::size_t shortest(std::string_view layout) { return entry(layout).shortest; }

  // For each column, 0 when it lies in the year field, k when it lies in the field of the k-th
  // value (1 to 12), -1 otherwise. Empty when a record of zeros does not read under the layout:
  // its records are not judged by their shape.
  const std::vector<int>& of(std::string_view layout) {
    Entry& e = entry(layout);
    if (!e.mapped) {
      e.mapped = true;
      if (e.shortest > 0) e.columns = map_fields(layout);
    }
    return e.columns;
  }

 private:
  struct Entry {
    std::string layout;
    std::size_t shortest = 0;
    bool mapped = false;
    std::vector<int> columns;
  };

  Entry& entry(std::string_view layout) {
    for (Entry& e : entries_) {
      if (e.layout == layout) return e;
    }
    Entry e{std::string(layout), 0, false, {}};
    // The more zeros, the more fields read: the shortest that reads eleven values, by halving.
    int year = 0;
    std::array<float, 11> values{};
    const auto reads = [&](std::size_t n) {
      return convert(filled_record(std::string(n, '0'), CLIMATE_RECORD_LENGTH), layout, year,
                     std::span<float>(values))
          .ok();
    };
    if (reads(CLIMATE_RECORD_LENGTH)) {
      std::size_t lo = 1;
      std::size_t hi = CLIMATE_RECORD_LENGTH;
      while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (reads(mid)) {
          hi = mid;
        } else {
          lo = mid + 1;
        }
      }
      e.shortest = lo;
    }
    entries_.push_back(std::move(e));
    return entries_.back();
  }

  static std::vector<int> map_fields(std::string_view layout) {
    std::string probe(CLIMATE_RECORD_LENGTH, '0');
    int year = 0;
    std::array<float, 12> values{};
    // A read of the year and the first k values fails when a field among them does not read:
    // the more values, the sooner it fails, so the field a letter stands in is found by halving.
    const auto fails = [&](int k) {
      return !convert(probe, layout, year, std::span<float>(values.data(), static_cast<std::size_t>(k))).ok();
    };
    if (fails(12)) return {};
    std::vector<int> columns(probe.size(), -1);
    // Each field is one run of columns: once all thirteen have been met, a column outside them
    // ends the search.
    std::array<bool, 13> met{};
    for (std::size_t c = 0; c < probe.size(); ++c) {
      probe[c] = 'x';
      const bool in_field = fails(12);
      int lo = 0;
      int hi = 12;  // the read of hi values fails
      while (in_field && lo < hi) {
        const int mid = (lo + hi) / 2;
        if (fails(mid)) {
          hi = mid;
        } else {
          lo = mid + 1;
        }
      }
      probe[c] = '0';
      if (in_field) {
        columns[c] = lo;
        met[static_cast<std::size_t>(lo)] = true;
      } else if (std::all_of(met.begin(), met.end(), [](bool m) { return m; })) {
        break;
      }
    }
    return columns;
  }

  std::deque<Entry> entries_;  // references to them stay valid
};

// How a record that does not decode reads under a year record layout.
struct YearShape {
  std::optional<int> year;    // its year, when the year field reads
  std::string year_message;   // why the year field does not read
  int month = 0;              // the one value field that does not read (1 to 12), or 0
  std::string value_message;  // why it does not read (empty: the field lies past the record's end)
};

// A record has a year record's shape under a layout when, its year field aside, all its twelve
// value fields but at most one read as numbers, none of them taken from past the end of its
// text (a title that is short after its first columns, or holds a few numbers after a word, has
// no such shape).
std::optional<YearShape> year_shape(const std::string& buffer, std::string_view layout, FieldColumns& fields) {
  if (layout.empty()) return std::nullopt;
  const std::size_t end = buffer.find_last_not_of(" \t");
  if (end == std::string::npos || end + 1 < fields.shortest(layout)) return std::nullopt;
  const std::vector<int>& columns = fields.of(layout);
  if (columns.empty()) return std::nullopt;
  YearShape shape;
  int year = 0;
  if (const ReadResult y = convert(buffer, layout, year); y.ok()) {
    shape.year = year;
  } else {
    shape.year_message = y.message;
  }
  // The columns of a field written as zeros: that field no longer stops a read.
  const auto clear = [&columns](std::string& record, int field) {
    for (std::size_t c = 0; c < columns.size() && c < record.size(); ++c) {
      if (columns[c] == field) record[c] = '0';
    }
  };
  std::string filled = filled_record(buffer, columns.size());
  std::string zeroed = buffer;
  clear(filled, 0);
  clear(zeroed, 0);
  std::array<float, 12> values{};
  for (;;) {
    if (convert(filled, layout, year, std::span<float>(values)).ok()) return shape;
    const int field = first_unreadable_field(filled, layout, 12);
    if (field < 1 || shape.month != 0) return std::nullopt;
    shape.month = field;
    shape.value_message = convert(zeroed, layout, year, std::span<float>(values)).message;
    clear(filled, field);
  }
}

// "the July value of 1905 (line 6) does not read: <why>; <fate>", or "the record of 1905 ...".
void name_value(Io& io, const std::string& who, int month, int year, std::size_t line, const std::string& why,
                DamagedFate fate) {
  const std::string what = month >= 1 ? "the " + month_name(month) + " value of " : "the record of ";
  io.con("(1x,'*** ',a,': ',a,a,' (line ',a,') does not read: ',a,'; ',a)", who, what, std::to_string(year),
         std::to_string(line), why, fate_text(fate));
  io.lst("(t10,'*** ',a,': ',a,a,' (line ',a,') does not read: ',a,'; ',a)", who, what, std::to_string(year),
         std::to_string(line), why, fate_text(fate));
}

// A record that decodes under the blank-column-1 variant of menu layouts 1 to 3 only because
// its year field, written "   -", takes the first digit of the value after it: that value fills
// its field, and "   -1007.1" reads as the year -1 with the values one column to the right.
// Its columns 1-4 do not read as the year field of the other variant, where a sound record of
// that variant reads (" 1901" as 190); only a year of -1 to -9 written in column 5 would not,
// and no climate record carries one. Such a record is damaged, as one with a blank after the
// "-" is (whose year field does not read): it does not decode, and its fields are judged where
// they stand, under the non-blank column-1 variant.
bool dashed_year_field(const std::string& buffer, const RecordLayout& layout) {
  const std::string_view other = layout.other_variant(buffer);
  if (buffer[0] != ' ' || other.empty()) return false;
  int year = 0;
  std::array<float, 12> values{};
  return !convert(buffer, other, year).ok() &&
         convert(buffer, layout.for_record(buffer), year, std::span<float>(values)).ok();
}

// A record that decodes as a year record of the layout: its year and values (a year field
// written "   -" does not, see `dashed_year_field`).
bool decodes_as_year(const std::string& buffer, const RecordLayout& layout, int& year, std::array<float, 12>& values) {
  return convert(buffer, layout.for_record(buffer), year, std::span<float>(values)).ok() &&
         !dashed_year_field(buffer, layout);
}

// A year record that a slash of the layout took, at `line`, after the dataset's last year
// record read (of `last_year`): the dataset ends before it, and no later year tells of it.
void warn_slash_taken(Io& io, const std::string& who, int year, std::size_t line, int last_year) {
  io.con("(1x,'*** ',a,': the record of ',a,' (line ',a,') is passed over by a slash of the layout: the dataset ends "
         "at ',a)",
         who, std::to_string(year), std::to_string(line), std::to_string(last_year));
  io.lst("(t10,'*** ',a,': the record of ',a,' (line ',a,') is passed over by a slash of the layout: the dataset ends "
         "at ',a)",
         who, std::to_string(year), std::to_string(line), std::to_string(last_year));
}

// A record that does not decode, named when it reads as a year record (see DamagedFate):
// `expected` is the year its place expects, `other` another one (or the same), `place` where it
// stands ("after 1904", "before 1902").
void check_damaged(Io& io, const std::string& who, const std::string& buffer, const RecordLayout& layout,
                   FieldColumns& fields, long long expected, long long other, const std::string& place,
                   std::size_t line, DamagedFate fate) {
  const bool dashed = dashed_year_field(buffer, layout);
  const std::string_view own = dashed ? layout.other_variant(buffer) : layout.for_record(buffer);
  const std::string_view variant = dashed ? layout.for_record(buffer) : layout.other_variant(buffer);
  int year = 0;
  std::array<float, 12> values{};
  const bool year_reads = convert(buffer, own, year).ok();
  const ReadResult whole = convert(buffer, own, year, std::span<float>(values));
  if (year_reads && (year == expected || year == other)) {
    name_value(io, who, first_unreadable_field(buffer, own, 12), year, line, whole.message, fate);
    return;
  }
  // The shape under the record's own layout or under the other column-1 variant of the menu
  // layouts 1 to 3 (a year field written "   -" has a blank column 1, its fields stand as those
  // of a non-blank one): the one with fewer value fields that do not read, the own one first.
  std::optional<YearShape> shape = year_shape(buffer, own, fields);
  if (!shape || shape->month != 0) {
    std::optional<YearShape> other = year_shape(buffer, variant, fields);
    if (other && (!shape || other->month == 0)) shape = std::move(other);
  }
  if (!shape) return;
  const std::string at = std::to_string(line);
  if (shape->year) {
    if (shape->month >= 1 && !shape->value_message.empty()) {
      name_value(io, who, shape->month, *shape->year, line, shape->value_message, fate);
    } else {
      name_value(io, who, 0, *shape->year, line, whole.message, fate);
    }
  } else if (shape->month >= 1) {
    io.con("(1x,'*** ',a,': the year field and the ',a,' value of the record ',a,' (line ',a,') do not read: ',a,"
           "'; ',a)",
           who, month_name(shape->month), place, at, shape->year_message, fate_text(fate));
    io.lst("(t10,'*** ',a,': the year field and the ',a,' value of the record ',a,' (line ',a,') do not read: ',a,"
           "'; ',a)",
           who, month_name(shape->month), place, at, shape->year_message, fate_text(fate));
  } else {
    io.con("(1x,'*** ',a,': the year field of the record ',a,' (line ',a,') does not read: ',a,'; ',a)", who, place,
           at, shape->year_message, fate_text(fate));
    io.lst("(t10,'*** ',a,': the year field of the record ',a,' (line ',a,') does not read: ',a,'; ',a)", who, place,
           at, shape->year_message, fate_text(fate));
  }
}

// A title record that ends before the end of its header coordinates: what is missing reads as
// blanks, so as zero.
void check_title_coordinates(Io& io, const std::string& who, const std::string& title, char coord_code) {
  const std::string_view layout = header_layout(coord_code);
  float lat = 0.0f;
  float lon = 0.0f;
  if (!convert(title, layout, lat, lon).ok()) return;  // it does not read at all
  const std::string filled = filled_record(title, CLIMATE_RECORD_LENGTH);
  if (convert(filled, layout, lat, lon).ok()) return;
  const std::string_view what = convert(filled, layout, lat).ok() ? "longitude" : "latitude";
  io.con("(1x,'*** ',a,': the title record ends before its ',a,': the coordinates missing read as zero')", who, what);
  io.lst("(t10,'*** ',a,': the title record ends before its ',a,': the coordinates missing read as zero')", who, what);
}

// A dataset that begins with a year record has no title record to read its header coordinates
// from: they are zero.
void warn_no_title(Io& io, const std::string& who, std::size_t line) {
  io.con("(1x,'*** ',a,': it begins with a year record (line ',a,'): no title gives its coordinates, which read as "
         "zero')",
         who, std::to_string(line));
  io.lst("(t10,'*** ',a,': it begins with a year record (line ',a,'): no title gives its coordinates, which read as "
         "zero')",
         who, std::to_string(line));
}

// The year records of one dataset as read: how many, the year of the first, and the line of the
// title record (0 when the dataset has none).
struct DatasetRecords {
  int records = 0;
  int y0 = 0;
  std::size_t title_line = 0;
};

// A record passed over before the first year record of a dataset, and its line.
struct PassedOver {
  std::string record;
  std::size_t line = 0;
};

// Reads the year records of dataset d into the monthly value vector: the title and up to four
// more records before them, the years up to a record that is not a year (stepped back over: it
// is the next title) or the end of the file. No year records: the file ends before any (`last`:
// no dataset follows d). The years are those of their places after the first year record; a
// record whose year differs, one too short for its layout, a damaged year record (among the
// years, or passed over before them) and a blank record before a year record are named.
DatasetRecords read_dataset_records(Io& io, ClimateState& state, std::span<float> monthly, InFile& file, int d,
                                    bool last, const RecordLayout& layout, FieldColumns& fields,
                                    const ClimateMask& mask, char coord_code) {
  const std::size_t at = static_cast<std::size_t>(d - 1);
  const bool header_coords = coord_code == '1' || coord_code == '2' || coord_code == '3';
  const int max_records = std::min(CLIMATE_STAGING_ROWS + mask.span, static_cast<int>(monthly.size() / 12));
  state.titles[at].assign(NAME_LENGTH, ' ');
  state.positions[at] = Coord{};  // a dataset without a title has no header coordinates
  int unreadable = 0;
  DatasetRecords read;
  int& records = read.records;
  int last_year = 0;  // the year field of the last year record
  std::string who = dataset_name(d, 0);
  std::string title_record;             // the title record as read
  std::vector<PassedOver> passed_over;  // the records passed over before the first year record
  std::size_t blank_line = 0;           // the first of the blank records just read
  RecordWarnings warned;
  std::string buffer(CLIMATE_RECORD_LENGTH, ' ');
  std::string line;
  // A year record that a slash took after the last year record read, and its line.
  std::optional<std::pair<int, std::size_t>> slash_taken;
  const auto name_slash_taken = [&] {
    if (slash_taken) warn_slash_taken(io, who, slash_taken->first, slash_taken->second, last_year);
  };
  for (;;) {
    if (!file.next_record(line)) {
      name_slash_taken();
      return read;
    }
    buffer = padded(line, CLIMATE_RECORD_LENGTH);
    if (is_blank_record(buffer)) {
      if (blank_line == 0) blank_line = file.position();
      continue;
    }
    const std::size_t blank_before = std::exchange(blank_line, 0);
    int year = 0;
    std::array<float, 12> values{};
    const std::string_view record_layout = layout.for_record(buffer);
    if (decodes_as_year(buffer, layout, year, values)) {
      slash_taken.reset();
      if (records == max_records) {
        fail_with(io, kYearsConsole, kYearsListing, d, title_line_text(read.title_line), CLIMATE_STAGING_ROWS);
      }
      if (records == 0) {
        read.y0 = year;
        const std::string place = "before " + std::to_string(year);
        if (d == 1 && read.title_line > 0) {
          check_damaged(io, who, title_record, layout, fields, static_cast<long long>(year) - 1,
                        static_cast<long long>(year) - 1, place, read.title_line, DamagedFate::kTitle);
        }
        for (const PassedOver& p : passed_over) {
          check_damaged(io, who, p.record, layout, fields, static_cast<long long>(year) - 1,
                        static_cast<long long>(year) - 1, place, p.line, DamagedFate::kPassedOver);
        }
        if (blank_before > 0) warn_blank(io, warned, who, place, blank_before);
        if (header_coords && read.title_line == 0) warn_no_title(io, who, file.position());
      } else {
        if (blank_before > 0) warn_blank(io, warned, who, "after " + std::to_string(last_year), blank_before);
        if (const long long due = static_cast<long long>(read.y0) + records; year != due && !warned.misdated) {
          warn_misdated(io, who, due, year, file.position());
          warned.misdated = true;
        }
      }
      check_short(io, warned, who, buffer, record_layout, year, values, file.position());
      std::copy(values.begin(), values.end(), monthly.begin() + static_cast<std::ptrdiff_t>(records) * 12);
      last_year = year;
      ++records;
      // The records that the layout's slashes take after the values (an empty line after each
      // year record) are taken as they come, blank or not, and the end of the file ends nothing
      // short: every value has been read. A record that is not a year record is left to be
      // read next: the next dataset's title, where no empty line follows the last year record.
      for (std::size_t k = layout.records_after_values(buffer); k > 0; --k) {
        if (!file.next_record(line)) break;
        const std::string taken = padded(line, CLIMATE_RECORD_LENGTH);
        if (is_blank_record(taken)) continue;
        int taken_year = 0;
        std::array<float, 12> taken_values{};
        if (!decodes_as_year(taken, layout, taken_year, taken_values)) {
          file.backspace();
          break;
        }
        slash_taken.emplace(taken_year, file.position());
      }
      continue;
    }
    if (records > 0) {
      name_slash_taken();
      check_damaged(io, who, buffer, layout, fields, static_cast<long long>(last_year) + 1,
                    static_cast<long long>(read.y0) + records, "after " + std::to_string(last_year),
                    file.position(), last ? DamagedFate::kLeftUnread : DamagedFate::kNextTitle);
      file.backspace();
      return read;
    }
    ++unreadable;
    if (unreadable == 1) {
      read.title_line = file.position();
      who = dataset_name(d, read.title_line);
      title_record = buffer;
      state.titles[at] = padded(buffer, NAME_LENGTH);
      if (header_coords) state.positions[at] = header_position(buffer, coord_code, file);
      if (d == 1) io.lst("(/T10,'DATA TITLE:')");
      io.lst("(T10,A)", buffer);
      if (header_coords) check_title_coordinates(io, who, buffer, coord_code);
    } else if (unreadable > kMaxUnreadable) {
      io.con("(/t5,'*** TOO MANY READ ERRORS IN SERIES #',i3,' ***'/)", d);
      io.pause("");
      end_run(kStatusFailed);
    } else {
      passed_over.push_back(PassedOver{buffer, file.position()});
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
  FieldColumns fields;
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
        read_dataset_records(io, state, monthly, file, d, d == count, layout, fields, mask, coord_code);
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
