#include "input/record_checks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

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

bool ValueRecords::next_record(std::string& record) {
  if (!file_.next_record(record)) return false;
  records_.push_back(record);
  lines_.push_back(file_.position());
  valued_.push_back(false);
  return true;
}

bool ValueRecords::value_record(std::string& record) {
  // The record the read is about to take a value from is the last one taken.
  while (is_blank_record(record)) {
    blank_lines_.push_back(lines_.back());
    records_.pop_back();
    lines_.pop_back();
    valued_.pop_back();
    if (!next_record(record)) return false;
  }
  valued_.back() = true;
  return true;
}

std::vector<std::size_t> SkippedRecords::unexpected(const ValueRecords& taken) {
  std::vector<std::size_t> lines;
  for (std::size_t r = 0; r < taken.records().size(); ++r) {
    if (taken.valued()[r]) continue;
    if (is_blank_record(taken.records()[r])) {
      ++blank_;
    } else if (blank_ == 0) {
      text_ = true;
    } else if (!text_) {
      lines.push_back(taken.lines()[r]);
    }
  }
  return lines;
}

namespace {

// Empty records for a read to take, up to the one it is to read a field from, where the read
// ends.
class LeadingRecords : public RecordSource {
 public:
  bool next_record(std::string& record) override {
    record.clear();
    ++taken_;
    return true;
  }
  bool value_record(std::string&) override {
    reached_ = true;
    return false;
  }
  std::size_t before_values() const { return reached_ ? taken_ - 1 : 0; }

 private:
  std::size_t taken_ = 0;
  bool reached_ = false;
};

}  // namespace

std::size_t records_before_values(std::string_view layout) {
  LeadingRecords records;
  float value = 0.0f;
  read(records, layout, value);
  return records.before_values();
}

std::optional<std::pair<std::string, std::size_t>> next_filled_record(InFile& file) {
  const std::size_t at = file.position();
  std::optional<std::pair<std::string, std::size_t>> next;
  std::string record;
  while (file.next_record(record)) {
    if (!is_blank_record(record)) {
      next.emplace(record, file.position());
      break;
    }
  }
  file.seek(at);
  return next;
}

std::string filled_record(std::string_view record, std::size_t length) {
  const std::size_t end = record.find_last_not_of(" \t");
  std::string r(record.substr(0, end == std::string_view::npos ? 0 : end + 1));
  r.resize(std::max(length, record.size()), kFill);
  return r;
}

namespace {

// The records of a read held in memory, read again in order. For each record taken it keeps
// the number of reals stored before it: a read stores its values in order, and the reals hold
// NaN before the read (no field reads as NaN).
class HeldRecords : public RecordSource {
 public:
  HeldRecords(const std::vector<std::string>& records, std::span<const float> values)
      : records_(records), values_(values) {}

  bool next_record(std::string& record) override {
    if (next_ >= records_.size()) return false;
    while (stored_ < values_.size() && !std::isnan(values_[stored_])) ++stored_;
    starts_.push_back(stored_);
    record = records_[next_++];
    return true;
  }
  const std::vector<std::size_t>& starts() const { return starts_; }

 private:
  const std::vector<std::string>& records_;
  std::span<const float> values_;
  std::vector<std::size_t> starts_;
  std::size_t next_ = 0;
  std::size_t stored_ = 0;
};

// One read of held records: the values it gave, and the number of reals stored before each
// record it took.
struct Reading {
  bool ok = false;
  int integer = 0;
  std::vector<float> values;
  std::vector<std::size_t> starts;

  // The 1-based record that holds the k-th real (1-based): the last one taken while at most
  // k - 1 reals were stored.
  std::size_t record_of(std::size_t k) const {
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), k - 1) - starts.begin());
  }
};

Reading read_held(const std::vector<std::string>& records, std::string_view layout, std::size_t reals,
                  bool with_integer) {
  Reading r;
  r.values.assign(reals, std::numeric_limits<float>::quiet_NaN());
  HeldRecords source(records, r.values);
  const std::span<float> values(r.values);
  r.ok = (with_integer ? read(source, layout, r.integer, values) : read(source, layout, values)).ok();
  r.starts = source.starts();
  return r;
}

// Where a record's text ends (0: a blank record), where its last word begins (0: in the
// record's first column), and where the blanks before that word begin (0: no text stands
// before them).
struct TextEnd {
  std::size_t end = 0;
  std::size_t word = 0;
  std::size_t gap = 0;
};

TextEnd text_end(std::string_view record) {
  TextEnd t;
  const std::size_t last = record.find_last_not_of(" \t");
  if (last == std::string_view::npos) return t;
  t.end = last + 1;
  const std::size_t blank = record.find_last_of(" \t", last);
  if (blank == std::string_view::npos) return t;
  t.word = blank + 1;
  const std::size_t text = record.find_last_not_of(" \t", blank);
  t.gap = text == std::string_view::npos ? 0 : text + 1;
  return t;
}

