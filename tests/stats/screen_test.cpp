// The regression engine on small hand-made fields: the screen, the components and their files,
// the model of a single screened predictor worked by hand, the guards against models without
// degrees of freedom, and the loop over predictands with its pauses, files and stops.
#include "stats/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/text.h"
#include "stats/cross.h"
#include "support/float_match.h"
#include "support/scripted_io.h"

namespace lunvo {
namespace {

using testing::count_of;
using testing::InFolder;
using testing::ScriptedIo;
using testing::stop_of;

using Series = std::vector<float>;

// What one predictand's work reported, kept as text.
class Collected : public Sink {
 public:
  void con_write(std::string_view t) override { con += t; }
  void lst_write(std::string_view t) override { lst += t; }
  void wait_line(std::string_view) override { ++pauses; }
  void write_file(std::string_view name, std::string_view content) override { files[std::string(name)] = content; }
  std::string con;
  std::string lst;
  int pauses = 0;
  std::map<std::string, std::string> files;
};

// A small field prepared as the periods stage prepares it: the calibration correlations of
// predictors and predictands, and every predictor year in calibration z-scores.
class Field {
 public:
  Field(const std::vector<Series>& xs, const std::vector<Series>& ys, int first_year, int cal_first, int n)
      : nx_(static_cast<int>(xs.size())),
        ny_(static_cast<int>(ys.size())),
        years_(static_cast<int>(xs[0].size())),
        x_(years_, nx_),
        y_(years_, ny_),
        joint_(nx_ + ny_, nx_ + ny_),
        work_(years_, nx_),
        cal_(MAX_PREDICTAND_YEARS, std::max(nx_ + ny_, MAX_PREDICTAND_YEARS + 1)),
        names_(static_cast<std::size_t>(nx_)),
        coords_(static_cast<std::size_t>(nx_)),
        scratch_(std::make_unique<ScreenScratch>(work_.view(), cal_.view())) {
    for (int j = 1; j <= nx_; ++j) {
      for (int i = 1; i <= years_; ++i) x_(i, j) = xs[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i - 1)];
      names_[static_cast<std::size_t>(j - 1)] = padded("SERIES" + std::to_string(j), NAME_LENGTH);
      coords_[static_cast<std::size_t>(j - 1)] = Coord{-100.0f - static_cast<float>(j), 30.0f + static_cast<float>(j)};
    }
    for (int j = 1; j <= ny_; ++j) {
      for (int i = 1; i <= years_; ++i) y_(i, j) = ys[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i - 1)];
    }
    const int offset = cal_first - first_year;
    for (int k = 1; k <= n; ++k) {
      for (int j = 1; j <= nx_; ++j) cal_(k, j) = x_(offset + k, j);
      for (int j = 1; j <= ny_; ++j) cal_(k, nx_ + j) = y_(offset + k, j);
    }
    std::vector<float> means(static_cast<std::size_t>(nx_ + ny_)), sds(means.size());
    OutFile unused;
    cross(cal_.view(), n, nx_ + ny_, CrossResults{means, sds, joint_.view()}, kCrossStandardise, kCrossPrintNothing,
          unused);
    for (int j = 1; j <= nx_; ++j) {
      for (int i = 1; i <= years_; ++i) {
        x_(i, j) = (x_(i, j) - means[static_cast<std::size_t>(j - 1)]) / sds[static_cast<std::size_t>(j - 1)];
      }
    }
    in.x = x_.cview();
    in.x_years = years_;
    in.x_first = first_year;
    in.y = y_.cview();
    in.y_first = first_year;
    in.cal_years = n;
    in.cal_first = cal_first;
    in.joint_r = joint_.cview();
    in.nx = nx_;
    in.ny = ny_;
    in.coords = coords_;
    in.names = names_;
  }

  ScreenScratch& scratch() { return *scratch_; }
  Matrix& joint() { return joint_; }

  CalibrationContext in;

 private:
  int nx_, ny_, years_;
  Matrix x_, y_, joint_, work_, cal_;
  std::vector<std::string> names_;
  std::vector<Coord> coords_;
  std::unique_ptr<ScreenScratch> scratch_;
};

