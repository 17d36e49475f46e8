#pragma once
// A fresh temporary working folder for whole-run tests: put data files in it, run the built
// program there with its answers on standard input, then look at the console text, the exit
// status and the files the run wrote.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.h"

namespace lunvo::testing {

struct RunResult {
  int status = 0;       // exit status (255 for the input-error report)
  std::string console;  // everything written to standard output
};

class Sandbox : public TempDir {
 public:
  // Copies a file of the shared test data (a path below ../shared/data) into the folder.
  void put_shared(std::string_view shared_path, std::string_view name) const;
  // Copies a file of the shipped example data (a file name in examples/) into the folder.
  void put_example(std::string_view example_name, std::string_view name) const;
  bool exists(std::string_view name) const;
  std::vector<std::string> files() const;
  // The files whose names start with `prefix`, with their contents.
  std::map<std::string, std::string> files_starting(std::string_view prefix) const;
  // The output listing from its title line on: the same in an interactive run and in its
  // replay.
  std::string listing_after_title() const;

  // Runs the program in the folder with the answers on standard input; `environment` adds
  // variables to its environment (name, value).
  RunResult run(std::string_view answers, const std::map<std::string, std::string>& environment = {}) const;
  // Runs the program as a replay of the old log file text (written to "old.txt"); by default the
  // log file of the run before.
  RunResult replay(std::string_view old_log) const;
  RunResult replay() const;
  // Runs the program in-process (same code, no child process), working in the folder, on the
  // given count of threads (0: as many as `setting`, the value of LUNVO_THREADS, asks for, or
  // without it the CPUs the process may use).
  RunResult run_in_process(std::string_view answers, int threads = 0, const char* setting = nullptr) const;
};

// Reads a file of the shared test data.
std::string shared_file(std::string_view shared_path);
// Reads a file of the shipped example data (examples/ in the checkout: real chronologies that
// every clone has).
std::string example_file(std::string_view name);
// Puts the shipped example's chronologies in the folder: eight as the predictor file "x.crn",
// three others as the predictand file "y.crn".
void put_example_chronologies(const TempDir& dir);
// The shared test data lie beside the checkout; without them the tests that read them skip.
bool shared_data_available();

}  // namespace lunvo::testing

#define LUNVO_REQUIRE_SHARED_DATA()                          \
  if (!::lunvo::testing::shared_data_available()) {          \
    GTEST_SKIP() << "no shared test data at " LUNVO_SHARED_DATA; \
  }
