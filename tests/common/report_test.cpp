// A recorded report plays its calls to the run's streams in the order they were made.
#include "common/report.h"

#include <gtest/gtest.h>

#include "support/scripted_io.h"

namespace lunvo::testing {
namespace {

TEST(Report, PlaysConsoleListingPausesAndFilesInOrder) {
  ScriptedIo c("first answer\n");
  Report report;
  report.con("(1x,'one')");
  report.lst("(t10,'listed ',i3)", 7);
  report.con("(1x,'two ',$)");
  report.wait_line("Pause here");
  report.write_file(c.dir().path("made.txt"), "a record\n");
  report.con("(1x,'three')");
  EXPECT_EQ(c.console(), "");  // nothing reaches the streams before play

  report.play(c.io);
  EXPECT_TRUE(report.empty());
  EXPECT_EQ(c.console(), " one\n two  Pause here\n three\n");
  EXPECT_EQ(c.listing(), "         listed   7\n");
  EXPECT_EQ(c.dir().read("made.txt"), "a record\n");
  // The pause read its console line.
  std::string rest;
  EXPECT_FALSE(std::getline(c.input(), rest));
}

TEST(Report, PlaysIntoAnotherReport) {
  ScriptedIo c;
  Report inner;
  Report outer;
  outer.con("(1x,'a')");
  inner.con("(1x,'b')");
  inner.lst("(1x,'c')");
  inner.play(outer);
  outer.play(c.io);
  EXPECT_EQ(c.console(), " a\n b\n");
  EXPECT_EQ(c.listing(), " c\n");
}

TEST(Report, AFileThatCannotBeCreatedEndsWithTheOutputFailureReport) {
  ScriptedIo c;
  Report report;
  const std::string name = c.dir().path("no/such/folder/x.txt");
  report.write_file(name, "x\n");
  const std::optional<RunEnd> end = stop_of([&] { report.play(c.io); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, kStatusFailed);
  EXPECT_EQ(end->message, "\n *** Output failure: the file " + name + " could not be created: No such file or directory");
}

}  // namespace
}  // namespace lunvo::testing
