#include "main/results.h"

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>

#include "common/dialogue.h"
#include "common/files.h"
#include "common/parallel.h"
#include "common/run_end.h"
#include "main/verification.h"
#include "stats/adred.h"
#include "stats/armodl.h"
#include "stats/lagit.h"

namespace lunvo {
namespace {

constexpr std::string_view kCalverHeading =
    "('  Num    Lon    Lat     Crsq   MedRE   MedCE    Vrsq     RE      CE    MedRE   MedCE')";
constexpr std::string_view kCalverRecord = "(i5,f8.2,f7.2,8f8.3)";
constexpr std::string_view kCoordinateRecord = "(i5,f9.2,f8.2)";
constexpr std::string_view kColumnHeading = "(' year',10000i9)";
constexpr std::string_view kColumnRecord = "(i5,10000f9.3)";
// The year records of a result file are formed in pieces of this many; forming one value costs
// about as much as this many multiply-adds.
constexpr int kRecordsPerPiece = 8;
constexpr double kFormatWork = 50.0;

constexpr std::string_view kWhiteTitle = "(1x,'The WHITE reconstructions based on AR prewhitening:')";
constexpr std::string_view kRedTitle = "(1x,'The REDDENED reconstructions with AR persistence added back in:')";
constexpr std::string_view kNonPrewhitenedTitle =
    "(1x,'The NON-PREWHITENED reconstructions (no AR prewhitening used):')";

constexpr std::string_view kFinalPrewhiteningConsole =
    "(//1x,'Final prewhitening of reconstructions prior to adding persistence:  ','See output for details'/)";
constexpr std::string_view kFinalPrewhiteningListing =
    "(//t10,'Final prewhitening of reconstructions prior to adding persistence'/)";

constexpr std::string_view kNoVariance =
    "(/t10,'*** Model ',i4,' (predictand ',i4,') has no variance over the calibration period:'/"
    "t14,'shifted to the calibration mean of its actual series, not rescaled')";

// The stop when the AR estimation period leaves a series no row: the period, then the years of
// the series.
constexpr std::string_view kNoReconstructionYearsConsole =
    "(/1x,'*** No year of the AR estimation period ',i4,' - ',i4,' lies within the ',"
    "'reconstruction years ',i4,' - ',i4)";
constexpr std::string_view kNoReconstructionYearsListing =
    "(/t10,'*** No year of the AR estimation period ',i4,' - ',i4,' lies within the ',"
    "'reconstruction years ',i4,' - ',i4)";
constexpr std::string_view kNoPredictandYearsConsole =
    "(/1x,'*** No year of the AR estimation period ',i4,' - ',i4,' lies within the ',"
    "'prepared predictand years ',i4,' - ',i4)";
constexpr std::string_view kNoPredictandYearsListing =
    "(/t10,'*** No year of the AR estimation period ',i4,' - ',i4,' lies within the ',"
    "'prepared predictand years ',i4,' - ',i4)";

constexpr std::string_view kFinishedRed = "Finished with reddened lunvoOSX reconstructions";
constexpr std::string_view kFinishedNonPrewhitened = "Finished with non-prewhitened lunvoOSX reconstructions";

// The number shown for model k: the predictand it reconstructs (in orthogonal spatial regression,
// once the backtransformed reconstructions stand for the models, predictand k).
int model_number(const Run& run, int k) {
  return run.spatial() ? k : run.models.model_predictand[static_cast<std::size_t>(k - 1)];
}

// The log file and the listing closed (their last records reach the disk only then: a failure
// stops the run before any word of success), the closing "(/)", the pause with the closing
// message (Return, or the end of console input) and the stop without a message.
[[noreturn]] void finish(Io& io, std::string_view message) {
  io.close_outputs();
  io.con("(/)");
  io.closing_pause(message);
  end_run(kStatusDone);
}

// Stops the run when the estimation period leaves a series no row.
void require_rows(Io& io, const RowRange& rows, const Preparation& py, std::string_view console,
                  std::string_view listing, int first, int years) {
  if (!rows.empty()) return;
  const int ar_last = py.ar_first + py.ar_length - 1;
  fail_with(io, console, listing, py.ar_first, ar_last, first, first + years - 1);
}

// The AR model of a column of the predictand AR table, with the mean of its estimation period.
struct PersistenceModel {
  ArModel model;
  float level = 0.0f;
};

PersistenceModel persistence_model(const Run& run, int column) {
  const ConstMatView table = run.py.ar_table.cview();
  const float* c = table.col(column);
  const int order = static_cast<int>(c[MAX_AR_ORDER]);
  if (order < 0 || order > MAX_AR_ORDER) throw std::logic_error("persistence: an AR order outside the table");
  return {ArModel{std::span<const float>(c, static_cast<std::size_t>(order)), order}, c[MAX_AR_ORDER + 1]};
}

// Gives reconstruction columns 1..models the persistence of their predictands' AR models, then
// every column of the prepared predictand copy that of its own.
void restore_persistence(Io& io, Run& run, int models, const RowRange& recon_rows, const RowRange& prep_rows) {
  const std::vector<int> columns = predictand_ar_columns(run);
  const BackcastBuffer buffer{std::span<float>(run.work.col(1), static_cast<std::size_t>(run.work.ld())),
                              MAX_PREDICTOR_YEARS};
  const auto model_of = [&](int predictand) {
    if (predictand < 1 || static_cast<std::size_t>(predictand) > columns.size())
      throw std::logic_error("persistence: a model predictand outside the predictands");
    return persistence_model(run, columns[static_cast<std::size_t>(predictand - 1)]);
  };
  for (int k = 1; k <= models; ++k) {
    const PersistenceModel m = model_of(model_number(run, k));
    adred(io, std::span<float>(run.models.recon.col(k), static_cast<std::size_t>(run.x.years)), buffer, m.model,
          m.level, recon_rows.first, recon_rows.last);
  }
  for (int j = 1; j <= run.y.vars; ++j) {
    const PersistenceModel m = model_of(j);
    adred(io, std::span<float>(run.prep_y.col(j), static_cast<std::size_t>(run.y.years)), buffer, m.model, m.level,
          prep_rows.first, prep_rows.last);
  }
}

// The final prewhitening of the reconstructions over their rows of the AR estimation period.
void final_prewhitening(Io& io, Run& run, int models, const RowRange& rows) {
  io.con(kFinalPrewhiteningConsole);
  io.lst(kFinalPrewhiteningListing);
  MatView work = run.work.view();
  const auto scratch = [&work](int j) { return std::span<float>(work.col(j), static_cast<std::size_t>(work.ld)); };
  armodl(io, ArData{run.models.recon.view(), run.x.years, models, run.x.first_year}, run.recon_ar.view(),
         ArPeriod{run.x.first_year + rows.first - 1, rows.count()}, ArScratch{scratch(1), scratch(2), scratch(3)},
         MAX_AR_ORDER);
}

}  // namespace

RowRange ar_rows(int ar_first, int ar_length, int series_first, int series_years) {
  const int first = ar_first - series_first + 1;
  const int last = first + ar_length - 1;
  return {std::max(first, 1), std::min(last, series_years)};
}

std::vector<int> predictand_ar_columns(const Run& run) {
  std::vector<int> columns;
  if (is_yes(run.py.lag)) {
    columns = lag_sources(run.py.masks, run.py.series);
    if (static_cast<int>(columns.size()) != run.y.vars)
      throw std::logic_error("persistence: the lag masks do not number the lagged predictands");
  } else {
    for (int j = 1; j <= run.y.vars; ++j) columns.push_back(j);
  }
  return columns;
}

void rescale_reconstructions(Io& io, Run& run, int models) {
  const auto years = static_cast<std::size_t>(run.x.years);
  for (int k = 1; k <= models; ++k) {
    const ModelMoments& m = run.tables.moments(k);
    const std::span<float> column(run.models.recon.col(k), years);
    if (m.recon_sd > 0.0f) {
      for (float& v : column) v = (v - m.recon_mean) / m.recon_sd * m.actual_sd + m.actual_mean;
    } else {
      io.lst(kNoVariance, k, model_number(run, k));
      for (float& v : column) v = (v - m.recon_mean) + m.actual_mean;
    }
  }
}

void write_calver(std::string_view name, const Run& run, int models) {
  OutFile out;
  out.create(name);
  out.put(kCalverHeading);
  for (int k = 1; k <= models; ++k) {
    const std::array<float, 10> columns = run.tables.summary(k).columns();
    out.put(kCalverRecord, model_number(run, k), std::span<const float>(columns));
  }
  out.close();
}

void write_columns(std::string_view name, std::string_view title, const Run& run, bool coordinates) {
  const int listed = run.tables.listed;
  std::vector<int> labels(static_cast<std::size_t>(listed));
  for (int j = 1; j <= listed; ++j) labels[static_cast<std::size_t>(j - 1)] = run.tables.label(j);
  OutFile out;
  out.create(name);
  if (coordinates) {
    for (const int number : labels) {
      if (number < 1 || number > run.y.vars) throw std::logic_error("result files: a model label outside the predictands");
      const Coord& c = run.y.coords[static_cast<std::size_t>(number - 1)];
      out.put(kCoordinateRecord, number, c.lon, c.lat);
    }
  }
  out.put(title);
  out.put(kColumnHeading, labels);
  // The year records are formed a few at a time on the run's threads and written in order.
  const ConstMatView recon = run.models.recon.cview();
  const int years = run.x.years;
  const int pieces = (years + kRecordsPerPiece - 1) / kRecordsPerPiece;
  const int threads = worker_threads(run.threads, pieces, kFormatWork * listed * kRecordsPerPiece, false);
  std::vector<std::vector<float>> rows(static_cast<std::size_t>(threads),
                                       std::vector<float>(static_cast<std::size_t>(listed)));
  std::vector<std::string> texts(static_cast<std::size_t>(threads + 2));
  const auto text_of = [&](int piece) -> std::string& {
    return texts[static_cast<std::size_t>(piece - 1) % texts.size()];
  };
  const auto format = [&](int worker, int piece) {
    std::vector<float>& row = rows[static_cast<std::size_t>(worker)];
    std::string& text = text_of(piece);
    text.clear();
    const int first = (piece - 1) * kRecordsPerPiece + 1;
    for (int i = first; i <= std::min(years, first + kRecordsPerPiece - 1); ++i) {
      for (int j = 1; j <= listed; ++j) row[static_cast<std::size_t>(j - 1)] = recon(i, j);
      text += fmt(kColumnRecord, run.x.first_year + i - 1, row);
    }
  };
  run_in_order(threads, pieces, static_cast<int>(texts.size()), format, [&](int piece) { out.write(text_of(piece)); });
  out.close();
}

void write_results(Io& io, Run& run) {
  const int models = verified_models(run);
  if (run.spatial()) {
    // The backtransformed predictand reconstructions take the place of the score models.
    const auto years = static_cast<std::size_t>(run.x.years);
    for (int j = 1; j <= models; ++j) std::copy_n(run.back.col(j), years, run.models.recon.col(j));
  }

  if (!run.py.prewhitened()) {
    rescale_reconstructions(io, run, models);
    write_calver(kCalverNonPrewhitenedFile, run, models);
    write_columns(kNonPrewhitenedColumnsFile, kNonPrewhitenedTitle, run, true);
    finish(io, kFinishedNonPrewhitened);
  }

  write_calver(kCalverWhiteFile, run, models);
  write_columns(kWhiteColumnsFile, kWhiteTitle, run, true);

  const Preparation& py = run.py;
  const RowRange recon_rows = ar_rows(py.ar_first, py.ar_length, run.x.first_year, run.x.years);
  const RowRange prep_rows = ar_rows(py.ar_first, py.ar_length, run.y.first_year, run.y.years);
  require_rows(io, recon_rows, py, kNoReconstructionYearsConsole, kNoReconstructionYearsListing, run.x.first_year,
               run.x.years);
  require_rows(io, prep_rows, py, kNoPredictandYearsConsole, kNoPredictandYearsListing, run.y.first_year,
               run.y.years);
  final_prewhitening(io, run, models, recon_rows);
  restore_persistence(io, run, models, recon_rows, prep_rows);

  verify_reddened(io, run);
  write_calver(kCalverRedFile, run, models);
  rescale_reconstructions(io, run, models);
  write_columns(kRedColumnsFile, kRedTitle, run, false);
  finish(io, kFinishedRed);
}

}  // namespace lunvo
