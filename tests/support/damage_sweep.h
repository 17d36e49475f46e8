#pragma once
// A damage sweep over a reader: every record of a small clean file is damaged alone, in each of
// the ways records are met damaged in real files (blanked, an empty line before it, deleted, an
// empty line missing, doubled, doubled with the empty line after it, a letter in a field, a year
// field of "   -", cut short), and the reader's run on each damaged file is judged by what a
// user gets from it:
//   - a stop with a nonzero status that says something about it: a "***" line on the console;
//   - the clean file's values: every value the program uses is the one the clean file gives;
//   - a "***" line on console and listing that names the damage by its line: its own line for a
//     record damaged in place, a line near it (or a range of lines holding it) for a record
//     added or removed; and the values the reader had read before the damaged record (for a
//     record cut short, which every reader reads in its place, every value outside it) keep
//     their clean values;
//   - or none of these: the values changed without a word. A stop without a "***" line on the
//     console counts here too: it tells the user nothing of the damage (a run ended by an
//     analysis of values that were misread, say), so it is as silent as a wrong value.
// An empty line put before a record is passed over by every reader: such a row must give the
// clean file's values. Every interactive run of the sweep is replayed from its log and must end
// the same way. A fixture may also give sound variants of its clean file (separator lines a
// reader documents as harmless, a double-spaced file without its last empty line): each must
// read to the clean file's values without a stop and without a "***" line, and replay alike.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dataset.h"

namespace lunvo::testing {

enum class Damage {
  kBlanked,           // the record replaced by blanks
  kEmptyBefore,       // an empty line put before the record
  kDeleted,           // the record deleted; records that are not blank
  kEmptyDeleted,      // an empty line (a blank record) deleted
  kDoubled,           // the record written twice; records that are not blank
  kDoubledWithEmpty,  // the record and the empty line after it written twice, where one follows it
  kFirstField,        // a letter in the first field (the year field where there is one), column 1 kept
  kYearDash,          // the year field written "   -" (its first column blank); records with a year field
  kLaterField,        // a letter in a later value field
  kBothFields,        // the first field and the later value field both damaged
  kCutShort,          // the record cut short in the middle of its fields
};

std::string_view damage_name(Damage damage);

// Where the damage goes in a record: 1-based columns, first and last of each field.
struct SweepFields {
  int first_from = 1;
  int first_to = 4;
  int later_from = 0;
  int later_to = 0;
  bool year_field = true;  // the first field is a year: "   -" is written into it too
};

// One damaged file of the sweep.
struct DamagedFile {
  std::size_t record = 0;  // 1-based, in the clean file
  Damage damage = Damage::kBlanked;
  std::vector<std::string> lines;
  // The line of the damaged file where the damage stands: the record damaged in place, the line
  // added (the empty line, the second copy of the record), or for a deleted record the line
  // that now stands in its place.
  std::size_t at = 0;
  bool in_place = true;
  std::string label() const;  // e.g. "line 12 doubled"
  std::string text() const;   // the lines, each ended by a line feed
};

// Every record of `clean` damaged alone in every way that applies to it. A damage that leaves
// the record as it was (a letter in a field past its end, a cut of a record too short to cut)
// gives no file.
std::vector<DamagedFile> damaged_files(const std::vector<std::string>& clean, const SweepFields& fields);

// What a reader's run made of a file, as far as the sweep judges it.
struct ReaderOutcome {
  bool stopped = false;  // the run ended with a nonzero status
  std::string console;
  std::string listing;
  std::string log;  // the log file an interactive run wrote
  // The values the program goes on with: per variable its values over the years, and its
  // coordinates.
  int first_year = 0;
  int years = 0;
  std::vector<std::vector<float>> values;
  std::vector<Coord> coords;
};

// The outcome of a reader's run that filled `ds` (or stopped with `status`, 0 for none).
ReaderOutcome outcome_of(const DataSet& ds, int status, std::string console, std::string listing,
                         std::string log);

// A value of the data set that a run goes on with: its variable (1-based, in the order of the
// run's values) and its year.
struct Cell {
  int var = 0;
  int year = 0;
};

// What a fixture knows of its clean file's records, for the check of the values outside a
// damaged record.
struct SweepCells {
  // The cells each record holds, by 1-based line (index line - 1): none for a title, a header
  // or a record that the read does not reach.
  std::vector<std::vector<Cell>> held;
  // For a reader that may say, in a "***" line holding `drops`, that it dropped the values it
  // had read before the damaged record: the group (series, case) of each record, by line. The
  // cells of the damaged record's group are then not known to the reader. 0: no group; empty
  // `drops`: the reader never drops values it read.
  std::vector<int> group;
  std::string drops;
};

// The first cell that the run on a damaged file moved among those the reader knew: the cells
// of the records read before the damaged one (of every record but itself when it was cut
// short), compared by variable and year where both runs have them, so that a shorter common
// period or a variable added after the damage moves none.
std::optional<Cell> moved_cell(const DamagedFile& file, const SweepCells& cells, const ReaderOutcome& clean,
                               const ReaderOutcome& damaged);

// The line numbers that the "***" lines of `text` name: "line 12", "lines 3 to 5", "line 4 of".
struct NamedLines {
  std::vector<std::size_t> single;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
};
NamedLines named_lines(std::string_view text);

enum class Verdict { kSame, kNamed, kStop, kSilent };
std::string_view verdict_name(Verdict verdict);

// How the run on a damaged file ends, against the run on the clean file: a stop without a
// "***" line on the console, and a row that names the damage but moves a value the reader knew
// (`moved_cell`), are silent, said in `why`.
Verdict judge(const DamagedFile& file, const SweepCells& cells, const ReaderOutcome& clean,
              const ReaderOutcome& damaged, std::string* why = nullptr);

// The rows of a sweep counted by verdict.
struct SweepCounts {
  int same = 0;
  int named = 0;
  int stop = 0;
  int silent = 0;
};

// The verdicts of a sweep, counted per damage, with the silent rows by their labels.
class SweepTally {
 public:
  void add(const DamagedFile& file, Verdict verdict, std::string why = {});
  int count(Verdict verdict) const;
  SweepCounts counts() const;
  const std::vector<std::string>& silent() const { return silent_; }
  // What a silent row did, by its label, where the judge said more than "silent".
  const std::map<std::string, std::string>& why() const { return why_; }
  // One line per damage and a total: same / named / stop / silent.
  std::string table() const;