// Orthogonal patterns over 8 years, each of mean 0: correlations between their combinations
// are worked by hand.
const Series kH1{1, 1, 1, 1, -1, -1, -1, -1};
const Series kH2{1, 1, -1, -1, 1, 1, -1, -1};
const Series kH3{1, -1, 1, -1, 1, -1, 1, -1};
const Series kH12{1, 1, -1, -1, -1, -1, 1, 1};  // uncorrelated with every predictor below

Series combine(float base, float a, const Series& u, float b = 0.0f, const Series& v = kH2) {
  Series s(u.size());
  for (std::size_t i = 0; i < u.size(); ++i) s[i] = base + a * u[i] + b * v[i];
  return s;
}

// Predictors whose correlations with 10 + h1 are 0.6, -0.6, 0, 0.8, none (constant) and
// 1/sqrt(17) = 0.243.
std::vector<Series> hand_predictors() {
  return {combine(5, 3, kH1, 4, kH2), combine(5, -3, kH1, 4, kH3), combine(5, 1, kH2),
          combine(5, 4, kH1, 3, kH3), Series(8, 1.0f), combine(5, 1, kH1, 4, kH2)};
}

ScreenOptions screening(float level, int tails, char sign) {
  ScreenOptions o;
  o.level = level;
  o.tails = tails;
  o.sign = sign;
  o.cutoff = 4;
  o.criterion = '1';
  return o;
}

// The numbers of the predictors whose pass lines stand in the text.
std::vector<int> passed(const std::string& text) {
  std::vector<int> numbers;
  for (std::size_t at = text.find("Predictor "); at != std::string::npos; at = text.find("Predictor ", at + 1)) {
    if (text.compare(at + 14, 6, " pass:") == 0) numbers.push_back(std::stoi(text.substr(at + 10, 4)));
  }
  return numbers;
}

TEST(Screening, OneAndTwoTailsWithTheirSigns) {
  struct Case {
    float level;
    int tails;
    char sign;
    std::vector<int> pass;
  };
  // Two-tailed probabilities at 6 degrees of freedom: 0.6 about 0.12, 0.8 about 0.017, 0.243
  // about 0.56.
  const std::vector<Case> cases{
      {0.05f, 2, ' ', {4}},         {0.2f, 2, ' ', {1, 2, 4}},      {0.1f, 1, '+', {1, 4}},
      {0.1f, 1, '-', {2}},          {1.0f, 2, ' ', {1, 2, 3, 4, 6}}, {1.0f, 1, '+', {1, 4, 6}},
      {1.0f, 1, '-', {2}},          {1.0f, 1, 'x', {1, 2, 3, 4, 6}},  // a replayed sign adds no condition
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.tails) + c.sign);
    Field f(hand_predictors(), {combine(10, 1, kH1)}, 1901, 1901, 8);
    f.joint()(3, 7) = 0.0f;  // predictor 3 is uncorrelated: make it exactly so
    f.joint()(7, 3) = 0.0f;
    Collected out;
    const PredictandOutcome outcome = screen_predictand(f.in, screening(c.level, c.tails, c.sign), 1, f.scratch(), out);
    EXPECT_EQ(passed(out.lst), c.pass);
    EXPECT_EQ(passed(out.con), c.pass);  // one predictand: the console shows them too
    EXPECT_EQ(outcome.screened, static_cast<int>(c.pass.size()));
    EXPECT_EQ(std::vector<int>(f.scratch().screened.begin(), f.scratch().screened.begin() + outcome.screened), c.pass);
    EXPECT_NE(out.lst.find(fmt("(/t10,i4,' Predictors passed for predictand ',i5)", outcome.screened, 1)),
              std::string::npos);
  }
}

