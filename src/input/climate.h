#pragma once
// Monthly climate data: a file of climate datasets (stations or grid cells), each a title
// record, up to four more records that are not years, and one record per year with the year and
// twelve monthly values. `climate` asks how many datasets to read, `season` asks their layouts
// and climate masks, reads them, applies the masks and settles the common interval; `climate`
// then copies the retained variables into the data matrix and fills missing values.
#include <cstddef>
#include <string>
#include <vector>

#include "common/capacity.h"
#include "common/dataset.h"
#include "common/files.h"
#include "common/io.h"
#include "common/matrix.h"

namespace lunvo {

inline constexpr int MAX_CLIMATE_DATASETS = 2000;
inline constexpr int CLIMATE_STAGING_ROWS = 200;      // climatic years per dataset
inline constexpr int CLIMATE_STAGING_COLS = 24000;    // shared out in blocks, one per dataset
inline constexpr int CLIMATE_RECORD_LENGTH = 300;     // a data file record is read whole into this
inline constexpr float CLIMATE_MISSING = -99.9f;      // a value at or below this is missing

// A climate mask: which months of up to five calendar years make one climatic year, which are
// single-month variables and which are summed or averaged into seasons.
struct ClimateMask {
  std::string chars = std::string(CLIMATE_MASK_LENGTH, ' ');
  int length = 0;        // characters before the first blank
  int span = 0;          // calendar years the mask reaches beyond its first: (length - 1) div 12
  int first_pos = 0;     // position of the first character other than "0"
  bool seasons = false;  // the mask holds a "2" or a "3": seasons end at those marks
  int vars = 0;          // variables it makes of one climatic year
};

// The work of one call of the climate reader, allocated once per run: the staging array and the
// per-dataset lists. Every call fills what it uses before reading it.
struct ClimateState {
  ClimateState()
      : staging(CLIMATE_STAGING_ROWS, CLIMATE_STAGING_COLS),
        first_years(MAX_CLIMATE_DATASETS),
        last_years(MAX_CLIMATE_DATASETS),
        var_counts(MAX_CLIMATE_DATASETS),
        titles(MAX_CLIMATE_DATASETS, std::string(NAME_LENGTH, ' ')),
        positions(MAX_CLIMATE_DATASETS),
        retained(MAX_CLIMATE_DATASETS) {}

  Matrix staging;                   // climatic years by the datasets' blocks of variables
  std::vector<int> first_years;     // per dataset read: first and last climatic year
  std::vector<int> last_years;
  std::vector<int> var_counts;      // per dataset read; after retention, per retained dataset
  std::vector<std::string> titles;  // per dataset read: the first 80 characters of its title
  std::vector<Coord> positions;     // per dataset read: its header coordinates
  std::vector<int> retained;        // the number of the m-th retained dataset
};

// What `season` hands back to `climate`: the retained datasets, their variables and years.
struct SeasonResult {
  int datasets = 0;   // retained
  int vars = 0;       // total over the retained datasets
  int years = 0;
  int first_year = 0;
  int first_mask = 0;  // first mask position of the last mask scanned
};

// Asks the layouts and masks, reads `count` datasets (fewer when the file ends), settles the
// common interval and moves the retained datasets' blocks to the front of the staging array.
// `label` receives the climate variable label of the last mask applied.
SeasonResult season(Io& io, ClimateState& state, MatView work, InFile& file, int count, char coord_code,
                    int var_capacity, std::string& label);

// The climate mask step of one dataset: asks (or replays) the mask, lists and logs it, and scans
// it. A mask without a used month stops the run. `block_width` is shown as the most variables a
// dataset may have.
void ask_climate_mask(Io& io, ClimateMask& mask, int block_width);

// Length, span, first used position, seasons and variable count of the mask's characters;
// false when it uses no month (or begins with a blank).
bool scan_climate_mask(ClimateMask& mask);

// Where a dataset's climatic years go, and the limits they must keep to.
struct MaskTarget {
  MatView block;              // the dataset's block of the staging array: row = climatic year
  int dataset = 0;            // its number, for messages
  std::size_t title_line = 0; // the line of its title record in the data file (0: none)
  int var_capacity = 0;
};

// Where a dataset's title record stands, for the "***" lines that name the dataset: its number
// follows the titles read, which a record taken as a title shifts, so the line lets the user
// find it in the file. "title line 23", or "no title record" (0) for a dataset whose first
// record is a year record.
std::string title_line_text(std::size_t title_line);

struct MaskedYears {
  int first_year = 0;
  int years = 0;
  int vars = 0;
};

// Applies the mask to the `records` year records of a dataset whose first year record is year
// `y0`, reading their months from `monthly` (twelve values per record), and writes its
// variables into the block. Rebuilds `label` from the mask. Stops the run when the dataset has
// more variables than the block or the capacity holds, or no climatic year.
MaskedYears apply_climate_mask(Io& io, const ClimateMask& mask, const float* monthly, int records, int y0,
                               const MaskTarget& target, std::string& label);

// The five help pages of the climate mask (console only, nothing logged).
void climate_help(Io& io);

}  // namespace lunvo
