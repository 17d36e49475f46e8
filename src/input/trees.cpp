// The tree-ring reader: ring widths (data type option 1) and indices (option 2), one series
// after the other, each in the Tucson decade layout or as a series block. Each series is named
// from its id and header, given its header coordinates when the coordinate source code asks
// for them, and listed; then the full common period is settled with the user and the series
// that cover it are kept, in input order.
//
// Guards of this reader:
// - a series without values (its first field is the end value, or a block count of 0) is
//   passed over and takes no number; only the end of the file ends the reading;
// - a file without any series reports 0 series read and returns no variables and no years,
//   without the common-period question; its default answer is logged all the same, so that
//   the replay, which reads the answer before the file, ends the same way;
// - a degrees field of "-0" keeps its sign: -0 degrees 30 minutes is -0.5;
// - the new first and last year are logged together once both are accepted, so that a back
//   answer at the last year leaves no line in the log;
// - a header whose coordinate fields are all blank, or a series left without a header line
//   where a blank record stood before its records, gives the position 0, 0: the series is named
//   in a "***" line with those lines (a lost or blanked header line, or a shifted one when the
//   second text line is the header).
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/dialogue.h"
#include "common/files.h"
#include "common/layout.h"
#include "common/run_end.h"
#include "common/text.h"
#include "input/readers.h"
#include "input/trrw.h"

