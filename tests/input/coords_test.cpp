/*
 * Tests the four coordinates dialogs, which offer a menu of longitude/latitude sources at the
 * console, log the accepted choice, read pairs from a file into a table of Coord rows, and on
 * replay take the same choice, file and format from the old log instead of the console. The
 * CoordsDialog fixture feeds each dialog a string of console answers through ScriptedIo, catches
 * any end of the run, and can turn the log it wrote into the old log of a second run. Tests check
 * the menu and its refusals, the columns of log and listing lines, free-form and typed read
 * formats, capacity, failed replays and the pair each dialog holds between calls.
 */
#include "input/coords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/run_end.h"
#include "common/text.h"
#include "support/scripted_io.h"

namespace lunvo {
namespace {

using testing::count_of;
using testing::InFolder;
using testing::ScriptedIo;
using testing::stop_of;
using testing::TempDir;
using Dialog = char (*)(Io&, std::vector<Coord>&, std::string&, CoordState&);

// `text` padded so that what follows it starts in column `col`.
std::string at(std::string_view text, std::size_t col) { return padded(text, col - 1); }

// A pair no test file holds: a row still equal to it after a run was not written by the dialog,
// and expect_pairs checks rows past the expected ones against it.
const Coord kUntouched{999.0f, -999.0f};

// A run of one dialog in a temporary folder (names of coordinates files are relative to it):
// console over strings, the listing and the log file in the folder; `replay` turns the log
// file of an earlier run into the old log file.
class CoordsDialog : public ::testing::Test {
 protected:
  // Runs the dialog with the console answers; returns the code, or nothing when the run ended.
  std::optional<char> run(Dialog dialog, std::string_view answers) {
    scripted_.restart_console(std::string(answers));
    std::optional<char> code;
    // stop_of returns a RunEnd only when the dialog ended the run; the lambda then never reaches
    // the assignment, so an empty result means the run ended and ended_ tells how.
    if (std::optional<RunEnd> end = stop_of([&] { code = dialog(io_, coords_, file_name_, state_); })) ended_ = end;
    return code;
  }

  // Closes this run's log file and makes it (or the given text) the old log file of a replay,
  // whose listing starts afresh.
  void replay(std::optional<std::string> old_log = std::nullopt) {
    // Tests pass their own text to replay an old log no run wrote, such as one naming a file that
    // is gone or one that stops inside the dialog.
    const std::string text = old_log ? *old_log : scripted_.log();
    // Reopened so the listing lines read after the replay are the replay's alone.
    io_.listing.open("out.txt");
    scripted_.replay(text);
    // Every row goes back to kUntouched, keeping the table's size, so the replay must store its
    // pairs itself.
    coords_.assign(coords_.size(), kUntouched);
  }

  std::string console() const { return scripted_.console(); }
  std::vector<std::string> log_lines() { return scripted_.log_lines(); }
  std::vector<std::string> listing_lines() { return scripted_.listing_lines(); }

