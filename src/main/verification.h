#pragma once
// The verification sequence: every reconstruction judged against the actual predictand series
// over the calibration years and the verification years (the common-period years before and
// after the calibration period), undifferenced and first-differenced, with the calibration
// moments of both series, then the statistics tables.
//
// The work of one model (`verify_model`) reads only its const inputs and writes only its own
// work block, its reconstruction column (the re-centring of the reddened verification) and the
// Sink it reports to; the loop over the models plays each model's report to the run's streams
// in model order and keeps the question, the pauses and the tables.
#include <array>
#include <memory>
#include <span>
#include <vector>

#include "common/capacity.h"
#include "common/io.h"
#include "common/matrix.h"
#include "common/sink.h"
#include "main/tables.h"
#include "stats/verify.h"

namespace lunvo {

struct Run;

// The fewest verification years the first verification needs; with fewer the models get
// calibration statistics alone.
inline constexpr int MIN_VERIFICATION_YEARS = 5;
// Each model's verification pauses (long output, interactive run) only for runs of at most this
// many predictands.
inline constexpr int MAX_PAUSE_PREDICTANDS = 10;

// A year range; a range without years has first year, last year and count 0.
struct YearRange {
  int first = 0;
  int last = 0;
  int count = 0;
};

// The verification period: segment 1 the common-period years before the calibration period,
// segment 2 those after it.
struct VerificationPeriod {
  YearRange before;
  YearRange after;
  int years() const { return before.count + after.count; }
};

VerificationPeriod verification_period(int common_first, int common_last, int cal_first, int cal_last);

// What every model of one verification shares.
struct VerifySettings {
  int cal_first = 0;  // the calibration period
  int cal_years = 0;
  VerificationPeriod period;
  char output_length = ' ';  // "L"/"l" long output, anything else short
  bool calibration_only = false;  // the short path: call 1 and the moments alone
  // Long output, orthogonal spatial regression, first verification: the pass line after the
  // predictand line.
  PassTitle pass_line = PassTitle::kNone;
};

// One model's two series. Row 1 of each column is the year given beside it.
struct ModelSeries {
  int number = 0;                 // the model predictand number
  std::span<const float> actual;  // the actual series
  int actual_first = 0;
  std::span<float> recon;         // the reconstruction over all predictor years
  int recon_first = 0;
  bool recentre = false;          // reddened verification: re-centre it on the actual
                                  // calibration mean first (changes the column)
};

// The work block of one model's verification: the verification pair (column 1 the actual,
// column 2 the reconstructed values of the years being verified) and verify's own columns 3
// to 7, with verify's scratch. One per verification running at the same time.
struct VerifyWork {
  Matrix pair{MAX_PREDICTAND_YEARS, 7};
  VerifyScratch scratch;
};

// What one model's verification leaves for the tables.
struct ModelVerification {
  std::array<VerifyStats, kStatTables> stats{};  // the short path fills the first only
  ModelMoments moments;
};

// Verifies one model: the calibration years (call 1) with the calibration moments of both
// series, their first differences (call 2), the verification years (call 3) and their first
// differences within each segment (call 4), with the long-output lines. A reference mean is the
// actual series' calibration mean (of its first differences for the differenced calls).
ModelVerification verify_model(const VerifySettings& settings, const ModelSeries& series, VerifyWork& work,
                               Sink& out);

// The verification state the run keeps: the output length asked once per run (blank, i.e.
// short, until asked), the period, and the work block; the work blocks of the worker threads
// beyond the first are made when first needed and kept to the end of the run.
struct VerificationState {
  char output_length = ' ';
  VerificationPeriod period;
  VerifyWork work;
  std::vector<std::unique_ptr<VerifyWork>> own;  // entry w - 1: worker w's work block
};

// The first verification after the regression stage (and the back-transformation in orthogonal
// spatial regression): the verification period line, the model-count line, the output-length
// question and the models of each pass with their tables; with fewer than
// MIN_VERIFICATION_YEARS verification years the short path instead.
void verify_first(Io& io, Run& run);

// The reddened verification: every reddened reconstruction (the run's reconstruction matrix,
// re-centred here on the calibration mean of its actual series) against the reddened actual
// series, whatever the verification period holds, then its tables.
void verify_reddened(Io& io, Run& run);

// The number of models the verification describes once it has run: the predictand count in
// orthogonal spatial regression, the model count otherwise.
int verified_models(const Run& run);

}  // namespace lunvo
