/*
 * Asks a new first and last year, repeating both while the last-year step gives no answer, and
 * logs the two lines together once it does.
 */
#include "input/new_period.h"

#include "common/dialogue.h"

namespace lunvo {

void ask_new_period(Io& io, const NewPeriodLog& log, int& first, int& last) {
  const Step<int> first_step{
      .prompt = {"(T5,'New first year',T45,'==> ',$)", 4, kStop},
      .conversion = "(I4)",
      .accept = {},
      .log = log.first_year,
      .replay = "(T35,I4)",
      .replayed = {},
  };
  const Step<int> last_step{
      .prompt = {"(T5,'New last year',T45,'==> ',$)", 4, kStop | kBack},
      .conversion = "(I4)",
      .accept = [&first](int& y) { return y >= first; },
      .log = log.last_year,
      .replay = "(T35,I4)",
      .replayed = {},
  };
  LogGroup group(io);
  for (;;) {
    // Drops the lines of a round that ended with a back answer.
    group.clear();
    ask(io, first_step, first, &group);
    if (ask(io, last_step, last, &group) == Reply::kAnswer) break;
  }
  group.commit();
}

}  // namespace lunvo
