#pragma once
// The new years of a common period, asked after the user turned the period down.
#include <string_view>

#include "common/io.h"

namespace lunvo {

// The log lines of the two new years; each reader words their captions its own way.
struct NewPeriodLog {
  std::string_view first_year;
  std::string_view last_year;
};

// Asks (or replays) the new first year and the new last year into `first` and `last`. "B" at
// the new last year asks the new first year again, and a typed last year before the first is
// asked again. The two lines are logged together once the last year is accepted, so that a
// back answer leaves no line behind.
void ask_new_period(Io& io, const NewPeriodLog& log, int& first, int& last);

}  // namespace lunvo
