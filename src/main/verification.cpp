#include "main/verification.h"

#include <stdexcept>
#include <string>

#include "common/dialogue.h"
#include "common/parallel.h"
#include "common/report.h"
#include "main/run.h"
#include "stats/moment.h"

namespace lunvo {

VerificationPeriod verification_period(int common_first, int common_last, int cal_first, int cal_last) {
  VerificationPeriod p;
  if (cal_first > common_first) p.before = {common_first, cal_first - 1, cal_first - common_first};
  if (cal_last < common_last) p.after = {cal_last + 1, common_last, common_last - cal_last};
  return p;
}

namespace {

// The mean of the first n values of a column, summed in 32-bit in row order; 0 for no values.
float column_mean(const float* x, int n) {
  if (n <= 0) return 0.0f;
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) sum = sum + x[i];
  return sum / static_cast<float>(n);
}

// First differences in place: rows first .. first + n - 2 of both pair columns receive the
// differences of rows from .. from + n - 1 (each row minus the row before it), taken in
// increasing order so that every difference reads undifferenced values.
void difference(const MatView& pair, int from, int n, int first) {
  for (int j = 2; j <= n; ++j) {
    for (int c = 1; c <= 2; ++c) pair(first + j - 2, c) = pair(from + j - 1, c) - pair(from + j - 2, c);
  }
}

// The value of a year in a column whose row 1 is the year `first`.
float year_value(std::span<const float> column, int first, int year) {
  const int row = year - first + 1;
  if (row < 1 || static_cast<std::size_t>(row) > column.size())
    throw std::logic_error("verification: a year outside the series");
  return column[static_cast<std::size_t>(row - 1)];
}

// Fills rows first_row .. of the pair with the actual and reconstructed values of the years.
void fill_pair(const MatView& pair, const ModelSeries& s, int first_row, const YearRange& years) {
  for (int i = 0; i < years.count; ++i) {
    const int year = years.first + i;
    pair(first_row + i, 1) = year_value(s.actual, s.actual_first, year);
    pair(first_row + i, 2) = year_value(s.recon, s.recon_first, year);
  }
}

}  // namespace

