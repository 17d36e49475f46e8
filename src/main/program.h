#pragma once
#include <iosfwd>

namespace lunvo {

// One whole run with the given console; returns the exit status. The run works on as many
// threads as `setting` asks for (the value of LUNVO_THREADS; nullptr when it is not set), or
// else on the CPUs the process may use; a setting that is not a count of threads stops the run
// before its first line, one that is a whole number too large for a count saying so. `threads`
// > 0 forces that count instead, even for small work (tests and the benchmark). The output is
// the same for every count.
int run_program(std::istream& in, std::ostream& out, int threads = 0, const char* setting = nullptr);

// The environment variable that sets the count of threads, and the stop for a value that is
// not one (a whole number too large for a count gets a line of its own that gives the value).
inline constexpr const char* kThreadsVariable = "LUNVO_THREADS";
inline constexpr const char* kThreadsSettingStop =
    " *** LUNVO_THREADS must be a whole number of threads, 1 or more: the run stops";

}  // namespace lunvo
