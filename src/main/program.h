#pragma once
#include <iosfwd>

namespace lunvo {

// One whole run with the given console; returns the exit status.
int run_program(std::istream& in, std::ostream& out);

}  // namespace lunvo
