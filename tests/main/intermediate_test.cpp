// The intermediate files of a data set: names, header, year records, overflow.
#include "main/intermediate.h"

#include <gtest/gtest.h>

#include "support/support.h"

namespace lunvo {
namespace {

// Each name is the program prefix, then "ind" for a predictor or "dep" for a predictand, then the
// kind's own text, then the stage suffix, then ".txt"; an empty suffix adds nothing.
TEST(Intermediate, NamesByRoleKindAndStage) {
  EXPECT_EQ(intermediate_name(Role::kPredictor, kRingWidths, ""), "lunvoOSX_ind_ring_widths.txt");
  EXPECT_EQ(intermediate_name(Role::kPredictor, kTreeIndices, "_wht"), "lunvoOSX_ind_tr_indices_wht.txt");
  EXPECT_EQ(intermediate_name(Role::kPredictand, kClimate, ""), "lunvoOSX_dep_climate.txt");
  EXPECT_EQ(intermediate_name(Role::kPredictand, kSeries, "_lag"), "lunvoOSX_dep_series_lag.txt");
  EXPECT_EQ(intermediate_name(Role::kPredictand, kCasewise, ""), "lunvoOSX_dep_cases.txt");
}

TEST(Intermediate, ValuesTooWideForTheirFieldAreAsterisks) {
  testing::TempDir dir;
  DataSet ds(200, 4);
  ds.first_year = 1901;
  ds.years = 2;
  ds.vars = 2;
  ds.data(1, 1) = 12345.678f;
  ds.data(1, 2) = -0.5f;
  ds.data(2, 1) = 1234.5678f;
  ds.data(2, 2) = -999.25f;  // -999.9999 would round to -1000.000, nine characters
  write_intermediate(dir.path("raw.txt"), ds, kRawYearRecord);
  EXPECT_EQ(dir.read("raw.txt"),
            " year       1       2\n"
            " 1901********  -0.500\n"
            " 19021234.568-999.250\n"
            "");
  // The prepared record writes the given title line before the heading, while the raw record has
  // none.
  write_intermediate(dir.path("wht.txt"), ds, kPreparedYearRecord, " A title\n");
  EXPECT_EQ(dir.read("wht.txt"),
            " A title\n"
            " year       1       2\n"
            " 1901********  -0.500\n"
            " 19021234.568-999.250\n");
}

}  // namespace
}  // namespace lunvo
