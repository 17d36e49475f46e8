// Whole runs through the regression stage on the shipped example's real chronologies (eight
// predictors, three predictands): the log of an interactive run, back answers in the options
// dialogue included, replays to the same listing and files.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/files.h"
#include "support/sandbox.h"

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

}  // namespace
}  // namespace lunvo::testing