ModelVerification verify_model(const VerifySettings& st, const ModelSeries& s, VerifyWork& work, Sink& out) {
  const MatView pair = work.pair.view();
  const bool long_output = is_letter(st.output_length, 'L');
  const char length = st.calibration_only ? 'S' : st.output_length;
  const VerificationPeriod& period = st.period;
  if (st.cal_years < 1 || st.cal_years > pair.ld || period.years() > pair.ld)
    throw std::logic_error("verification: more years than the verification pair holds");
  ModelVerification result;

  if (long_output) {
    out.con("(/1x,'Verification tests for predictand ',i3/)", s.number);
    out.lst("(//t10,'Verification tests for predictand ',i3/)", s.number);
    if (st.pass_line == PassTitle::kScores) {
      out.con("(1x,'First on the ','predictand eigenvector scores:')");
      out.lst("(t10,'The predictand eigenvector scores:')");
    } else if (st.pass_line == PassTitle::kBacktransformed) {
      out.con("(1x,'Now on the ','backtransformed predictand reconstructions:')");
      out.lst("(t10,'The backtransformed predictand reconstructions:')");
    }
  }

  // The calibration years.
  const YearRange cal{st.cal_first, st.cal_first + st.cal_years - 1, st.cal_years};
  fill_pair(pair, s, 1, cal);
  const float reference_mean = column_mean(pair.col(1), cal.count);
  if (s.recentre) {
    const float shift = reference_mean - column_mean(pair.col(2), cal.count);
    for (float& v : s.recon) v = v + shift;
    fill_pair(pair, s, 1, cal);
  }
  if (long_output) {
    out.con("(/1x,'First on the calibration period data: ',i4,' - ',i4)", cal.first, cal.last);
    out.lst("(/t10,'First on the calibration period data: ',i4,' - ',i4)", cal.first, cal.last);
    out.con("(/1x,'Undifferenced actual and reconstructed data:')");
    out.lst("(/t10,'undifferenced actual and reconstructed data:')");
  }
  VerifyCall call{pair, reference_mean, {cal.count, cal.first, 0, 0}, length};
  result.stats[kCalibration] = verify(call, work.scratch, out);
  const auto rows = static_cast<std::size_t>(cal.count);
  const Moments actual = moment(std::span<const float>(pair.col(1), rows), out);
  const Moments recon = moment(std::span<const float>(pair.col(2), rows), out);
  result.moments = {actual.mean, actual.sd, recon.mean, recon.sd};
  if (st.calibration_only) return result;

  // Their first differences.
  difference(pair, 1, cal.count, 1);
  const float differenced_mean = column_mean(pair.col(1), cal.count - 1);
  if (long_output) {
    out.con("(/1x,'1st-differenced actual and reconstructed data:')");
    out.lst("(/t10,'1st-differenced actual and reconstructed data:')");
  }
  call.reference_mean = differenced_mean;
  call.segments = {cal.count - 1, cal.first + 1, 0, 0};
  result.stats[kCalibrationDifferenced] = verify(call, work.scratch, out);

  // The verification years: segment 1, then segment 2.
  const YearRange& before = period.before;
  const YearRange& after = period.after;
  fill_pair(pair, s, 1, before);
  fill_pair(pair, s, before.count + 1, after);
  if (long_output) {
    if (before.count > 0 && after.count > 0) {
      out.con("(/1x,'Now on the verification period data: ',i4,' - ',i4,' and ',i4,' - ',i4)", before.first,
              before.last, after.first, after.last);
      out.lst("(/t10,'Now on the verification period data: ',i4,' - ',i4,' and ',i4,' - ',i4)", before.first,
              before.last, after.first, after.last);
    } else {
      const YearRange& only = before.count > 0 ? before : after;
      out.con("(/1x,'Now on the verification period data: ',i4,' - ',i4)", only.first, only.last);
      out.lst("(/t10,'Now on the verification period data: ',i4,' - ',i4)", only.first, only.last);
    }
    out.con("(/1x,'Undifferenced actual and reconstructed data:')");
    out.lst("(/t10,'Undifferenced actual and reconstructed data:')");
  }
  call.reference_mean = reference_mean;
  call.segments = {before.count, before.first, after.count, after.first};
  result.stats[kVerification] = verify(call, work.scratch, out);

  // Their first differences, each segment by itself: no difference spans the calibration
  // period.
  VerifySegments seg = call.segments;
  if (seg.count1 > 0) {
    difference(pair, 1, seg.count1, 1);
    seg.count1 -= 1;
    seg.first_year1 += 1;
  }
  if (seg.count2 > 0) {
    difference(pair, before.count + 1, seg.count2, seg.count1 + 1);
    seg.count2 -= 1;
    seg.first_year2 += 1;
  }
  if (long_output) {
    out.con("(/1x,'1st-differenced actual and reconstructed data:')");
    out.lst("(/t10,'1st-differenced actual and reconstructed data:')");
  }
  call.reference_mean = differenced_mean;
  call.segments = seg;
  result.stats[kVerificationDifferenced] = verify(call, work.scratch, out);
  return result;
}

int verified_models(const Run& run) { return run.spatial() ? run.y.vars : run.models.model_count; }