  ScriptedIo scripted_;
  // A reference into scripted_, which is declared first and so is built before this is bound; tmp_
  // relies on the same order.
  Io& io_ = scripted_.io;
  const TempDir& tmp_ = scripted_.dir();
  InFolder folder_{tmp_.dir()};
  // Five rows; the capacity test shrinks the table to two.
  std::vector<Coord> coords_ = std::vector<Coord>(5, kUntouched);
  std::string file_name_ = std::string(FILE_NAME_LENGTH, ' ');
  // Lives for the whole test, so whatever a dialog keeps in it reaches the next call, as
  // EachDialogHoldsItsOwnPairFromOneCallToTheNext needs.
  CoordState state_;
  std::optional<RunEnd> ended_;
};

void expect_pairs(const std::vector<Coord>& coords, const std::vector<Coord>& pairs) {
  for (std::size_t k = 0; k < coords.size(); ++k) {
    SCOPED_TRACE("row " + std::to_string(k + 1));
    // Row k wants pairs[k] while k is inside pairs and kUntouched after: with five rows and three
    // pairs, rows 4 and 5 must keep 999, -999; an empty list asserts that no row was written.
    const Coord want = k < pairs.size() ? pairs[k] : kUntouched;
    EXPECT_EQ(coords[k].lon, want.lon);
    EXPECT_EQ(coords[k].lat, want.lat);
  }
}

struct VariantCase {
  Dialog dialog;
  std::string_view word_cap, word;
  // Only the tree-ring dialog frames its listing lines with empty lines, and its "No ... read in:"
  // caption keeps a blank before the padding.
  bool tree;
};

const VariantCase kVariants[] = {
    {trcoords, "Tree-ring", "tree-ring", true},
    {climcoords, "Climate", "climate", false},
    {seriescoords, "Series", "series", false},
    {casecoords, "Casewise", "casewise", false},
};

TEST_F(CoordsDialog, BlankAnswerIsChoiceZeroLoggedAndReplayedWithoutTouchingTheTable) {
  for (const VariantCase& v : kVariants) {
    SCOPED_TRACE(std::string(v.word_cap));
    const std::string W(v.word_cap), w(v.word);
    // Each variant reuses the fixture: the previous pass left replay on, so replay is switched off
    // and the log, listing and table start afresh.
    io_.set_replay(false);
    io_.log.open("log.txt");
    io_.listing.open("out.txt");
    coords_.assign(coords_.size(), kUntouched);

    // A lone newline is the blank answer, taken as choice 0.
    ASSERT_EQ(run(v.dialog, "\n"), '0');
    EXPECT_EQ(log_lines(), (std::vector<std::string>{at(" No " + w + " coordinates data:", 38) + "0",
                                                      at(" " + W + " coordinates format:", 35) + "None"}));
    // at(at("", 10) + caption, 55): captions start in column 11 and the value in column 55.
    const std::vector<std::string> listing =
        v.tree ? std::vector<std::string>{"", at(at("", 10) + "No tree-ring coordinates read in: ", 55) + "0",
                                          at(at("", 10) + "Tree-ring coordinates format:", 55) + "None", ""}
               : std::vector<std::string>{at(at("", 10) + "No " + w + " coordinates read in:", 55) + "0",
                                          at(at("", 10) + W + " coordinates format:", 55) + "None"};
    EXPECT_EQ(listing_lines(), listing);

    replay();
    // No console answers: the choice comes from the old log, and the console shows only the count
    // read in.
    ASSERT_EQ(run(v.dialog, ""), '0');
    EXPECT_EQ(console(), "\n No " + w + " coordinates read in: 0\n");
    expect_pairs(coords_, {});
    EXPECT_EQ(listing_lines().size(), listing.size());
    io_.old_log.close();
  }
}

TEST_F(CoordsDialog, AnswersOutsideTheMenuBringTheWholeMenuBack) {
  // x, B, H, - and 4 lie outside the menu of 0 to 3: each is refused and the whole menu shown
  // again, so it appears six times, and only the accepted 2 reaches the log's two lines.
  ASSERT_EQ(run(trcoords, "x\nB\nH\n-\n4\n2\n"), '2');
  EXPECT_EQ(count_of(console(), "Longitude/Latitude data to read?"), 6u);
  EXPECT_EQ(log_lines().size(), 2u);
  // The menu as it stands on the console, the marker at column 45 of the last entry.
  EXPECT_EQ(console().substr(0, console().find("==> ") + 4),
            "\n Longitude/Latitude data to read?\n"
            "    None - <ret> or enter    (0)\n"
            "    Varn tree-ring headers   (1)\n"
            "    ITRDB tree-ring headers  (2)\n"
            "    * ITRDB opt not tested yet *\n" +
                at("    From 2 column data file  (3)", 45) + "==> ");

  // Digits 2 to 4 lie outside the series and casewise menus: each is refused, then 0 is accepted.
  for (std::string_view digit : {"2", "3", "4"}) {
    SCOPED_TRACE(digit);
    ASSERT_EQ(run(seriescoords, std::string(digit) + "\n0\n"), '0');
    ASSERT_EQ(run(casecoords, std::string(digit) + "\n0\n"), '0');
  }
  // Two menus, the refused digit's and the one it brought back: the count covers the last run's
  // console alone.
  EXPECT_EQ(count_of(console(), "Longitude/Latitude data to read?"), 2u);
}

TEST_F(CoordsDialog, StopAnswerEndsTheRunWithoutALogLine) {
  // "/" ends the run with kStatusDone before anything is logged.
  EXPECT_EQ(run(climcoords, "/\n"), std::nullopt);
  ASSERT_TRUE(ended_);
  EXPECT_EQ(ended_->status, kStatusDone);
  EXPECT_TRUE(log_lines().empty());
}

struct HeaderCase {
  Dialog dialog;
  char digit;
  std::string log_caption;
  std::string replay_console;
  std::string replay_listing_first;
};

TEST_F(CoordsDialog, HeaderChoiceIsLoggedInColumn38AndReplayedWithoutAFile) {
  const HeaderCase cases[] = {
      {trcoords, '1', " Varn tree-ring headers:", "Varn tree-ring coordinates read in: 1",
       at("", 10) + at("Varn tree-ring coordinates read in: ", 46) + "1"},
      {trcoords, '2', " ITRDB tree-ring headers:", "ITRDB tree-ring coordinates read in: 2",
       at("", 10) + at("ITRDB tree-ring coordinates read in: ", 46) + "2"},
      {climcoords, '1', " van der Molvenk scPDSI headers:",
       "van der Molvenk scPDSI header coordinates read in: 1",
       at("", 10) + "van der Molvenk scPDSI header coordinates read in: 1"},
      {climcoords, '3', " Uzo PDSI headers from QDX prog:", "Uzo PDSI from QDX prog coordinates read in: 3",
       at("", 10) + at("Uzo PDSI from QDX prog coordinates read in: ", 46) + "3"},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.log_caption);
    io_.set_replay(false);
    io_.log.open("log.txt");
    io_.listing.open("out.txt");
    // The dialog returns the chosen digit itself as its code.
    ASSERT_EQ(run(c.dialog, std::string(1, c.digit) + "\n"), c.digit);
    const std::vector<std::string> log = log_lines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], at(c.log_caption, 38) + c.digit);
    // Columns 35 to 37 stay blank: each caption ends before column 35, with the digit in column
    // 38.
    EXPECT_EQ(log[0].substr(34, 3), "   ");

