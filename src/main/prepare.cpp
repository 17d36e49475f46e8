/*
 * Prepares a data set for regression in a fixed order. First comes the prewhitening question with
 * its autoregression period, and then armodl. Next come the lag question and lagit, each step
 * optionally saved as an intermediate file. Lagging copies the data set as prewhitening left it,
 * and both steps borrow the shared work matrix as scratch. Predictors then get their means and
 * standard deviations over all years, predictands are copied into prep_y, and southern_shift can
 * move the predictor years by one.
 */
#include "main/prepare.h"

#include "common/dialogue.h"
#include "common/run_end.h"
#include "main/intermediate.h"
#include "stats/armodl.h"
#include "stats/cross.h"
#include "stats/lagit.h"

namespace lunvo {
namespace {

// The role's format texts for prompts, log lines and listings. For the year lines the role also
// fixes the width of the year count: i5 for predictors, i3 for predictands.
struct PrepTexts {
  std::string_view prewhiten_prompt;
  std::string_view prewhiten_log;
  std::string_view modeling_console;
  std::string_view modeling_listing;
  std::string_view wht_title;
  std::string_view lag_prompt;
  std::string_view lag_log;
  std::string_view lag_masks_console;
  std::string_view years_console;
  std::string_view years_listing;
};

PrepTexts texts_of(Role role) {
  if (role == Role::kPredictor) {
    return {
        "(/1x,'Prewhiten the predictors? Y/N',t45,'==> ',$)",
        "(1x,'Prewhiten predictors:',t38,a)",
        "(/1x,'Autoregressive modeling of predictors:  See output for details')",
        "(/t10,'Autoregressive modeling of predictors:'/)",
        "(1x,'Prewhitened predictor variables -- ar model ','period: ',i4,' - ',i4)",
        "(/1x,'Lag or lead the predictor data? Y/N',t45,'==> ',$)",
        "(1x,'Lead or lag predictors',t38,a)",
        "(/1x,'Lag masks for the predictors:')",
        "(1x,'First year: ',i4,5x,'Last year: ',i4,5x,'N years: ',i5)",
        "(t10,'First year: ',i4,5x,'Last year: ',i4,5x,'N years: ',i5)",
    };
  }
  return {
      "(/1x,'Prewhiten the predictands? Y/N',t45,'==> ',$)",
      "(1x,'Prewhiten predictands:',t38,a)",
      "(/1x,'Autoregressive modeling of predictands:  See output for details')",
      "(/t10,'Autoregressive modeling of predictands:'/)",
      "(1x,'Prewhitened predictand variables -- ar model ','period: ',i4,' - ',i4)",
      "(/1x,'Lag or lead the predictand data? Y/N',t45,'==> ',$)",
      "(1x,'Lead or lag predictands',t38,a)",
      "(/1x,'Lag masks for the predictands:')",
      "(1x,'First year: ',i4,5x,'Last year: ',i4,5x,'N years: ',i3)",
      "(t10,'First year: ',i4,5x,'Last year: ',i4,5x,'N years: ',i3)",
  };
}

// The prewhitening answer and, after "Y" or "y", the estimation period. The answer's log line
// waits for the two years, so that a back answer at the first year leaves no line behind; any
// other answer is logged at once.
void ask_prewhitening(Io& io, const PrepTexts& texts, const DataSet& ds, Preparation& prep) {
  // A blank answer becomes 'N' and any character is accepted, so prewhitened() alone decides
  // whether the period is asked.
  const Step<char> answer{
      .prompt = {texts.prewhiten_prompt, 1, kStop},
      .conversion = {},
      .accept = [](char& c) {
        if (c == ' ') c = 'N';
        return true;
      },
      .log = texts.prewhiten_log,
      .replay = "(t38,a)",
      .replayed = {},
  };
  const int first = ds.first_year;
  const int last = ds.last_year();
  // Both estimation years must lie inside the data set's own years: data from 1900 to 1980 accepts
  // 1900 through 1980.
  const auto within = [first, last](int& y) { return y >= first && y <= last; };
  const Step<int> first_year{
      .prompt = {"(1x,'Enter the time period used for estimating ','the autoregression:'/"
                 "t5,'First year',t45,'==> ',$)",
                 4, kStop | kBack},
      .conversion = "(i4)",
      .accept = within,
      .log = {},
      .replay = "(t35,i4)",
      .replayed = {},
  };
  const Step<int> last_year{
      .prompt = {"(t5,'Last year',t45,'==> ',$)", 4, kStop | kBack},
      .conversion = "(i4)",
      .accept = within,
      .log = {},
      .replay = "(t35,i4)",
      .replayed = {},
  };

  // The two years; false for a back answer at the first year.
  const auto ask_period = [&]() {
    // A back answer at the last year asks the first year again; typed years with the first not
    // before the last also start over.
    for (;;) {
      if (ask(io, first_year, prep.ar_first) == Reply::kBack) return false;
      if (ask(io, last_year, prep.ar_last) == Reply::kBack) continue;
      // Replayed years are taken as they stand; typed ones must make a period.
      if (io.replay() || prep.ar_first < prep.ar_last) return true;
    }
  };

  // The group is cleared on each round, so an answer followed by a back answer at the first year
  // leaves no line behind.
  LogGroup group(io);
  for (;;) {
    group.clear();
    ask(io, answer, prep.prewhiten, &group);
    if (!prep.prewhitened()) break;
    if (ask_period()) {
      group.add("(1x,'First year for ar modeling:',t35,i4)", prep.ar_first);
      group.add("(1x,'Last year for ar modeling:',t35,i4)", prep.ar_last);
      break;
    }
  }
  // Commits once the loop ends, either on an answer that is not yes or after a full period.
  group.commit();
}

void prewhiten(Io& io, Run& run, Role role, const PrepTexts& texts) {
  DataSet& ds = run.data(role);
  Preparation& prep = run.prep(role);
  ask_prewhitening(io, texts, ds, prep);
  if (!prep.prewhitened()) return;

  // The period is inclusive: 1901 to 1950 gives 50 years.
  prep.ar_length = prep.ar_last - prep.ar_first + 1;
  io.con(texts.modeling_console);
  io.lst(texts.modeling_listing);
  io.lst("(t10,'Time period used to estimate ','autoregression: ',i4,' - ',i4/)", prep.ar_first, prep.ar_last);
  MatView work = run.work.view();
  // Gives column j of the work matrix as a span of ld floats. Columns 1 to 3 serve armodl as
  // scratch, so the work matrix holds nothing else of value during this step.
  const auto column = [&work](int j) {
    return std::span<float>(work.col(j), static_cast<std::size_t>(work.ld));
  };
  armodl(io, ArData{ds.data.view(), ds.years, ds.vars, ds.first_year}, prep.ar_table.view(),
         ArPeriod{prep.ar_first, prep.ar_length}, ArScratch{column(1), column(2), column(3)}, MAX_AR_ORDER);
  if (run.options.save_intermediate()) {
    // The title is filled with the estimation years, and the data is written after armodl has run.
    write_intermediate(intermediate_name(role, ds.type, "_wht"), ds, kPreparedYearRecord,
                       fmt(texts.wht_title, prep.ar_first, prep.ar_last));
  }
}

void lag(Io& io, Run& run, Role role, const PrepTexts& texts) {
  DataSet& ds = run.data(role);
  Preparation& prep = run.prep(role);
  const Step<char> answer{
      .prompt = {texts.lag_prompt, 1, kStop},
      .conversion = {},
      .accept = [](char& c) {
        // A blank answer becomes 'n', and is_yes alone decides whether lagging happens.
        if (c == ' ') c = 'n';
        return true;
      },
      .log = texts.lag_log,
      .replay = "(t38,a)",
      .replayed = {},
  };
  ask(io, answer, prep.lag);
  if (!is_yes(prep.lag)) return;

  if (io.replay()) io.con(texts.lag_masks_console);
  // The unlagged copy goes into the work matrix in the data set's own layout.
  const int ld = ds.row_capacity();
  // The view reuses the work matrix's storage with the data set's row capacity as its stride, so
  // source(i, j) lines up with ds.data(i, j). Its column count is the work matrix's floats divided
  // by that stride: 500 rows by 10 columns with a stride of 250 gives 20 columns.
  MatView source{run.work.view().data, ld, run.work.ld() * run.work.cols() / ld};
  for (int j = 1; j <= ds.vars; ++j) {
    for (int i = 1; i <= ds.years; ++i) source(i, j) = ds.data(i, j);
  }
  // Records the variable count before lagit, whose results the lines below report as the new
  // variable count and years of ds.
  prep.series = ds.vars;
  // lagit reads the unlagged copy in source and writes its results into ds using the masks.
  lagit(io, source, ds, prep.masks);
  if (run.options.save_intermediate()) {
    write_intermediate(intermediate_name(role, ds.type, "_lag"), ds, kPreparedYearRecord);
  }
  io.con("(/1x,'Total number of new variables created: ',i5)", ds.vars);
  io.con(texts.years_console, ds.first_year, ds.last_year(), ds.years);
  io.lst("(/t10,'Total number of new variables created: ',i5)", ds.vars);
  io.lst(texts.years_listing, ds.first_year, ds.last_year(), ds.years);
}

}  // namespace

// Prewhitening comes before lagging here, and standardisation comes after both.
void prepare_predictors(Io& io, Run& run) {
  const PrepTexts texts = texts_of(Role::kPredictor);
  prewhiten(io, run, Role::kPredictor, texts);
  lag(io, run, Role::kPredictor, texts);
  // Every predictor is standardised over all its years: the means and standard deviations
  // alone, their correlations being wanted nowhere.
  cross_rows(run.x.data.view(), run.x.years, run.x.vars, 0,
             CrossResults{run.std_means, run.std_sds, MatView{}}, kCrossStandardise, run.threads);
}

void prepare_predictands(Io& io, Run& run) {
  const PrepTexts texts = texts_of(Role::kPredictand);
  prewhiten(io, run, Role::kPredictand, texts);
  lag(io, run, Role::kPredictand, texts);
  // prep_y keeps the predictands as prewhitening and lagging left them.
  for (int j = 1; j <= run.y.vars; ++j) {
    for (int i = 1; i <= run.y.years; ++i) run.prep_y(i, j) = run.y.data(i, j);
  }
}

// south_set 1 moves the predictor years one year later (1900 becomes 1901), and 2 moves them one
// year earlier. Any other value, or a south answer that is not yes, leaves them as they are.
void southern_shift(Run& run) {
  if (!is_yes(run.options.south)) return;
  if (run.options.south_set == 1) run.x.first_year += 1;
  if (run.options.south_set == 2) run.x.first_year -= 1;
}

}  // namespace lunvo
