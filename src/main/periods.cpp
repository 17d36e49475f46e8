#include "main/periods.h"

#include <algorithm>
#include <cmath>

#include "common/dialogue.h"
#include "common/run_end.h"
#include "stats/cross.h"

namespace lunvo {
namespace {

// Fewer calibration years leave no variance to standardise with.
constexpr int kMinCalibrationYears = 3;

// The calibration years, clamped into the common period and logged together.
void ask_calibration(Io& io, Periods& p) {
  const Step<int> first{
      .prompt = {"(/1x,'Enter the calibration period:'/t5,'First year',t45,'==> ',$)", 4, kStop},
      .conversion = "(i4)",
      .accept = {},
      .log = {},
      .replay = "(t35,i4)",
      .replayed = {},
  };
  const Step<int> last{
      .prompt = {"(t5,'Last year',t45,'==> ',$)", 4, kStop | kBack},
      .conversion = "(i4)",
      .accept = {},
      .log = {},
      .replay = "(t35,i4)",
      .replayed = {},
  };
  for (;;) {
    ask(io, first, p.cal_first);
    p.cal_first = std::max(p.cal_first, p.common_first);
    if (ask(io, last, p.cal_last) == Reply::kBack) continue;
    p.cal_last = std::min(p.cal_last, p.common_last);
    const int years = p.cal_last - p.cal_first + 1;
    if (io.replay()) {
      if (years < kMinCalibrationYears) end_run(kStatusFailed, "error reading calibratin period");
      break;
    }
    if (p.cal_first > p.cal_last) continue;
    if (years < kMinCalibrationYears) {
      io.con("(1x,'The calibration period must hold at least ',i1,' years')", kMinCalibrationYears);
      continue;
    }
    break;
  }
  LogGroup group(io);
  group.add("(1x,'Calibration first year:',t35,i4)", p.cal_first);
  group.add("(1x,'Calibration last year:',t35,i4)", p.cal_last);
  group.commit();
  p.cal_years = p.cal_last - p.cal_first + 1;
  if (io.replay()) io.con("(/1x,'Calibration period: ',i4,'-',i4,3x,i4,' years')", p.cal_first, p.cal_last, p.cal_years);
}

// A variable without variance over the calibration period has no z-scores; say which one.
void report_zero_variance(Io& io, const Run& run) {
  for (int j = 1; j <= run.joint; ++j) {
    const float sd = run.cal_sds[static_cast<std::size_t>(j - 1)];
    if (sd != 0.0f && std::isfinite(sd)) continue;
    const bool predictor = j <= run.x.vars;
    const int k = predictor ? j : j - run.x.vars;
    const std::string& name = (predictor ? run.x : run.y).names[static_cast<std::size_t>(k - 1)];
    io.lst("(t10,'*** No variance over the calibration period: ',a,i5,2x,a40)",
           predictor ? "predictor " : "predictand", k, name);
  }
}

}  // namespace

void settle_periods(Io& io, Run& run) {
  Periods& p = run.periods;
  DataSet& x = run.x;
  DataSet& y = run.y;
  p.common_first = std::max(x.first_year, y.first_year);
  p.common_last = std::min(x.last_year(), y.last_year());
  p.common_years = p.common_last - p.common_first + 1;
  io.con("(/1x,'Predictors-Predictand common period: ',i4,' - ',i4,3x,i4,' years')", p.common_first,
         p.common_last, p.common_years);
  io.lst("(//t10,'Predictor-Predictand common period: ',i4,' - ',i4,3x,i4,' years')", p.common_first,
         p.common_last, p.common_years);

  ask_calibration(io, p);
  io.lst("(/t10,'For the calibration period:'/t15,'First year:',t45,i4/t15,'Last year:',t45,i4/"
         "t15,'Total years:',t45,i4)",
         p.cal_first, p.cal_last, p.cal_years);

  p.x_offset = std::max(0, p.cal_first - x.first_year);
  p.y_offset = std::max(0, p.cal_first - y.first_year);
  const int nx = x.vars;
  const int ny = y.vars;
  for (int k = 1; k <= p.cal_years; ++k) {
    for (int j = 1; j <= nx; ++j) run.cal(k, j) = x.data(p.x_offset + k, j);
    for (int j = 1; j <= ny; ++j) run.cal(k, nx + j) = y.data(p.y_offset + k, j);
  }
  run.joint = nx + ny;
  // The correlations of the predictors with one another and with each predictand are what the
  // regression engine reads. Those among the predictands are for orthogonal spatial regression
  // alone, which forms them itself once it is chosen.
  cross_rows(run.cal.view(), p.cal_years, run.joint, nx,
             CrossResults{run.cal_means, run.cal_sds, run.joint_block(nx)}, kCrossStandardise, run.threads);
  report_zero_variance(io, run);

  // Every predictor year in calibration z-scores, missing values included.
  for (int j = 1; j <= nx; ++j) {
    const float mean = run.cal_means[static_cast<std::size_t>(j - 1)];
    const float sd = run.cal_sds[static_cast<std::size_t>(j - 1)];
    for (int i = 1; i <= x.years; ++i) x.data(i, j) = (x.data(i, j) - mean) / sd;
  }
}

}  // namespace lunvo
