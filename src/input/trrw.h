#pragma once
// One tree-ring series in the Tucson decade layouts: `trrw` reads a series (ring widths "MR",
// indices "IR") or writes one ("MW", "IW"); `datar` reads a '#'-flagged series block, a series
// with a record layout of its own.
#include <cstddef>
#include <span>
#include <string>

#include "common/files.h"
#include "common/io.h"

namespace lunvo {

// The value count and the series counter at the end of the data file.
inline constexpr int kEndOfFile = -999;

inline constexpr int SERIES_ID_LENGTH = 8;
inline constexpr int TREE_RECORD_LENGTH = 80;  // records are read as 80 characters of text
inline constexpr int MAX_TEXT_LINES = 25;      // text lines allowed in one series

enum class TrrwMode {
  MR,  // read ring widths:  "(A,T9,I4,10I6)", values x 0.01, end value 999
  IR,  // read indices:      "(A,T7,I4,10(I4,I3))", values x 0.001, end value 9990 or more
  MW,  // write ring widths
  IW,  // write indices with their sample counts
};

// A series as `trrw` and `datar` hand it over.
struct TreeSeries {
  std::string id = std::string(SERIES_ID_LENGTH, ' ');
  int first_year = 0;
  int count = 0;                   // values held, or kEndOfFile
  std::span<float> values;         // read: the room for the values; write: the values
  std::span<const float> samples;  // write mode "IW" only: sample count per value
  int counter = 0;                 // raised by 1 per read, kEndOfFile at the end of the file
  std::string header = std::string(TREE_RECORD_LENGTH, ' ');  // the series' header text line
  // Lines of the data file (1-based, 0 for none) that a read leaves for the checks of the
  // caller: the header's, and that of a blank record met before the header (before the first
  // decade record when the series has no header).
  std::size_t header_line = 0;
  std::size_t blank_before_header = 0;
  // The record that held the end value of the series read last, and its line: a next series
  // that begins with the same record right after it begins with a doubled record.
  std::string end_record;
  std::size_t end_line = 0;
};

// "Series 3 ABC01": the series counter and its id without trailing blanks, for its warnings.
std::string series_label(const TreeSeries& s);

// Reads the next series of the file (mode MR or IR). Text lines before and among the decade
// records are counted (at most 25); the first one, or the second one for coordinate source
// code '2', becomes the header. Blank records are passed over. A series whose first field is
// the end value comes back with count 0; at the end of the file count and counter are
// kEndOfFile and a series the end interrupted is dropped. A series that would not fit in
// `values` ends the run with a "***" message.
//
// Records that may have lost or moved values are named by their line in a "***" line on
// console and listing, and the series is read on as before: a record out of step (a text line
// or a blank record after the first decade record, a decade record whose year is not the one
// its place implies; a blank record that leaves the series without its end value at the end of
// the file), a record that lacks columns of values it holds, a first decade record that begins
// a decade right after an unreadable or blank record (the record of the first years may be
// lost), and a series that begins with a repeat of the record that ended the series before.
// Each series is named at most once for its years and once for a record that lacks columns.
void trrw(Io& io, TreeSeries& s, InFile& file, TrrwMode mode, char coord_code);

// Writes the series (values, count, first year, id) in the decade layout of mode MW or IW.
// Nothing is written for a count below 1.
void trrw(Io& io, const TreeSeries& s, OutFile& file, TrrwMode mode);

// Reads a series block from its '#' record on: the block title (the last record that does not
// begin with "N" and two blanks), the count record "(2(2X,I8),T23,A)" and the values under the
// count record's layout. `title` holds the '#' record on entry. At the end of the file before
// the count record the count is kEndOfFile. A value read that fails shows its message and
// leaves the count at the values actually read.
void datar(Io& io, std::string& title, TreeSeries& s, InFile& file);

}  // namespace lunvo