TEST(Screening, APassLineShowsTheCorrelationItsTAndItsProbability) {
  Field f(hand_predictors(), {combine(10, 1, kH1)}, 1901, 1901, 8);
  Collected out;
  screen_predictand(f.in, screening(0.05f, 2, ' '), 1, f.scratch(), out);
  // t = 0.8 / sqrt(0.36 / 6) = 3.266.
  EXPECT_NE(out.lst.find("\n         Predictor    4 pass:  r = 0.800*  t =  3.27  pct = 0."), std::string::npos) << out.lst;
  EXPECT_NE(out.lst.find("  SERIES4               \n"), std::string::npos);
  EXPECT_NE(out.con.find("\n    Predictor    4 pass:  r = 0.800*"), std::string::npos) << out.con;
  EXPECT_NE(out.con.find("\n Only 1 predictor passed for predictand      1  --  no pca is performed\n"),
            std::string::npos);
}

TEST(Screening, NoPredictorPassingMeansNoModel) {
  Field f(hand_predictors(), {combine(10, 1, kH1)}, 1901, 1901, 8);
  Collected out;
  ScreenOptions o = screening(0.001f, 2, ' ');
  const PredictandOutcome outcome = screen_predictand(f.in, o, 1, f.scratch(), out);
  EXPECT_FALSE(outcome.model);
  EXPECT_EQ(outcome.screened, 0);
  EXPECT_NE(out.con.find("\n No predictor passed for predictand      1  --  no modeling is performed\n"), std::string::npos);
  EXPECT_NE(out.lst.find("\n         No predictor passed for predictand      1  --  no modeling is performed\n"),
            std::string::npos);
}

// Predictor 4 alone passes at 0.05 for 10 + h1 (r = 0.8) and for 10 - h1 (r = -0.8). Over 8
// years: R-squared 0.64, MSE = 0.36 / 6 = 0.06, F = 0.64 / 0.06; the estimate is
// 10 +- 0.8 (4 h1 + 3 h3) / 5.
TEST(SinglePredictor, TheModelWorkedByHand) {
  Field f(hand_predictors(), {combine(10, 1, kH1), combine(10, -1, kH1)}, 1901, 1901, 8);
  ScreenOptions o = screening(0.05f, 2, ' ');
  o.output = 'L';
  for (int j = 1; j <= 2; ++j) {
    SCOPED_TRACE(j);
    const float sign = j == 1 ? 1.0f : -1.0f;
    Collected out;
    const PredictandOutcome outcome = screen_predictand(f.in, o, j, f.scratch(), out);
    ASSERT_TRUE(outcome.model) << out.lst;
    EXPECT_NE(out.con.find("\n Best order model using t-statistic:  1\n Percent variance explained:  64.00 %\n"
                           " Full model f-ratio:   10.67   prob: ."),
              std::string::npos)
        << out.con;
    EXPECT_NE(out.con.find("     1 and    6 df\n"), std::string::npos);
    EXPECT_EQ(out.lst.find("Regression Coefficients"), std::string::npos);
    // The single predictor's beta is its correlation and its standard error sqrt(MSE).
    EXPECT_FLOAT_ABS(f.scratch().stats(1, 2), 0.8 * sign, 1e-6);
    EXPECT_FLOAT_ABS(f.scratch().stats(1, 3), std::sqrt(0.06), 1e-6);
    const std::string betas = out.files.at("lunvoOSX_ind_corrs&betas_" + std::to_string(j) + ".txt");
    EXPECT_EQ(betas, fmt("(1x,'correlation and regression betas for predictand: ',i4)", j) +
                         "  num   var     lon     lat     corr    beta    serr    Predictor series used\n" +
                         (j == 1 ? "    1     4  -104.00   34.00   0.800   0.800   0.245    SERIES4               \n"
                                 : "    1     4  -104.00   34.00  -0.800  -0.800   0.245    SERIES4               \n"));
    // The estimates: year 1 has h1 = 1, h3 = 1.
    EXPECT_NE(out.lst.find(fmt("(t10,i4,f10.3,f11.3,f12.3)", 1901, 10.0f + sign, 10.0f + sign * 0.8f * 7.0f / 5.0f,
                               sign * (1.0f - 0.8f * 7.0f / 5.0f))),
              std::string::npos)
        << out.lst;
    for (int y = 0; y < 8; ++y) {
      const float h1 = kH1[static_cast<std::size_t>(y)];
      const float h3 = kH3[static_cast<std::size_t>(y)];
      EXPECT_FLOAT_ABS(f.scratch().recon[static_cast<std::size_t>(y)], 10.0 + sign * 0.8 * (4 * h1 + 3 * h3) / 5, 2e-6);
    }
  }
}