    replay();
    // The header choices read no file, so the replay needs none in the folder.
    ASSERT_EQ(run(c.dialog, ""), c.digit) << console();
    EXPECT_EQ(console(), "\n " + c.replay_console + "\n");
    const std::vector<std::string> listing = listing_lines();
    ASSERT_FALSE(listing.empty());
    // The tree-ring listing starts with an empty line, so its first caption is the second line.
    EXPECT_EQ(listing[0].empty() ? listing[1] : listing[0], c.replay_listing_first);
    io_.old_log.close();
  }
}

TEST_F(CoordsDialog, FreeFormFileIsLoggedAndReplayedThroughTheStarredFormat) {
  // A heading, a comma-separated pair, a pair split over two lines, an empty line and a pair with
  // a whole-number latitude give three pairs.
  tmp_.put("coords.txt", "Longitude Latitude\n-110.5, 35.25\n-111.0\n36.5\n\n-112.75 37\n");
  // A name that does not open brings the name question back.
  ASSERT_EQ(run(trcoords, "3\nmissing.txt\ncoords.txt\n\n"), '3');
  // Asked twice: once for missing.txt and once for coords.txt.
  EXPECT_EQ(count_of(console(), "Tree-ring coordinates file name"), 2u);
  const std::vector<Coord> pairs{{-110.5f, 35.25f}, {-111.0f, 36.5f}, {-112.75f, 37.0f}};
  expect_pairs(coords_, pairs);
  EXPECT_NE(console().find("\n Tree-ring coordinates file successfully opened: coords.txt\n"), std::string::npos);
  EXPECT_NE(console().find("\n Tree-ring coordinates read in:     3\n"), std::string::npos);
  // The file name is padded to 40 after column 35; a blank format answer is logged as "* Free
  // Format Read".
  EXPECT_EQ(log_lines(), (std::vector<std::string>{at(" Tree-ring coords file:", 35) + padded("coords.txt", 40),
                                                    at(" Tree-ring coords read format:", 35) + "* Free Format Read"}));
  EXPECT_EQ(listing_lines(),
            (std::vector<std::string>{at(at("", 10) + "Tree-ring coordinates read from file: ", 55) + padded("coords.txt", 40),
                                      at(at("", 10) + "Tree-ring coordinates read format: ", 55) + "* Free Format Read",
                                      ""}));

  replay();
  ASSERT_EQ(run(trcoords, ""), '3') << console();
  expect_pairs(coords_, pairs);
  EXPECT_EQ(console(),
            "\n Tree-ring coordinates read from file: coords.txt\n"
            " Tree-ring coordinates format: * Free Format Read\n"
            "\n Tree-ring coordinates read in:     3\n");
  // On replay an empty line comes first and the format is padded to 40 columns, unlike the
  // interactive listing above.
  EXPECT_EQ(listing_lines(),
            (std::vector<std::string>{"", at(at("", 10) + "Tree-ring coordinates read from file: ", 55) + padded("coords.txt", 40),
                                      at(at("", 10) + "Tree-ring coordinates format: ", 55) +
                                          padded("* Free Format Read", 40),
                                      ""}));
}

