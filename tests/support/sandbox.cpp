/*
 * Test helpers that read and write whole files as raw bytes, and a Sandbox that fills its
 * temporary folder with shared or example data and runs the program there. `run` writes the
 * answers to a file, starts the built program through the shell with that file on standard input
 * and its output captured, then reads the console text and deletes both files. `replay` stores an
 * old log as "old.txt" and runs with answers that name it. `run_in_process` calls the program's
 * entry point directly after switching the working directory to the folder.
 */
#include "support/sandbox.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "main/program.h"

namespace fs = std::filesystem;

namespace lunvo::testing {
namespace {

// Throws when the file cannot be opened; otherwise returns its bytes unchanged, line ends
// included.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates or truncates the file; a failed open or write shows up in the stream state checked after
// writing.
void spill(const fs::path& p, std::string_view content) {
  std::ofstream out(p, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

}  // namespace

void Sandbox::put_shared(std::string_view shared_path, std::string_view name) const {
  put(name, shared_file(shared_path));
}

void Sandbox::put_example(std::string_view example_name, std::string_view name) const {
  put(name, example_file(example_name));
}

bool Sandbox::exists(std::string_view name) const { return fs::exists(path(name)); }

std::vector<std::string> Sandbox::files() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir())) names.push_back(e.path().filename().string());
  // Sorted, so the listing does not depend on the order the file system returns entries in.
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> Sandbox::files_starting(std::string_view prefix) const {
  std::map<std::string, std::string> named;
  for (const std::string& name : files()) {
    if (name.starts_with(prefix)) named[name] = read(name);
  }
  return named;
}

std::string Sandbox::listing_after_title() const {
  const std::string listing = read("lunvoOSX_out.txt");
  // Throws std::out_of_range when the listing holds no "Title:", since find then returns npos.
  return listing.substr(listing.find("Title:"));
}

RunResult Sandbox::run(std::string_view answers, const std::map<std::string, std::string>& environment) const {
  spill(path(".answers"), answers);
  std::string variables;
  for (const auto& [name, value] : environment) {
    variables += name + "='";
    // Each value is single-quoted for the shell, and each quote inside becomes '\'' (close,
    // escaped quote, reopen), so it's goes as 'it'\''s'.
    for (const char c : value) variables += c == '\'' ? std::string("'\\''") : std::string(1, c);
    variables += "' ";
  }
  const std::string cmd = "cd '" + dir() + "' && " + variables + "'" LUNVO_EXE "' < .answers > .console 2>&1";
  const int raw = std::system(cmd.c_str());
  RunResult r;
  // A run not ended by a normal exit, such as one killed by a signal, gets -1000, which no exit
  // status (0 to 255) can equal.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1000;
  r.console = slurp(path(".console"));
  // Removed so that files() afterwards shows only what the test and the run wrote.
  fs::remove(path(".answers"));
  fs::remove(path(".console"));
  return r;
}

RunResult Sandbox::replay(std::string_view old_log) const {
  put("old.txt", old_log);
  return run("\ny\nold.txt\n");
}

RunResult Sandbox::replay() const { return replay(read("lunvoOSX_log.txt")); }

RunResult Sandbox::run_in_process(std::string_view answers, int threads, const char* setting) const {
  const fs::path here = fs::current_path();
  // The working directory belongs to the whole process, so it is restored on both the normal and
  // the throwing path.
  fs::current_path(dir());
  std::istringstream in{std::string(answers)};
  std::ostringstream out;
  RunResult r;
  try {
    r.status = run_program(in, out, threads, setting);
  } catch (...) {
    fs::current_path(here);
    throw;
  }
  fs::current_path(here);
  r.console = out.str();
  return r;
}

bool shared_data_available() { return fs::is_directory(fs::path(LUNVO_SHARED_DATA) / "real"); }

std::string shared_file(std::string_view shared_path) {
  return slurp(fs::path(LUNVO_SHARED_DATA) / shared_path);
}

std::string example_file(std::string_view name) { return slurp(fs::path(LUNVO_SOURCE_DIR) / "examples" / name); }

void put_example_chronologies(const TempDir& dir) {
  dir.put("x.crn", example_file("predictors.crn"));
  dir.put("y.crn", example_file("predictands.crn"));
}

}  // namespace lunvo::testing
