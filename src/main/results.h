#pragma once
// The result stage, the last of a run: the reconstructions and their calibration-verification
// summaries go to the result files, and the run ends with the closing pause.
//
// Predictands not prewhitened: every reconstruction is rescaled to the calibration mean and
// standard deviation of its actual series and written as the "npw" files. Prewhitened: the
// white reconstructions are written as they stand ("wht" files); then every reconstruction is
// prewhitened once more over the predictands' AR estimation period and given back the
// persistence of its predictand's AR model (so is the prepared predictand copy), the reddened
// reconstructions are verified, and written rescaled as the "red" files.
//
// Deliberate guards:
// - The AR estimation period is clipped, as rows of the reconstructions and of the prepared
//   predictand copy, to the rows each series has (an estimation period may begin before the
//   first predictor year or end after the last, and lags shorten the prepared copy). When no
//   row is left the run stops with a "***" message before the reddened files.
// - A lagged predictand is reddened with the AR model of the series it was made from.
// - A reconstruction without variance over the calibration years is shifted to the actual
//   mean instead of rescaled (no division by zero), with a listing line naming the model.
#include <string_view>
#include <vector>

#include "common/io.h"
#include "main/run.h"

namespace lunvo {

inline constexpr std::string_view kCalverWhiteFile = "lunvoOSX_calver_wht_all.txt";
inline constexpr std::string_view kWhiteColumnsFile = "lunvoOSX_wht_recons_col.txt";
inline constexpr std::string_view kCalverRedFile = "lunvoOSX_calver_red_all.txt";
inline constexpr std::string_view kRedColumnsFile = "lunvoOSX_red_recons_col.txt";
inline constexpr std::string_view kCalverNonPrewhitenedFile = "lunvoOSX_calver_npw_all.txt";
inline constexpr std::string_view kNonPrewhitenedColumnsFile = "lunvoOSX_npw_recons_col.txt";

// Writes the result files and ends the run with the closing pause (status 0); never returns.
[[noreturn]] void write_results(Io& io, Run& run);

// Rows first..last of a series; empty when last < first.
struct RowRange {
  int first = 1;
  int last = 0;
  bool empty() const { return last < first; }
  int count() const { return empty() ? 0 : last - first + 1; }
};

// The rows of a series (row 1 the year `series_first`, `series_years` rows) that fall in the
// AR estimation period of `ar_length` years from `ar_first`.
RowRange ar_rows(int ar_first, int ar_length, int series_first, int series_years);

// Entry j - 1: the column of the predictand AR table that holds the model of predictand j
// (the series it was made from when the predictands were lagged).
std::vector<int> predictand_ar_columns(const Run& run);

// Rescales reconstruction columns 1..models to the calibration mean and standard deviation of
// their actual series (the model moments of the tables), over all predictor years.
void rescale_reconstructions(Io& io, Run& run, int models);

// The calver summary file of models 1..models.
void write_calver(std::string_view name, const Run& run, int models);

// The reconstruction column file of the listed models, with their coordinate records first
// when `coordinates`.
void write_columns(std::string_view name, std::string_view title, const Run& run, bool coordinates);

}  // namespace lunvo
