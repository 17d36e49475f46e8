#pragma once
#include <iosfwd>

namespace lunvo {

// One whole run with the given console; returns the exit status. `threads` is the count of
// threads the per-predictand and per-model work may use (0: the machine's cores); the output
// is the same for every count.
int run_program(std::istream& in, std::ostream& out, int threads = 0);

}  // namespace lunvo
