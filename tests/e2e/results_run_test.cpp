// Whole runs to the result files on the shipped example's real chronologies (eight predictors,
// three predictands with their coordinates): the files each path writes, complete and finite,
// every rescaled column with the calibration mean and standard deviation of its actual series,
// and logs that replay to byte-identical files. The shipped example log itself replays too.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/files.h"
#include "support/sandbox.h"

namespace lunvo::testing {
namespace {

void put_example(const Sandbox& box) {
  for (const char* name : {"predictors.crn", "predictands.crn", "predictand_coords.txt"}) box.put_example(name, name);
}

// The predictors' years, the rows of every reconstruction column file.
constexpr int kFirstYear = 1652;
constexpr int kLastYear = 2004;
constexpr int kCalFirst = 1901;
constexpr int kCalLast = 1970;

const std::string kNonPrewhitenedEnd = "\n\n\n Finished with non-prewhitened lunvoOSX reconstructions\n";
const std::string kReddenedEnd = "\n\n\n Finished with reddened lunvoOSX reconstructions\n";

// The whitespace-separated fields of a record.
std::vector<std::string> fields(const std::string& record) {
  std::istringstream in(record);
  std::vector<std::string> f;
  for (std::string w; in >> w;) f.push_back(w);
  return f;
}

// A field that must be a finite number.
double number(const std::string& field) {
  EXPECT_EQ(field.find('*'), std::string::npos) << "a value too wide for its field: " << field;
  std::size_t used = 0;
  double v = NAN;
  try {
    v = std::stod(field, &used);
  } catch (const std::exception&) {
    ADD_FAILURE() << "not a number: " << field;
    return NAN;
  }
  EXPECT_EQ(used, field.size()) << field;
  EXPECT_TRUE(std::isfinite(v)) << field;
  return v;
}

// No file of the run holds a value that is not a number or not finite.
void expect_no_nonfinite_word(const std::string& name, const std::string& text) {
  for (const std::string& w : fields(text)) {
    std::string lower;
    for (const char ch : w) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(lower.find("nan") == std::string::npos && lower.find("inf") == std::string::npos)
        << name << ": " << w;
  }
}

// A calver summary file: the heading, then per model its number and ten finite values in the
// record layout's width. Returns the model numbers.
std::vector<int> check_calver(const std::string& text) {
  const std::vector<std::string> lines = split_records(text);
  EXPECT_GE(lines.size(), 2u);
  if (lines.empty()) return {};
  EXPECT_EQ(lines[0], "  Num    Lon    Lat     Crsq   MedRE   MedCE    Vrsq     RE      CE    MedRE   MedCE");
  std::vector<int> numbers;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    EXPECT_EQ(lines[k].size(), 84u) << lines[k];
    const std::vector<std::string> f = fields(lines[k]);
    EXPECT_EQ(f.size(), 11u) << lines[k];
    for (const std::string& v : f) number(v);
    numbers.push_back(std::stoi(f.at(0)));
  }
  return numbers;
}

// A reconstruction column file: the coordinate records of the listed models (white and
// non-prewhitened files), the title, the heading of model numbers, then one complete record of
// finite values for every predictor year in order. Returns the columns by model number.
std::map<int, std::vector<double>> check_columns(const std::string& text, const std::vector<int>& numbers,
                                                 bool coordinates, const std::string& title) {
  const std::vector<std::string> lines = split_records(text);
  const std::size_t listed = numbers.size();
  const std::size_t head = (coordinates ? listed : 0) + 2;
  EXPECT_EQ(lines.size(), head + static_cast<std::size_t>(kLastYear - kFirstYear + 1));
  if (lines.size() < head) return {};
  for (std::size_t j = 0; coordinates && j < listed; ++j) {
    EXPECT_EQ(lines[j].size(), 22u) << lines[j];
    const std::vector<std::string> f = fields(lines[j]);
    EXPECT_EQ(f.size(), 3u) << lines[j];
    for (const std::string& v : f) number(v);
    EXPECT_EQ(std::stoi(f.at(0)), numbers[j]);
  }
  EXPECT_EQ(lines[head - 2], title);
  std::vector<std::string> heading = fields(lines[head - 1]);
  EXPECT_EQ(heading.at(0), "year");
  EXPECT_EQ(lines[head - 1].size(), 5 + 9 * listed);
  std::map<int, std::vector<double>> columns;
  for (std::size_t j = 0; j < listed; ++j) EXPECT_EQ(std::stoi(heading.at(j + 1)), numbers[j]);
  for (std::size_t i = head; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].size(), 5 + 9 * listed) << lines[i];
    const std::vector<std::string> f = fields(lines[i]);
    EXPECT_EQ(f.size(), listed + 1) << lines[i];
    if (f.size() != listed + 1) continue;
    EXPECT_EQ(std::stoi(f[0]), kFirstYear + static_cast<int>(i - head));
    for (std::size_t j = 0; j < listed; ++j) columns[numbers[j]].push_back(number(f[j + 1]));
  }
  return columns;
}

