#pragma once
// One tree-ring series in the Tucson decade layouts: `trrw` reads a series (ring widths "MR",
// indices "IR") or writes one ("MW", "IW"); `datar` reads a '#'-flagged series block, a series
// with a record layout of its own.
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
};

// Reads the next series of the file (mode MR or IR). Text lines before and among the decade
// records are counted (at most 25); the first one, or the second one for coordinate source
// code '2', becomes the header. Blank records are passed over. A text line after the first
// decade record, or a decade record whose year is not the one its place implies, is named once
// per series in a "***" line on console and listing; the series is read on as before. A series whose first field is
// the end value comes back with count 0; at the end of the file count and counter are
// kEndOfFile and a series the end interrupted is dropped. A series that would not fit in
// `values` ends the run with a "***" message.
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
