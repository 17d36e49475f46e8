// Coordinate source dialogs. One dialogue serves the four data kinds; a variant table gives
// each kind its word, its menu, its header choices with their texts and the code of its
// coordinates-file choice. Texts that differ only by the data kind's word carry "%W" (the word
// with a capital) or "%w" (lower case), replaced before the layout is used.
//
// Interactive: the source question, then for the file choice the file name and the read format.
// Every dialog writes exactly two log lines. Replay: the same two lines are read back by their
// answer field; a blank or a menu digit in column 38 (columns 35 to 37 blank) is a choice,
// anything else is the name of a coordinates file.
#include <array>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/dialogue.h"
#include "common/files.h"
#include "common/run_end.h"
#include "common/text.h"
#include "input/coords.h"

namespace lunvo {
namespace {

// The lines of a none or header choice; each "a" item is the one-character code.
struct Choice {
  char digit;
  std::array<std::string_view, 2> log;             // interactive
  std::array<std::string_view, 2> listing;         // interactive
  std::string_view replay_console;
  std::array<std::string_view, 2> replay_listing;
};

// Listing lines of the file choice that are not the same for every kind.
struct FileListing {
  std::string_view typed;        // interactive, a read format typed
  std::string_view free;         // interactive, free form
  std::string_view replay_name;  // replay, the file name
  std::string_view replay_free;  // replay, free form
};

struct Variant {
  std::string_view word_cap;               // "Tree-ring"
  std::string_view word;                   // "tree-ring"
  std::span<const std::string_view> menu;  // one entry per line, the last one gets the marker
  std::span<const Choice> choices;         // choice 0 first, then the header choices
  char file_code;                          // the coordinates-file choice
  const FileListing& file_listing;
  CoordDialog dialog;                      // whose held pair the dialog reads into
};

constexpr Choice kTreeNone{
    '0',
    {"(1x,'No tree-ring coordinates data:',t38,a)", "(1x,'Tree-ring coordinates format:',t35,'None')"},
    {"(/t10,'No tree-ring coordinates read in: ',t55,a)",
     "(t10,'Tree-ring coordinates format:',t55,'None'/)"},
    "(/1x,'No tree-ring coordinates read in: ',a)",
    {"(/t10,'No tree-ring coordinates read in: ',t55,a)",
     "(t10,'Tree-ring coordinates format:',t55,'None'/)"},
};

// Choice 0 of the climate, series and casewise dialogs.
constexpr Choice kOtherNone{
    '0',
    {"(1x,'No %w coordinates data:',t38,a)", "(1x,'%W coordinates format:',t35,'None')"},
    {"(t10,'No %w coordinates read in:',t55,a)", "(t10,'%W coordinates format:',t55,'None')"},
    "(/1x,'No %w coordinates read in: ',a)",
    {"(t10,'No %w coordinates read in: ',t55,a)", "(t10,'%W coordinates format:',t55,'None')"},
};

constexpr std::array<Choice, 3> kTreeChoices{
    kTreeNone,
    Choice{'1',
           {"(1x,'Varn tree-ring headers:',t38,a)",
            "(1x,'Tree-ring coordinates format:',t35,'Varn tree-ring headers')"},
           {"(/t10,'Varn tree-ring headers read in: ',t55,a)",
            "(t10,'Tree-ring coordinates format: ',t55,'Varn tree-ring headers'/)"},
           "(/1x,'Varn tree-ring coordinates read in: ',a)",
           {"(/t10,'Varn tree-ring coordinates read in: ',t55,a)",
            "(t10,'Tree-ring coordinates format: ',t55,'Varn tree-ring headers'/)"}},
    Choice{'2',
           {"(1x,'ITRDB tree-ring headers:',t38,a)",
            "(1x,'Tree-ring coordinates format:',t35,'ITRDB tree-ring headers')"},
           {"(/t10,'ITRDB tree-ring header coordinates read in: ',t55,a)",
            "(t10,'Tree-ring coordinates format:',t55,'ITRDB tree-ring headers'/)"},
           "(/1x,'ITRDB tree-ring coordinates read in: ',a)",
           {"(/t10,'ITRDB tree-ring coordinates read in: ',t55,a)",
            "(t10,'Tree-ring coordinates format:',t55,'ITRDB tree-ring headers'/)"}},
};

constexpr std::array<Choice, 4> kClimateChoices{
    kOtherNone,
    Choice{'1',
           {"(1x,'van der Molvenk scPDSI headers:',t38,a)",
            "(1x,'Climate coordinates format:',t35,'van der Molvenk scPDSI headers')"},
           {"(t10,'van der Molvenk scPDSI headers:',t55,a)",
            "(t10,'Climate coordinates format:',t55,'van der Molvenk scPDSI headers')"},
           "(/1x,'van der Molvenk scPDSI header coordinates read in: ',a)",
           {"(t10,'van der Molvenk scPDSI header coordinates read in: ',a)",
            "(t10,'Climate coordinates format:',t55,'van der Molvenk scPDSI headers')"}},
    Choice{'2',
           {"(1x,'Zel_ERSST_HadISST SST headers:',t38,a)",
            "(1x,'Climate coordinates format:',t35,'Zel_ERSST_HadISST SST headers')"},
           {"(t10,'Zel_ERSST_HadISST SST headers:',t55,a)",
            "(t10,'Climate coordinates format:',t55,'Zel_ERSST_HadISST SST headers')"},
           "(/1x,'Zel_ERSST_HadISST SST coordinates read in: ',a)",
           {"(t10,'Zel_ERSST_HadISST SST coordinates read in: ',t55,a)",
            "(t10,'Climate coordinates format:',t55,'Zel_ERSST_HadISST SST headers')"}},
    Choice{'3',
           {"(1x,'Uzo PDSI headers from QDX prog:',t38,a)",
            "(1x,'Climate coordinates format:',t35,'Uzo PDSI headers from QDX prog')"},
           {"(t10,'Uzo PDSI headers from QDX prog:',t55,a)",
            "(t10,'Climate coordinates format:',t55,'Uzo PDSI headers from QDX prog')"},
           "(/1x,'Uzo PDSI from QDX prog coordinates read in: ',a)",
           {"(t10,'Uzo PDSI from QDX prog coordinates read in: ',t55,a)",
            "(t10,'Climate coordinates format:',t55,'Uzo PDSI headers from QDX prog')"}},
};

constexpr std::array<Choice, 1> kOtherChoices{kOtherNone};

constexpr std::array<std::string_view, 5> kTreeMenu{
    "None - <ret> or enter    (0)", "Varn tree-ring headers   (1)", "ITRDB tree-ring headers  (2)",
    "* ITRDB opt not tested yet *", "From 2 column data file  (3)",
};
constexpr std::array<std::string_view, 5> kClimateMenu{
    "None - <ret> or enter    (0)", "van der molvenk scPDSI   (1)", "Zel_ERSST_HadISST SST    (2)",
    "Uzo PDSI from QDX prog   (3)", "From 2 column data file  (4)",
};
constexpr std::array<std::string_view, 2> kOtherMenu{
    "None - <ret> or enter    (0)", "From 2 column data file  (1)",
};

constexpr FileListing kTreeFileListing{
    "(t10,'%W coordinates read format: ',a/)",
    "(t10,'%W coordinates read format: ',t55,a,' Free Format Read'/)",
    "(/t10,'%W coordinates read from file: ',t55,a)",
    "(/t10,'%W coordinates format: ',t55,a,' Free Format Read'/)",
};
constexpr FileListing kOtherFileListing{
    "(t10,'%W coordinates format: ',a)",
    "(t10,'%W coordinates format: ',t55,a,' Free Format Read'/)",
    "(t10,'%W coordinates read from file: ',t55,a)",
    "(t10,'%W coordinates format: ',t55,a,' Free Format Read'/)",
};

const Variant kTree{"Tree-ring", "tree-ring", kTreeMenu, kTreeChoices, '3', kTreeFileListing, CoordDialog::kTree};
const Variant kClimateVariant{"Climate",         "climate",         kClimateMenu, kClimateChoices,
                              '4',               kOtherFileListing, CoordDialog::kClimate};
const Variant kSeriesVariant{"Series", "series", kOtherMenu, kOtherChoices, '1', kOtherFileListing,
                             CoordDialog::kSeries};
const Variant kCasewiseVariant{"Casewise", "casewise",        kOtherMenu,           kOtherChoices,
                               '1',        kOtherFileListing, CoordDialog::kCasewise};

// The layout with the variant's word in place of "%W" and "%w".
std::string worded(std::string_view layout, const Variant& v) {
  std::string out;
  out.reserve(layout.size() + 16);
  for (std::size_t k = 0; k < layout.size(); ++k) {
    if (layout[k] == '%' && k + 1 < layout.size() && (layout[k + 1] == 'W' || layout[k + 1] == 'w')) {
      out += layout[k + 1] == 'W' ? v.word_cap : v.word;
      ++k;
    } else {
      out += layout[k];
    }
  }
  return out;
}

// The source question's prompt: the heading, the menu from column 5, the marker at column 45.
std::string menu_prompt(const Variant& v) {
  std::string layout = "(/1x,'Longitude/Latitude data to read?'";
  for (std::string_view entry : v.menu) {
    layout += "/4x,'";
    layout += entry;
    layout += '\'';
  }
  layout += ",t45,'==> ',$)";
  return layout;
}

const Choice* find_choice(const Variant& v, char code) {
  for (const Choice& c : v.choices) {
    if (c.digit == code) return &c;
  }
  return nullptr;
}

bool is_blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// Counts the records a read takes, so that a read that fails without taking one can be made
// to pass over a record itself: every turn of the reading loop moves on or ends.
class CountingSource : public RecordSource {
 public:
  explicit CountingSource(RecordSource& src) : src_(src) {}
  bool next_record(std::string& record) override {
    const bool got = src_.next_record(record);
    if (got) ++taken_;
    return got;
  }
  void restart() { taken_ = 0; }
  int taken() const { return taken_; }