// The actual series of predictand N over the calibration years, as the last verification of it
// printed them (long output): year and actual value per row.
std::vector<double> printed_actuals(const std::string& listing, int predictand) {
  const std::string title = "\n         Verification tests for predictand " + fmt("(i3)", predictand);
  const std::size_t at = listing.rfind(title);
  EXPECT_NE(at, std::string::npos) << "predictand " << predictand;
  if (at == std::string::npos) return {};
  const std::size_t table = listing.find("Year    Actual", at);
  std::vector<std::string> lines = split_records(listing.substr(listing.find('\n', table) + 1));
  std::vector<double> values;
  for (std::size_t i = 1; i < lines.size() && !fields(lines[i]).empty(); ++i) {
    const std::vector<std::string> f = fields(lines[i]);
    EXPECT_EQ(std::stoi(f.at(0)), kCalFirst + static_cast<int>(values.size()));
    values.push_back(std::stod(f.at(1)));
  }
  EXPECT_EQ(values.size(), static_cast<std::size_t>(kCalLast - kCalFirst + 1));
  return values;
}

struct SampleMoments {
  double mean = 0, sd = 0;
};
SampleMoments moments_of(const std::vector<double>& v) {
  SampleMoments m;
  for (const double x : v) m.mean += x;
  m.mean /= static_cast<double>(v.size());
  for (const double x : v) m.sd += (x - m.mean) * (x - m.mean);
  m.sd = std::sqrt(m.sd / static_cast<double>(v.size() - 1));
  return m;
}

// Every rescaled column has, to the printed digits, the calibration mean and standard
// deviation (divisor n - 1) of its actual series.
void expect_rescaled(const std::map<int, std::vector<double>>& columns, const std::string& listing) {
  for (const auto& [n, column] : columns) {
    SCOPED_TRACE("column of predictand " + std::to_string(n));
    ASSERT_EQ(column.size(), static_cast<std::size_t>(kLastYear - kFirstYear + 1));
    const std::vector<double> cal(column.begin() + (kCalFirst - kFirstYear), column.begin() + (kCalLast - kFirstYear + 1));
    const SampleMoments got = moments_of(cal);
    const SampleMoments want = moments_of(printed_actuals(listing, n));
    EXPECT_NEAR(got.mean, want.mean, 1e-3);
    EXPECT_NEAR(got.sd, want.sd, 1e-3);
  }
}

const std::set<std::string> kNonPrewhitenedFiles = {"lunvoOSX_calver_npw_all.txt", "lunvoOSX_npw_recons_col.txt"};
const std::set<std::string> kPrewhitenedFiles = {"lunvoOSX_calver_wht_all.txt", "lunvoOSX_wht_recons_col.txt",
                                                 "lunvoOSX_calver_red_all.txt", "lunvoOSX_red_recons_col.txt"};

// Checks the result files of a finished run: the set written, complete and finite, and the
// rescaled columns against the actual series of the last verification.
void expect_results(const Sandbox& box, bool prewhitened) {
  const std::map<std::string, std::string> files = box.files_starting("lunvoOSX_");
  std::set<std::string> results;
  for (const auto& [name, text] : files) {
    expect_no_nonfinite_word(name, text);
    if (name.find("calver") != std::string::npos || name.find("recons_col") != std::string::npos) results.insert(name);
  }
  EXPECT_EQ(results, prewhitened ? kPrewhitenedFiles : kNonPrewhitenedFiles);
  const std::string listing = box.read("lunvoOSX_out.txt");
  if (!prewhitened) {
    const std::vector<int> numbers = check_calver(box.read("lunvoOSX_calver_npw_all.txt"));
    expect_rescaled(check_columns(box.read("lunvoOSX_npw_recons_col.txt"), numbers, true,
                                  " The NON-PREWHITENED reconstructions (no AR prewhitening used):"),
                    listing);
    return;
  }
  const std::vector<int> numbers = check_calver(box.read("lunvoOSX_calver_wht_all.txt"));
  check_columns(box.read("lunvoOSX_wht_recons_col.txt"), numbers, true,
                " The WHITE reconstructions based on AR prewhitening:");
  EXPECT_EQ(check_calver(box.read("lunvoOSX_calver_red_all.txt")), numbers);
  expect_rescaled(check_columns(box.read("lunvoOSX_red_recons_col.txt"), numbers, false,
                                " The REDDENED reconstructions with AR persistence added back in:"),
                  listing);
}

