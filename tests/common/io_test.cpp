// The console writes complete lines without their trailing blanks; an open prompt, the listing
// and the log keep their records whole.
#include "common/io.h"

#include <gtest/gtest.h>

#include <string>

#include "common/text.h"
#include "support/scripted_io.h"

namespace lunvo::testing {
namespace {

TEST(Console, CompleteLinesLoseTheirTrailingBlanks) {
  struct Case {
    const char* name;
    std::string written;  // one console write
    std::string shown;
  };
  const Case cases[] = {
      {"a padded name field", " 1  xxxstd" + std::string(74, ' ') + "\n", " 1  xxxstd\n"},
      {"a blank line", "     \n", "\n"},
      {"several lines in one write", "a  \n  b \n\nc\n", "a\n  b\n\nc\n"},
      {"an open prompt keeps its blank", "\n Title: ", "\n Title: "},
      {"lines, then a prompt", " x   \n Name   ==> ", " x\n Name   ==> "},
      {"blanks inside a line stay", " a   b\n", " a   b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedIo s;
    s.io.con_write(c.written);
    EXPECT_EQ(s.console(), c.shown);
  }
}

TEST(Console, AnOpenLineFinishedByALaterWriteLosesOnlyTheLaterBlanks) {
  ScriptedIo s;
  s.io.con("(1x,'Answer',t20,'==> ',$)");
  s.io.con("('   ')");
  s.io.con("(1x,'next',3x)");
  EXPECT_EQ(s.console(), " Answer            ==> \n next\n");
}

TEST(Console, TheListingAndTheLogKeepTheirTrailingBlanks) {
  ScriptedIo s;
  s.io.lst("(t10,a)", std::string("name      "));
  s.io.log_write(fmt("(1x,'Title:',t35,a50)", padded("Ridge", 80)));
  EXPECT_EQ(s.listing(), "         name      \n");
  EXPECT_EQ(s.log(), " Title:                           Ridge" + std::string(45, ' ') + "\n");
}

}  // namespace
}  // namespace lunvo::testing
