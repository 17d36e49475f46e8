#pragma once
// A data set as the readers deliver it: the data matrix (rows are years from the first year,
// columns are variables in input order), its descriptor, names, climate label and coordinates.
#include <string>
#include <vector>

#include "common/capacity.h"
#include "common/matrix.h"

namespace lunvo {

// Data type options.
inline constexpr int kRingWidths = 1;
inline constexpr int kTreeIndices = 2;
inline constexpr int kClimate = 3;
inline constexpr int kSeries = 4;
inline constexpr int kCasewise = 5;

struct Coord {
  float lon = 0.0f;  // decimal degrees, longitude first
  float lat = 0.0f;
};

struct DataSet {
  DataSet(int row_capacity, int col_capacity)
      : data(row_capacity, col_capacity),
        names(static_cast<std::size_t>(col_capacity), std::string(NAME_LENGTH, ' ')),
        coords(static_cast<std::size_t>(col_capacity)) {}

  int row_capacity() const { return data.ld(); }
  int col_capacity() const { return data.cols(); }
  int last_year() const { return first_year + years - 1; }

  Matrix data;
  // The six-integer data-set descriptor.
  int type = 0;          // data type option, 1 to 5
  int first_year = 0;    // year of row 1
  int years = 0;         // rows filled
  int vars = 0;          // columns filled
  int climate_sets = 0;  // monthly climate data sets asked for (climate data only)
  int first_mask = 0;    // climate-mask position of the first selected month (climate data only)

  std::string climate_label = std::string(CLIMATE_LABEL_LENGTH, ' ');
  std::vector<std::string> names;  // one 80-character name per column
  std::vector<Coord> coords;       // one row per column
};

}  // namespace lunvo