namespace {

// Which series a verification compares.
enum class Setting {
  kPointByPoint,     // predictand of the model (prepared copy) against its reconstruction
  kScores,           // orthogonal spatial regression, pass 0: component score against its model
  kBacktransformed,  // orthogonal spatial regression, pass 1 (and its short path): predictand k
                     // (prepared copy) against its backtransformed reconstruction
  kReddened,         // reddened actual against the reddened reconstruction
};

std::span<float> column(Matrix& m, int j, int rows) {
  if (j < 1 || j > m.cols()) throw std::logic_error("verification: a series outside its matrix");
  return std::span<float>(m.col(j), static_cast<std::size_t>(rows));
}

ModelSeries series_of(Run& run, Setting setting, int k) {
  const int listed = run.models.model_predictand[static_cast<std::size_t>(k - 1)];
  ModelSeries s;
  s.actual_first = run.y.first_year;
  s.recon_first = run.x.first_year;
  s.recon = column(run.models.recon, k, run.x.years);
  switch (setting) {
    case Setting::kPointByPoint:
      s.number = listed;
      s.actual = column(run.prep_y, listed, run.y.years);
      break;
    case Setting::kScores:
      s.number = listed;
      s.actual = column(run.y.data, listed, run.y.years);
      break;
    case Setting::kBacktransformed:
      s.number = k;
      s.actual = column(run.prep_y, k, run.y.years);
      s.recon = column(run.back, k, run.x.years);
      break;
    case Setting::kReddened:
      s.number = run.spatial() ? k : listed;
      // Lagged predictands have only their prepared copy; otherwise the data as read.
      s.actual = column(is_yes(run.py.lag) ? run.prep_y : run.raw_y, s.number, run.y.years);
      s.recentre = true;
      break;
  }
  return s;
}

VerifySettings settings_of(const Run& run) {
  VerifySettings st;
  const Periods& p = run.periods;
  st.cal_first = p.cal_first;
  st.cal_years = p.cal_years;
  st.period = verification_period(p.common_first, p.common_last, p.cal_first, p.cal_last);
  st.output_length = run.verification.output_length;
  return st;
}

// Verifies models 1 to `models` and stores their results in the tables, playing each model's
// report to the run's streams in model order; with `pauses`, waits for Return (or "/", which
// stops the run) after each model.
void verify_models(Io& io, Run& run, Setting setting, int models, const VerifySettings& st, bool pauses) {
  if (models > MAX_PREDICTANDS) throw std::logic_error("verification: more models than the tables hold");
  StatTables& tables = run.tables;
  // One model's work: about the bootstrap's resamples of the calibration years.
  const double work = static_cast<double>(BOOTSTRAP_REPLICATES) * (st.cal_years + st.period.years());
  const int threads = worker_threads(run.threads, models, work, pauses);
  WorkerScratch<VerifyWork> own(run.verification.own, threads);
  // What one model leaves: its report, its series' number and its statistics.
  struct Slot {
    Report report;
    int number = 0;
    ModelVerification result;
  };
  Slots<Slot> slots(threads);

  // Every model reads only the run's series and its own reconstruction column, and writes only
  // that column (re-centring), its worker's work block and its slot.
  const auto model = [&](int w, int k) {
    VerifyWork& work_block = w == 0 ? run.verification.work : own.of(w);
    Slot& slot = slots[k];
    const ModelSeries series = series_of(run, setting, k);
    slot.number = series.number;
    slot.result = verify_model(st, series, work_block, slot.report);
  };
  const auto take = [&](int k) {
    Slot& slot = slots[k];
    const ModelVerification& v = slot.result;
    tables.label(k) = slot.number;
    tables.moments(k) = v.moments;
    tables.stats(kCalibration, k) = v.stats[kCalibration];
    if (st.calibration_only) {
      summarize_calibration(tables, k, run.y.coords.at(static_cast<std::size_t>(slot.number - 1)));
    } else {
      for (int t = kCalibrationDifferenced; t < kStatTables; ++t) {
        tables.stats(static_cast<StatTable>(t), k) = v.stats[static_cast<std::size_t>(t)];
      }
    }
    slot.report.play(io);
    if (pauses) {
      std::string answer;
      read_answer(io, {"(/1x,'<ret> to continue or / to stop',1x,$)", 1, kStop}, answer);
    }
  };
  run_in_order(threads, models, slots.ahead(), model, take);
  tables.listed = models;
}

// Prints the tables of the models just verified and fills the summary from them.
void report_tables(Io& io, Run& run, int models, TableSet set, PassTitle title) {
  print_tables(io, run.tables, models, set, title);
  summarize_printed(run.tables, models, run.y.coords);
}

// The verification output length, asked once per run. A replay whose old log file has ended
// takes short output and adds the answer to the old log file.
void ask_output_length(Io& io, char& length) {
  if (io.replay() && io.old_log.at_end()) {
    length = 's';
    io.append_old_log(fmt("(1x,'Verification output length:',t38,a)", one_char(length)));
    return;
  }
  const Step<char> step{
      .prompt = {"(/1x,'Long (L) or Short (S) verification output',t45,'==> ',t45,$)", 1, kNoSpecial},
      .conversion = {},
      .accept =
          [](char& c) {
            if (c == ' ') c = 's';
            return true;
          },
      .log = "(1x,'verification output length:',t38,a)",
      .replay = "(t38,a)",
      .replayed = {},
  };
  ask(io, step, length);
}

void short_path(Io& io, Run& run, int years) {
  io.con("(/1x,'Insufficient data for verification, only ',i2,' years')", years);
  io.lst("(/t10,'Insufficient data for verification, only ',i2,' years')", years);
  VerifySettings st = settings_of(run);
  st.calibration_only = true;
  verify_models(io, run, run.spatial() ? Setting::kBacktransformed : Setting::kPointByPoint, verified_models(run), st,
                false);
}

}  // namespace