TEST(SinglePredictor, ShortOutputStillReportsTheDiagnostics) {
  Field f(hand_predictors(), {combine(10, 1, kH1)}, 1901, 1901, 8);
  Collected out;
  ASSERT_TRUE(screen_predictand(f.in, screening(0.05f, 2, ' '), 1, f.scratch(), out).model);
  EXPECT_EQ(out.lst.find("Regression Estimates"), std::string::npos);
  for (const char* line : {"Durbin-Watson Stat =", "Positive Residuals =", "Too few runs z-score =",
                           "Actual vs. Estimates correlation =", "\n         Actual      10.0000"}) {
    EXPECT_NE(out.lst.find(line), std::string::npos) << line << "\n" << out.lst;
  }
  // Residuals of 10 + h1 less 10 + 0.8 (4 h1 + 3 h3) / 5, in year order: -0.12, 0.84, -0.12,
  // 0.84, -0.84, 0.12, -0.84, 0.12: 4 positive, 4 negative, 8 runs. Durbin-Watson: the
  // successive differences 0.96, -0.96, 0.96, -1.68, 0.96, -0.96, 0.96 square to 8.352, the
  // residuals to 2.88: d = 2.9 (sums of neighbours in place of differences would give 1.08).
  EXPECT_NE(out.lst.find("\n         Durbin-Watson Stat =    2.9000     degrees-of-freedom =  1  and   8\n"),
            std::string::npos)
      << out.lst;
  EXPECT_NE(out.lst.find("Positive Residuals =   4                Negative Residuals =   4\n"), std::string::npos)
      << out.lst;
  EXPECT_NE(out.lst.find("Expected number of runs =      5.00     Actual number of runs =   8\n"), std::string::npos);
  EXPECT_EQ(out.pauses, 0);
}

// A criterion that passes no step names its order 0 before saying that no model was selected,
// on the console and in the listing; a replayed criterion outside the menu names no order.
TEST(ModelOrder, AnOrderOfZeroIsNamedBeforeNoModel) {
  struct Case {
    char criterion;
    float t_cutoff;
    float p_cutoff;
    const char* best;  // the order line without its leading blank and column
  };
  // Predictor 4 alone passes, with t = 3.27 and a probability near 0.017.
  for (const Case& c : {Case{'1', 3.5f, 0.05f, "Best order model using t-statistic:  0\n"},
                        Case{'2', 2.0f, 0.01f, "Best order model using t-probability:  0\n"},
                        Case{'9', 2.0f, 0.05f, ""}}) {
    SCOPED_TRACE(c.criterion);
    Field f(hand_predictors(), {combine(10, 1, kH1)}, 1901, 1901, 8);
    ScreenOptions o = screening(0.05f, 2, ' ');
    o.criterion = c.criterion;
    o.t_cutoff = c.t_cutoff;
    o.p_cutoff = c.p_cutoff;
    Collected out;
    EXPECT_FALSE(screen_predictand(f.in, o, 1, f.scratch(), out).model);
    const std::string best = *c.best ? std::string("\n ") + c.best : "";
    EXPECT_TRUE(out.con.ends_with(best + "\n No model was selected using this criterion\n\n")) << out.con;
    const std::string listed = *c.best ? std::string("\n         ") + c.best : "";
    EXPECT_TRUE(out.lst.ends_with(listed + "\n         No model was selected using this criterion\n\n")) << out.lst;
    EXPECT_EQ(count_of(out.lst, "Best order"), *c.best ? 1u : 0u);
  }
}

// Screened values of -99 or less among the derived scores and the predictand are standardised
// like any other: the actual series comes back as it was.
TEST(Components, ValuesAtTheMissingCodeAreStandardisedLikeAnyOther) {
  Series y = combine(10, 1, kH1);
  y[2] = -150.0f;
  Field f(hand_predictors(), {y}, 1901, 1901, 8);
  ScreenOptions o = screening(1.0f, 2, ' ');
  o.criterion = '1';
  o.t_cutoff = 0.0f;
  o.output = 'L';
  Collected out;
  ASSERT_TRUE(screen_predictand(f.in, o, 1, f.scratch(), out).model) << out.lst;
  EXPECT_NE(out.lst.find("\n         1903  -150.000"), std::string::npos) << out.lst;
}

