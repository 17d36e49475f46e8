/*
 * Builds the scripted Io for in-process stage tests: console answers come from a string stream,
 * and the listing and log live in a temporary folder. Readers flush before reading, so the text is
 * current, and InFolder restores the previous working folder when it goes.
 */
#include "support/scripted_io.h"

#include <gtest/gtest.h>

namespace lunvo::testing {
namespace {

constexpr std::string_view kListingFile = "out.txt";
constexpr std::string_view kLogFile = "log.txt";
constexpr std::string_view kOldLogFile = "old.txt";

}  // namespace

ScriptedIo::ScriptedIo(std::string answers, Opened opened) : in_(std::move(answers)) {
  if (opened == Opened::kListingAndLog || opened == Opened::kListingOnly) {
    EXPECT_TRUE(io.listing.open(dir_.path(kListingFile)));
  }
  if (opened == Opened::kListingAndLog || opened == Opened::kLogOnly) {
    EXPECT_TRUE(io.log.open(dir_.path(kLogFile)));
  }
}

void ScriptedIo::replay(std::string_view old_log) {
  io.log.close();
  dir_.put(kOldLogFile, old_log);
  // ASSERT_TRUE returns from this function on failure, so set_replay is skipped when the old log
  // cannot be opened.
  ASSERT_TRUE(io.old_log.open(dir_.path(kOldLogFile)));
  io.set_replay(true);
}

void ScriptedIo::restart_console(std::string answers) {
  in_.str(std::move(answers));
  // Resets the end-of-file state that reading the old answers to the end left behind; without it
  // the new answers could not be read.
  in_.clear();
  out_.str("");
}

std::string ScriptedIo::listing() {
  io.listing.flush();
  return dir_.read(kListingFile);
}

std::string ScriptedIo::log() {
  io.log.flush();
  return dir_.read(kLogFile);
}

std::vector<std::string> ScriptedIo::listing_lines() { return split_records(listing()); }

std::vector<std::string> ScriptedIo::log_lines() { return split_records(log()); }

InFolder::InFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

InFolder::~InFolder() {
  std::error_code ec;
  // The error_code overload keeps a failed restore from throwing out of the destructor.
  std::filesystem::current_path(before_, ec);
}

}  // namespace lunvo::testing