 private:
  RecordSource& src_;
  int taken_ = 0;
};

// Reads the open coordinates file to its end (or until the table is full), one pair per
// successful read into rows 1, 2, ... of the table; records that do not read are passed over.
// Returns the pair count.
int read_coordinates(Io& io, const Variant& v, InFile& file, std::vector<Coord>& coords,
                     CoordState& state) {
  const std::string& format = state.read_format;
  const bool free_form = format.empty() || format[0] == '*' || format[0] == ' ';
  const int capacity = static_cast<int>(coords.size());
  Coord& held = state.held[static_cast<std::size_t>(v.dialog)];
  CountingSource src(file);
  int count = 0;
  for (;;) {
    src.restart();
    const ReadResult r = free_form ? read_free(src, held.lon, held.lat) : read(src, format, held.lon, held.lat);
    if (r.status == ReadResult::Status::kEnd) break;
    if (src.taken() == 0) {
      // A read that took no record (a read format that cannot be interpreted fails before
      // it takes one): pass over a record here, so that the loop always moves on.
      std::string passed;
      if (!src.next_record(passed)) break;
    }
    if (!r.ok()) continue;
    if (count >= capacity) {
      // The table is full: never store past it, and read no further.
      const std::string rows = std::to_string(capacity);
      io.con(worded("(/1x,'*** %W coordinates file holds more than ',a,"
                    "' pairs: only the first ',a,' are stored ***')", v),
             rows, rows);
      io.lst(worded("(/t10,'*** %W coordinates file holds more than ',a,"
                    "' pairs: only the first ',a,' are stored ***')", v),
             rows, rows);
      break;
    }
    coords[static_cast<std::size_t>(count)] = held;
    ++count;
  }
  return count;
}

void write_choice(Io& io, const Variant& v, const Choice& c) {
  const std::string_view code = one_char(c.digit);
  if (io.replay()) {
    io.con(worded(c.replay_console, v), code);
    io.lst(worded(c.replay_listing[0], v), code);
    io.lst(worded(c.replay_listing[1], v));
  } else {
    io.log_write(fmt(worded(c.log[0], v), code));
    io.log_write(fmt(worded(c.log[1], v)));
    io.lst(worded(c.listing[0], v), code);
    io.lst(worded(c.listing[1], v));
  }
}

char interactive(Io& io, const Variant& v, std::vector<Coord>& coords, std::string& file_name,
                 CoordState& state) {
  blank(file_name);
  char code = ' ';
  const std::string prompt = menu_prompt(v);
  const Step<char> source{
      .prompt = {prompt, 1, kStop},
      .conversion = "(i1)",
      .accept =
          [&v](char& c) {
            if (c == ' ') c = '0';
            return c == v.file_code || find_choice(v, c) != nullptr;
          },
      .log = {},
      .replay = {},
      .replayed = {},
  };
  ask(io, source, code);
  if (const Choice* c = find_choice(v, code)) {
    write_choice(io, v, *c);
    return code;
  }

  // The coordinates file: its name until it opens ("/" is a name here), then its read format.
  InFile file;
  const std::string name_prompt = worded("(/1x,'%W coordinates file name',t45,'==> ',$)", v);
  const Step<std::string> name{
      .prompt = {name_prompt, FILE_NAME_LENGTH, kNoSpecial},
      .conversion = {},
      .accept = [&file](std::string& n) { return file.open(n); },
      .log = {},
      .replay = {},
      .replayed = {},
  };
  ask(io, name, file_name);
  const std::string& shown = file_name;
  io.con(worded("(/1x,'%W coordinates file successfully opened: ',a)", v), shown);
  io.log_write(fmt(worded("(1x,'%W coords file:',t35,a)", v), file_name));
  io.lst(worded("(t10,'%W coordinates read from file: ',t55,a)", v), shown);

  const Step<std::string> format{
      .prompt = {"(/1x,'Data read format (* or <RET> = free form)',t45,'==> ',$)", FILE_NAME_LENGTH,
                 kNoSpecial},
      .conversion = {},
      .accept = {},
      .log = {},
      .replay = {},
      .replayed = {},
  };
  ask(io, format, state.read_format);
  if (is_blank(std::string_view(state.read_format).substr(0, 4))) {
    state.read_format[0] = '*';
    const std::string_view star = one_char(state.read_format[0]);
    io.log_write(fmt(worded("(1x,'%W coords read format:',t35,a,' Free Format Read')", v), star));
    io.lst(worded(v.file_listing.free, v), star);
  } else {
    io.log_write(fmt(worded("(1x,'%W coords read format:',t35,a)", v), state.read_format));
    io.lst(worded(v.file_listing.typed, v), state.read_format);
  }

  const bool free_form = state.read_format[0] == '*' || state.read_format[0] == ' ';
  const int count = read_coordinates(io, v, file, coords, state);
  if (free_form) {
    io.con(worded("(/1x,'%W coordinates read in: ',i5)", v), count);
  } else {
    io.con(worded("(/1x,'%W coordinates read in: ',i7)", v), count);
  }
  file.close();
  return v.file_code;
}

char replayed(Io& io, const Variant& v, std::vector<Coord>& coords, std::string& file_name,
              CoordState& state) {
  file_name.assign(FILE_NAME_LENGTH, ' ');
  replay_read(io, "(t35,a)", file_name);
  if (is_blank(std::string_view(file_name).substr(0, 3))) {
    const char digit = file_name[3] == ' ' ? '0' : file_name[3];
    if (const Choice* c = find_choice(v, digit)) {
      write_choice(io, v, *c);
      replay_skip(io);
      return digit;
    }
  }

  const std::string& shown = file_name;
  InFile file;
  if (!file.open(file_name)) {
    io.con(worded("(/1x,'*** Error opening %w lat-lon file: ',a)", v), shown);
    end_run(kStatusFailed);
  }
  io.con(worded("(/1x,'%W coordinates read from file: ',a)", v), shown);
  io.lst(worded(v.file_listing.replay_name, v), shown);

  state.read_format.assign(FILE_NAME_LENGTH, ' ');
  replay_read(io, "(t35,a)", state.read_format);
  if (is_blank(std::string_view(state.read_format).substr(0, 3))) {
    const std::string_view first = one_char(state.read_format[0]);
    io.con(worded("(1x,'%W coordinates format: ',a,' Free Format Read')", v), first);
    io.lst(worded(v.file_listing.replay_free, v), first);
  } else {
    io.con(worded("(1x,'%W coordinates format: ',a)", v), state.read_format);
    io.lst(worded("(t10,'%W coordinates format: ',t55,a/)", v), state.read_format);
  }

  const int count = read_coordinates(io, v, file, coords, state);
  io.con(worded("(/1x,'%W coordinates read in: ',i5)", v), count);
  file.close();
  return v.file_code;
}

char coordinate_dialog(Io& io, const Variant& v, std::vector<Coord>& coords, std::string& file_name,
                       CoordState& state) {
  if (file_name.size() != static_cast<std::size_t>(FILE_NAME_LENGTH)) file_name.resize(FILE_NAME_LENGTH, ' ');
  if (state.read_format.size() != static_cast<std::size_t>(FILE_NAME_LENGTH)) {
    state.read_format.resize(FILE_NAME_LENGTH, ' ');
  }
  return io.replay() ? replayed(io, v, coords, file_name, state)
                     : interactive(io, v, coords, file_name, state);
}

}  // namespace

char trcoords(Io& io, std::vector<Coord>& coords, std::string& file_name, CoordState& state) {
  return coordinate_dialog(io, kTree, coords, file_name, state);
}

char climcoords(Io& io, std::vector<Coord>& coords, std::string& file_name, CoordState& state) {
  return coordinate_dialog(io, kClimateVariant, coords, file_name, state);
}

char seriescoords(Io& io, std::vector<Coord>& coords, std::string& file_name, CoordState& state) {
  return coordinate_dialog(io, kSeriesVariant, coords, file_name, state);
}

char casecoords(Io& io, std::vector<Coord>& coords, std::string& file_name, CoordState& state) {
  return coordinate_dialog(io, kCasewiseVariant, coords, file_name, state);
}

}  // namespace lunvo
