// The tree-ring reader: decade records of ring widths and indices, series blocks, text lines
// and headers, header coordinates, the capacities, the common-period dialogue and its replay,
// and the decade-layout writer read back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/run_end.h"
#include "common/text.h"
#include "input/readers.h"
#include "input/trrw.h"
#include "support/damage_sweep.h"
#include "support/scripted_io.h"
#include "support/tree_files.h"

namespace lunvo {
namespace {

using testing::InFolder;
using testing::Opened;
using testing::right_justified;
using testing::ScriptedIo;
using testing::stop_of;

// ---------------------------------------------------------------------------------------------
// Hand-made records

// A ring-width decade record: id in columns 1-8, year in 9-12, fields of 6 columns.
std::string mr(std::string_view id, int year, const std::vector<int>& fields) {
  std::string r = padded(id, 8) + right_justified(year, 4);
  for (int f : fields) r += right_justified(f, 6);
  return r + "\n";
}

// An index decade record: id in columns 1-6, year in 7-10, pairs of value (4) and count (3).
std::string ir(std::string_view id, int year, const std::vector<int>& fields) {
  std::string r = padded(id, 6) + right_justified(year, 4);
  for (int f : fields) r += right_justified(f, 4) + right_justified(f >= 9990 ? 0 : 1, 3);
  return r + "\n";
}

// A text line of 80 characters with parts placed at their columns.
std::string text_line(std::string_view start, std::vector<std::pair<int, std::string_view>> at = {}) {
  std::string r = padded(start, 80);
  for (const auto& [col, part] : at) put_at(r, static_cast<std::size_t>(col), part);
  return r + "\n";
}

// A text line of a series (it does not decode as a decade record).
std::string note() { return text_line("NOTE    a text line"); }

// The ring-width value of a year in the generated series (never the end value 999).
int width_of(int year) { return year % 700 + 1; }

// A ring-width series of the years first to last, ended by 999.
std::string mr_series(std::string_view id, int first, int last) {
  std::string out;
  std::vector<int> fields;
  int record_year = first;
  for (int y = first; y <= last + 1; ++y) {
    fields.push_back(y <= last ? width_of(y) : 999);
    if ((y + 1) % 10 == 0 || y == last + 1) {
      out += mr(id, record_year, fields);
      fields.clear();
      record_year = y + 1;
    }
  }
  return out;
}

std::vector<float> scaled(const std::vector<int>& fields, float scale) {
  std::vector<float> v;
  for (int f : fields) v.push_back(static_cast<float>(f) * scale);
  return v;
}

// The name of a series: its id, a blank and the first 71 characters of its header.
std::string name_of(std::string_view id, std::string_view header) {
  return padded(id, 8) + " " + padded(header, 71);
}

// ---------------------------------------------------------------------------------------------
// A reader run over a scripted console (or an old log file), with its listing and log in a
// temporary folder that is also the working folder (the tree coordinates file goes there).
class ReaderRun : public ScriptedIo {
 public:
  using ScriptedIo::ScriptedIo;

  // Runs trees over the file content; a stop is kept in `end`.
  void read(std::string_view content, int type = kRingWidths, char code = '0') {
    dir().put("data.txt", content);
    ASSERT_TRUE(file_.open(dir().path("data.txt")));
    ds.type = type;
    end = stop_of([&] { trees(io, ds, work_.view(), file_, code); });
  }

  std::string file(std::string_view name) const { return dir().read(name); }

  DataSet ds{200, 20};
  std::optional<RunEnd> end;

 private:
  InFolder folder_{dir().dir()};
  Matrix work_{2500, 4};
  InFile file_;
};

// One call of trrw in a read mode over a file, with room for `room` values.
struct TrrwRun : ScriptedIo {
  TrrwRun(std::string_view content, TrrwMode mode, char code = '0', std::size_t room = 1000)
      : ScriptedIo("", Opened::kNothing), values(room, -1.0f) {
    dir().put("data.txt", content);
    EXPECT_TRUE(file.open(dir().path("data.txt")));
    s.values = values;
    end = stop_of([&] { trrw(io, s, file, mode, code); });
  }
  std::vector<float> read_values() const { return {values.begin(), values.begin() + std::max(s.count, 0)}; }