TEST_F(CoordsDialog, TypedFormatIsLoggedWholeAndReplayedAsItself) {
  // Records end in a carriage return alone.
  tmp_.put("grid.txt", " lon     lat\r -110.50   35.25\r\r -111.00   36.50\r");
  ASSERT_EQ(run(climcoords, "4\ngrid.txt\n(2f8.2)\n"), '4');
  // The heading is passed over; the blank record stores the pair 0, 0.
  const std::vector<Coord> pairs{{-110.5f, 35.25f}, {0.0f, 0.0f}, {-111.0f, 36.5f}};
  expect_pairs(coords_, pairs);
  EXPECT_NE(console().find("\n Climate coordinates read in:       3\n"), std::string::npos);
  const std::vector<std::string> log = log_lines();
  ASSERT_EQ(log.size(), 2u);
  // A typed format is logged as typed, padded to 40 columns.
  EXPECT_EQ(log[1], at(" Climate coords read format:", 35) + padded("(2f8.2)", 40));
  EXPECT_EQ(listing_lines().back(), at("", 10) + "Climate coordinates format: " + padded("(2f8.2)", 40));

  replay();
  ASSERT_EQ(run(climcoords, ""), '4') << console();
  expect_pairs(coords_, pairs);
  EXPECT_NE(console().find("\n Climate coordinates format: (2f8.2)"), std::string::npos);
  // The replay's count stands two columns nearer its caption than in the interactive run's line.
  EXPECT_NE(console().find("\n Climate coordinates read in:     3\n"), std::string::npos);
}

