/*
 * Holds and prints a run's verification results. StatTables keeps four statistics tables plus the
 * model moments, the summary rows and the labels, each sized for MAX_PREDICTANDS and reached by
 * model numbers from 1 that index checks. Verification fills the statistics and labels;
 * print_tables writes headings and rows to the console and the listing, choosing row layouts by
 * table set. summarize_printed then copies signed squared r, RE, CE and the bootstrap medians into
 * the summary rows, so the summary matches what was printed.
 */
#include "main/tables.h"

#include <stdexcept>

namespace lunvo {
namespace {

// Every statistic zero, the probabilities too: the tables start at zero.
VerifyStats zero_stats() {
  VerifyStats s;
  // The seven probability fields are set to zero explicitly by this chained assignment.
  s.pearson_p = s.robust_p = s.spearman_p = s.sign_p = s.kendall_p = s.mean_diff_p = s.xprod_p = 0.0f;
  return s;
}

// The headings of one statistics table.
struct TableHeadings {
  std::string_view console;
  std::string_view listing_first;     // tables of the first verification
  std::string_view listing_reddened;  // tables of the reddened verification
};

// The entries are indexed by StatTable value, so their order must stay kCalibration,
// kCalibrationDifferenced, kVerification, kVerificationDifferenced.
constexpr std::array<TableHeadings, kStatTables> kHeadings{{
    {"(/1x,'Calibration Period Results On Undifferenced Data: see output if >20')",
     "(/t27,'Calibration Period Results On Undifferenced Data'/)",
     "(/t28,'Calibration Period Results On Undifferenced Data'/)"},
    {"(/1x,'Calibration Period Results On 1st-differenced Data: see output if >20')",
     "(/t26,'Calibration Period Results On 1st-differenced Data'/)",
     "(/t27,'Calibration Period Results On 1st-differenced Data'/)"},
    {"(/1x,'Verification Period Results On Undifferenced Data: see output if >20')",
     "(/t27,'Verification Period Results On Undifferenced Data'/)",
     "(/t28,'Verification Period Results On Undifferenced Data'/)"},
    {"(/1x,'Verification Period Results On 1st-differenced Data: see output if >20')",
     "(/t26,'Verification Period Results On 1st-differenced Data'/)",
     "(/t27,'Verification Period Results On 1st-differenced Data'/)"},
}};

constexpr std::string_view kConsoleColumns =
    "(/8x,'Pearson r     Robust r    Spearman r       RE and CE Statistics         Xprod Mean'/"
    "6x,'-----------  -----------  -----------  -------------------------------  ------------'/"
    "1x,'Var   Corr   Pct   Corr   Pct   Corr   Pct     RE      CE    MedRE   MedCE    tstat   Pct')";
// The listing column heading is printed for every table, while the console one is printed only
// when console rows are printed.
constexpr std::string_view kListingColumns =
    "(11x,'Pearson      Robust      Spearman         RE and CE Statistics         Xprod Mean'/"
    "9x,'-----------  -----------  -----------  -------------------------------  ------------'/"
    "4x,'Var   Corr   Pct   Corr   Pct   Corr   Pct     RE      CE    MedRE   MedCE    tstat   Pct')";

// The row of a model: its number, then Pearson, robust and Spearman r with their
// probabilities, RE, CE, the bootstrap medians of RE and CE, and the cross-products t with its
// probability.
struct RowLayouts {
  std::string_view console;
  std::string_view listing;
};
constexpr RowLayouts kFirstRows{"(i4,3(f7.3,f6.3),4f8.3,f9.3,f6.3)", "(i7,3(f7.3,f6.3),4f8.3,f9.3,f6.3)"};
// Both sets use the same row width: first rows print the number as i4 (i7 on the listing),
// reddened rows as a space plus i3 (four spaces plus i3). A reddened row therefore shows at most
// three digits, e.g. 999.
constexpr RowLayouts kReddenedRows{"(1x,i3,3(f7.3,f6.3),4f8.3,f9.3,f6.3)", "(4x,i3,3(f7.3,f6.3),4f8.3,f9.3,f6.3)"};

// The argument order must match the fields of the layout: the number, three r/probability pairs,
// RE, CE, the two medians, then t and its probability.
std::string row(std::string_view layout, int number, const VerifyStats& s) {
  return fmt(layout, number, s.pearson_r, s.pearson_p, s.robust_r, s.robust_p, s.spearman_r, s.spearman_p, s.re, s.ce,
             s.median_re, s.median_ce, s.xprod_t, s.xprod_p);
}

}  // namespace

StatTables::StatTables()
    : moments_(MAX_PREDICTANDS), summary_(MAX_PREDICTANDS), labels_(MAX_PREDICTANDS) {
  // Each of the four tables gets MAX_PREDICTANDS zeroed entries.
  for (auto& table : stats_) table.assign(MAX_PREDICTANDS, zero_stats());
}

std::size_t StatTables::index(int k) {
  // Model numbers start at 1: k = 1 maps to slot 0, while k = 0 or k = MAX_PREDICTANDS + 1 throws
  // instead of reading outside the vectors.
  if (k < 1 || k > MAX_PREDICTANDS) throw std::logic_error("statistics tables: model number outside the tables");
  return static_cast<std::size_t>(k - 1);
}

// For example, r = -0.6 gives -0.36 and r = 0.5 gives 0.25, so the sign of the correlation
// survives squaring.
float signed_square(float r) { return r < 0.0f ? -(r * r) : r * r; }

void summarize_calibration(StatTables& tables, int k, const Coord& where) {
  const VerifyStats& cal = tables.stats(kCalibration, k);
  SummaryRow& row = tables.summary(k);
  row.lon = where.lon;
  row.lat = where.lat;
  row.crsq = signed_square(cal.pearson_r);
  row.cal_median_re = cal.median_re;
  row.cal_median_ce = cal.median_ce;
}

void summarize_printed(StatTables& tables, int models, std::span<const Coord> coords) {
  // For each k, columns 1 to 5 come from summarize_calibration and columns 6 to 10 from the
  // kVerification table.
  for (int k = 1; k <= models; ++k) {
    // The label is a predictand number from 1, so label 7 reads coords[6]; a label outside the
    // coordinate table throws before any column of that row is written.
    const int number = tables.label(k);
    if (number < 1 || static_cast<std::size_t>(number) > coords.size())
      throw std::logic_error("summary: model predictand number outside the coordinate table");
    summarize_calibration(tables, k, coords[static_cast<std::size_t>(number - 1)]);
    const VerifyStats& ver = tables.stats(kVerification, k);
    SummaryRow& row = tables.summary(k);
    row.vrsq = signed_square(ver.pearson_r);
    row.re = ver.re;
    row.ce = ver.ce;
    row.ver_median_re = ver.median_re;
    row.ver_median_ce = ver.median_ce;
  }
}

void print_tables(Sink& out, const StatTables& tables, int models, TableSet set, PassTitle title) {
  // The pass titles go to the listing only.
  if (title == PassTitle::kScores) out.lst("(/t32,'*** Predictand Eigenvector Scores ***')");
  if (title == PassTitle::kBacktransformed) out.lst("(/t26,'*** Backtransformed Predictand Reconstructions ***')");
  // With 20 models the rows and column headings reach the console; with 21, the console gets only
  // the table headings and the listing still gets every row.
  const bool console_rows = models <= MAX_SCREEN_TABLE_MODELS;
  const RowLayouts& rows = set == TableSet::kFirst ? kFirstRows : kReddenedRows;
  for (int t = 0; t < kStatTables; ++t) {
    const TableHeadings& h = kHeadings[static_cast<std::size_t>(t)];
    out.con(h.console);
    out.lst(set == TableSet::kFirst ? h.listing_first : h.listing_reddened);
    if (console_rows) out.con(kConsoleColumns);
    out.lst(kListingColumns);
    for (int k = 1; k <= models; ++k) {
      // The loop counter converts directly to StatTable because the enum values are 0 to 3, the
      // same as the kHeadings order.
      const VerifyStats& s = tables.stats(static_cast<StatTable>(t), k);
      // Rows are numbered by the model label list, not by their position k.
      if (console_rows) out.con_write(row(rows.console, tables.label(k), s));
      out.lst_write(row(rows.listing, tables.label(k), s));
    }
  }
}

}  // namespace lunvo