// The first value of the read that lies wholly past its record's text (see the header): the
// values read as zero that the fill changes, read again with the last character of each
// record's text changed; one that reads as with the fill is past the text.
std::optional<LackingValue> wholly_past(std::vector<std::string> ones, std::span<const TextEnd> ends,
                                        std::string_view layout, std::span<const float> values,
                                        std::optional<int> integer, const Reading& filled) {
  // Item 0 is the integer (when the read has one), item k the k-th real.
  const auto zero_past_text = [&](std::size_t k) {
    if (k == 0) return *integer == 0 && filled.integer != *integer;
    return values[k - 1] == 0.0f && filled.values[k - 1] != values[k - 1];
  };
  std::size_t k = integer ? 0 : 1;
  while (k <= values.size() && !zero_past_text(k)) ++k;
  if (k > values.size()) return std::nullopt;
  for (std::size_t i = 0; i < ones.size(); ++i) {
    if (ends[i].end == 0) continue;  // a blank record: no field holds its text
    char& last = ones[i][ends[i].end - 1];
    last = last == '1' ? '2' : '1';
  }
  const Reading changed = read_held(ones, layout, values.size(), integer.has_value());
  if (!changed.ok) return std::nullopt;
  for (; k <= values.size(); ++k) {
    if (!zero_past_text(k)) continue;
    if (k == 0 && changed.integer == filled.integer) {
      // The integer is the layout's first data field: a read of no items takes the records up
      // to the one that holds it, and stops there.
      HeldRecords up_to(ones, {});
      read(up_to, layout);
      return LackingValue{0, up_to.starts().size()};
    }
    if (k > 0 && changed.values[k - 1] == filled.values[k - 1]) return LackingValue{k, changed.record_of(k)};
  }
  return std::nullopt;
}

// The first record whose text ends inside a value written at the right of its field: the
// field holds blanks before its text, and goes on past the record's text. Its value, the first
// real of the record that the fill changes, is the one named. A field whose text begins in its
// first column, or whose blanks before its text belong to the field before it (values written
// at the left of their fields), is not cut. A field's blank columns are found by writing a
// digit in them, the record's last word and the columns after it all written as the digit 1
// (so that the field reads digits alone): first in the first blank column after the text
// before the last word (the record's first column when no text stands before it), then, when
// no field of the record takes that column, in the column just before the last word.
std::optional<LackingValue> cut_field(const std::vector<std::string>& ones, std::span<const TextEnd> ends,
                                      std::string_view layout, std::span<const float> values,
                                      std::optional<int> integer, const Reading& filled) {
  const std::size_t n = ones.size();
  // Each record's first real that the fill changes (0: none), and whether it is cut: unknown
  // until a probe tells.
  std::vector<std::size_t> crossing(n, 0);
  for (std::size_t k = 1; k <= values.size(); ++k) {
    const std::size_t r = filled.record_of(k);
    if (crossing[r - 1] == 0 && filled.values[k - 1] != values[k - 1]) crossing[r - 1] = k;
  }
  enum class Cut { kNo, kYes, kUnknown };
  std::vector<Cut> cut(n, Cut::kNo);
  std::vector<std::string> digits = ones;  // the records judged, their last word written as 1s
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (crossing[i] == 0 || ends[i].word == 0) continue;
    cut[i] = Cut::kUnknown;
    std::fill(digits[i].begin() + static_cast<std::ptrdiff_t>(ends[i].word),
              digits[i].begin() + static_cast<std::ptrdiff_t>(ends[i].end), '1');
    any = true;
  }
  if (!any) return std::nullopt;
  const bool with_integer = integer.has_value();
  const Reading base = read_held(digits, layout, values.size(), with_integer);
  if (!base.ok) return std::nullopt;
  const auto probe = [&](const auto& column) {
    std::vector<std::string> probed = digits;
    for (std::size_t i = 0; i < n; ++i) {
      if (cut[i] == Cut::kUnknown) probed[i][column(ends[i])] = '1';
    }
    return read_held(probed, layout, values.size(), with_integer);
  };
  const auto changed = [&](const Reading& probed, std::size_t k) { return probed.values[k - 1] != base.values[k - 1]; };
  const Reading first = probe([](const TextEnd& t) { return t.gap; });
  if (!first.ok) return std::nullopt;
  // The records in which the probe changed a real other than the crossing one.
  std::vector<bool> others(n, false);
  for (std::size_t k = 1; k <= values.size(); ++k) {
    const std::size_t r = filled.record_of(k);
    if (k != crossing[r - 1] && changed(first, k)) others[r - 1] = true;
  }
  bool unknown = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (cut[i] != Cut::kUnknown) continue;
    if (changed(first, crossing[i])) {
      cut[i] = Cut::kYes;
    } else if (others[i] || ends[i].word - 1 == ends[i].gap) {
      cut[i] = Cut::kNo;
    } else {
      unknown = true;
    }
  }
  if (unknown) {
    const Reading second = probe([](const TextEnd& t) { return t.word - 1; });
    for (std::size_t i = 0; i < n; ++i) {
      if (cut[i] == Cut::kUnknown) cut[i] = second.ok && changed(second, crossing[i]) ? Cut::kYes : Cut::kNo;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (cut[i] == Cut::kYes) return LackingValue{crossing[i], i + 1, true};
  }
  return std::nullopt;
}

}  // namespace

std::optional<LackingValue> first_lacking_value(std::span<const std::string> records, std::string_view layout,
                                                std::span<const float> values, std::size_t length,
                                                std::optional<int> integer) {
  if (records.empty()) return std::nullopt;
  std::vector<TextEnd> ends;
  std::vector<std::string> ones;  // the records filled after their text with the digit 1
  ends.reserve(records.size());
  ones.reserve(records.size());
  for (const std::string& r : records) {
    ends.push_back(text_end(r));
    std::string f = r.substr(0, ends.back().end);
    f.resize(std::max(length, r.size()), '1');
    ones.push_back(std::move(f));
  }
  const Reading filled = read_held(ones, layout, values.size(), integer.has_value());
  if (!filled.ok) return std::nullopt;
  const std::optional<LackingValue> past = wholly_past(ones, ends, layout, values, integer, filled);
  const std::optional<LackingValue> cut = cut_field(ones, ends, layout, values, integer, filled);
  // The first value of the read that is lacking (a cut value comes before the fields wholly
  // past its record's text).
  if (!cut || (past && past->value < cut->value)) return past;
  return cut;
}

std::string value_text(float value) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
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