TEST_F(CoordsDialog, ReadFormatAnswersThatMeanFreeForm) {
  tmp_.put("c.txt", "1 2\n");
  struct Case {
    std::string answer, logged;
  };
  // Each case reads the single pair 1, 2 into row 1; only the logged format differs.
  const Case cases[] = {
      {"", "* Free Format Read"},
      {"    (2f8.2)", "* Free Format Read"},  // four blanks first count as empty
      {"*", padded("*", 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Reopened per case so the second log line is this case's format.
    io_.log.open("log.txt");
    // In the series menu, 1 leads to the file name question.
    ASSERT_EQ(run(seriescoords, "1\nc.txt\n" + c.answer + "\n"), '1');
    EXPECT_EQ(log_lines().at(1), at(" Series coords read format:", 35) + c.logged);
    expect_pairs(coords_, {{1.0f, 2.0f}});
  }
}

struct FileCase {
  std::string name, format, content;
  std::vector<Coord> pairs;
};

TEST_F(CoordsDialog, EveryRecordThatDoesNotReadIsPassedOverAndTheEndOfFileEndsReading) {
  // An empty file stores nothing; a value left without its latitude at the end of the file is
  // dropped; a record starting with a comma keeps the longitude held from the pair before; a pair
  // with a word is passed over; formats that cannot be used store nothing; "(f8.2/f8.2)" takes two
  // records per pair, so 1. and 2. make a pair and 3. meets the end.
  const FileCase cases[] = {
      {"empty file", "*", "", {}},
      {"single value at the end", "*", "1 2\n3\n", {{1.0f, 2.0f}}},
      {"comma first keeps the held longitude", "*", "10 20\n,30\n", {{10.0f, 20.0f}, {10.0f, 30.0f}}},
      {"word in a pair", "*", "1 2\n3 x\n5 6\n", {{1.0f, 2.0f}, {5.0f, 6.0f}}},
      {"unmatched parens", "(2f8.2", "1 2\n3 4\n", {}},
      {"missing opening paren", "2f8.2", "1 2\n3 4\n", {}},
      {"text fields", "(a8,a8)", "1 2\n3 4\n", {}},
      {"layout over two records", "(f8.2/f8.2)", "1.\n2.\n3.\n", {{1.0f, 2.0f}}},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    tmp_.put("c.txt", c.content);
    // The table is reset per case, since each case's file replaces the last.
    coords_.assign(coords_.size(), kUntouched);
    ASSERT_EQ(run(casecoords, "1\nc.txt\n" + c.format + "\n"), '1');
    expect_pairs(coords_, c.pairs);
    // Every case still reports a count, whatever was stored.
    EXPECT_NE(console().find("Casewise coordinates read in: "), std::string::npos);
  }
}

// Read formats whose nested repetitions would step for hours on every record: refused like any
// read format that cannot be interpreted, typed or replayed, so no pair is read and the
// dialog ends at once.
TEST_F(CoordsDialog, ANestedRepeatReadFormatFailsEveryReadTypedAndReplayed) {
  tmp_.put("grid.txt", " -110.50   35.25\n -111.00   36.50\n");
  for (const char* format : {"(1000000(1000000(x)),2f8.2)", "(1000000(1000(x)),2f8.2)"}) {
    SCOPED_TRACE(format);
    io_.set_replay(false);
    io_.old_log.close();
    io_.log.open("log.txt");
    coords_.assign(coords_.size(), kUntouched);
    ASSERT_EQ(run(climcoords, std::string("4\ngrid.txt\n") + format + "\n"), '4');
    expect_pairs(coords_, {});
    EXPECT_NE(console().find("\n Climate coordinates read in:       0\n"), std::string::npos) << console();

    replay();
    ASSERT_EQ(run(climcoords, ""), '4') << console();
    expect_pairs(coords_, {});
    EXPECT_NE(console().find("\n Climate coordinates read in:     0\n"), std::string::npos) << console();
  }
}

TEST_F(CoordsDialog, FileWithMorePairsThanTheTableStoresUpToItsCapacityAndSaysSo) {
  // Two rows for a file of four pairs: rows 1 and 2 take the first two pairs and the rest are
  // dropped.
  coords_.assign(2, kUntouched);
  tmp_.put("c.txt", "1 2\n3 4\n5 6\n7 8\n");
  ASSERT_EQ(run(trcoords, "3\nc.txt\n\n"), '3');
  expect_pairs(coords_, {{1.0f, 2.0f}, {3.0f, 4.0f}});
  const std::string message = "*** Tree-ring coordinates file holds more than 2 pairs: only the first 2 are stored ***";
  EXPECT_EQ(count_of(console(), message), 1u);
  // The message comes before an empty line and the count of 2 stored.
  EXPECT_NE(console().find("\n " + message + "\n\n Tree-ring coordinates read in:     2\n"), std::string::npos);
  const std::vector<std::string> listing = listing_lines();
  EXPECT_EQ(std::count(listing.begin(), listing.end(), at("", 10) + message), 1);

  // Exactly as many pairs as rows: no message.
  tmp_.put("c.txt", "1 2\n3 4\n");
  ASSERT_EQ(run(trcoords, "3\nc.txt\n\n"), '3');
  EXPECT_EQ(console().find("***"), std::string::npos);
}

TEST_F(CoordsDialog, ReplayOfAFileThatIsGoneEndsTheRunWithItsErrorLine) {
  // An old log naming gone.txt, which the folder does not hold, with the format "*".
  replay(at(" Series coords file:", 35) + "gone.txt\n" + at(" Series coords read format:", 35) + "*\n");
  EXPECT_EQ(run(seriescoords, ""), std::nullopt);
  ASSERT_TRUE(ended_);
  EXPECT_EQ(ended_->status, kStatusFailed);
  // The run fails with an empty message; the console holds only the error line.
  EXPECT_TRUE(ended_->message.empty());
  EXPECT_EQ(console(), "\n *** Error opening series lat-lon file: gone.txt\n");
}

TEST_F(CoordsDialog, OldLogEndingInsideTheDialogEndsTheReplayWithTheInputErrorReport) {
  // The blank answer logs two lines (see the first test); this old log holds only the first, so
  // the replay runs out inside the dialog.
  replay(at(" No tree-ring coordinates data:", 38) + "0\n");
  EXPECT_EQ(run(trcoords, ""), std::nullopt);
  ASSERT_TRUE(ended_);
  EXPECT_EQ(ended_->status, kStatusInputError);
}

}  // namespace
}  // namespace lunvo

namespace lunvo {
namespace {

TEST_F(CoordsDialog, EachDialogHoldsItsOwnPairFromOneCallToTheNext) {
  // a.txt gives the tree-ring dialog the pair 10, 20; b.txt's record starts with a comma, so its
  // longitude is whatever the reading dialog holds.
  tmp_.put("a.txt", "10 20\n");
  tmp_.put("b.txt", ",30\n");
  ASSERT_EQ(run(trcoords, "3\na.txt\n\n"), '3');
  // The series dialog has held nothing yet: its empty longitude stays 0.
  ASSERT_EQ(run(seriescoords, "1\nb.txt\n\n"), '1');
  expect_pairs(coords_, {{0.0f, 30.0f}});
  // The tree-ring dialog still holds 10 from its own earlier call.
  ASSERT_EQ(run(trcoords, "3\nb.txt\n\n"), '3');
  expect_pairs(coords_, {{10.0f, 30.0f}});
}

}  // namespace
}  // namespace lunvo
