#pragma once
// What a reader delivered: the values of a variable, and the data set of a replay against the
// one of the run it replays.
#include <gtest/gtest.h>

#include <vector>

#include "common/dataset.h"

namespace lunvo::testing {

// The values of variable j (1-based) over the data set's years.
inline std::vector<float> column_of(const DataSet& ds, int j) {
  std::vector<float> v;
  for (int i = 1; i <= ds.years; ++i) v.push_back(ds.data(i, j));
  return v;
}

// Expects the data set of a replay to hold the years, variables, values and names of the data
// set of the run it replays.
inline void expect_same_data_set(const DataSet& again, const DataSet& run) {
  EXPECT_EQ(again.first_year, run.first_year);
  EXPECT_EQ(again.years, run.years);
  ASSERT_EQ(again.vars, run.vars);
  for (int j = 1; j <= run.vars; ++j) {
    EXPECT_EQ(column_of(again, j), column_of(run, j)) << "variable " << j;
    EXPECT_EQ(again.names[static_cast<std::size_t>(j - 1)], run.names[static_cast<std::size_t>(j - 1)])
        << "variable " << j;
  }
}

}  // namespace lunvo::testing