  std::vector<float> values;
  InFile file;
  TreeSeries s;
  std::optional<RunEnd> end;
};

// ---------------------------------------------------------------------------------------------
// trrw, read modes

struct SeriesCase {
  const char* name;
  TrrwMode mode;
  std::string content;
  std::string id;
  int first_year;
  std::vector<float> values;
};

TEST(Trrw, DecadeRecordsGiveTheSeriesValues) {
  const std::vector<SeriesCase> cases{
      {"ring widths from 1853: 7 values, then ten, then up to the 999 in field 4", TrrwMode::MR,
       mr("ABC01", 1853, {101, 102, 103, 104, 105, 106, 107}) +
           mr("ABC01", 1860, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) + mr("ABC01", 1870, {11, 12, 13, 999, 15}),
       "ABC01   ", 1853,
       scaled({101, 102, 103, 104, 105, 106, 107, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}, 0.01f)},
      {"indices from 1853: fields 1-3 decoded but not taken, 9999 in a taken field ends", TrrwMode::IR,
       ir("IDX", 1853, {9990, 9990, 9990, 1001, 1002, 1003, 1004, 1005, 1006, 1007}) +
           ir("IDX", 1860, {2000, 2001, 9999, 2003, 2004, 2005, 2006, 2007, 2008, 2009}),
       "IDX     ", 1853, scaled({1001, 1002, 1003, 1004, 1005, 1006, 1007, 2000, 2001}, 0.001f)},
      {"year -53 holds 3 values", TrrwMode::MR,
       mr("NEG", -53, {1, 2, 3, 4, 5}) + mr("NEG", -50, {999}), "NEG     ", -53, scaled({1, 2, 3}, 0.01f)},
      {"year -50 holds 10 values", TrrwMode::MR,
       mr("NEG", -50, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) + mr("NEG", -40, {999}), "NEG     ", -50,
       scaled({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.01f)},
      {"year 0 holds 10 values", TrrwMode::MR,
       mr("ZERO", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) + mr("ZERO", 10, {11, 999}), "ZERO    ", 0,
       scaled({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0.01f)},
      {"indices from -136 take the last 6 pairs", TrrwMode::IR,
       ir("xxxstd", -136, {9990, 9990, 9990, 9990, 551, 1146, 979, 235, 301, 613}) +
           ir("xxxstd", -130, {1635, 9990}),
       "xxxstd  ", -136, scaled({551, 1146, 979, 235, 301, 613, 1635}, 0.001f)},
      {"-999 is a ring width; only 999 ends the series", TrrwMode::MR,
       mr("MIS", 1990, {-999, 998, 1000, 999}), "MIS     ", 1990, scaled({-999, 998, 1000}, 0.01f)},
      {"a blank record inside a series is passed over", TrrwMode::MR,
       mr("GAP", 1858, {5, 6}) + "\n" + std::string(40, ' ') + "\n" + mr("GAP", 1860, {7, 999}), "GAP     ", 1858,
       scaled({5, 6, 7}, 0.01f)},
      {"an index id is columns 1-6 even when 7-8 hold the year", TrrwMode::IR,
       ir("ABCDEF", 1995, {9990, 9990, 9990, 9990, 9990, 1000, 1100, 1200, 1300, 1400}) + ir("ABCDEF", 2000, {9990}),
       "ABCDEF  ", 1995, scaled({1000, 1100, 1200, 1300, 1400}, 0.001f)},
      {"a blank record before a first record that does not begin a decade", TrrwMode::MR,
       "\n" + mr("GAP", 1858, {5, 6}) + mr("GAP", 1860, {7, 999}), "GAP     ", 1858, scaled({5, 6, 7}, 0.01f)},
      {"a header with the series id right before a first record of a decade", TrrwMode::IR,
       text_line("BOST02 3 Daniel Miles") + ir("BOST02", 1460, {262, 200, 70, 80, 132, 119, 122, 161, 202, 227}) +
           ir("BOST02", 1470, {9990}),
       "BOST02  ", 1460, scaled({262, 200, 70, 80, 132, 119, 122, 161, 202, 227}, 0.001f)},
  };
  for (const SeriesCase& c : cases) {
    SCOPED_TRACE(c.name);
    TrrwRun run(c.content, c.mode);
    ASSERT_FALSE(run.end);
    EXPECT_EQ(run.s.id, c.id);
    EXPECT_EQ(run.s.first_year, c.first_year);
    EXPECT_EQ(run.s.counter, 1);
    EXPECT_EQ(run.read_values(), c.values);
    EXPECT_EQ(run.console(), "");  // records in step: no warning
  }
}

// The record with one character replaced at 1-based column `col`.
std::string damaged(std::string record, std::size_t col, char c) {
  record[col - 1] = c;
  return record;
}

struct DamagedCase {
  const char* name;
  TrrwMode mode;
  std::string content;
  std::string warning;  // the console text
  std::vector<float> values;
};

// Each case reads its values as before and writes its warning, alone, on the console.
void expect_read_and_named(const std::vector<DamagedCase>& cases) {
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TrrwRun run(c.content, c.mode);
    ASSERT_FALSE(run.end);
    EXPECT_EQ(run.console(), c.warning);
    EXPECT_EQ(run.read_values(), c.values);
  }
}

// A record that is no decade record inside a series, or a decade record whose year is not the
// one its place implies: the values after it take the years of their place. The series reads
// as before and is named once on the console.
TEST(Trrw, DecadeRecordsOutOfStepAreNamedOnceAndReadAsBefore) {
  const std::string misdated = "; later years may be misdated\n";
  const std::vector<DamagedCase> cases{
      {"a NUL byte in a ring width", TrrwMode::MR,
       mr("ABC01", 1858, {1, 2}) + damaged(mr("ABC01", 1860, {3, 4, 5}), 20, '\0') + mr("ABC01", 1870, {6, 999}),
       " *** Series 1 ABC01: unreadable record (line 2) at 1860" + misdated, scaled({1, 2, 6}, 0.01f)},
      {"a stray letter in an index", TrrwMode::IR,
       ir("xxxstd", 1565, {9990, 9990, 9990, 9990, 9990, 985, 478, 1107, 1003, 734}) +
           damaged(ir("xxxstd", 1570, {704, 676, 441}), 20, 'x') + ir("xxxstd", 1580, {535, 9990}),
       " *** Series 1 xxxstd: unreadable record (line 2) at 1570" + misdated,
       scaled({985, 478, 1107, 1003, 734, 535}, 0.001f)},
      {"a mistyped year", TrrwMode::MR,
       mr("ABC01", 1858, {1, 2}) + mr("ABC01", 1880, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) + mr("ABC01", 1870, {13, 999}),
       " *** Series 1 ABC01: record of 1880 (line 2) stands at 1860" + misdated,
       scaled({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 0.01f)},
      {"a decade left out", TrrwMode::MR, mr("ABC01", 1858, {1, 2}) + mr("ABC01", 1870, {3, 999}),
       " *** Series 1 ABC01: record of 1870 (line 2) stands at 1860" + misdated, scaled({1, 2, 3}, 0.01f)},
      {"two damaged records, one warning", TrrwMode::MR,
       mr("ABC01", 1858, {1, 2}) + note() + mr("ABC01", 1870, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) + note() +
           mr("ABC01", 1880, {13, 999}),
       " *** Series 1 ABC01: unreadable record (line 2) at 1860" + misdated,
       scaled({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 0.01f)},
      {"a series without an id is named by its number", TrrwMode::MR,
       mr("", -53, {1, 2, 3}) + mr("", -40, {4, 999}), " *** Series 1: record of -40 (line 2) stands at -50" + misdated,
       scaled({1, 2, 3, 4}, 0.01f)},
      {"a blank record in place of a decade record is named by its own line", TrrwMode::MR,
       mr("ABC01", 1858, {1, 2}) + std::string(30, ' ') + "\n" + mr("ABC01", 1870, {3, 999}),
       " *** Series 1 ABC01: blank record (line 2) at 1860" + misdated, scaled({1, 2, 3}, 0.01f)},
      {"a blank record in place of the end record at the end of the file", TrrwMode::MR,
       mr("ABC01", 1858, {1, 2}) + mr("ABC01", 1860, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) + "\n",
       " *** Series 1 ABC01: blank record (line 3) at 1870; the file ends before the series' end value: the series "
       "is dropped\n",
       {}},
      {"an unreadable record of the series right before a first record of a decade", TrrwMode::MR,
       damaged(mr("ABC01", 1850, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 12, 'x') + mr("ABC01", 1860, {11, 12, 999}),
       " *** Series 1 ABC01: unreadable record (line 1) before its first record, of 1860; its earlier years may be "
       "missing\n",
       scaled({11, 12}, 0.01f)},
      {"a blank record right before a first record of a decade", TrrwMode::IR,
       text_line("IDX     header") + "\n" + ir("IDX", 1860, {2000, 2001, 9999}),
       " *** Series 1 IDX: blank record (line 2) before its first record, of 1860; its earlier years may be "
       "missing\n",
       scaled({2000, 2001}, 0.001f)},
  };
  expect_read_and_named(cases);
  // Text lines before the first decade record are the series' own (its header): no warning.
  TrrwRun headed(note() + note() + mr("ABC01", 1858, {1, 2}) + mr("ABC01", 1860, {3, 999}), TrrwMode::MR);
  EXPECT_EQ(headed.read_values(), scaled({1, 2, 3}, 0.01f));
  EXPECT_EQ(headed.console(), "");
}

// A decade record that ends before the last column of a value it holds: the columns missing
// read as blanks, so the values as zero, or a value cut. The record is named once per series
// and read as before; the last record of a series holds its values up to the end value only.
TEST(Trrw, DecadeRecordsThatEndInsideTheirValuesAreNamedOnce) {
  const std::string zero = ": the values missing read as zero\n";
  const std::vector<DamagedCase> cases{
      {"ring widths: a full record cut after its third value", TrrwMode::MR,
       mr("ABC01", 1858, {1, 2}) + mr("ABC01", 1860, {3, 4, 5}) + mr("ABC01", 1870, {6, 999}),
       " *** Series 1 ABC01: record of 1860 (line 2) ends early, at its value of 1863" + zero,
       scaled({1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 6}, 0.01f)},
      {"ring widths: a first record cut inside its second value, and a second short record", TrrwMode::MR,
       mr("ABC01", 1855, {101, 102, 103, 104, 105}).substr(0, 22) + "\n" + mr("ABC01", 1860, {3}) +
           mr("ABC01", 1870, {999}),
       " *** Series 1 ABC01: record of 1855 (line 1) ends early, at its value of 1856" + zero,
       scaled({101, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.01f)},
      {"indices: a first record cut inside its second value", TrrwMode::IR,
       ir("IDX", 1856, {9990, 9990, 9990, 9990, 9990, 9990, 1001, 1002, 1003, 1004}).substr(0, 60) + "\n" +
           ir("IDX", 1860, {9990}),
       " *** Series 1 IDX: record of 1856 (line 1) ends early, at its value of 1857" + zero,
       scaled({1001, 1, 0, 0}, 0.001f)},
      // The file's last record, without its end value: the end of the file drops the series.
      {"ring widths: the file's last record ends before its end value", TrrwMode::MR,
       mr("ABC01", 1858, {1, 2}) + mr("ABC01", 1860, {3, 4, 5}) + "\n  \n",
       " *** Series 1 ABC01: record of 1860 (line 2) ends early, at its value of 1863, and the file ends there: the "
       "series has no end value and is dropped\n",
       {}},
  };
  expect_read_and_named(cases);
}

TEST(Trrw, EndOfFileDropsAnUnterminatedSeries) {
  TrrwRun run(mr("OPEN", 1850, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), TrrwMode::MR);
  EXPECT_EQ(run.s.count, kEndOfFile);
  EXPECT_EQ(run.s.counter, kEndOfFile);
}

TEST(Trrw, HeaderIsTheFirstTextLineOrTheSecondForItrdbHeaders) {
  const std::string three = text_line("ROR    1 Reef of Rocks") + text_line("ROR    2 ARIZONA") +
                            text_line("ROR    3 W.Wright") + mr("ROR03A", 1396, {315, 178, 999});
  EXPECT_EQ(TrrwRun(three, TrrwMode::MR, '0').s.header, padded("ROR    1 Reef of Rocks", 80));
  EXPECT_EQ(TrrwRun(three, TrrwMode::MR, '1').s.header, padded("ROR    1 Reef of Rocks", 80));
  EXPECT_EQ(TrrwRun(three, TrrwMode::MR, '2').s.header, padded("ROR    2 ARIZONA", 80));
  const std::string one = text_line("ROR    1 Reef of Rocks") + mr("ROR03A", 1396, {315, 999});
  EXPECT_EQ(TrrwRun(one, TrrwMode::MR, '2').s.header, std::string(80, ' '));
}

TEST(Trrw, TheTwentySixthTextLineOfASeriesStopsTheRun) {
  std::string lines;
  for (int i = 0; i < 25; ++i) lines += note();
  const std::string series = lines + mr("S", 1990, {1, 999});
  TrrwRun many(series + series, TrrwMode::MR);
  EXPECT_FALSE(many.end);

  TrrwRun over(lines + note() + mr("S", 1990, {1, 999}), TrrwMode::MR);
  ASSERT_TRUE(over.end);
  EXPECT_EQ(over.end->status, kStatusFailed);
  EXPECT_EQ(over.end->message, "Sbr TRRW:  Over 25 text lines");
}

// A count record begins with "N" and two blanks, so that it does not become the block title.
std::string block_title(std::string_view title) { return padded(title, 79) + "#\n"; }
std::string count_record(int count, int first_year, std::string_view layout) {
  return "N " + right_justified(count, 8) + "  " + right_justified(first_year, 8) + "  " + std::string(layout) + "\n";
}

TEST(Trrw, ASeriesLongerThanItsRoomStopsTheRunWithoutWritingPastIt) {
  std::string block_values;
  for (int i = 0; i < 50; ++i) block_values += "     1.0\n";
  const std::vector<std::pair<const char*, std::string>> cases{
      {"decade records", mr_series("LONG", 1900, 1960)},
      {"a block announcing 50 values", block_title("LONG") + count_record(50, 1900, "(F8.1)") + block_values},
  };
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    TrrwRun run(content, TrrwMode::MR, '0', 40);
    ASSERT_TRUE(run.end);
    EXPECT_EQ(run.end->status, kStatusFailed);
    EXPECT_NE(run.console().find("    *** Series LONG     holds more than       40 values"), std::string::npos);
    EXPECT_EQ(run.values.size(), 40u);
  }
}

// ---------------------------------------------------------------------------------------------
// Series blocks

TEST(Datar, ABlockIsReadWithItsOwnLayout) {
  const std::string content = text_line("a text line before the block") + block_title("BLK01   Ridge site") +
                              "N  a note that is not the title\n" + count_record(8, 1901, "(5F8.2)") +
                              "    1.00    2.00    3.00    4.00    5.00\n"
                              "    6.00     7.5   -8.25\n" +
                              mr("NEXT", 1990, {1, 999});
  TrrwRun run(content, TrrwMode::MR);
  EXPECT_EQ(run.s.id, "BLK01   ");
  EXPECT_EQ(run.s.first_year, 1901);
  EXPECT_EQ(run.read_values(), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.5f, -8.25f}));
  EXPECT_EQ(run.s.header, padded("a text line before the block", 80));
  // The next series starts after the values.
  trrw(run.io, run.s, run.file, TrrwMode::MR, '0');
  EXPECT_EQ(run.s.id, "NEXT    ");
  EXPECT_EQ(run.s.counter, 2);
}

TEST(Datar, ATitleRecordReplacesTheHashRecordAndCountRecordsWithoutALayoutArePassedOver) {
  const std::string content = block_title("HASHREC") + "LATER   title\n" + count_record(2, 1, "no paren") +
                              count_record(2, 1950, "(2F4.0)") + "   1   2\n";
  TrrwRun run(content, TrrwMode::MR);
  EXPECT_EQ(run.s.id, "LATER   ");
  EXPECT_EQ(run.s.first_year, 1950);
  EXPECT_EQ(run.read_values(), (std::vector<float>{1.0f, 2.0f}));
}

TEST(Datar, AFailedValueReadKeepsTheValuesActuallyRead) {
  struct Case {
    const char* name;
    std::string values;
    std::string layout;
    int count;
    const char* message;
  };
  const std::vector<Case> cases{
      {"a letter in value 4", "   1   2   3   x   5\n", "(5F4.0)", 3, " >> Sbr DATAR:  Error reading data\n"},
      {"the file ends after 5 of 8", "   1   2   3   4   5\n", "(5F4.0)", 5,
       " >> Sbr DATAR:  Unexpected end reading data\n"},
      {"an integer layout", "   1   2   3   4   5\n", "(5I4)", 0, " >> Sbr DATAR:  Error reading data\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrrwRun run(block_title("BAD") + count_record(8, 1900, c.layout) + c.values, TrrwMode::MR);
    ASSERT_FALSE(run.end);
    EXPECT_EQ(run.s.count, c.count);
    EXPECT_EQ(run.console(), c.message);
    for (float v : run.read_values()) EXPECT_FALSE(std::isnan(v));
  }
}

// ---------------------------------------------------------------------------------------------
// trees: reading the file

TEST(Trees, SeriesWithoutValuesAndBlankRecordsArePassedOverAndNumberingFollowsTheListing) {
  ReaderRun run("\n");
  run.read(text_line("FIRST   header one") + mr_series("FIRST", 1950, 1975) + "\n" +  // stray empty line
           mr("EMPTY", 1960, {999, 1, 2}) +                                        // no values
           block_title("NOVALS") + count_record(0, 1960, "(10F8.2)") +             // a block of 0 values
           block_title("NEGCNT") + count_record(-999, 1960, "(10F8.2)") +          // not the end of the file
           text_line("SECOND  header two") + mr_series("SECOND", 1955, 1980) +
           mr("OPEN", 1950, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));  // no end value: dropped
  ASSERT_FALSE(run.end);
  EXPECT_EQ(run.ds.vars, 2);
  EXPECT_EQ(run.ds.first_year, 1955);
  EXPECT_EQ(run.ds.years, 21);
  EXPECT_EQ(run.ds.names[0], name_of("FIRST", "FIRST   header one"));
  EXPECT_EQ(run.ds.names[1], name_of("SECOND", "SECOND  header two"));
  EXPECT_EQ(run.ds.data(1, 1), static_cast<float>(width_of(1955)) * 0.01f);
  EXPECT_EQ(run.ds.data(21, 2), static_cast<float>(width_of(1975)) * 0.01f);
  EXPECT_EQ(run.listing(),
            "           1  FIRST     1950  1975    26 Years  FIRST   header one" + std::string(53, ' ') + "\n"
            "           2  SECOND    1955  1980    26 Years  SECOND  header two" + std::string(53, ' ') + "\n"
            "\n"
            "         Tree-ring series retained for modeling:\n"
            "\n"
            "             1    1  1955  1975   " + name_of("FIRST", "FIRST   header one") + "\n"
            "             2    2  1955  1975   " + name_of("SECOND", "SECOND  header two") + "\n"
            "\n"
            "         Tree-ring data type:               ring widths\n"
            "         Data format:                       tucson trl\n"
            "         Common first year:                 1955\n"
            "         Common last year:                  1975\n"
            "         Number of years:                     21\n"
            "         Number of series:                     2\n");
}

TEST(Trees, ASeriesOutOfStepIsNamedOnConsoleAndListingBeforeItsLine) {
  ReaderRun run("\n");
  const std::string first = mr_series("FIRST", 1950, 1975);
  const std::size_t second_record = first.find('\n') + 1;  // the record of 1960
  run.read(text_line("FIRST   header") + first.substr(0, second_record) +
           damaged(first.substr(second_record), 20, 'x') + mr_series("SECOND", 1955, 1980));
  ASSERT_FALSE(run.end);
  const std::string warning = "*** Series 1 FIRST: unreadable record (line 3) at 1960; later years may be misdated";
  EXPECT_EQ(testing::count_of(run.console(), warning), 1u);
  EXPECT_EQ(run.console().find(" " + warning + "\n\n Number of tree-ring series read:     2\n"), 0u) << run.console();
  const std::vector<std::string> listing = run.listing_lines();
  ASSERT_GE(listing.size(), 2u);
  EXPECT_EQ(listing[0], "         " + warning);
  // The values of the damaged record are lost and the rest move up ten years, as before.
  EXPECT_EQ(listing[1].substr(0, 40), "           1  FIRST     1950  1965    16");
  EXPECT_EQ(listing[2].substr(0, 40), "           2  SECOND    1955  1980    26");
}

// The record that ended a series, repeated: the repeat begins a series of its own, which is
// read as before (it narrows the common period) and named with both lines.
TEST(Trees, ARepeatedEndRecordThatBeginsASeriesIsNamed) {
  ReaderRun run("\n");
  const std::string first = mr_series("FIRST", 1950, 1975);  // records of 1950, 1960, 1970
  const std::string last_record = first.substr(first.rfind('\n', first.size() - 2) + 1);
  run.read(first + last_record + mr_series("SECOND", 1955, 1980));
  ASSERT_FALSE(run.end);
  const std::string warning = "*** Series 2 FIRST: record of 1970 (line 4) repeats line 3 and begins a series of its own";
  EXPECT_EQ(testing::count_of(run.console(), warning), 1u) << run.console();
  EXPECT_EQ(testing::count_of(run.listing(), "         " + warning + "\n"), 1u) << run.listing();
  EXPECT_EQ(run.ds.vars, 3);
  EXPECT_EQ(run.ds.first_year, 1970);
}

// With header coordinates, a header whose coordinate fields are all blank, or a series without a
// header line where a blank record stood, would give the position 0, 0 without a word: the
// series is named with those lines. A series without any header line is not.
TEST(Trees, HeadersThatGiveNoCoordinatesAreNamed) {
  struct Case {
    const char* name;
    char code;
    std::string content;
    std::string warning;  // empty: none
  };
  const std::string varn = text_line("S1      one", {{35, " 32"}, {39, "30"}, {43, "-110"}, {48, "15"}});
  const std::string series = mr_series("S1", 1951, 1990);
  const std::vector<Case> cases{
      {"a Varn header cut before its coordinates", '1', varn.substr(0, 30) + "\n" + series,
       "*** Series 1 S1: its header (line 1) holds no coordinates: they read as 0"},
      {"a blank record in place of the Varn header", '1', "\n" + series,
       "*** Series 1 S1: no header line, a blank record stands at line 1: its coordinates read as 0"},
      {"a blank record in place of the first of three ITRDB header lines", '2',
       "\n" + text_line("S1     2 Arizona", {{47, "3227-11047"}}) + text_line("S1     3 A. Collector") + series,
       "*** Series 1 S1: its header (line 3) holds no coordinates, a blank record stands at line 1: they read as 0"},
      {"a series without header lines", '2', varn + series + series, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderRun run("\n");
    run.read(c.content, kRingWidths, c.code);
    ASSERT_FALSE(run.end);
    if (c.warning.empty()) {
      EXPECT_EQ(run.console().find("***"), std::string::npos) << run.console();
      continue;
    }
    EXPECT_EQ(run.console().find(" " + c.warning + "\n"), 0u) << run.console();
    EXPECT_EQ(run.listing().find("         " + c.warning + "\n"), 0u) << run.listing();
    EXPECT_EQ(run.ds.coords[0].lon, 0.0f);
    EXPECT_EQ(run.ds.coords[0].lat, 0.0f);
  }
}

TEST(Trees, AFileWithoutSeriesReturnsNoVariablesAndAsksNothing) {
  ReaderRun run;  // no console answers: a question would end the run
  run.read(text_line("only a heading") + "\n" + mr("EMPTY", 1960, {999}));
  ASSERT_FALSE(run.end);
  EXPECT_EQ(run.ds.vars, 0);
  EXPECT_EQ(run.ds.years, 0);
  EXPECT_EQ(run.console(), "\n Number of tree-ring series read:     0\n");
  // The question's default answer is logged all the same: a replay reads it before the file.
  EXPECT_EQ(run.log(), " Common period okay:                 y\n");
}

TEST(Trees, ASeriesLongerThanThePredictandRowsKeepsItsLastYears) {
  ReaderRun run("\n");
  run.read(text_line("LONG    a long series") + mr_series("LONG", 1701, 1950));
  ASSERT_FALSE(run.end);
  EXPECT_EQ(run.ds.first_year, 1751);
  EXPECT_EQ(run.ds.years, 200);
  EXPECT_EQ(run.ds.data(1, 1), static_cast<float>(width_of(1751)) * 0.01f);
  EXPECT_EQ(run.ds.data(200, 1), static_cast<float>(width_of(1950)) * 0.01f);
  EXPECT_EQ(run.listing().substr(0, 48), "           1  LONG      1701  1950   250 Years  ");
  EXPECT_NE(run.console().find("\n    *** Series length  250 exceeds maximum allowed ( 200) ***\n"
                               "            *** Only the last  200 years are saved ***\n\n"),
            std::string::npos);
}

TEST(Trees, MoreSeriesThanColumnsStopsTheRun) {
  ReaderRun run;
  run.ds = DataSet(200, 2);
  run.read(mr_series("A", 1950, 1960) + mr_series("B", 1950, 1960) + mr_series("C", 1950, 1960));
  ASSERT_TRUE(run.end);
  EXPECT_EQ(run.end->status, kStatusFailed);
  EXPECT_EQ(run.console(), "\n    *** Number of series exceeds maximum allowed (    2) ***\n\n");
  EXPECT_NE(run.listing().find("\n         *** Number of series exceeds maximum allowed (    2) ***\n\n"),
            std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// trees: header coordinates

struct CoordCase {
  const char* name;
  char code;
  std::vector<std::pair<int, std::string_view>> fields;  // column, text in the header
  float lon;
  float lat;
};

TEST(Trees, HeaderCoordinatesByTheirSourceCode) {
  const std::vector<CoordCase> cases{
      {"Varn, west and north", '1', {{35, " 32"}, {39, "27"}, {43, "-110"}, {48, "47"}},
       -110.0f - 47.0f / 60.0f, 32.0f + 27.0f / 60.0f},
      {"Varn, degrees -12 minutes 30", '1', {{35, "-12"}, {39, "30"}, {43, "   5"}, {48, "15"}},
       5.0f + 15.0f / 60.0f, -12.5f},
      {"Varn, degrees -0 keeps its sign", '1', {{35, " -0"}, {39, "30"}, {43, "  -0"}, {48, "15"}}, -0.25f, -0.5f},
      {"Varn, degrees 0", '1', {{35, "  0"}, {39, "30"}}, 0.0f, 0.5f},
      {"ITRDB DDMM-DDDMM with signs", '2', {{47, "+3101-08715"}}, -87.0f - 15.0f / 60.0f, 31.0f + 1.0f / 60.0f},
      {"ITRDB east longitude with a blank sign", '2', {{48, "3640 02955"}}, 29.0f + 55.0f / 60.0f,
       36.0f + 40.0f / 60.0f},
  };
  for (const CoordCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderRun run("\n");
    // Code "2" takes the second text line as the header.
    const std::string header = text_line("SITE01  header", c.fields);
    run.read((c.code == '2' ? text_line("SITE01  first line") : "") + header + mr_series("SITE01", 1980, 1990),
             kRingWidths, c.code);
    ASSERT_FALSE(run.end);
    EXPECT_EQ(run.ds.coords[0].lon, c.lon);
    EXPECT_EQ(run.ds.coords[0].lat, c.lat);
    EXPECT_EQ(run.ds.names[0].substr(9), header.substr(0, 71));
    EXPECT_EQ(run.console().find("***"), std::string::npos) << run.console();
  }
}

TEST(Trees, HeaderCoordinatesGoToTheTreeCoordinatesFileAndMoveWithTheirSeries) {
  ReaderRun run("\n");
  run.read(text_line("S1      one", {{35, " 32"}, {39, "30"}, {43, "-110"}, {48, "15"}}) + mr_series("S1", 1950, 1990) +
               text_line("S2      two", {{35, " 35"}, {39, "00"}, {43, "-106"}, {48, "30"}}) +
               mr_series("S2", 1980, 1990) +  // does not cover the period
               text_line("S3      three", {{35, " 36"}, {39, "15"}, {43, "-107"}, {48, "45"}}) +
               mr_series("S3", 1950, 1990),
           kRingWidths, '1');
  ASSERT_FALSE(run.end);
  EXPECT_EQ(run.file("lunvoOSX_tree_coords.txt"), "     Lon     Lat    Series headers\n"
                                                 "  -110.25   32.50   " + run.ds.names[0] + "\n"
                                                 "  -106.50   35.00   " + run.ds.names[1] + "\n"
                                                 "  -107.75   36.25   " + run.ds.names[2] + "\n");
  EXPECT_EQ(run.ds.names[1], name_of("S2", "S2      two                        35 00  -106 30"));
  // Periods 1950-1990, 1980-1990, 1950-1990: the full period 1980-1990 keeps all three.
  EXPECT_EQ(run.ds.vars, 3);
}

TEST(Trees, ALetterInTheHeaderCoordinateColumnsEndsTheRunWithTheInputErrorReport) {
  ReaderRun run;
  run.read(text_line("695    1 Mt. Lemon WIDTH_RING PSME -") +
               text_line("695    2 United States of America   bigcone Douglas-fir 2700  3227-11047 1568 1983 -") +
               mr("695011", 1587, {276, 313, 324}) + mr("695011", 1590, {999}),
           kRingWidths, '2');
  ASSERT_TRUE(run.end);
  EXPECT_EQ(run.end->status, kStatusInputError);
  EXPECT_NE(run.end->message.find("Illegal character in numeric input"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// trees: the common period

// Series of 1850-1980, 1900-1990 and 1870-1975: full common period 1900-1975.
std::string three_series() {
  return text_line("A       first") + mr_series("A", 1850, 1980) + text_line("B       second") +
         mr_series("B", 1900, 1990) + text_line("C       third") + mr_series("C", 1870, 1975);
}

const char* const kPeriodConsole =
    "\n Number of tree-ring series read:     3\n"
    " Full common period:      1900-1975    76 years\n"
    "\n Is this common period okay? y/n            ==> ";

TEST(Trees, AnEmptyAnswerAcceptsTheFullCommonPeriod) {
  ReaderRun run("\n");
  run.read(three_series());
  ASSERT_FALSE(run.end);
  EXPECT_EQ(run.console(), std::string(kPeriodConsole) +
                               " Selected common period:  1900-1975    76 years\n"
                               "\n Tree-ring series retained for modeling:\n"
                               "    1    1  1900  1975   A        A       first\n"
                               "    2    2  1900  1975   B        B       second\n"
                               "    3    3  1900  1975   C        C       third\n");
  EXPECT_EQ(run.log(), " Common period okay:                 y\n");
  EXPECT_EQ(run.ds.first_year, 1900);
  EXPECT_EQ(run.ds.years, 76);
  EXPECT_EQ(run.ds.vars, 3);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(run.ds.data(1, j), static_cast<float>(width_of(1900)) * 0.01f);
    EXPECT_EQ(run.ds.data(76, j), static_cast<float>(width_of(1975)) * 0.01f);
  }
}

void expect_first_and_third_kept(ReaderRun& run) {
  ASSERT_FALSE(run.end);
  EXPECT_EQ(run.ds.first_year, 1880);
  EXPECT_EQ(run.ds.years, 96);
  EXPECT_EQ(run.ds.vars, 2);
  EXPECT_EQ(run.ds.names[0], name_of("A", "A       first"));
  EXPECT_EQ(run.ds.names[1], name_of("C", "C       third"));
  for (int j = 1; j <= 2; ++j) {
    EXPECT_EQ(run.ds.data(1, j), static_cast<float>(width_of(1880)) * 0.01f);
    EXPECT_EQ(run.ds.data(96, j), static_cast<float>(width_of(1975)) * 0.01f);
  }
  EXPECT_NE(run.console().find(" Selected common period:  1880-1975    96 years\n"
                               "\n Tree-ring series retained for modeling:\n"
                               "    1    1  1880  1975   A        A       first"),
            std::string::npos);
  EXPECT_NE(run.console().find("    2    3  1880  1975   C        C       third"), std::string::npos);
}

const char* const kNewPeriodLog =
    " Common period okay:                 n\n"
    " new first year:                  1880\n"
    " New last year:                   1975\n";

TEST(Trees, NewYearsRetainTheSeriesThatCoverThem) {
  ReaderRun run("n\n1880\n1975\n");
  run.read(three_series());
  expect_first_and_third_kept(run);
  EXPECT_EQ(run.log(), kNewPeriodLog);
}

TEST(Trees, BackAtTheNewLastYearAsksTheFirstYearAgainAndLogsOnlyTheAcceptedPair) {
  ReaderRun run("N\nabc\n1700\nb\n1880\nxx\n1975\n");
  run.read(three_series());
  expect_first_and_third_kept(run);
  EXPECT_EQ(run.log(), std::string(" Common period okay:                 N\n") + (kNewPeriodLog + 39));
  EXPECT_NE(run.console().find("    New first year                          ==> "
                               "    New first year                          ==> "
                               "    New last year                           ==> "
                               "    New first year                          ==> "),
            std::string::npos);
}

TEST(Trees, ASlashAtTheQuestionsStopsTheRun) {
  for (const char* answers : {"/\n", "n\n/\n", "n\n1880\n/\n"}) {
    SCOPED_TRACE(answers);
    ReaderRun run(answers);
    run.read(three_series());
    ASSERT_TRUE(run.end);
    EXPECT_EQ(run.end->status, kStatusDone);
    EXPECT_EQ(run.end->message, "");
  }
}

TEST(Trees, ReplayReadsTheAnswersBeforeTheDataFile) {
  ReaderRun run;
  run.replay(kNewPeriodLog);
  run.read(three_series());
  expect_first_and_third_kept(run);

  // An old log that has ended is reported before the file's own fault (26 text lines).
  std::string lines;
  for (int i = 0; i < 26; ++i) lines += note();
  ReaderRun ended;
  ended.replay("");
  ended.read(lines + mr_series("S", 1950, 1960));
  ASSERT_TRUE(ended.end);
  EXPECT_EQ(ended.end->status, kStatusInputError);
}

TEST(Trees, APeriodThatNoSeriesCoversRetainsNone) {
  ReaderRun run("n\n1800\n1990\n");
  run.read(three_series());
  ASSERT_FALSE(run.end);
  EXPECT_EQ(run.ds.vars, 0);
  EXPECT_EQ(run.ds.years, 191);
  EXPECT_NE(run.listing().find("         Number of series:                     0\n"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// trrw, write modes, read back

struct WriteCase {
  const char* name;
  TrrwMode write;
  TrrwMode read;
  int first_year;
  std::vector<float> values;
  std::vector<float> samples;
  std::vector<float> expected;  // the values as read back
};

TEST(TrrwWrite, WrittenSeriesReadBack) {
  const std::vector<WriteCase> cases{
      {"widths from 1853, last record not full", TrrwMode::MW, TrrwMode::MR, 1853,
       {1.23f, 0.5f, 2.0f, 0.01f, 0.0f, 3.33f, 1.1f, 1.2f, 1.3f}, {},
       {1.23f, 0.5f, 2.0f, 0.01f, 0.0f, 3.33f, 1.1f, 1.2f, 1.3f}},
      {"widths ending in a year ending in 9", TrrwMode::MW, TrrwMode::MR, 1857, {1.0f, 2.0f, 3.0f}, {},
       {1.0f, 2.0f, 3.0f}},
      {"a width of 9.99 is written as 10.00", TrrwMode::MW, TrrwMode::MR, -53, {9.99f, 1.0f}, {}, {10.0f, 1.0f}},
      {"indices from 1853", TrrwMode::IW, TrrwMode::IR, 1853, {0.5f, 1.25f, 0.002f, 4.092f}, {3.0f, 4.0f, 5.0f, 6.0f},
       {0.5f, 1.25f, 0.002f, 4.092f}},
      {"indices whose last record is full", TrrwMode::IW, TrrwMode::IR, 1840,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 1.5f}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 1.5f}},
      {"indices above 9.98949 are scaled by 0.1", TrrwMode::IW, TrrwMode::IR, 1990, {12.3f, 2.0f}, {},
       {1.23f, 0.2f}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedIo scripted("", Opened::kNothing);
    TreeSeries w;
    w.id = "WRITE01 ";
    w.first_year = c.first_year;
    w.count = static_cast<int>(c.values.size());
    std::vector<float> values = c.values;
    w.values = values;
    w.samples = c.samples;
    OutFile file;
    ASSERT_TRUE(file.open(scripted.dir().path("w.txt")));
    trrw(scripted.io, w, file, c.write);
    file.close();

    std::vector<float> room(100);
    TreeSeries r;
    r.values = room;
    InFile back;
    ASSERT_TRUE(back.open(scripted.dir().path("w.txt")));
    trrw(scripted.io, r, back, c.read, '0');
    EXPECT_EQ(r.id, c.write == TrrwMode::MW ? "WRITE01 " : "WRITE0  ");
    EXPECT_EQ(r.first_year, c.first_year);
    ASSERT_EQ(r.count, static_cast<int>(c.expected.size())) << scripted.dir().read("w.txt");
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_FLOAT_EQ(room[i], c.expected[i]) << i;
    trrw(scripted.io, r, back, c.read, '0');
    EXPECT_EQ(r.count, kEndOfFile) << "the file holds one series only";
  }
}

TEST(TrrwWrite, RecordsOfBothLayouts) {
  ScriptedIo scripted("", Opened::kNothing);
  std::vector<float> values{1.0f, 2.0f, 3.0f, 4.0f, 9.99f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.5f};
  std::vector<float> samples{2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
  TreeSeries s;
  s.id = "SITE01  ";
  s.first_year = 1853;
  s.count = 12;
  s.values = values;
  s.samples = samples;
  OutFile file;
  ASSERT_TRUE(file.open(scripted.dir().path("w.txt")));
  trrw(scripted.io, s, file, TrrwMode::MW);
  trrw(scripted.io, s, file, TrrwMode::IW);
  s.count = 0;
  trrw(scripted.io, s, file, TrrwMode::IW);  // nothing for a series without values
  file.close();
  EXPECT_EQ(scripted.dir().read("w.txt"),
            "SITE01  1853   100   200   300   400  1000   600   700\n"
            "SITE01  1860   800   900  1000  1100  1250   999\n"
            "SITE0118539990  09990  09990  0 100  2 200  2 300  3 400  3 999  3 600  3 700  3\n"
            "SITE011860 800  3 900  31000  31100  31250  39990  09990  09990  09990  09990  0\n");
  EXPECT_EQ(scripted.console(), ">> Sbr TRRW: Series SITE01   max value      12.500 multiplied by  0.100000\n");
}


// ---------------------------------------------------------------------------------------------
// The damage sweep: every record of a small clean file damaged alone, each run judged against
// the clean run (same values, a stop, or a "***" line naming the damaged record's line).

// A record without its line feed.
std::string line_of(const std::string& record) { return record.substr(0, record.size() - 1); }

// Three short series in the decade layout of `mode`, each of a few decades; with `titled`,
// each series has header lines before its records, with its position in the columns that the
// coordinate source code `code` reads ('1': one header line; '2': three lines, the second one
// holding the position). Series s is variable s; the cells each record holds come with the
// lines.
struct SweepFile {
  std::vector<std::string> lines;
  testing::SweepCells cells;
};
SweepFile sweep_fixture(TrrwMode mode, bool titled, char code) {
  struct Series {
    const char* id;
    int first;
    int last;
    const char* lat_deg;
    const char* lat_min;
    const char* lon_deg;
    const char* lon_min;
  };
  const std::vector<Series> series{{"ABC01", 1953, 1985, " 32", "27", "-110", "47"},
                                   {"DEF02", 1958, 1991, " 35", "10", "-106", "05"},
                                   {"GHI03", 1950, 1981, " 33", "58", "-107", "30"}};
  std::vector<std::string> lines;
  std::vector<std::vector<testing::Cell>> held;
  int var = 0;
  for (const Series& s : series) {
    ++var;
    if (titled && code == '2') {
      lines.push_back(line_of(text_line(std::string(s.id).substr(0, 5) + " 1 Ridge site of the sweep fixture")));
      lines.push_back(line_of(text_line(std::string(s.id).substr(0, 5) + " 2 Arizona      Douglas-fir  2400M",
                                        {{47, std::string(s.lat_deg) + s.lat_min + s.lon_deg + s.lon_min}})));
      lines.push_back(line_of(text_line(std::string(s.id).substr(0, 5) + " 3 A. Collector")));
    } else if (titled) {
      lines.push_back(line_of(text_line(std::string(s.id) + "   Ridge site, Douglas-fir",
                                        {{35, s.lat_deg}, {39, s.lat_min}, {43, s.lon_deg}, {48, s.lon_min}})));
    }
    // Values of each year, and the end value after the last one.
    std::vector<int> values;
    for (int y = s.first; y <= s.last; ++y) values.push_back(mode == TrrwMode::MR ? width_of(y) : 900 + y % 200);
    const int end = mode == TrrwMode::MR ? 999 : 9990;
    values.push_back(end);
    held.resize(lines.size());  // the header lines hold none
    std::size_t next = 0;
    for (int year = s.first; next < values.size(); year += 10 - ((year % 10) + 10) % 10) {
      const std::size_t room = static_cast<std::size_t>(10 - ((year % 10) + 10) % 10);
      const std::size_t n = std::min(room, values.size() - next);
      std::vector<int> fields(values.begin() + static_cast<std::ptrdiff_t>(next),
                              values.begin() + static_cast<std::ptrdiff_t>(next + n));
      if (mode == TrrwMode::MR) {
        lines.push_back(line_of(mr(s.id, year, fields)));
      } else {
        // Indices fill the last fields of the first record; the fields before them and after the
        // end value hold end values.
        fields.insert(fields.begin(), 10 - room, end);
        fields.resize(10, end);
        lines.push_back(line_of(ir(s.id, year, fields)));
      }
      std::vector<testing::Cell>& cells = held.emplace_back();
      for (std::size_t k = next; k < next + n && k + 1 < values.size(); ++k) {
        cells.push_back({var, s.first + static_cast<int>(k)});
      }
      next += n;
    }
  }
  return {lines, {.held = held, .group = {}, .drops = {}}};
}

// The tree-ring reader over a file's text, as the sweep runs it: interactively (the full common
// period accepted) or replaying an old log.
testing::ReaderOutcome sweep_run(const std::string& text, const std::string* old_log, int type, char code) {
  ReaderRun run(old_log ? "" : "\n");
  if (old_log) run.replay(*old_log);
  run.read(text, type, code);
  return testing::outcome_of(run.ds, run.end ? run.end->status : 0, run.console(), run.listing(),
                             old_log ? "" : run.log());
}

// Rows that no line can name, with the reason.
const char* const kFirstRecordDeleted =
    "the series then starts with its next record, a full decade, as a series that starts in a year ending in 0 "
    "does: nothing in the file shows the loss";
const char* const kLastRecordDeleted =
    "the file's last series then reaches the end of the file without its end value, as the series of files "
    "written without end values do: it is dropped, as those are";
const char* const kHeaderDeleted =
    "the series then has no header line, as the series after the first of an ITRDB file have none: its "
    "coordinates read as 0";

// The silent rows of a fixture: the deleted first records and headers, by their lines, and the
// deleted last record of the file.
std::map<std::string, std::string> silent_rows(std::vector<int> first_records, int last_record,
                                               std::vector<int> headers = {}) {
  std::map<std::string, std::string> rows;
  for (int line : first_records) rows["line " + std::to_string(line) + " deleted"] = kFirstRecordDeleted;
  for (int line : headers) rows["line " + std::to_string(line) + " deleted"] = kHeaderDeleted;
  rows["line " + std::to_string(last_record) + " deleted"] = kLastRecordDeleted;
  return rows;
}

struct SweepCase {
  const char* fixture;
  TrrwMode mode;
  bool titled;
  char code;
  testing::SweepCounts counts;
  std::map<std::string, std::string> silent;  // rows no line can name, with the reason
};

TEST(TreesSweep, OneDamagedRecordIsHarmlessNamedOrStopsTheRun) {
  // Ring widths: the year in columns 9-12, the third value in 25-30; indices: the year in
  // columns 7-10, the third value in 25-28.
  const testing::SweepFields widths{.first_from = 9, .first_to = 12, .later_from = 25, .later_to = 30};
  const testing::SweepFields indices{.first_from = 7, .first_to = 10, .later_from = 25, .later_to = 28};
  const std::vector<SweepCase> cases{
      {"ring widths, untitled", TrrwMode::MR, false, '0', {15, 96, 0, 4}, silent_rows({1, 5, 10}, 13)},
      {"ring widths, titled, header coordinates", TrrwMode::MR, true, '1', {33, 102, 0, 7},
       silent_rows({2, 7, 13}, 16, {1, 6, 12})},
      {"indices, untitled", TrrwMode::IR, false, '0', {15, 98, 0, 4}, silent_rows({1, 5, 10}, 13)},
      // The second of each series' three header lines holds its position.
      {"indices, titled, ITRDB headers", TrrwMode::IR, true, '2', {72, 116, 0, 4}, silent_rows({4, 11, 19}, 22)},
  };
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    const int type = c.mode == TrrwMode::MR ? kRingWidths : kTreeIndices;
    const SweepFile file = sweep_fixture(c.mode, c.titled, c.code);
    const testing::SweepTally tally = testing::sweep(
        [&](const std::string& text, const std::string* old_log) { return sweep_run(text, old_log, type, c.code); },
        file.lines, c.mode == TrrwMode::MR ? widths : indices, file.cells);
    testing::expect_silent_rows(tally, c.silent, c.fixture);
    testing::expect_counts(tally, c.counts);
  }
}

}  // namespace
}  // namespace lunvo
