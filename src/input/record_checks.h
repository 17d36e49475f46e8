#pragma once
// Checks that the readers make on records they have read as before, so that a record whose
// values may be wrong is named to the user: a record whose year is not the one its place
// implies, and a record too short for its layout, whose missing fields read as zeros.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/files.h"
#include "common/layout.h"
#include "common/sink.h"

namespace lunvo {

// A record of blanks only (an empty line included).
inline bool is_blank_record(std::string_view record) {
  return record.find_first_not_of(" \t") == std::string_view::npos;
}

// The data file as one read of values takes it: a blank record from which the read is to take
// a value field is passed over (read as values it would be a record of zeros, and the values
// after it would come one record late), while a record that a slash of the layout takes and
// leaves without reading a field from it is taken as it comes, blank or not (a file written
// with an empty line after each record is read with a layout such as "(6F8.1/)"). The records
// taken, their lines and the lines of the blank records passed over are kept, so that the
// reader can name them.
class ValueRecords : public RecordSource {
 public:
  explicit ValueRecords(InFile& file) : file_(file) {}
  bool next_record(std::string& record) override;
  bool value_record(std::string& record) override;

  const std::vector<std::string>& records() const { return records_; }
  const std::vector<std::size_t>& lines() const { return lines_; }
  // Per record taken: whether the read took a value field from it (false for a record that a
  // slash took and left).
  const std::vector<bool>& valued() const { return valued_; }
  const std::vector<std::size_t>& blank_lines() const { return blank_lines_; }

 private:
  InFile& file_;
  std::vector<std::string> records_;
  std::vector<std::size_t> lines_;
  std::vector<bool> valued_;
  std::vector<std::size_t> blank_lines_;
};

// The records that a layout's slashes take without reading a value from them, followed from one
// read to the next. In a file written with an empty line after each record, read with a layout
// such as "(6F8.1/)", they are all blank; one that is not blank where those before it were may
// be a record of values that a missing empty line has put in the place of one, and the records
// after it are then a record late. A layout whose slash takes a record of other text from the
// first (a comment line after each case) is not judged.
class SkippedRecords {
 public:
  // The lines of the records of the read that a slash took, not blank, while every one taken
  // before them was blank.
  std::vector<std::size_t> unexpected(const ValueRecords& taken);

 private:
  std::size_t blank_ = 0;  // blank records taken so far
  bool text_ = false;      // the first record taken was not blank: the layout skips text
};

// Calls `in_a` for each line of `a` and `in_b` for each line of `b` (both in ascending order), in
// the order of the lines: the "***" lines of one read then follow the file.
template <class A, class B>
void in_line_order(std::span<const std::size_t> a, std::span<const std::size_t> b, A&& in_a, B&& in_b) {
  for (std::size_t i = 0, j = 0; i < a.size() || j < b.size();) {
    if (j == b.size() || (i < a.size() && a[i] < b[j])) {
      in_a(a[i++]);
    } else {
      in_b(b[j++]);
    }
  }
}

// The next record that is not blank and its line, the file left where it stands; none when
// only blank records follow.
std::optional<std::pair<std::string, std::size_t>> next_filled_record(InFile& file);

// The number of records a read under `layout` takes before the first one it reads a field
// from: those its leading slashes take as they come ("(/6F8.1)": 1). 0 for a layout that
// reads no field.
std::size_t records_before_values(std::string_view layout);

// Records of one kind that a reader met after the first of them, which it named where it
// stood: counted, and named together by their first and last line at the end.
struct LaterLines {
  int count = 0;
  std::size_t first = 0;
  std::size_t last = 0;
  void add(std::size_t line) {
    if (count++ == 0) first = line;
    last = line;
  }
};

// The line that counts the records of one kind met after the first, which was named where it
// stood: `name(one, line)` for a single record, `name(many, count, first line, last line)` for
// several, every item a text; none when no later record was met.
template <class Name>
void name_later_lines(const LaterLines& later, std::string_view one, std::string_view many, Name&& name) {
  if (later.count == 1) {
    name(one, std::to_string(later.first));
  } else if (later.count > 1) {
    name(many, std::to_string(later.count), std::to_string(later.first), std::to_string(later.last));
  }
}

// Records of one kind that a reader names: the first where it stands, the later ones counted
// and named together by their first and last line at the end.
struct NamedOnce {
  bool named = false;
  LaterLines later;
  // True for the first record, to be named where it stands; a later one is counted.
  bool first(std::size_t line) {
    if (named) {
      later.add(line);
      return false;
    }
    named = true;
    return true;
  }
};

// The records of a data series lost their step: the record at `line` of the data file carries
// `year` where its place implies `due`, or (no year) does not read and stands at `due`. The
// values after it take the years of their place. One "***" line on console and listing, naming
// `who` (e.g. "Series 1 ABC01") and the record's line.
void warn_misdated(Sink& out, std::string_view who, long long due, std::optional<long long> year, std::size_t line);

// A record with the columns after its last non-blank character filled, up to `length`
// columns (or its own length when that is longer), with a character that no numeric field
// accepts. Reading it under a layout fails exactly when reading the record itself takes a
// numeric field, or a part of one, from past the end of its text: a field that reads blanks
// there, so a number that reads as zero.
std::string filled_record(std::string_view record, std::size_t length);

// A value that a record of a read lacks: the record is short.
struct LackingValue {
  std::size_t value = 0;   // 1-based among the reals read; 0: the integer read before them
  std::size_t record = 0;  // 1-based among the records the read took
  bool cut = false;        // the record ends inside the value, which reads as a part of itself
};

// A value as a "***" line shows what it reads as: its shortest decimal text ("0.7", "-12.5").
std::string value_text(float value);

// The first record of a read that lacks a value, and the value, given the records the read
// took, its layout and the values it gave (`integer`: the integer read before the reals, when
// the read has one); none when the records hold every value. A record lacks a value
//   whose field lies wholly past the record's text: the field reads blanks, so the value reads
//     as zero;
//   whose field holds the record's last characters, goes on past the text and holds blanks
//     before its text: a value written at the right of its field, cut; it reads a part of
//     itself.
// A value written at the left of its field ("2" and blanks under F5.0, which reads as 2), its
// blanks before it (if any) in the field before, is not lacking. The first value lacking in
// the order of the read is named.
// The records are read again with the columns after their text filled with the digit 1, up to
// `length` columns (or their own length when that is longer): a value that reads otherwise
// took its field, or a part of it, from past the record's text. Of those read as zero, one
// that reads as before when the last character of each record's text is changed to another
// digit lies wholly past the text. A field holds blanks before its text when a digit written
// in one of those columns changes its value. A field taken from further out than `length`,
// past a gap of blanks, is not seen; a fill that makes a number too large for its field leaves
// the check undone.
std::optional<LackingValue> first_lacking_value(std::span<const std::string> records, std::string_view layout,
                                                std::span<const float> values, std::size_t length,
                                                std::optional<int> integer = std::nullopt);

// The 1-based number of the value whose field first fails to read when `record` is read under
// `layout` into one integer and `reals` reals: 0 for the integer, k for the k-th real; -1
// when no single field is to blame (the layout itself, or the record as a whole).
int first_unreadable_field(std::string_view record, std::string_view layout, int reals);

}  // namespace lunvo
