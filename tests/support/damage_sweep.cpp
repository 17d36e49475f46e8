/*
 * Builds damaged copies of a clean text file, one record and one kind of damage at a time, runs a
 * reader over each copy and sorts what happened into four verdicts. damaged_files makes the
 * copies, and each copy carries the line where its damage stands. sweep first runs the clean file
 * and the sound variants, which must give no stop and no "***" line. It then runs every damaged
 * copy, replays it from its own log, judges it against the clean run and adds it to a SweepTally.
 * judge leans on same_values, named_lines with names_damage, and moved_cell, and a "***" line is
 * the only thing any of them treats as a report. expect_silent_rows and expect_counts then check
 * the finished tally.
 */
#include "support/damage_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <regex>
#include <sstream>
#include <utility>

#include "support/support.h"

namespace lunvo::testing {
namespace {

// The character letter_in writes over the last non-blank column of a field.
constexpr char kLetter = 'x';

// This order is the order in which each record's copies are made; a kind that does not apply to a
// record is skipped for that record.
constexpr Damage kDamages[] = {Damage::kBlanked,      Damage::kEmptyBefore, Damage::kDeleted,
                               Damage::kEmptyDeleted, Damage::kDoubled,     Damage::kDoubledWithEmpty,
                               Damage::kFirstField,   Damage::kYearDash,    Damage::kLaterField,
                               Damage::kBothFields,   Damage::kCutShort};

// Spaces and tabs only, so the empty string counts as blank too.
bool is_blank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// The record with a letter in place of the last character of the field (1-based columns) that
// is not a blank; nullopt when the field is blank or past the record's end.
std::optional<std::string> letter_in(const std::string& record, int from, int to) {
  if (from < 1 || to < from) return std::nullopt;
  const std::size_t begin = static_cast<std::size_t>(from - 1);
  if (begin >= record.size()) return std::nullopt;
  // The end is clamped so that a field running past a short record is scanned only up to the
  // record's end: with record "  12" and field 3..6, begin is 2 and end is 4, so column 4 becomes
  // the letter and the record reads "  1x".
  const std::size_t end = std::min(record.size(), static_cast<std::size_t>(to));
  for (std::size_t c = end; c > begin; --c) {
    if (record[c - 1] != ' ' && record[c - 1] != '\t') {
      std::string r = record;
      r[c - 1] = kLetter;
      return r;
    }
  }
  return std::nullopt;
}

// The record with its year field (1-based columns) written as a minus sign alone at its right.
std::optional<std::string> year_dash(const std::string& record, int from, int to) {
  if (is_blank(record) || from < 1 || to < from) return std::nullopt;
  std::string r = record;
  // A record shorter than the field is padded with blanks so that the dash can still stand in
  // column `to`.
  if (r.size() < static_cast<std::size_t>(to)) r.resize(static_cast<std::size_t>(to), ' ');
  for (int c = from; c < to; ++c) r[static_cast<std::size_t>(c - 1)] = ' ';
  r[static_cast<std::size_t>(to - 1)] = '-';
  // A year field that already holds a lone dash gives no copy, since the copy would not differ.
  if (r == record) return std::nullopt;
  return r;
}

// The record cut in the middle of its fields: inside the later value field when the record
// reaches it, else at half its text.
std::optional<std::string> cut_short(const std::string& record, const SweepFields& f) {
  // end is the index of the last non-blank character, so end < 1 also turns away a record whose
  // text is a single character.
  const std::size_t end = record.find_last_not_of(" \t");
  if (end == std::string::npos || end < 1) return std::nullopt;
  const std::size_t length = end + 1;
  std::size_t keep = length / 2;
  // When the later field lies within the text, the cut falls at its midpoint: with field 9..16 and
  // 20 characters, 12 are kept. Otherwise half the text is kept, so 7 characters keep 3.
  if (f.later_to >= f.later_from && f.later_from >= 1 && static_cast<std::size_t>(f.later_to) <= length) {
    keep = static_cast<std::size_t>((f.later_from + f.later_to) / 2);
  }
  // keep >= length would leave the record whole.
  if (keep == 0 || keep >= length) return std::nullopt;
  return record.substr(0, keep);
}

// Compares bit patterns, so a NaN equals the same NaN, and 0 and -0 differ.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Only the read data counts here: the stop flag and the texts are ignored. Each variable's values
// and coordinates must match bit for bit.
bool same_values(const ReaderOutcome& a, const ReaderOutcome& b) {
  if (a.first_year != b.first_year || a.years != b.years || a.values.size() != b.values.size()) return false;
  for (std::size_t j = 0; j < a.values.size(); ++j) {
    if (a.values[j].size() != b.values[j].size()) return false;
    for (std::size_t i = 0; i < a.values[j].size(); ++i) {
      if (!same_bits(a.values[j][i], b.values[j][i])) return false;
    }
    if (!same_bits(a.coords[j].lon, b.coords[j].lon) || !same_bits(a.coords[j].lat, b.coords[j].lat)) return false;
  }
  return true;
}

// The "***" lines of a text.
std::vector<std::string> starred(std::string_view text) {
  // Any line holding "***" anywhere counts.
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    if (line.find("***") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

bool names_damage(const NamedLines& named, const DamagedFile& f) {
  const auto at = static_cast<long long>(f.at);
  for (const std::size_t s : named.single) {
    const long long d = static_cast<long long>(s) - at;
    if (f.in_place ? d == 0 : (d >= -2 && d <= 2)) return true;
  }
  if (f.in_place) return false;
  for (const auto& [a, b] : named.ranges) {
    if (static_cast<long long>(a) - 1 <= at && at <= static_cast<long long>(b) + 1) return true;
  }
  return false;
}

}  // namespace

std::string_view damage_name(Damage damage) {
  switch (damage) {
    case Damage::kBlanked: return "blanked";
    case Damage::kEmptyBefore: return "empty line before";
    case Damage::kDeleted: return "deleted";
    case Damage::kEmptyDeleted: return "empty line missing";
    case Damage::kDoubled: return "doubled";
    case Damage::kDoubledWithEmpty: return "doubled with its empty line";
    case Damage::kFirstField: return "letter in first field";
    case Damage::kYearDash: return "year field \"   -\"";
    case Damage::kLaterField: return "letter in later field";
    case Damage::kBothFields: return "both fields damaged";
    case Damage::kCutShort: return "cut short";
  }
  return "?";
}

std::string_view verdict_name(Verdict verdict) {
  switch (verdict) {
    case Verdict::kSame: return "same";
    case Verdict::kNamed: return "named";
    case Verdict::kStop: return "stop";
    case Verdict::kSilent: return "silent";
  }
  return "?";
}

// The label is also the key of the tally's silent list and its reasons; record is the clean
// record's 1-based number.
std::string DamagedFile::label() const {
  return "line " + std::to_string(record) + " " + std::string(damage_name(damage));
}

std::string DamagedFile::text() const { return joined_lines(lines); }

std::vector<DamagedFile> damaged_files(const std::vector<std::string>& clean, const SweepFields& f) {
  std::vector<DamagedFile> files;
  for (std::size_t i = 1; i <= clean.size(); ++i) {
    const std::string& record = clean[i - 1];
    for (const Damage damage : kDamages) {
      DamagedFile d;
      d.record = i;
      d.damage = damage;
      d.at = i;
      // Every copy starts from the whole clean file; `at` starts at the damaged record's own line.
      d.lines = clean;
      const auto it = d.lines.begin() + static_cast<std::ptrdiff_t>(i - 1);
      std::optional<std::string> changed;
      switch (damage) {
        case Damage::kBlanked:
          if (!is_blank(record)) changed = std::string(std::max<std::size_t>(record.size(), 1), ' ');
          break;
        case Damage::kEmptyBefore:
          // The empty line takes line i, so `at` stays i while the record moves down to i + 1.
          d.lines.insert(it, "");
          d.in_place = false;
          break;
        case Damage::kDeleted:
        case Damage::kEmptyDeleted:
          // kDeleted removes only non-blank records and kEmptyDeleted only blank ones, so each
          // record gives at most one of the two.
          if (is_blank(record) != (damage == Damage::kEmptyDeleted)) continue;
          d.lines.erase(it);
          d.in_place = false;
          break;
        case Damage::kDoubled:
          // (A blank record written twice is an empty line put before it.)
          if (is_blank(record)) continue;
          // The copy goes in at line i and the original moves to i + 1, which is the line `at`
          // marks.
          d.lines.insert(it, record);
          d.at = i + 1;
          d.in_place = false;
          break;
        case Damage::kDoubledWithEmpty:
          // The second copy of the record stands after the first one's empty line.
          if (is_blank(record) || i == clean.size() || !is_blank(clean[i])) continue;
          d.lines.insert(it + 2, {record, clean[i]});
          d.at = i + 2;
          d.in_place = false;
          break;
        case Damage::kFirstField: changed = letter_in(record, f.first_from, f.first_to); break;
        case Damage::kYearDash:
          // Only files whose first field is a year get this damage.
          if (f.year_field) changed = year_dash(record, f.first_from, f.first_to);
          break;
        case Damage::kLaterField: changed = letter_in(record, f.later_from, f.later_to); break;
        case Damage::kBothFields:
          // The letter goes into the first field, then into the later field of that result. A
          // blank or missing field on either side leaves no change, so the copy is skipped.
          if (const auto first = letter_in(record, f.first_from, f.first_to)) {
            changed = letter_in(*first, f.later_from, f.later_to);
          }
          break;
        case Damage::kCutShort: changed = cut_short(record, f); break;
      }
      // An in-place kind that changed nothing is dropped; the kinds that shift lines are always
      // kept.
      if (d.in_place) {
        if (!changed) continue;
        *it = *changed;
      }
      files.push_back(std::move(d));
    }
  }
  return files;
}

// A nonzero status marks a stop and leaves the data empty. Otherwise each variable's years are
// copied from the 1-based ds.data, together with its coordinates.
ReaderOutcome outcome_of(const DataSet& ds, int status, std::string console, std::string listing, std::string log) {
  ReaderOutcome o;
  o.stopped = status != 0;
  o.console = std::move(console);
  o.listing = std::move(listing);
  o.log = std::move(log);
  if (o.stopped) return o;
  o.first_year = ds.first_year;
  o.years = ds.years;
  for (int j = 1; j <= ds.vars; ++j) {
    std::vector<float> v;
    for (int i = 1; i <= ds.years; ++i) v.push_back(ds.data(i, j));
    o.values.push_back(std::move(v));
    o.coords.push_back(ds.coords[static_cast<std::size_t>(j - 1)]);
  }
  return o;
}

NamedLines named_lines(std::string_view text) {
  // Matches "line N" or "lines N to M"; \b keeps a word that merely ends in "line" from matching.
  // Only "***" lines are searched.
  static const std::regex mention(R"(\blines? (\d+)(?: to (\d+))?)");
  NamedLines named;
  for (const std::string& line : starred(text)) {
    for (std::sregex_iterator m(line.begin(), line.end(), mention), end; m != end; ++m) {
      const std::size_t a = std::stoul((*m)[1].str());
      if ((*m)[2].matched) {
        named.ranges.emplace_back(a, std::stoul((*m)[2].str()));
      } else {
        named.single.push_back(a);
      }
    }
  }
  return named;
}

std::optional<Cell> moved_cell(const DamagedFile& file, const SweepCells& cells, const ReaderOutcome& clean,
                               const ReaderOutcome& damaged) {
  // at is the damaged record's 0-based index into the cells tables; a record beyond the group
  // table falls in group 0.
  const std::size_t at = file.record - 1;
  const bool cut = file.damage == Damage::kCutShort;
  const auto group_of = [&cells](std::size_t r) { return r < cells.group.size() ? cells.group[r] : 0; };
  bool dropped = false;
  // When a "***" console line names the drop text and the damaged record has a group, the other
  // records of that group are excused below.
  if (!cells.drops.empty() && group_of(at) != 0) {
    for (const std::string& line : starred(damaged.console)) {
      if (line.find(cells.drops) != std::string::npos) dropped = true;
    }
  }
  // The value of a cell in a run, when the run has it.
  const auto value = [](const ReaderOutcome& o, const Cell& c) -> std::optional<float> {
    const int row = c.year - o.first_year;
    if (c.var < 1 || static_cast<std::size_t>(c.var) > o.values.size() || row < 0 || row >= o.years) {
      return std::nullopt;
    }
    return o.values[static_cast<std::size_t>(c.var - 1)][static_cast<std::size_t>(row)];
  };
  for (std::size_t r = 0; r < cells.held.size(); ++r) {
    // For a cut record only the record itself is passed over; any other damage also excuses every
    // later record. With damage at record 5 (at 4), only rows 0 to 3 are checked, while a cut
    // checks every row but 4.
    if (cut ? r == at : r >= at) continue;
    if (dropped && group_of(r) == group_of(at)) continue;
    for (const Cell& c : cells.held[r]) {
      const std::optional<float> was = value(clean, c);
      const std::optional<float> now = value(damaged, c);
      // A cell missing from either run is not compared; only a cell present in both, with
      // different bits, counts as moved.
      if (was && now && !same_bits(*was, *now)) return c;
    }
  }
  return std::nullopt;
}

Verdict judge(const DamagedFile& file, const SweepCells& cells, const ReaderOutcome& clean,
              const ReaderOutcome& damaged, std::string* why) {
  // The checks run in order: a stop, then unchanged values, then naming on both console and
  // listing, then a moved cell.
  if (damaged.stopped) {
    if (!starred(damaged.console).empty()) return Verdict::kStop;
    if (why != nullptr) *why = "the run stopped without a \"***\" line on the console";
    return Verdict::kSilent;
  }
  if (same_values(clean, damaged)) return Verdict::kSame;
  if (!names_damage(named_lines(damaged.console), file) || !names_damage(named_lines(damaged.listing), file)) {
    return Verdict::kSilent;
  }
  if (const std::optional<Cell> c = moved_cell(file, cells, clean, damaged)) {
    if (why != nullptr) {
      *why = "named, but it moved a value the reader had read outside the damaged record: variable " +
             std::to_string(c->var) + " in " + std::to_string(c->year);
    }
    return Verdict::kSilent;
  }
  return Verdict::kNamed;
}

void SweepTally::add(const DamagedFile& file, Verdict verdict, std::string why) {
  // Counts are kept per damage kind, then per verdict; only silent files are listed, with their
  // reason when one was given.
  ++counts_[file.damage][verdict];
  if (verdict != Verdict::kSilent) return;
  silent_.push_back(file.label());
  if (!why.empty()) why_[file.label()] = std::move(why);
}

SweepCounts SweepTally::counts() const {
  return {.same = count(Verdict::kSame), .named = count(Verdict::kNamed), .stop = count(Verdict::kStop),
          .silent = count(Verdict::kSilent)};
}

int SweepTally::count(Verdict verdict) const {
  int n = 0;
  for (const auto& [damage, by] : counts_) {
    if (const auto it = by.find(verdict); it != by.end()) n += it->second;
  }
  return n;
}

std::string SweepTally::table() const {
  std::ostringstream out;
  const auto row = [&out](std::string_view name, const auto& get) {
    // The name is padded to 29 columns, or followed by a single space when it is longer.
    out << "  " << name << std::string(name.size() < 29 ? 29 - name.size() : 1, ' ');
    for (const Verdict v : {Verdict::kSame, Verdict::kNamed, Verdict::kStop, Verdict::kSilent}) {
      out << verdict_name(v) << ' ' << get(v) << "  ";
    }
    out << '\n';
  };
  for (const auto& [damage, by] : counts_) {
    row(damage_name(damage), [&by](Verdict v) {
      const auto it = by.find(v);
      return it == by.end() ? 0 : it->second;
    });
  }
  row("all", [this](Verdict v) { return count(v); });
  return out.str();
}

// Replays the log of `run`, an interactive run over `text`, and expects the same end: the stop,
// the values and the "***" lines of the listing.
void expect_replays_alike(const SweepReader& reader, const std::string& text, const ReaderOutcome& run) {
  // The second call passes the first run's log, so the run is replayed.
  const ReaderOutcome again = reader(text, &run.log);
  EXPECT_EQ(again.stopped, run.stopped) << again.console;
  EXPECT_TRUE(same_values(again, run)) << "the replay reads other values";
  EXPECT_EQ(starred(again.listing), starred(run.listing));
}

// Expects a run over a sound file: no stop, no "***" line on console or listing.
void expect_sound(const ReaderOutcome& run, std::string_view what) {
  EXPECT_FALSE(run.stopped) << what << " stops the run:\n" << run.console;
  EXPECT_TRUE(starred(run.console).empty()) << what << " gets a \"***\" line:\n" << run.console;
  EXPECT_TRUE(starred(run.listing).empty()) << what << " gets a \"***\" line:\n" << run.listing;
}

SweepTally sweep(const SweepReader& reader, const std::vector<std::string>& clean, const SweepFields& fields,
                 const SweepCells& cells, const std::vector<SoundVariant>& sound) {
  SweepTally tally;
  const ReaderOutcome base = reader(joined_lines(clean), nullptr);
  expect_sound(base, "the clean file");
  for (const SoundVariant& variant : sound) {
    SCOPED_TRACE("sound variant: " + variant.name);
    const std::string text = joined_lines(variant.lines);
    const ReaderOutcome run = reader(text, nullptr);
    expect_sound(run, variant.name);
    // A stop was already reported by expect_sound, so it is not tested twice here.
    EXPECT_TRUE(run.stopped || same_values(base, run)) << variant.name << " reads other values than the clean file";
    expect_replays_alike(reader, text, run);
  }
  for (const DamagedFile& file : damaged_files(clean, fields)) {
    SCOPED_TRACE(file.label());
    const std::string text = file.text();
    const ReaderOutcome run = reader(text, nullptr);
    expect_replays_alike(reader, text, run);
    std::string why;
    const Verdict verdict = judge(file, cells, base, run, &why);
    // An empty line is passed over by every reader, wherever it stands.
    if (file.damage == Damage::kEmptyBefore) {
      std::string told;
      for (const std::string& line : starred(run.console)) told += "\n" + line;
      EXPECT_EQ(verdict_name(verdict), verdict_name(Verdict::kSame))
          << file.label() << ": an empty line changed what the run reads" << told;
    }
    tally.add(file, verdict, std::move(why));
  }
  return tally;
}

void expect_silent_rows(const SweepTally& tally, const std::map<std::string, std::string>& expected,
                        std::string_view fixture) {
  std::cout << "[ sweep ] " << fixture << ":\n" << tally.table();
  std::vector<std::string> silent = tally.silent();
  std::sort(silent.begin(), silent.end());
  std::vector<std::string> known;
  for (const auto& [label, reason] : expected) known.push_back(label);
  std::string told;
  for (const std::string& label : silent) {
    if (const auto it = tally.why().find(label); it != tally.why().end()) told += "\n  " + label + ": " + it->second;
  }
  EXPECT_EQ(silent, known) << "rows that change the values without a word" << told;
}

void expect_counts(const SweepTally& tally, const SweepCounts& expected) {
  const SweepCounts got = tally.counts();
  EXPECT_EQ(got.same, expected.same) << "rows that keep the clean values";
  EXPECT_EQ(got.named, expected.named) << "rows that name the damage";
  EXPECT_EQ(got.stop, expected.stop) << "rows that stop the run";
  EXPECT_EQ(got.silent, expected.silent) << "silent rows";
}

}  // namespace lunvo::testing
