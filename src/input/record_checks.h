#pragma once
// Checks that the readers make on records they have read as before, so that a record whose
// values may be wrong is named to the user: a record whose year is not the one its place
// implies, and a record too short for its layout, whose missing fields read as zeros.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/layout.h"
#include "common/sink.h"

namespace lunvo {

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

// The records that one read took, each filled as above, as a source to read them again.
class FilledRecords : public RecordSource {
 public:
  FilledRecords(std::span<const std::string> records, std::size_t length);
  bool next_record(std::string& record) override;
  // The records read so far: after a failed read, the last of them holds the field that failed.
  std::size_t taken() const { return next_; }

 private:
  std::vector<std::string> records_;
  std::size_t next_ = 0;
};

// The 1-based number of the value whose field first fails to read when `record` is read under
// `layout` into one integer and `reals` reals: 0 for the integer, k for the k-th real; -1
// when no single field is to blame (the layout itself, or the record as a whole).
int first_unreadable_field(std::string_view record, std::string_view layout, int reals);

}  // namespace lunvo
