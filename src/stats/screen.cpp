// The loop of the regression engine over the predictands, and the screening of the predictors
// by their calibration correlation with one predictand.
#include "stats/screen.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/dialogue.h"
#include "common/parallel.h"
#include "common/report.h"
#include "common/run_end.h"
#include "stats/moment.h"

namespace lunvo {

ScreenScratch::ScreenScratch(MatView work_matrix, MatView cal_matrix) : work(work_matrix), cal(cal_matrix) {}

std::string predictand_file_name(std::string_view base, int j) {
  std::string name(base);
  name += std::to_string(j);
  name += ".txt";
  return name;
}

namespace {

// The first 22 characters of a predictor's series name.
std::string_view short_name(const CalibrationContext& in, int i) {
  return std::string_view(in.names[static_cast<std::size_t>(i - 1)]).substr(0, 22);
}

// Screens every predictor by its calibration correlation with predictand j; returns q. The
// passing predictors go to s.screened, their correlations to column 1 of s.stats.
int screen_predictors(const CalibrationContext& in, const ScreenOptions& o, int j, ScreenScratch& s, Sink& out) {
  const bool console = in.ny <= kConsoleTablePredictands;
  const float df = static_cast<float>(in.cal_years - 2);
  int q = 0;
  for (int i = 1; i <= in.nx; ++i) {
    const float r = in.joint_r(i, in.nx + j);
    const float t = r / std::sqrt(unexplained(r * r) / df);
    float p = prob(ProbKind::kT, t, in.cal_years - 2, 0);
    if (o.tails == 1) p = p / 2.0f;
    // A correlation or probability that is not a number (a predictor or predictand without
    // calibration variance) fails: it would spoil every component analysis it entered.
    if (!std::isfinite(r) || !std::isfinite(p) || p > o.level) continue;
    if (o.tails == 1 && ((o.sign == '+' && r <= 0.0f) || (o.sign == '-' && r >= 0.0f))) continue;
    ++q;
    s.screened[static_cast<std::size_t>(q - 1)] = i;
    s.stats(q, 1) = r;
    out.lst("(t10,'Predictor ',i4,' pass:  r = ',f5.3,a,2x,'t =',f6.2,1x,' pct =',f6.3,2x,a)", i, r, "*", t, p,
            short_name(in, i));
    if (console) {
      out.con("(t5,'Predictor ',i4,' pass:  r = ',f5.3,a,2x,'t =',f6.2,1x,' pct =',f6.3,2x,a)", i, r, "*", t, p,
              short_name(in, i));
    }
  }
  return q;
}

}  // namespace

PredictandOutcome screen_predictand(const CalibrationContext& in, const ScreenOptions& options, int j,
                                    ScreenScratch& s, Sink& out) {
  PredictandOutcome outcome;
  out.con("(/1x,'Predictand ',i5)", j);
  out.lst("(//t10,'Predictand ',i5/)", j);
  const int q = screen_predictors(in, options, j, s, out);
  outcome.screened = q;
  out.con("(/1x,i4,' Predictors passed for predictand ',i5)", q, j);
  out.lst("(/t10,i4,' Predictors passed for predictand ',i5)", q, j);
  if (q == 0) {
    out.con("(/1x,'No predictor passed for predictand  ',i5,'  --  no modeling is performed')", j);
    out.lst("(/t10,'No predictor passed for predictand  ',i5,'  --  no modeling is performed')", j);
    return outcome;
  }
  if (q == 1) {
    out.con("(/1x,'Only 1 predictor passed for predictand  ',i5,'  --  no pca is performed')", j);
    out.lst("(/t10,'Only 1 predictor passed for predictand  ',i5,'  --  no pca is performed')", j);
  }
  const int k = predictor_components(in, options, j, q, s, out);
  if (k == 0) return outcome;
  outcome.model = select_model(in, options, j, q, k, s, out);
  return outcome;
}

void screen(Io& io, ScreenOptions& options, const CalibrationContext& in, ScreenScratch& s, ScreenResults& results,
            ScreenWorkers* workers) {
  if (in.cal_years < kMinRegressionYears) {
    io.lst("(/t10,'*** Too few calibration years for a regression: ',i4)", in.cal_years);
    std::string message = fmt("(1x,'*** Too few calibration years for a regression: ',i4)", in.cal_years);
    message.pop_back();  // end_run ends the line
    end_run(kStatusFailed, message);
  }
  // The calibration years lie inside both data sets' years (the periods stage sees to that).
  if (in.cal_first < in.x_first || in.cal_first + in.cal_years > in.x_first + in.x_years ||
      in.cal_first < in.y_first || in.cal_first - in.y_first + in.cal_years > in.y.ld || in.nx > s.work.cols ||
      in.cal_years > s.cal.ld || in.ny > results.recon.cols())
    throw std::logic_error("screen: calibration years or counts outside the data");
  ask_screen_options(io, options, in.nx);

  const bool pauses = in.ny <= kConsoleTablePredictands && (io.log_mode() == 'N' || io.log_mode() == 'n');
  // One predictand's work: about the screening, the component scores of every year and the
  // decomposition of the screened correlations.
  const double work = static_cast<double>(in.nx) * (in.x_years + in.cal_years + in.nx);
  const int threads = workers ? worker_threads(workers->threads, in.ny, work, pauses) : 1;
  std::vector<std::unique_ptr<ScreenWorkers::Own>> none;
  WorkerScratch<ScreenWorkers::Own> own(workers ? workers->own : none, threads);
  const auto scratch_of = [&](int w) -> ScreenScratch& { return w == 0 ? s : own.of(w).scratch; };
  // What one predictand leaves: its report, its screened predictors and its reconstruction.
  struct Slot {
    Report report;
    PredictandOutcome outcome;
    std::vector<int> screened;
    std::vector<float> recon;
  };
  Slots<Slot> slots(threads);

  int m = 0;
  const auto predictand = [&](int w, int j) {
    ScreenScratch& scratch = scratch_of(w);
    Slot& slot = slots[j];
    slot.outcome = screen_predictand(in, options, j, scratch, slot.report);
    slot.screened.assign(scratch.screened.begin(), scratch.screened.begin() + slot.outcome.screened);
    if (slot.outcome.model) slot.recon.assign(scratch.recon.begin(), scratch.recon.begin() + in.x_years);
  };
  const auto take = [&](int j) {
    Slot& slot = slots[j];
    slot.report.play(io);
    const int q = slot.outcome.screened;
    std::copy_n(slot.screened.begin(), q,
                results.screened.begin() + static_cast<std::ptrdiff_t>(j - 1) * MAX_PREDICTORS);
    results.model_predictand[static_cast<std::size_t>(j - 1)] = q;
    if (!slot.outcome.model) return;

    ++m;
    results.model_predictand[static_cast<std::size_t>(m - 1)] = j;
    results.model_label[static_cast<std::size_t>(m - 1)] = j;
    std::copy_n(slot.recon.begin(), in.x_years, results.recon.col(m));
    if (pauses) {
      std::string answer;
      read_answer(io, {"(/1x,'<ret> to continue or / to stop',1x,$)", 1, kStop}, answer);
    }
  };
  run_in_order(threads, in.ny, slots.ahead(), predictand, take);
  results.model_count = m;
  if (m == 0) end_run(kStatusFailed, "No regression models passed");
}

}  // namespace lunvo