namespace lunvo {
namespace {

constexpr std::string_view kTreeCoordsName = "lunvoOSX_tree_coords.txt";

// The common-period answers: the question's letter and, after "N" or "n", the new years.
struct PeriodAnswers {
  char okay = 'y';
  int first = 0;
  int last = 0;
  bool changed() const { return is_letter(okay, 'N'); }
};

const Step<char> kPeriodOkay{
    .prompt = {"(/1x,'Is this common period okay? y/n',t45,'==> ',$)", 1, kStop},
    .conversion = {},
    .accept =
        [](char& c) {
          if (c == ' ') c = 'y';
          return true;
        },
    .log = "(1x,'Common period okay:',t38,a)",
    .replay = "(T38,A)",
    .replayed =
        [](char& c) {
          if (c == ' ') c = 'y';
        },
};

const Step<int> kNewFirstYear{
    .prompt = {"(t5,'New first year',t45,'==> ',$)", 4, kStop},
    .conversion = "(i4)",
    .accept = {},
    .log = "(1x,'new first year:',t35,i4)",
    .replay = "(T35,I4)",
    .replayed = {},
};

const Step<int> kNewLastYear{
    .prompt = {"(t5,'New last year',t45,'==> ',$)", 4, kStop | kBack},
    .conversion = "(i4)",
    .accept = {},
    .log = "(1x,'New last year:',t35,i4)",
    .replay = "(T35,I4)",
    .replayed = {},
};

// Asks (or replays) whether the period is okay and, after "N" or "n", the new years. "B" at
// the new last year asks the new first year again; the two years are logged together.
PeriodAnswers ask_period(Io& io) {
  PeriodAnswers a;
  ask(io, kPeriodOkay, a.okay);
  if (!a.changed()) return a;
  LogGroup years(io);
  for (;;) {
    years.clear();
    ask(io, kNewFirstYear, a.first, &years);
    if (ask(io, kNewLastYear, a.last, &years) == Reply::kBack) continue;
    years.commit();
    return a;
  }
}

// Decimal degrees of a degrees and minutes pair; the sign of the degrees field counts also
// when the degrees are 0 ("-0" and minutes 30 is -0.5).
float decimal_degrees(float degrees, float minutes) {
  return std::signbit(degrees) ? degrees - minutes / 60.0f : degrees + minutes / 60.0f;
}

// The position of a series from the fixed columns of its header.
Coord header_coordinates(const std::string& header, char coord_code, const InFile& file) {
  const std::string_view layout = coord_code == '1' ? "(t35,f3.0,t39,f2.0,t43,f4.0,t48,f2.0)"
                                                    : "(t47,f3.0,f2.0,f4.0,f2.0)";
  float lat_degrees = 0.0f;
  float lat_minutes = 0.0f;
  float lon_degrees = 0.0f;
  float lon_minutes = 0.0f;
  const ReadResult r = convert(header, layout, lat_degrees, lat_minutes, lon_degrees, lon_minutes);
  if (!r.ok()) input_error(r.message, "reading the coordinates of a series header of", file.name());
  return Coord{decimal_degrees(lon_degrees, lon_minutes), decimal_degrees(lat_degrees, lat_minutes)};
}

// True when every coordinate field of the header is blank: its coordinates read as 0.
bool coordinates_blank(const std::string& header, char coord_code) {
  // 1-based first and last columns of the Varn fields; the ITRDB fields are columns 47-57.
  constexpr std::array<std::pair<std::size_t, std::size_t>, 4> kVarn{{{35, 37}, {39, 40}, {43, 46}, {48, 49}}};
  const auto blank_in = [&header](std::size_t from, std::size_t to) {
    for (std::size_t c = from; c <= to && c <= header.size(); ++c) {
      if (header[c - 1] != ' ' && header[c - 1] != '\t') return false;
    }
    return true;
  };
  if (coord_code == '1') {
    return std::all_of(kVarn.begin(), kVarn.end(), [&](const auto& f) { return blank_in(f.first, f.second); });
  }
  return blank_in(47, 57);
}

// A series whose header coordinates read as 0 because its header holds none, or because it has
// no header where a blank record stood before its records, is named with those lines: a
// blank, lost or shifted header line gives the series the position 0, 0.
void check_header_coordinates(Io& io, const TreeSeries& s, char coord_code) {
  if (s.header_line == 0) {
    if (s.blank_before_header == 0) return;  // a series without header lines
    io.con("(1x,'*** ',a,': no header line, a blank record stands at line ',a,': its coordinates read as 0')",
           series_label(s), std::to_string(s.blank_before_header));
    io.lst("(t10,'*** ',a,': no header line, a blank record stands at line ',a,': its coordinates read as 0')",
           series_label(s), std::to_string(s.blank_before_header));
    return;
  }
  if (!coordinates_blank(s.header, coord_code)) return;
  if (s.blank_before_header == 0) {
    io.con("(1x,'*** ',a,': its header (line ',a,') holds no coordinates: they read as 0')", series_label(s),
           std::to_string(s.header_line));
    io.lst("(t10,'*** ',a,': its header (line ',a,') holds no coordinates: they read as 0')", series_label(s),
           std::to_string(s.header_line));
  } else {
    io.con("(1x,'*** ',a,': its header (line ',a,') holds no coordinates, a blank record stands at line ',a,"
           "': they read as 0')",
           series_label(s), std::to_string(s.header_line), std::to_string(s.blank_before_header));
    io.lst("(t10,'*** ',a,': its header (line ',a,') holds no coordinates, a blank record stands at line ',a,"
           "': they read as 0')",
           series_label(s), std::to_string(s.header_line), std::to_string(s.blank_before_header));
  }
}

void write_tree_coords(const DataSet& ds, int series) {
  OutFile out;
  out.create(kTreeCoordsName);
  out.put("('     Lon     Lat    Series headers')");
  for (int k = 1; k <= series; ++k) {
    const std::size_t at = static_cast<std::size_t>(k - 1);
    out.put("(f9.2,f8.2,3x,a)", ds.coords[at].lon, ds.coords[at].lat, ds.names[at]);
  }
  out.close();
}

}  // namespace

void trees(Io& io, DataSet& ds, MatView work, InFile& file, char coord_code) {
  const int row_capacity = ds.row_capacity();
  const int col_capacity = ds.col_capacity();
  const TrrwMode mode = ds.type == kTreeIndices ? TrrwMode::IR : TrrwMode::MR;
  const bool header_coords = coord_code == '1' || coord_code == '2';

  // A replay reads the common-period answers before the data file.
  PeriodAnswers answers;
  if (io.replay()) answers = ask_period(io);

  // Read every series; column k of the data holds series k from its first year on.
  TreeSeries s;
  const std::size_t room = static_cast<std::size_t>(work.ld) * static_cast<std::size_t>(work.cols);
  s.values = std::span<float>(work.data, room);
  s.counter = 0;
  std::vector<int> first_years;
  std::vector<int> last_years;
  int latest_first = -9999;
  int earliest_last = 9999;
  int series = 0;
  for (;;) {
    trrw(io, s, file, mode, coord_code);
    if (s.count == kEndOfFile) break;
    if (s.count == 0) {
      --s.counter;  // a series without values is passed over and takes no number
      continue;
    }
    const int k = s.counter;
    if (k > col_capacity) {
      fail_with(io, "(/t5,'*** Number of series exceeds maximum allowed (',i5,') ***'/)", "(/t10,'*** Number of series exceeds maximum allowed (',i5,') ***'/)", col_capacity);
    }
    series = k;
    const std::size_t at = static_cast<std::size_t>(k - 1);

    std::string& name = ds.names[at];
    name.assign(NAME_LENGTH, ' ');
    put_at(name, 1, s.id);
    put_at(name, 10, std::string_view(s.header).substr(0, NAME_LENGTH - 9));
    if (header_coords) {
      ds.coords[at] = header_coordinates(s.header, coord_code, file);
      check_header_coordinates(io, s, coord_code);
    }

    int first = s.first_year;
    int count = s.count;
    const int last = first + count - 1;
    io.lst("(t10,i3,2x,a,3i6,' Years',2x,a71)", k, s.id, first, last, count, s.header);

    // A series longer than the data matrix keeps its last years.
    if (count > row_capacity) {
      io.con("(/t5,'*** Series length ',i4,' exceeds maximum allowed (',i4,') ***'/"
             "t13,'*** Only the last ',i4,' years are saved ***'/)",
             count, row_capacity, row_capacity);
      first = last - row_capacity + 1;
      count = row_capacity;
    }
    const std::size_t skip = static_cast<std::size_t>(s.count - count);
    for (int i = 1; i <= count; ++i) ds.data(i, k) = s.values[skip + static_cast<std::size_t>(i - 1)];

    first_years.push_back(first);
    last_years.push_back(last);
    latest_first = std::max(latest_first, first);
    earliest_last = std::min(earliest_last, last);
  }

  if (header_coords) write_tree_coords(ds, series);
  io.con("(/1x,'Number of tree-ring series read: ',i5)", series);
  if (series == 0) {
    // Nothing to settle a period on: no variables and no years go back. The question is not
    // asked, but its default answer is logged, since a replay reads it before the file.
    if (!io.replay()) io.log_write(fmt(kPeriodOkay.log, one_char(answers.okay)));
    ds.first_year = 0;
    ds.years = 0;
    ds.vars = 0;
    return;
  }
  int period_first = latest_first;
  int period_last = earliest_last;
  int years = period_last - period_first + 1;
  io.con("(1x,'Full common period: ',t27,i4,'-',i4,2x,i4,' years')", period_first, period_last, years);

  if (!io.replay()) answers = ask_period(io);
  if (answers.changed()) {
    period_first = answers.first;
    period_last = answers.last;
    years = period_last - period_first + 1;
  }
  io.con("(1x,'Selected common period: 't27,i4,'-',i4,2x,i4,' years')", period_first, period_last, years);

  // Keep the series that cover the period, in input order: the m-th kept series moves to
  // column m with its name and coordinates, its values of the period in rows 1 to years.
  io.con("(/1x,'Tree-ring series retained for modeling:')");
  io.lst("(/t10,'Tree-ring series retained for modeling:'/)");
  int kept = 0;
  for (int j = 1; j <= series; ++j) {
    const std::size_t at = static_cast<std::size_t>(j - 1);
    if (first_years[at] > period_first || last_years[at] < period_last) continue;
    ++kept;
    const int offset = period_first - first_years[at];  // 0 or more: rows move up, never down
    for (int i = 1; i <= years; ++i) ds.data(i, kept) = ds.data(i + offset, j);
    const std::size_t to = static_cast<std::size_t>(kept - 1);
    if (to != at) {
      ds.names[to] = ds.names[at];
      ds.coords[to] = ds.coords[at];
    }
    io.con("(2i5,2i6,3x,a)", kept, j, period_first, period_last, ds.names[to]);
    io.lst("(t10,2i5,2i6,3x,a)", kept, j, period_first, period_last, ds.names[to]);
  }

  if (ds.type == kTreeIndices) {
    io.lst("(/t10,'Tree-ring data type:',t45,'ring indices')");
  } else {
    io.lst("(/t10,'Tree-ring data type:',t45,'ring widths')");
  }
  io.lst("(t10,'Data format:',t45,'tucson trl')");
  io.lst("(t10,'Common first year:',t45,i4)", period_first);
  io.lst("(t10,'Common last year:',t45,i4)", period_last);
  io.lst("(t10,'Number of years:',t45,i4)", years);
  io.lst("(t10,'Number of series:',t45,i4)", kept);

  ds.first_year = period_first;
  ds.years = years;
  ds.vars = kept;
}

}  // namespace lunvo
