// The statistics tables as printed on the console and the listing, and the calver summary
// they leave.
#include "main/tables.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/support.h"

namespace lunvo::testing {
namespace {

// Keeps what is written to the console and the listing.
class Captured : public Sink {
 public:
  // Each write appends, so after print_tables the two strings hold the whole console and listing
  // output in the order it was written.
  void con_write(std::string_view text) override { console += text; }
  void lst_write(std::string_view text) override { listing += text; }
  // Pauses return at once, so print_tables never waits for a reply here.
  void wait_line(std::string_view) override {}
  void write_file(std::string_view, std::string_view) override {}
  std::string console;
  std::string listing;
};

// Model 1 has a good reconstruction, model 2 (of predictand 1000) a poor one; the Pearson r of
// model 1 differs from table to table.
std::unique_ptr<StatTables> two_models() {
  auto tables = std::make_unique<StatTables>();
  // One value per table, in table order; since only model 1's Pearson r changes between tables,
  // the expected rows below show which table each printed row came from.
  const float r1[kStatTables] = {0.877f, 0.5f, 0.25f, 0.125f};
  for (int t = 0; t < kStatTables; ++t) {
    VerifyStats& a = tables->stats(static_cast<StatTable>(t), 1);
    a.pearson_r = r1[t];
    a.pearson_p = 0.0001f;
    a.robust_r = 0.886f;
    a.robust_p = 0.0002f;
    a.spearman_r = 0.876f;
    a.spearman_p = 0.0003f;
    a.re = 0.769f;
    a.ce = 0.768f;
    a.median_re = 0.773f;
    a.median_ce = 0.770f;
    a.xprod_t = 5.996f;
    a.xprod_p = 0.0004f;
    a.agree = 52.0f;  // entries the tables do not show
    a.kendall_tau = 0.7f;
    VerifyStats& b = tables->stats(static_cast<StatTable>(t), 2);
    // Model 2 gets negative values throughout, which checks that signs still fit the fixed-width
    // columns, as in -0.500 and -3.500.
    b.pearson_r = -0.5f;
    b.pearson_p = 1.0f;
    b.robust_r = -0.25f;
    b.robust_p = 0.9f;
    b.spearman_r = -0.125f;
    b.spearman_p = 0.75f;
    b.re = -1.5f;
    b.ce = -2.25f;
    b.median_re = -1.25f;
    b.median_ce = -2.5f;
    b.xprod_t = -3.5f;
    b.xprod_p = 1.0f;
  }
  tables->label(1) = 1;
  // Label 1000 fills the four-place Var column of the first table set, so its row starts with no
  // padding.
  tables->label(2) = 1000;
  // Both models are counted for the summary.
  tables->listed = 2;
  return tables;
}

TEST(StatTables, TwoModelTablesLineByLine) {
  const auto tables = two_models();
  Captured out;
  // Prints the first table set with no pass title: four tables, each written to both the console
  // and the listing.
  print_tables(out, *tables, 2, TableSet::kFirst, PassTitle::kNone);

  const std::string console_columns =
      "\n        Pearson r     Robust r    Spearman r       RE and CE Statistics         Xprod Mean\n"
      "      -----------  -----------  -----------  -------------------------------  ------------\n"
      " Var   Corr   Pct   Corr   Pct   Corr   Pct     RE      CE    MedRE   MedCE    tstat   Pct\n";
  // The listing column headings sit three places right of the console ones and name the
  // correlations without the trailing r.
  const std::string listing_columns =
      "           Pearson      Robust      Spearman         RE and CE Statistics         Xprod Mean\n"
      "         -----------  -----------  -----------  -------------------------------  ------------\n"
      "    Var   Corr   Pct   Corr   Pct   Corr   Pct     RE      CE    MedRE   MedCE    tstat   Pct\n";
  const std::string row2 = "1000 -0.500 1.000 -0.250 0.900 -0.125 0.750  -1.500  -2.250  -1.250  -2.500   -3.500 1.000\n";
  // Only model 1's Pearson r differs between tables; every p below 0.0005 prints as 0.000 at three
  // decimals.
  auto row1 = [](const char* r) {
    return std::string("   1  ") + r + " 0.000  0.886 0.000  0.876 0.000   0.769   0.768   0.773   0.770    5.996 0.000\n";
  };
  EXPECT_EQ(out.console,
            "\n Calibration Period Results On Undifferenced Data: see output if >20\n" + console_columns + row1("0.877") +
                row2 + "\n Calibration Period Results On 1st-differenced Data: see output if >20\n" +
                console_columns + row1("0.500") + row2 +
                "\n Verification Period Results On Undifferenced Data: see output if >20\n" + console_columns +
                row1("0.250") + row2 + "\n Verification Period Results On 1st-differenced Data: see output if >20\n" +
                console_columns + row1("0.125") + row2);
  // Each listing heading is followed by a blank line, and every row gets three more leading spaces
  // than on the console; the headings two characters longer are indented one space less (25
  // instead of 26).
  EXPECT_EQ(out.listing,
            "\n" + std::string(26, ' ') + "Calibration Period Results On Undifferenced Data\n\n" + listing_columns +
                "   " + row1("0.877") + "   " + row2 + "\n" + std::string(25, ' ') +
                "Calibration Period Results On 1st-differenced Data\n\n" + listing_columns + "   " + row1("0.500") +
                "   " + row2 + "\n" + std::string(26, ' ') + "Verification Period Results On Undifferenced Data\n\n" +
                listing_columns + "   " + row1("0.250") + "   " + row2 + "\n" + std::string(25, ' ') +
                "Verification Period Results On 1st-differenced Data\n\n" + listing_columns + "   " + row1("0.125") +
                "   " + row2);
}

// The reddened tables stand one column further right and give the model number three places.
TEST(StatTables, ReddenedHeadingsAndRows) {
  const auto tables = two_models();
  Captured out;
  print_tables(out, *tables, 2, TableSet::kReddened, PassTitle::kNone);
  const std::vector<std::string> console = split_records(out.console);
  const std::vector<std::string> listing = split_records(out.listing);
  // Guards the indexing below, which needs the heading and the first two model rows.
  ASSERT_GE(console.size(), 8u);
  ASSERT_GE(listing.size(), 8u);
  EXPECT_EQ(listing[1], std::string(27, ' ') + "Calibration Period Results On Undifferenced Data");
  EXPECT_EQ(console[6], "   1  0.877 0.000  0.886 0.000  0.876 0.000   0.769   0.768   0.773   0.770    5.996 0.000");
  // A label of 1000 does not fit the three places the reddened set gives it, so it prints as ***.
  EXPECT_EQ(console[7], " *** -0.500 1.000 -0.250 0.900 -0.125 0.750  -1.500  -2.250  -1.250  -2.500   -3.500 1.000");
  EXPECT_EQ(listing[7], "    *** -0.500 1.000 -0.250 0.900 -0.125 0.750  -1.500  -2.250  -1.250  -2.500   -3.500 1.000");
  struct Heading {
    std::size_t indent;
    const char* text;
  };
  for (const Heading& h : {Heading{27, "Calibration Period Results On Undifferenced Data"},
                           Heading{26, "Calibration Period Results On 1st-differenced Data"},
                           Heading{27, "Verification Period Results On Undifferenced Data"},
                           Heading{26, "Verification Period Results On 1st-differenced Data"}}) {
    // Each heading, one space further right than in the first set, appears exactly once in the
    // listing.
    EXPECT_EQ(count_of(out.listing, "\n" + std::string(h.indent, ' ') + h.text + "\n\n"), 1u) << h.text;
  }
}

// The console shows the rows (and their column headings) of at most 20 models; the listing
// shows every row.
TEST(StatTables, ConsoleRowsForAtMostTwentyModels) {
  // 20 and 21 straddle the console limit MAX_SCREEN_TABLE_MODELS, so one case shows the rows and
  // the other leaves them out.
  for (const int models : {20, 21}) {
    SCOPED_TRACE(models);
    // Freshly made tables hold zeros, so every row ends in a zero cross-product t and p, which the
    // counts below use to count rows.
    StatTables tables;
    for (int k = 1; k <= models; ++k) tables.label(k) = k;
    Captured out;
    print_tables(out, tables, models, TableSet::kFirst, PassTitle::kNone);
    // 1 when the console shows the rows and their column headings, 0 when it prints only the four
    // titles.
    const std::size_t shown = models <= MAX_SCREEN_TABLE_MODELS ? 1 : 0;
    EXPECT_EQ(count_of(out.console, "see output if >20\n"), 4u);
    EXPECT_EQ(count_of(out.console, " Var   Corr"), 4 * shown);
    // Console rows are four tables times the models, e.g. 80 for 20 models and none for 21.
    EXPECT_EQ(count_of(out.console, "    0.000 0.000\n"), 4 * shown * static_cast<std::size_t>(models));
    EXPECT_EQ(count_of(out.listing, "    Var   Corr"), 4u);
    EXPECT_EQ(count_of(out.listing, "    0.000 0.000\n"), 4u * static_cast<std::size_t>(models));
  }
}

// The summary takes the signed squares of the Pearson r of tables 1 and 3, RE and CE of table
// 3, the bootstrap medians of both, and the coordinates of each model's predictand.
TEST(StatTables, SummaryOfTheTablesPrinted) {
  const auto tables = two_models();
  // Coordinates are looked up by label minus one, so label 1 takes coords[0] and label 1000 takes
  // coords[999].
  std::vector<Coord> coords(MAX_PREDICTANDS);
  coords[0] = {-105.25f, 35.5f};
  coords[999] = {-110.75f, 33.25f};
  // Writes the summary rows into *tables; the const holds only the pointer, not the tables.
  summarize_printed(*tables, 2, coords);
  // Model 1: lon and lat, 0.877 squared from table 1, calibration medians 0.773 and 0.770, 0.25
  // squared = 0.0625 from table 3, then table 3's RE 0.769, CE 0.768 and medians 0.773 and 0.770.
  EXPECT_EQ(tables->summary(1).columns(),
            (std::array<float, 10>{-105.25f, 35.5f, 0.877f * 0.877f, 0.773f, 0.770f, 0.0625f, 0.769f, 0.768f, 0.773f,
                                   0.770f}));
  // Model 2's r of -0.5 keeps its sign when squared, giving -0.25 in both squared columns.
  EXPECT_EQ(tables->summary(2).columns(),
            (std::array<float, 10>{-110.75f, 33.25f, -0.25f, -1.25f, -2.5f, -0.25f, -1.5f, -2.25f, -1.25f, -2.5f}));
}

}  // namespace
}  // namespace lunvo::testing
