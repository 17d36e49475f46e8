#include "main/program.h"

#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "common/cpus.h"
#include "common/io.h"
#include "common/layout.h"
#include "common/parallel.h"
#include "common/run_end.h"
#include "main/dataset_stage.h"
#include "main/method.h"
#include "main/periods.h"
#include "main/prepare.h"
#include "main/results.h"
#include "main/run.h"
#include "main/startup.h"
#include "main/verification.h"

namespace lunvo {

namespace {

// The threads of a run: a forced count, or as many as the setting asks for, or the CPUs the
// process may use. A setting that is no count stops the run, one too large for a count with
// its value.
Threads run_threads(int forced, const char* setting) {
  std::optional<int> set;
  if (setting != nullptr) {
    const ThreadSetting read = thread_count_setting(setting);
    if (read.reading == ThreadSetting::Reading::kTooLarge) {
      std::string message = fmt("(1x,'*** ',a,'=',a,' is too large a number of threads: the run stops')",
                                kThreadsVariable, setting);
      message.pop_back();  // end_run ends the line
      end_run(kStatusFailed, message);
    }
    if (read.reading != ThreadSetting::Reading::kCount) end_run(kStatusFailed, kThreadsSettingStop);
    set = read.count;
  }
  if (forced > 0) return Threads{forced, true};
  return Threads{set ? *set : allowed_cpus(), false};
}

}  // namespace

int run_program(std::istream& in, std::ostream& out, int threads, const char* setting) {
  Io io(in, out);
  auto run = std::make_unique<Run>();
  try {
    run->threads = run_threads(threads, setting);
    startup(io, run->options);
    read_dataset(io, *run, Role::kPredictor);
    prepare_predictors(io, *run);
    read_dataset(io, *run, Role::kPredictand);
    prepare_predictands(io, *run);
    southern_shift(*run);
    settle_periods(io, *run);
    choose_method(io, *run);
    verify_first(io, *run);
    write_results(io, *run);
  } catch (const RunEnd& end) {
    return io.end_of_run(end);
  }
}

}  // namespace lunvo
