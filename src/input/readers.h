#pragma once
// The data input: `readit` and the readers of the five data kinds.
#include <string>
#include <vector>

#include "common/files.h"
#include "common/io.h"
#include "common/matrix.h"
#include "input/climate.h"
#include "input/coords.h"
#include "common/dataset.h"

namespace lunvo {

// Datasets that one casewise data set may join side by side.
inline constexpr int MAX_CASEWISE_DATASETS = 5;

// Work lists of the sequential series and casewise readers, allocated once per run and sized
// for the larger data set. Nothing in them is kept from one call to the next.
struct ReaderLists {
  // First and last year of each series read: one entry per column of the data matrix.
  std::vector<int> first_years = std::vector<int>(MAX_PREDICTANDS);
  std::vector<int> last_years = std::vector<int>(MAX_PREDICTANDS);
  // The values of one casewise case: at most a staging block's width.
  std::vector<float> case_values = std::vector<float>(MAX_PREDICTANDS / MAX_CASEWISE_DATASETS);
};

// What `readit` keeps from one call to the next.
struct InputState {
  char coord_code = ' ';  // set by the coordinate source dialog, read by the tree and climate readers
  std::string file_name = std::string(FILE_NAME_LENGTH, ' ');  // lent to the dialogs
  CoordState coords;
  ReaderLists lists;
  ClimateState climate;  // the climate reader's staging array and lists
};

// Asks the data kind, runs its coordinate source dialog and its reader. The data set's type,
// first year, years, variables, names, coordinates (and for climate data its label, data-set
// count and first mask position) come back filled; `work` is scratch of the predictor shape.
void readit(Io& io, DataSet& ds, MatView work, InFile& file, InputState& state);

// The readers. Each fills the data set's matrix, first year, years, variables and names
// (and, where the data carry them, the coordinates) following the reader contract.
void trees(Io& io, DataSet& ds, MatView work, InFile& file, char coord_code);
void series(Io& io, DataSet& ds, InFile& file, ReaderLists& lists);
void cases(Io& io, DataSet& ds, MatView work, InFile& file, ReaderLists& lists);
void climate(Io& io, DataSet& ds, MatView work, InFile& file, char coord_code, ClimateState& state);

// Climate variable names built from the climate mask positions.
void heads(DataSet& ds);

}  // namespace lunvo
