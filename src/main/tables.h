#pragma once
// The verification results of a run: the four statistics tables, the model moments, the calver
// summary and the model label list. The verification sequence fills them model by model, the
// printers read them, and the result stage rescales and writes the reconstructions from them.
#include <array>
#include <span>
#include <vector>

#include "common/capacity.h"
#include "common/dataset.h"
#include "common/sink.h"
#include "stats/verify.h"

namespace lunvo {

// The rows of the statistics tables reach the console only for runs of at most this many
// models (the listing always has them all).
inline constexpr int MAX_SCREEN_TABLE_MODELS = 20;

// The four statistics tables, in the order they are printed.
enum StatTable : int {
  kCalibration = 0,              // the calibration years
  kCalibrationDifferenced = 1,   // their first differences
  kVerification = 2,             // the verification years
  kVerificationDifferenced = 3,  // their first differences
};
inline constexpr int kStatTables = 4;

// Calibration moments of one model (standard deviations with divisor n - 1).
struct ModelMoments {
  float actual_mean = 0.0f;
  float actual_sd = 0.0f;
  float recon_mean = 0.0f;
  float recon_sd = 0.0f;
};

// One model's row of the calver summary. "Signed squared r" is r x r, negated when r < 0.
struct SummaryRow {
  float lon = 0.0f;            // of the model's predictand
  float lat = 0.0f;
  float crsq = 0.0f;           // signed squared Pearson r of the calibration years
  float cal_median_re = 0.0f;  // bootstrap medians of the calibration years
  float cal_median_ce = 0.0f;
  float vrsq = 0.0f;           // signed squared Pearson r of the verification years
  float re = 0.0f;             // RE and CE of the verification years
  float ce = 0.0f;
  float ver_median_re = 0.0f;  // bootstrap medians of the verification years
  float ver_median_ce = 0.0f;

  // Columns 1 to 10 (Lon, Lat, Crsq, MedRE, MedCE, Vrsq, RE, CE, MedRE, MedCE).
  std::array<float, 10> columns() const {
    return {lon, lat, crsq, cal_median_re, cal_median_ce, vrsq, re, ce, ver_median_re, ver_median_ce};
  }
};

// Which set of tables is printed: the layouts of the reddened tables differ.
enum class TableSet { kFirst, kReddened };
// The listing title before the tables of a pass of orthogonal spatial regression.
enum class PassTitle { kNone, kScores, kBacktransformed };

// Every verification result of the run, allocated once with room for MAX_PREDICTANDS models;
// everything starts at zero. A later verification overwrites an earlier one model by model.
struct StatTables {
  StatTables();

  // Model k's statistics vector of table t (k from 1).
  VerifyStats& stats(StatTable t, int k) { return stats_[t][index(k)]; }
  const VerifyStats& stats(StatTable t, int k) const { return stats_[t][index(k)]; }
  ModelMoments& moments(int k) { return moments_[index(k)]; }
  const ModelMoments& moments(int k) const { return moments_[index(k)]; }
  SummaryRow& summary(int k) { return summary_[index(k)]; }
  const SummaryRow& summary(int k) const { return summary_[index(k)]; }
  // Entry k of the model label list: the model predictand number of the k-th model listed.
  int& label(int k) { return labels_[index(k)]; }
  int label(int k) const { return labels_[index(k)]; }

  // The models the label list holds: the result files number their columns 1 to this count.
  int listed = 0;

 private:
  static std::size_t index(int k);

  std::array<std::vector<VerifyStats>, kStatTables> stats_;
  std::vector<ModelMoments> moments_;
  std::vector<SummaryRow> summary_;
  std::vector<int> labels_;
};

// The signed square of a correlation: r x r, negated when r < 0.
float signed_square(float r);

// Summary columns 1 to 5 of model k from its calibration statistics (table 1): the longitude
// and latitude of its predictand, Crsq and the calibration bootstrap medians.
void summarize_calibration(StatTables& tables, int k, const Coord& where);
// Summary columns 1 to 10 of models 1 to `models` from tables 1 and 3, after the tables are
// printed, so that the summary always describes the last tables printed. `coords` are the
// predictand coordinates, indexed by the model predictand number of the label list.
void summarize_printed(StatTables& tables, int models, std::span<const Coord> coords);

// Prints the four statistics tables of models 1 to `models`, each row labelled by the model
// label list: headings always, the rows on the console only for at most
// MAX_SCREEN_TABLE_MODELS models, on the listing always.
void print_tables(Sink& out, const StatTables& tables, int models, TableSet set, PassTitle title);

}  // namespace lunvo
