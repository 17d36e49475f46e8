// The climate reader in-process: masks turned into climatic years, variables, labels and names;
// missing values; the common interval dialogue and its replay; the preview at the format menu;
// and the limits that stop a run.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "input/readers.h"
#include "support/float_match.h"
#include "support/scripted_io.h"

namespace lunvo::testing {
namespace {

// Monthly value of month m (1 to 12) of the r-th year record (0-based) of a dataset: whole
// numbers, so that sums and averages of seasons are exact.
float plain_value(int r, int m) { return static_cast<float>(r * 12 + m); }

// A dataset in the layout "(i4,12f6.1)": a title record (none when empty) and one record per
// year from `first`.
std::string dataset(const std::string& title, int first, int n,
                    const std::function<float(int, int)>& value = plain_value) {
  std::string text = title.empty() ? "" : title + "\n";
  for (int r = 0; r < n; ++r) {
    char field[16];
    std::snprintf(field, sizeof field, "%4d", first + r);
    text += field;
    for (int m = 1; m <= 12; ++m) {
      std::snprintf(field, sizeof field, "%6.1f", static_cast<double>(value(r, m)));
      text += field;
    }
    text += "\n";
  }
  return text;
}

// One call of the climate reader on a file, with its own console, listing and log.
struct ClimateCall {
  explicit ClimateCall(std::string answers, int col_capacity = MAX_PREDICTANDS)
      : c(std::move(answers)), ds(MAX_PREDICTAND_YEARS, col_capacity) {}

  std::optional<RunEnd> run(const std::string& file_text, char coord_code = '0') {
    c.dir().put("climate.txt", file_text);
    InFile file;
    EXPECT_TRUE(file.open(c.dir().path("climate.txt")));
    return stop_of([&] { climate(c.io, ds, work.view(), file, coord_code, state); });
  }

  ScriptedIo c;
  DataSet ds;
  Matrix work{MAX_PREDICTAND_YEARS * 12 + 48, 1};  // the monthly values of 204 year records
  ClimateState state;
};

// Answers for one dataset read as "(i4/i5,12f6.1)" under the mask, the interval kept.
std::string one_dataset_answers(const std::string& mask) { return "1\n3\n" + mask + "\nN\n"; }

struct MaskCase {
  std::string mask;
  int first_mask;
  int first_year;
  int years;
  std::string label;
  std::vector<float> year1;  // the variables of the first climatic year
  int summed;                // months summed into variable 1 (1 for a month or an average)
  std::vector<std::string> names;  // after `heads`; empty: not checked
};

TEST(ClimateMask, MasksGiveClimaticYearsVariablesLabelsAndNames) {
  // Year records 1901-1990; month m of record r holds r * 12 + m.
  const std::vector<MaskCase> cases = {
      {"00001111111111111111", 5, 1902, 89, "M:M:J:J:A:S:O:N:D:J:F:M:A:M:J:J:A:",
       {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 1,
       {"pMay", "pJun", "pJul", "pAug", "pSep", "pOct", "pNov", "pDec", "cJan", "cFeb", "cMar", "cApr", "cMay",
        "cJun", "cJul", "cAug"}},
      {"00001112111211121112", 5, 1902, 89, "S:MJJA:SOND:JFMA:MJJA:", {26, 42, 58, 74}, 4,
       {"cMay", "cJun", "cJul", "cAug"}},
      {"00001113111311131113", 5, 1902, 89, "S:MJJA:SOND:JFMA:MJJA:", {6.5f, 10.5f, 14.5f, 18.5f}, 1, {}},
      {"00003333111311133333", 5, 1902, 89, "S:M:J:J:A:SOND:JFMA:M:J:J:A:", {5, 6, 7, 8, 10.5f, 14.5f, 17, 18, 19, 20}, 1,
       {}},
      {"00001111000000001111", 5, 1902, 89, "M:M:J:J:A:M:J:J:A:", {5, 6, 7, 8, 17, 18, 19, 20}, 1, {}},
      {"00001122002002001112", 5, 1902, 89, "S:MJJ:A:N:F:MJJA:", {18, 8, 11, 14, 74}, 3, {}},
      // Lags: the months of the year before (and two years before) the year they are labelled by.
      {"0000111100000000", 5, 1902, 89, "M:M:J:J:A:", {5, 6, 7, 8}, 1, {"cMay", "cJun", "cJul", "cAug"}},
      {"0000111100000000000000000", 5, 1903, 88, "M:M:J:J:A:", {5, 6, 7, 8}, 1, {}},
      // Leads: the first calendar year is all "0"; the months of the year after.
      {"0000000000001111", 13, 1901, 89, "M:J:F:M:A:", {13, 14, 15, 16}, 1, {" Jan", " Feb", " Mar", " Apr"}},
      // Months after the last season end make no variable.
      {"111211", 1, 1901, 90, "S:JFMA:MJ", {10}, 4, {}},
      // Another character ends a season without its own month; "3" elsewhere makes seasons.
      {"11141113", 1, 1901, 90, "S:JFM :MJJA:", {6, 6.5f}, 3, {}},
      // Without seasons any other character is a month of its own.
      {"x1", 1, 1901, 90, "M:J:F:", {1, 2}, 1, {}},
  };
  for (const MaskCase& mc : cases) {
    SCOPED_TRACE(mc.mask);
    ClimateCall call(one_dataset_answers(mc.mask));
    ASSERT_FALSE(call.run(dataset("Station one", 1901, 90)).has_value()) << call.c.console();
    DataSet& ds = call.ds;
    EXPECT_EQ(ds.first_year, mc.first_year);
    EXPECT_EQ(ds.years, mc.years);
    ASSERT_EQ(ds.vars, static_cast<int>(mc.year1.size()));
    EXPECT_EQ(ds.first_mask, mc.first_mask);
    EXPECT_EQ(ds.climate_sets, 1);
    EXPECT_EQ(ds.climate_label, padded(mc.label, CLIMATE_LABEL_LENGTH));
    for (int j = 1; j <= ds.vars; ++j) EXPECT_FLOAT_EXACT(ds.data(1, j), mc.year1[static_cast<std::size_t>(j - 1)]);
    // Climatic year y draws on the year records from y on: each month holds 12 more a year.
    EXPECT_FLOAT_EXACT(ds.data(ds.years, 1) - ds.data(1, 1), 12.0f * static_cast<float>(mc.summed * (ds.years - 1)));
    if (!mc.names.empty()) {
      heads(ds);
      for (std::size_t j = 0; j < mc.names.size(); ++j) {
        EXPECT_EQ(ds.names[j], padded(mc.names[j] + " climate", NAME_LENGTH));
      }
    }
  }
}

}  // namespace
}  // namespace lunvo::testing