TEST(Components, SavedFilesOfTheScreenedPredictorsLoadingsAndScores) {
  Field f(hand_predictors(), {combine(10, 1, kH1)}, 1901, 1901, 8);
  f.in.save = true;
  Collected out;
  const PredictandOutcome outcome = screen_predictand(f.in, screening(0.2f, 2, ' '), 1, f.scratch(), out);
  ASSERT_EQ(outcome.screened, 3);
  const std::string screened = out.files.at("lunvoOSX_ind_screened_dep_var_1.txt");
  const std::vector<std::string> s = split_records(screened);
  ASSERT_EQ(s.size(), 10u);
  EXPECT_EQ(s[0], " screened predictors used in pcr for predictand:    1");
  EXPECT_EQ(s[1], " year       1       2       3");
  // Predictor 1 (3 h1 + 4 h2) / 5, 2 (-3 h1 + 4 h3) / 5, 4 (4 h1 + 3 h3) / 5 in 1901.
  EXPECT_EQ(s[2], " 1901   1.400   0.200   1.400");
  const std::vector<std::string> loads = split_records(out.files.at("lunvoOSX_ind_eigenloads_dep_var_1.txt"));
  ASSERT_EQ(loads.size(), 5u);
  EXPECT_EQ(loads[0], " retained eigenvector loadings of predictors:    1");
  EXPECT_EQ(loads[1].substr(0, 18), " var    lon    lat");
  EXPECT_EQ(loads[2].substr(0, 19), "   1 -101.00  31.00");
  EXPECT_EQ(loads[4].substr(0, 19), "   4 -104.00  34.00");
  const std::vector<std::string> scores = split_records(out.files.at("lunvoOSX_ind_pcscores_dep_var_1.txt"));
  ASSERT_EQ(scores.size(), 10u);
  EXPECT_EQ(scores[0], " predictor principal component scores for predictand:    1");
  EXPECT_EQ(scores[9].substr(0, 5), " 1908");
  EXPECT_EQ(loads[1].size(), scores[1].size() + 13);  // as many components in both

  Field quiet(hand_predictors(), {combine(10, 1, kH1)}, 1901, 1901, 8);
  Collected none;
  screen_predictand(quiet.in, screening(0.2f, 2, ' '), 1, quiet.scratch(), none);
  EXPECT_EQ(none.files.size(), 1u);  // the correlations-and-betas file only
}

TEST(Components, FileNamesCarryThePredictandNumberWithoutBlanks) {
  for (const int j : {7, 42, 512, 3001}) {
    EXPECT_EQ(predictand_file_name("lunvoOSX_ind_eigenloads_dep_var_", j),
              "lunvoOSX_ind_eigenloads_dep_var_" + std::to_string(j) + ".txt");
  }
}

// Reproducible noise for fields too large to work by hand.
std::vector<Series> noise(int count, int years, std::uint32_t seed) {
  std::vector<Series> all;
  std::uint32_t s = seed;
  for (int j = 0; j < count; ++j) {
    Series v;
    for (int i = 0; i < years; ++i) {
      s = s * 1664525u + 1013904223u;
      v.push_back(static_cast<float>((s >> 8) % 20001) / 10000.0f - 1.0f);
    }
    all.push_back(v);
  }
  return all;
}

