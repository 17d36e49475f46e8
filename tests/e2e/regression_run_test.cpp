// Whole runs through the regression stage: on the shipped example's real chronologies (eight
// predictors, three predictands) the log of an interactive run, back answers in the options
// dialogue included, replays to the same listing and files; on generated series, a predictand
// that is also one of the predictors is fitted exactly and reported without a NaN.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/files.h"
#include "support/sandbox.h"
#include "support/tree_files.h"

namespace lunvo::testing {
namespace {

TEST(RegressionRun, ALogWithBackAnswersReplaysToTheSameListingAndFiles) {
  Sandbox box;
  put_example_chronologies(box);
  // Options: level 0.5 and one tail, "B" at the sign (back to the tails), "b" at the tails (back
  // to the level); then 0.1, one tail, "*" (asked again), "+"; PVP; maximum adjusted RSQ; long;
  // a Return at each of the three models' pauses and short verification output.
  const RunResult r = box.run("\nN\ny\nn\nReal chronologies\nx.crn\n2\n\n\nn\nn\ny.crn\n2\n\n\nn\nn\n1900\n1980\n1\n"
                              "0.5\n1\nB\nb\n0.1\n1\n*\n+\n3\n3\nL\n\n\n\n\n");
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.console.ends_with(" Finished with non-prewhitened lunvoOSX reconstructions\n")) << r.console;
  EXPECT_EQ(count_of(r.console, "\n <ret> to continue or / to stop"), 3u);

  const std::vector<std::string> log = split_records(box.read("lunvoOSX_log.txt"));
  EXPECT_EQ(log.back(), " verification output length:         s");
  const std::vector<std::string> options(log.end() - 7, log.end() - 1);
  EXPECT_EQ(options, (std::vector<std::string>{
                         " Screening Alpha Level:          0.100", " 1 or 2 tailed test:                 1",
                         " Sign of correlation:                +", " Eigenvalue cutoff option:           3",
                         " Regression: Max Adj RSQ             3", " Regression output length:           L"}));

  const std::string listing = box.read("lunvoOSX_out.txt");
  EXPECT_NE(listing.find("\n         Sign of selected tail:                            +\n"), std::string::npos);
  EXPECT_EQ(count_of(listing, "Regression Estimates"), 3u);
  const std::map<std::string, std::string> files = box.files_starting("lunvoOSX_ind_");
  for (const char* name : {"lunvoOSX_ind_screened_dep_var_1.txt", "lunvoOSX_ind_eigenloads_dep_var_2.txt",
                           "lunvoOSX_ind_pcscores_dep_var_1.txt", "lunvoOSX_ind_corrs&betas_2.txt"}) {
    EXPECT_EQ(files.count(name), 1u) << name;
  }

