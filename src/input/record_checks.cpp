#include "input/record_checks.h"

#include <algorithm>
#include <string>

namespace lunvo {
namespace {

// No numeric field reads this character.
constexpr char kFill = '?';

}  // namespace

void warn_misdated(Sink& out, std::string_view who, long long due, std::optional<long long> year, std::size_t line) {
  const std::string at = std::to_string(line);
  if (year) {
    out.con("(1x,'*** ',a,': record of ',a,' (line ',a,') stands at ',a,'; later years may be misdated')", who,
            std::to_string(*year), at, std::to_string(due));
    out.lst("(t10,'*** ',a,': record of ',a,' (line ',a,') stands at ',a,'; later years may be misdated')", who,
            std::to_string(*year), at, std::to_string(due));
  } else {
    out.con("(1x,'*** ',a,': unreadable record (line ',a,') at ',a,'; later years may be misdated')", who, at,
            std::to_string(due));
    out.lst("(t10,'*** ',a,': unreadable record (line ',a,') at ',a,'; later years may be misdated')", who, at,
            std::to_string(due));
  }
}

std::string filled_record(std::string_view record, std::size_t length) {
  const std::size_t end = record.find_last_not_of(" \t");
  std::string r(record.substr(0, end == std::string_view::npos ? 0 : end + 1));
  r.resize(std::max(length, record.size()), kFill);
  return r;
}

FilledRecords::FilledRecords(std::span<const std::string> records, std::size_t length) {
  records_.reserve(records.size());
  for (const std::string& r : records) records_.push_back(filled_record(r, length));
}

bool FilledRecords::next_record(std::string& record) {
  if (next_ >= records_.size()) return false;
  record = records_[next_++];
  return true;
}

int first_unreadable_field(std::string_view record, std::string_view layout, int reals) {
  int year = 0;
  std::vector<float> values(static_cast<std::size_t>(std::max(reals, 0)));
  // A read with fewer items stops after its last item: the first count that fails names the
  // field.
  if (!convert(record, layout, year).ok()) return 0;
  for (int k = 1; k <= reals; ++k) {
    if (!convert(record, layout, year, std::span<float>(values.data(), static_cast<std::size_t>(k))).ok()) {
      return k;
    }
  }
  return -1;
}

}  // namespace lunvo