void verify_first(Io& io, Run& run) {
  VerifySettings st = settings_of(run);
  const VerificationPeriod& period = st.period;
  if (period.years() < MIN_VERIFICATION_YEARS) {
    short_path(io, run, period.years());
    return;
  }
  if (period.before.count > 0 && period.after.count > 0) {
    io.con("(/1x,'The verification periods are: ',i4,' - ',i4,'  and  ',i4,' - ',i4)", period.before.first,
           period.before.last, period.after.first, period.after.last);
    io.lst("(/t10,'The verification periods are: ',i4,' - ',i4,'  and  ',i4,' - ',i4)", period.before.first,
           period.before.last, period.after.first, period.after.last);
  } else {
    const YearRange& only = period.before.count > 0 ? period.before : period.after;
    io.con("(/1x,'The verification period is: ',i4,' - ',i4)", only.first, only.last);
    io.lst("(/t10,'The verification period is: ',i4,' - ',i4)", only.first, only.last);
  }
  io.con("(/1x,'Verification will be performed on ',i3,' calibrated models'/)", run.models.model_count);
  io.lst("(/t10,'Verification will be performed on ',i3,' calibrated models'/)", run.models.model_count);
  if (run.py.prewhitened()) io.lst("(/t24,'*** Reconstructions before autoregression added in ***'/)");
  ask_output_length(io, run.verification.output_length);
  st.output_length = run.verification.output_length;

  const bool pauses = !is_letter(st.output_length, 'S') && run.y.vars <= MAX_PAUSE_PREDICTANDS && !io.replay();
  if (run.spatial()) {
    st.pass_line = PassTitle::kScores;
    verify_models(io, run, Setting::kScores, run.models.model_count, st, pauses);
    report_tables(io, run, run.models.model_count, TableSet::kFirst, PassTitle::kScores);
    st.pass_line = PassTitle::kBacktransformed;
    verify_models(io, run, Setting::kBacktransformed, run.y.vars, st, pauses);
    report_tables(io, run, run.y.vars, TableSet::kFirst, PassTitle::kBacktransformed);
  } else {
    verify_models(io, run, Setting::kPointByPoint, run.models.model_count, st, pauses);
    report_tables(io, run, run.models.model_count, TableSet::kFirst, PassTitle::kNone);
  }
}

void verify_reddened(Io& io, Run& run) {
  const VerifySettings st = settings_of(run);
  const int models = verified_models(run);
  verify_models(io, run, Setting::kReddened, models, st, false);
  io.con("(/1x,'*** Reconstructions With Autoregression Added In ***')");
  io.lst("(//t26,'*** Reconstructions With Autoregression Added In ***'/)");
  report_tables(io, run, models, TableSet::kReddened, PassTitle::kNone);
}

}  // namespace lunvo
