#include "main/program.h"

#include <istream>
#include <memory>
#include <ostream>

#include "common/io.h"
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

int run_program(std::istream& in, std::ostream& out, int threads) {
  Io io(in, out);
  auto run = std::make_unique<Run>();
  run->threads = threads;
  try {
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