 private:
  std::map<Damage, std::map<Verdict, int>> counts_;
  std::vector<std::string> silent_;
  std::map<std::string, std::string> why_;
};

// Runs the reader once over the file's text, interactively (no old log) or replaying `old_log`.
using SweepReader = std::function<ReaderOutcome(const std::string& file_text, const std::string* old_log)>;

// A sound variant of a fixture's clean file: the same values, written otherwise.
struct SoundVariant {
  std::string name;
  std::vector<std::string> lines;
};

// The sweep: the clean file and each sound variant must read without a stop and without a "***"
// line, the variants to the clean file's values, and replay alike; every damaged file is read
// interactively, judged, and replayed from its log to the same end (values, listing and stop);
// every row of an empty line before a record must give the clean values. Returns the tally;
// the caller compares its silent rows with the rows it knows cannot be named, each with its
// reason, and its counts with those the fixture gives.
SweepTally sweep(const SweepReader& reader, const std::vector<std::string>& clean, const SweepFields& fields,
                 const SweepCells& cells, const std::vector<SoundVariant>& sound = {});

// Expects the silent rows of a tally to be exactly `expected` (label -> why it cannot be named),
// and prints the tally.
void expect_silent_rows(const SweepTally& tally, const std::map<std::string, std::string>& expected,
                        std::string_view fixture);

// Expects the tally to count `expected` rows of each verdict: a change that turns named rows
// into stops, or silent rows into the clean values, shows here.
void expect_counts(const SweepTally& tally, const SweepCounts& expected);

}  // namespace lunvo::testing