// 30 predictors over 20 calibration years, all screened, all components: the twentieth
// eigenvalue is zero to working precision and is not retained, and no model may use up the
// residual degrees of freedom, whatever the criterion would take.
TEST(DegreesOfFreedom, AFieldWithMorePredictorsThanYears) {
  struct Case {
    char criterion;
    const char* best;
  };
  for (const Case& c : {Case{'1', "Best order model using t-statistic: 18"}, Case{'2', "t-probability: "},
                        Case{'3', "maximum adjusted RSQ: "}, Case{'4', "minimum AIC criterion: "}}) {
    SCOPED_TRACE(c.criterion);
    Field f(noise(30, 20, 7), noise(1, 20, 99), 1901, 1901, 20);
    ScreenOptions o = screening(1.0f, 2, ' ');
    o.criterion = c.criterion;
    o.t_cutoff = 0.0f;
    o.p_cutoff = 1.0f;
    Collected out;
    const PredictandOutcome outcome = screen_predictand(f.in, o, 1, f.scratch(), out);
    EXPECT_EQ(outcome.screened, 30);
    EXPECT_NE(out.con.find("\n  19 Predictor eigenvectors have been retained\n"), std::string::npos) << out.con;
    EXPECT_EQ(count_of(out.con, "\n     20 "), 1u);  // the zero eigenvalue's row is shown
    if (!outcome.model) continue;
    const std::size_t best = out.con.find(c.best);
    ASSERT_NE(best, std::string::npos) << out.con;
    const int order = std::stoi(out.con.substr(out.con.find(':', best) + 1, 3));
    EXPECT_LE(order, c.criterion == '4' ? 17 : 18);
    const std::size_t f_line = out.con.find("Full model f-ratio:");
    ASSERT_NE(f_line, std::string::npos);
    const std::string f_text = out.con.substr(f_line, out.con.find('\n', f_line) - f_line);
    EXPECT_EQ(f_text.find("Inf"), std::string::npos) << f_text;
    EXPECT_EQ(f_text.find("NaN"), std::string::npos) << f_text;
  }
}

// Without the component-scores file the scores outside the calibration years are formed only
// for the components the model enters: the reconstruction of every year keeps its bits. 300
// predictor years with the calibration years inside them (years before and after, in whole
// blocks and in remnants), 40 screened predictors, a model entering some of the components
// out of their order.
TEST(Components, TheReconstructionIsTheSameWithOrWithoutTheScoresFile) {
  const std::vector<Series> xs = noise(40, 300, 11);
  Series y(300);
  const std::vector<Series> e = noise(1, 300, 5);
  for (std::size_t t = 0; t < y.size(); ++t) y[t] = 2.0f + xs[3][t] - 0.5f * xs[17][t] + 0.3f * xs[30][t] + e[0][t];
  ScreenOptions o = screening(1.0f, 2, ' ');
  o.criterion = '3';
  std::vector<float> recon[2];
  std::string listing[2];
  for (const bool save : {true, false}) {
    Field f(xs, {y}, 1701, 1803, 117);
    f.in.save = save;
    Collected out;
    const PredictandOutcome outcome = screen_predictand(f.in, o, 1, f.scratch(), out);
    ASSERT_TRUE(outcome.model) << out.lst;
    EXPECT_EQ(outcome.screened, 40);
    recon[save] = std::vector<float>(f.scratch().recon.begin(), f.scratch().recon.begin() + 300);
    listing[save] = out.lst;
  }
  const std::size_t best = listing[0].find("maximum adjusted RSQ ");
  ASSERT_NE(best, std::string::npos);
  const int order = std::stoi(listing[0].substr(best + 21, 3));
  EXPECT_GT(order, 1);
  EXPECT_LT(order, 40);
  EXPECT_EQ(listing[0], listing[1]);
  for (int t = 0; t < 300; ++t)
    ASSERT_EQ(std::bit_cast<std::uint32_t>(recon[0][t]), std::bit_cast<std::uint32_t>(recon[1][t])) << t;
}

// The loop over predictands with the run's streams.
class Loop : public ::testing::Test {
 protected:
  // Answers: level 0.05, two tails, all components, t-statistic 2, short output.
  static constexpr const char* kOptions = "0.05\n2\n4\n1\n2\nS\n";

  std::optional<RunEnd> run(Field& f, ScriptedIo& d) {
    InFolder here(d.dir().dir());
    return stop_of([&] { screen(d.io, options_, f.in, f.scratch(), results_); });
  }

  ScreenOptions options_;
  ScreenResults results_;
};

