// The climate reader: how many datasets to read, then `season` reads them; the retained
// datasets' variables are copied side by side into the data matrix, and each missing value is
// replaced by the mean of its variable's other years.
//
// Guards of this reader:
// - a replayed count outside 1 to the capacity stops the run with a message (a count of 0 never
//   reaches the division that shares out the staging array);
// - a variable missing in every year stops the run with a message naming it: it has no mean;
// - the data set's climate dataset count is the number of datasets retained, so that the names
//   made from the mask follow the variables of the datasets that were kept;
// - every variable takes its dataset's title as its name and, with header coordinates, its
//   dataset's position as its coordinate row.
#include <string>
#include <string_view>
#include <vector>

#include "common/dialogue.h"
#include "common/run_end.h"
#include "input/climate.h"
#include "input/readers.h"

namespace lunvo {
namespace {

const Step<int> kCountStep{
    .prompt = {{}, 4, kNoSpecial},
    .conversion = "(i4)",
    .accept = [](int& n) { return n >= 1 && n <= MAX_CLIMATE_DATASETS; },
    .log = "(1x,'Number of climate datasets',t35,i4)",
    .replay = "(t35,i4)",
    .replayed = {},
    .show = [](Io& io) { io.con("(/1x,'How many climate datasets (max = ',i5,')',t45,'==> ',$)", MAX_CLIMATE_DATASETS); },
};

// Replaces the missing values of column j (rows 1 to n, row k being year first + k - 1) by the
// mean of its other values, and lists the years replaced.
void fill_missing(Io& io, MatView data, int j, int n, int first) {
  float* v = data.col(j);
  std::vector<int> years;
  float sum = 0.0f;
  int present = 0;
  for (int k = 1; k <= n; ++k) {
    if (v[k - 1] <= CLIMATE_MISSING) {
      years.push_back(first + k - 1);
    } else {
      sum += v[k - 1];
      ++present;
    }
  }
  if (years.empty()) return;
  if (present == 0) {
    fail_with(io, "(/t5,'*** Climate variable ',i4,' is missing in every year: it has no mean ***'/)", "(/t10,'*** Climate variable ',i4,' is missing in every year: it has no mean ***'/)", j);
  }
  const float mean = sum / static_cast<float>(present);
  for (int k = 1; k <= n; ++k) {
    if (v[k - 1] <= CLIMATE_MISSING) v[k - 1] = mean;
  }
  io.lst("(/t10,'Var ',i3,3x,'missing values replaced by mean in years:')", j);
  io.lst("(t10,15i5)", years);
}

}  // namespace

std::string title_line_text(std::size_t title_line) {
  return title_line > 0 ? "title line " + std::to_string(title_line) : "no title record";
}

void climate(Io& io, DataSet& ds, MatView work, InFile& file, char coord_code, ClimateState& state) {
  int count = 0;
  ask(io, kCountStep, count);
  io.lst("(/t10,'Number of climate datasets:',t42,i4)", count);
  if (count < 1 || count > MAX_CLIMATE_DATASETS) {
    fail_with(io, "(/t5,'*** Number of climate datasets ',i5,' is not 1 to ',i4,' ***'/)", "(/t10,'*** Number of climate datasets ',i5,' is not 1 to ',i4,' ***'/)", count, MAX_CLIMATE_DATASETS);
  }

  const SeasonResult r = season(io, state, work, file, count, coord_code, ds.col_capacity(), ds.climate_label);
  io.con("(/1x,'Number of climate data sets read: ',i6)", r.datasets);
  io.con("(1x,'Total number of climate variables: ',i5)", r.vars);

  // Block j of the staging array holds the j-th retained dataset's variables, rows 1 to n.
  const MatView staging = state.staging.view();
  const int width = CLIMATE_STAGING_COLS / count;
  const bool header_coords = coord_code == '1' || coord_code == '2' || coord_code == '3';
  int c = 0;
  for (int j = 1; j <= r.datasets; ++j) {
    const std::size_t at = static_cast<std::size_t>(j - 1);
    const std::size_t dataset = static_cast<std::size_t>(state.retained[at] - 1);
    for (int v = 1; v <= state.var_counts[at]; ++v) {
      ++c;
      const float* from = staging.col((j - 1) * width + v);
      float* to = ds.data.col(c);
      for (int k = 0; k < r.years; ++k) to[k] = from[k];
      ds.names[static_cast<std::size_t>(c - 1)] = state.titles[dataset];
      if (header_coords) ds.coords[static_cast<std::size_t>(c - 1)] = state.positions[dataset];
    }
  }
  for (int j = 1; j <= r.vars; ++j) fill_missing(io, ds.data.view(), j, r.years, r.first_year);

  ds.first_year = r.first_year;
  ds.years = r.years;
  ds.vars = r.vars;
  ds.climate_sets = r.datasets;
  ds.first_mask = r.first_mask;
}

}  // namespace lunvo