struct WholeRun {
  const char* name;
  const char* method;  // the method answers
  bool prewhitened;
  bool lagged;  // predictands lagged and led: t-1, t 0 and t+1 of each
  std::size_t models;
};
void PrintTo(const WholeRun& c, std::ostream* os) { *os << c.name; }

// The answers of a whole run: predictands 1820-2008, prewhitened over all their years or not,
// calibration 1901-1970, the method, long verification output. "L" goes on at every pause and
// the closing one.
std::string answers(const WholeRun& c) {
  std::string a = "\nN\nn\nn\nWhole run\npredictors.crn\n2\n\n\nn\nn\n";
  a += "predictands.crn\n2\n3\npredictand_coords.txt\n\nn\n1820\n2008\n";
  a += c.prewhitened ? "Y\n1820\n2008\n" : "n\n";
  a += c.lagged ? "y\ny\n00001110000\n" : "n\n";
  a += std::string("1901\n1970\n") + c.method + "0.1\n2\n3\n3\nS\n";
  for (int i = 0; i < 40; ++i) a += "L\n";
  return a;
}

class WholeRuns : public ::testing::TestWithParam<WholeRun> {};

TEST_P(WholeRuns, WriteCompleteFiniteRescaledFilesThatReplay) {
  const WholeRun& c = GetParam();
  Sandbox box;
  put_example(box);
  const RunResult r = box.run(answers(c));
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.console.ends_with(c.prewhitened ? kReddenedEnd : kNonPrewhitenedEnd)) << r.console;
  EXPECT_EQ(split_records(box.read("lunvoOSX_log.txt")).back(), " verification output length:         L");
  expect_results(box, c.prewhitened);
  EXPECT_EQ(check_calver(box.read(c.prewhitened ? "lunvoOSX_calver_red_all.txt" : "lunvoOSX_calver_npw_all.txt")).size(),
            c.models);

  const std::map<std::string, std::string> files = box.files_starting("lunvoOSX_");
  const std::string listing = files.at("lunvoOSX_out.txt");
  const RunResult again = box.replay();
  ASSERT_EQ(again.status, 0) << again.console;
  EXPECT_TRUE(again.console.ends_with(c.prewhitened ? kReddenedEnd : kNonPrewhitenedEnd)) << again.console;
  std::map<std::string, std::string> replayed = box.files_starting("lunvoOSX_");
  // The listing of a replay differs from the typed run's in the lines of the coordinates file
  // only; from the data read after them on it is the same.
  const std::string& again_listing = replayed.at("lunvoOSX_out.txt");
  EXPECT_EQ(again_listing.substr(again_listing.find('\n', again_listing.rfind("Free Format Read"))),
            listing.substr(listing.find('\n', listing.rfind("Free Format Read"))));
  replayed.erase("lunvoOSX_out.txt");
  std::map<std::string, std::string> typed = files;
  typed.erase("lunvoOSX_out.txt");
  EXPECT_EQ(replayed, typed);
}

// Point by point, the lagged predictands make nine (t-1, t 0 and t+1 of each), of which the
// three at t 0 get a model. Orthogonal spatial regression keeps all three components and writes
// the backtransformed reconstruction of every predictand.
INSTANTIATE_TEST_SUITE_P(
    Methods, WholeRuns,
    ::testing::Values(WholeRun{"PointByPointNotPrewhitened", "1\n", false, false, 3},
                      WholeRun{"PointByPointPrewhitened", "1\n", true, false, 3},
                      WholeRun{"PointByPointLaggedAndPrewhitened", "1\n", true, true, 3},
                      WholeRun{"SpatialNotPrewhitened", "2\n4\n", false, false, 3},
                      WholeRun{"SpatialPrewhitened", "2\n4\n", true, false, 3}),
    [](const ::testing::TestParamInfo<WholeRun>& info) { return std::string(info.param.name); });

// The shipped example: its log replays to the white and reddened files of the three
// predictands, complete and finite, each summary record with its predictand's coordinates.
TEST(ShippedExample, ItsLogReplaysToCompleteFiniteFiles) {
  Sandbox box;
  put_example(box);
  const RunResult r = box.replay(example_file("example_log.txt"));
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.console.ends_with(kReddenedEnd)) << r.console;
  expect_results(box, true);
  const std::vector<std::string> calver = split_records(box.read("lunvoOSX_calver_red_all.txt"));
  ASSERT_EQ(calver.size(), 4u);
  EXPECT_EQ(calver[1].substr(0, 20), "    1 -108.13  35.60");
  EXPECT_EQ(calver[2].substr(0, 20), "    2 -105.80  32.80");
  EXPECT_EQ(calver[3].substr(0, 20), "    3 -105.80  34.24");
}

}  // namespace
}  // namespace lunvo::testing
