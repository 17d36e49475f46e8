#pragma once
// Synthetic data sets for whole runs: a climate field over a grid of cells, predictand series
// that follow it closely, and tree-ring chronologies that follow it loosely, each with
// persistence of its own. Written as the program reads them: chronologies in the decade
// layout of index files, predictands also as monthly climate datasets (a title record, then
// one record per year with twelve months).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/layout.h"
#include "synthetic.h"

namespace lunvo::bench {

struct DataShape {
  int predictors = 0;
  int predictor_first_year = 0;
  int predictor_years = 0;
  int predictands = 0;
  int predictand_first_year = 0;
  int predictand_years = 0;
  std::uint64_t seed = 1;
};

// The file names a case's data are written to.
inline constexpr const char* kPredictorFile = "x.crn";
inline constexpr const char* kPredictandFile = "y.crn";
inline constexpr const char* kPredictandClimateFile = "y.yr12.txt";

// One series in the decade layout "(a6,i4,10(i4,i3))": values in thousandths with a sample
// depth, 9990 (depth 0) filling the decade before the first value and after the end value.
inline void write_index_series(std::ofstream& out, const std::string& id, int first_year,
                               const std::vector<int>& values) {
  std::vector<int> v = values;
  v.push_back(9990);
  std::size_t k = 0;
  int year = first_year;
  bool first = true;
  std::vector<int> fields(20);
  while (k < v.size()) {
    const int taken_from = first ? ((year % 10) + 10) % 10 : 0;  // fields before the first year
    for (int f = 0; f < 10; ++f) {
      const bool taken = f >= taken_from && k < v.size();
      fields[2 * f] = taken ? v[k] : 9990;
      fields[2 * f + 1] = taken && v[k] != 9990 ? 25 : 0;
      if (taken) ++k;
    }
    out << fmt("(a6,i4,10(i4,i3))", id, year, fields);
    year += 10 - taken_from;
    first = false;
  }
}

// "X00001": a letter and five digits.
inline std::string series_id(char kind, int number) {
  std::string id = "000000" + std::to_string(number);
  id = id.substr(id.size() - 5);
  id.insert(id.begin(), kind);
  return id;
}

// Writes the case's files into dir.
inline void write_data_sets(const DataShape& s, const std::string& dir) {
  const int first = std::min(s.predictor_first_year, s.predictand_first_year);
  const int last = std::max(s.predictor_first_year + s.predictor_years, s.predictand_first_year + s.predictand_years) - 1;
  const int years = last - first + 1;
  const int cells = std::max(1, std::min(std::max(s.predictors, s.predictands), 2000));

  FieldShape climate;
  climate.years = years;
  climate.sites = cells;
  climate.ar = 0.3;
  climate.radius = 3;
  climate.mean = 0.0;
  climate.spread = 1.0;
  climate.seed = s.seed;
  const std::vector<float> field = synthetic_field(climate);
  auto at = [&](int year, int cell) { return field[static_cast<std::size_t>(cell) * years + (year - first)]; };

  // Tree growth: a loose response to the cell's climate plus persistent noise of its own.
  FieldShape growth;
  growth.years = s.predictor_years;
  growth.sites = std::max(1, s.predictors);
  growth.ar = 0.6;
  growth.radius = 1;
  growth.mean = 0.0;
  growth.spread = 1.0;
  growth.seed = s.seed + 1;
  const std::vector<float> noise = synthetic_field(growth);
  {
    std::ofstream out(dir + "/" + kPredictorFile);
    std::vector<int> values(static_cast<std::size_t>(s.predictor_years));
    for (int i = 0; i < s.predictors; ++i) {
      const int cell = static_cast<int>(static_cast<long long>(i) * cells / std::max(1, s.predictors));
      for (int t = 0; t < s.predictor_years; ++t) {
        const double z = 0.5 * at(s.predictor_first_year + t, cell) +
                         0.85 * noise[static_cast<std::size_t>(i) * s.predictor_years + t];
        values[t] = std::clamp(static_cast<int>(std::lround(1000.0 + 280.0 * z)), 1, 9989);
      }
      write_index_series(out, series_id('X', i + 1), s.predictor_first_year, values);
    }
    if (!out) throw std::runtime_error("cannot write " + dir + "/" + kPredictorFile);
  }

  // Predictands: the cell's climate with a little local noise; as indices and as monthly
  // temperatures whose annual mean follows the same series.
  Draw draw{s.seed + 2};
  std::ofstream crn(dir + "/" + kPredictandFile);
  std::ofstream monthly(dir + "/" + kPredictandClimateFile);
  std::vector<int> values(static_cast<std::size_t>(s.predictand_years));
  std::vector<float> months(12);
  for (int j = 0; j < s.predictands; ++j) {
    const int cell = j % cells;
    const float latitude = static_cast<float>(30.0 + 0.5 * (cell / 40));
    const float longitude = static_cast<float>(-120.0 + 0.5 * (cell % 40));
    // The title record carries the cell's latitude in columns 36-40 and longitude in 45-50.
    monthly << fmt("(a35,f5.1,4x,f6.1)", "Synthetic temperature " + series_id('Y', j + 1), latitude, longitude);
    for (int t = 0; t < s.predictand_years; ++t) {
      const int year = s.predictand_first_year + t;
      const double z = at(year, cell) + 0.3 * draw.normal();
      values[t] = std::clamp(static_cast<int>(std::lround(1000.0 + 250.0 * z)), 1, 9989);
      for (int m = 0; m < 12; ++m)
        months[m] = static_cast<float>(12.0 - 9.0 * std::cos(6.283185307179586 * (m + 0.5) / 12.0) + 1.5 * z +
                                       0.8 * draw.normal());
      monthly << fmt("(i4,12f5.1)", year, months);
    }
    write_index_series(crn, series_id('Y', j + 1), s.predictand_first_year, values);
  }
  if (!crn || !monthly) throw std::runtime_error("cannot write the predictand files in " + dir);
}

}  // namespace lunvo::bench