TEST_F(Loop, ModelsAreNumberedAndEachIsFollowedByAPause) {
  // Predictand 2 correlates with no predictor and gets no model.
  Field f(hand_predictors(), {combine(10, 1, kH1), combine(3, 1, kH12), combine(10, -1, kH1)}, 1901, 1901, 8);
  ScriptedIo d(std::string(kOptions) + "\nx\n");
  const std::optional<RunEnd> end = run(f, d);
  EXPECT_FALSE(end) << end->message;
  EXPECT_EQ(results_.model_count, 2);
  EXPECT_EQ(results_.model_predictand[0], 1);
  EXPECT_EQ(results_.model_predictand[1], 3);
  EXPECT_EQ(results_.model_predictand[2], 1);  // beyond the models: predictand 3's screened count
  EXPECT_EQ(results_.model_label[1], 3);
  EXPECT_EQ(results_.screened_predictor(1, 3), 4);
  EXPECT_FLOAT_ABS(results_.recon(1, 2), 10.0 - 0.8 * 7 / 5, 2e-6);
  const std::string pause = "\n <ret> to continue or / to stop";
  EXPECT_EQ(count_of(d.console(), pause), 2u) << d.console();
  EXPECT_EQ(d.listing().find("<ret>"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(d.dir().path("lunvoOSX_ind_corrs&betas_3.txt")));
  EXPECT_FALSE(std::filesystem::exists(d.dir().path("lunvoOSX_ind_corrs&betas_2.txt")));
}

TEST_F(Loop, SlashAtThePauseStopsTheRun) {
  Field f(hand_predictors(), {combine(10, 1, kH1), combine(10, -1, kH1)}, 1901, 1901, 8);
  ScriptedIo d(std::string(kOptions) + "/\n");
  const std::optional<RunEnd> end = run(f, d);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->status, kStatusDone);
  EXPECT_EQ(count_of(d.console(), "\n Predictand "), 1u);
}

TEST_F(Loop, NoModelStopsTheRunAndSoDoTooFewCalibrationYears) {
  Field none(hand_predictors(), {combine(3, 1, kH12)}, 1901, 1901, 8);
  ScriptedIo d(kOptions);
  std::optional<RunEnd> end = run(none, d);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->status, kStatusFailed);
  EXPECT_EQ(end->message, "No regression models passed");

  Field empty(hand_predictors(), {combine(10, 1, kH1)}, 1901, 1901, 8);
  empty.in.ny = 0;
  ScriptedIo e(kOptions);
  end = run(empty, e);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->message, "No regression models passed");

  Field two(hand_predictors(), {combine(10, 1, kH1)}, 1901, 1901, 2);
  ScriptedIo t(kOptions);
  end = run(two, t);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->status, kStatusFailed);
  EXPECT_EQ(end->message, " *** Too few calibration years for a regression:    2");
  EXPECT_EQ(t.console(), "");  // before any question
  EXPECT_NE(t.listing().find("\n         *** Too few calibration years for a regression:    2\n"), std::string::npos);
}

TEST_F(Loop, LargeRunsKeepTheTablesOffTheConsoleAndTheBetaFilesStopAfterThirty) {
  for (const int count : {30, 31}) {
    SCOPED_TRACE(count);
    Field f(hand_predictors(), std::vector<Series>(static_cast<std::size_t>(count), combine(10, 1, kH1)), 1901, 1901, 8);
    ScriptedIo d(kOptions);  // no pauses above ten predictands
    const std::optional<RunEnd> end = run(f, d);
    EXPECT_FALSE(end);
    EXPECT_EQ(results_.model_count, count);
    EXPECT_EQ(d.console().find("pass:"), std::string::npos);
    EXPECT_EQ(d.console().find("Regression Model Results"), std::string::npos);
    EXPECT_EQ(count_of(d.console(), "\n Percent variance explained:  64.00 %\n"), static_cast<std::size_t>(count));
    EXPECT_EQ(count_of(d.listing(), "pass:"), static_cast<std::size_t>(count));
    EXPECT_EQ(std::filesystem::exists(d.dir().path("lunvoOSX_ind_corrs&betas_30.txt")), count == 30);
    EXPECT_FALSE(std::filesystem::exists(d.dir().path("lunvoOSX_ind_corrs&betas_31.txt")));
  }
}

}  // namespace
}  // namespace lunvo
