// The damage sweep's own rules: which damages a file of empty lines gets, and how a stop is
// judged.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/damage_sweep.h"

namespace lunvo::testing {
namespace {

TEST(DamageSweepRules, EmptyLinesAreMissedAndRecordsDoubledWithTheirs) {
  const std::vector<std::string> clean{"1901 1.5", "", "1902 2.5", "", "1903 3.5"};
  const SweepFields fields{.first_from = 1, .first_to = 4, .later_from = 6, .later_to = 8, .year_field = true};
  std::map<std::string, DamagedFile> made;
  for (const DamagedFile& f : damaged_files(clean, fields)) made[f.label()] = f;
  struct Case {
    const char* label;
    std::vector<std::string> lines;  // empty: no such file
    std::size_t at;
  };
  const std::vector<Case> cases{
      {"line 1 deleted", {"", "1902 2.5", "", "1903 3.5"}, 1},
      {"line 2 deleted", {}, 0},
      {"line 2 empty line missing", {"1901 1.5", "1902 2.5", "", "1903 3.5"}, 2},
      {"line 3 empty line missing", {}, 0},
      {"line 2 doubled", {}, 0},
      {"line 3 doubled with its empty line", {"1901 1.5", "", "1902 2.5", "", "1902 2.5", "", "1903 3.5"}, 5},
      {"line 2 doubled with its empty line", {}, 0},
      // The file's last record has no empty line after it.
      {"line 5 doubled with its empty line", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto it = made.find(c.label);
    if (c.lines.empty()) {
      EXPECT_EQ(it, made.end());
      continue;
    }
    ASSERT_NE(it, made.end());
    EXPECT_EQ(it->second.lines, c.lines);
    EXPECT_EQ(it->second.at, c.at);
    EXPECT_FALSE(it->second.in_place);
  }
}

TEST(DamageSweepRules, AStopThatSaysNothingOnTheConsoleIsSilent) {
  const DamagedFile file{.record = 3, .damage = Damage::kDeleted, .lines = {}, .at = 3, .in_place = false};
  const ReaderOutcome clean{.stopped = false, .console = "", .listing = "", .log = "", .first_year = 1901,
                            .years = 1, .values = {{1.5f}}, .coords = {{}}};
  // A "***" line in the listing alone tells the user at the console nothing.
  ReaderOutcome stop = clean;
  stop.stopped = true;
  stop.listing = "         *** END OF FILE ENCOUNTERED ***\n";
  std::string why;
  EXPECT_EQ(judge(file, {}, clean, stop, &why), Verdict::kSilent);
  EXPECT_NE(why.find("without a \"***\" line"), std::string::npos) << why;
  stop.console = "    *** END OF FILE ENCOUNTERED ***\n";
  EXPECT_EQ(judge(file, {}, clean, stop), Verdict::kStop);
}

}  // namespace
}  // namespace lunvo::testing