  const RunResult again = box.replay();
  ASSERT_EQ(again.status, 0) << again.console;
  EXPECT_EQ(again.console.find("<ret> to continue"), std::string::npos);
  EXPECT_EQ(box.listing_after_title(), listing.substr(listing.find("Title:")));
  EXPECT_EQ(box.files_starting("lunvoOSX_ind_"), files);
}

// The predictand is predictor 1 itself, over 1900-1980, beside two other generated predictors;
// the seeds are ones whose 32-bit correlations and sums reach R-squared 1 or just above it.
// The residual variance of such a fit is zero: standard errors 0, F infinite, and nothing
// anywhere prints NaN. With the predictor alone in the model the residuals may be exactly zero:
// their Durbin-Watson statistic and correlations are then reported as 0.
TEST(RegressionRun, APredictandThatIsAlsoAPredictorIsFittedExactly) {
  struct Case {
    const char* name;
    std::uint32_t seed;
    const char* level;  // "1.0" passes all three predictors, "1" (0.001) the identical one alone
    int screened;
    std::vector<std::string> lines;  // listing lines the run must hold
  };
  const Case cases[] = {
      {"three components", 6, "1.0", 3, {}},
      {"the predictor alone",
       1,
       "1",
       1,
       {"           1     1   1.000     Inf*0.0000*1.000   1.000   1.000*   1.000     -Inf*"}},
      {"the predictor alone, no residual",
       4,
       "1",
       1,
       {"         Durbin-Watson Stat =    0.0000     degrees-of-freedom =  1  and  70",
        "         Estimates vs. Residuals correlation =    0.0000",
        "         Actual vs. Residuals correlation =       0.0000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    const std::vector<int> predictand = index_values(c.seed, 81);
    box.put("x.crn", index_series("PREA01", 1900, predictand) +
                         index_series("PREB01", 1900, index_values(c.seed + 100, 81)) +
                         index_series("PREC01", 1900, index_values(c.seed + 200, 81)));
    box.put("y.crn", index_series("PRDA01", 1900, predictand));
    const RunResult r = box.run(std::string("\nN\ny\nn\nField\nx.crn\n2\n\n\n\n\ny.crn\n2\n\n\n\n\n1901\n1970\n1\n") +
                                c.level + "\n2\n4\n1\n\nS\n" + std::string(8, '\n'));
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string listing = box.read("lunvoOSX_out.txt");
    EXPECT_NE(listing.find("\n         Predictor    1 pass:  r = 1.000*"), std::string::npos) << listing;
    for (const std::string& text : {r.console, listing}) {
      EXPECT_NE(text.find(fmt("(1x,i4,' Predictors passed for predictand ',i5)", c.screened, 1)), std::string::npos);
      EXPECT_NE(text.find("Full model f-ratio:     Inf   prob: .00000"), std::string::npos) << text;
    }
    for (const std::string& line : c.lines) EXPECT_NE(listing.find("\n" + line + "\n"), std::string::npos) << line;

    // The standard errors: the listing's coefficient table (two or more screened predictors)
    // and the correlations-and-betas file.
    const std::vector<std::string> betas = split_records(box.read("lunvoOSX_ind_corrs&betas_1.txt"));
    ASSERT_EQ(betas.size(), 2u + static_cast<std::size_t>(c.screened));
    for (std::size_t a = 2; a < betas.size(); ++a) EXPECT_EQ(betas[a].substr(44, 8), "   0.000") << betas[a];
    const std::vector<std::string> listed = split_records(listing);
    const auto table = std::find(listed.begin(), listed.end(),
                                 "         Number     Variable     Beta     Std Err   Predictor series used");
    ASSERT_EQ(table != listed.end(), c.screened > 1);
    for (int a = 1; a <= (c.screened > 1 ? c.screened : 0); ++a) {
      EXPECT_EQ(table[a].substr(38, 10), "    0.0000") << table[a];
    }

    // No NaN in anything the run wrote: console, listing, log, intermediate and result files.
    EXPECT_EQ(r.console.find("NaN"), std::string::npos);
    const std::map<std::string, std::string> files = box.files_starting("lunvoOSX_");
    EXPECT_GT(files.size(), 6u);
    for (const auto& [name, text] : files) EXPECT_EQ(text.find("NaN"), std::string::npos) << name;

    // The replay, with a Return for the pause of the moments of residuals without variance.
    box.put("old.txt", box.read("lunvoOSX_log.txt"));
    const RunResult again = box.run("\ny\nold.txt\n\n");
    EXPECT_EQ(again.status, 0) << again.console;
    EXPECT_EQ(box.listing_after_title(), listing.substr(listing.find("Title:")));
    std::map<std::string, std::string> replayed = box.files_starting("lunvoOSX_");
    replayed.erase("lunvoOSX_out.txt");
    replayed.erase("lunvoOSX_log.txt");
    std::map<std::string, std::string> typed = files;
    typed.erase("lunvoOSX_out.txt");
    typed.erase("lunvoOSX_log.txt");
    EXPECT_EQ(replayed, typed);
  }
}

}  // namespace
}  // namespace lunvo::testing
