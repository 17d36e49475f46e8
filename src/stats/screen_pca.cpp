// Principal components of one predictand's screened predictors: the decomposition of their
// calibration correlations, the eigenvalue table, the retained count, the component scores of
// every predictor year and their standardisation over the calibration years; with the save
// flag, the screened-predictors, eigenloads and component-scores files.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <type_traits>
#include <vector>

#include "stats/cross.h"
#include "stats/eigen.h"
#include "stats/lanes.h"
#include "stats/screen.h"

namespace lunvo {
namespace {

// Relative size below which an eigenvalue is zero to working precision: the rounding that a
// 32-bit decomposition of a q-by-q correlation matrix leaves is a few units of 2^-24 times q
// times the largest eigenvalue. A component with such an eigenvalue (there is at least one
// whenever there are as many screened predictors as calibration years) carries no variance:
// its scores are rounding noise, which standardisation would blow up to unit variance.
bool negligible(float lambda, float largest, int q) {
  const float eps = 5.9604645e-8f;  // 2^-24
  return !(lambda > largest * static_cast<float>(q) * eps);
}

// The year rows of the predictor matrix that hold the calibration years.
int first_cal_row(const CalibrationContext& in) { return in.cal_first - in.x_first + 1; }

std::vector<int> numbers_to(int n) {
  std::vector<int> v(static_cast<std::size_t>(std::max(n, 0)));
  std::iota(v.begin(), v.end(), 1);
  return v;
}

std::string screened_file(const CalibrationContext& in, int j, int q, const ScreenScratch& s) {
  std::string text = fmt("(1x,'screened predictors used in pcr for predictand: ',i4)", j);
  text += fmt("(' year',10000i8)", numbers_to(q));
  std::vector<float> row(static_cast<std::size_t>(q));
  for (int y = 1; y <= in.x_years; ++y) {
    for (int a = 1; a <= q; ++a) row[static_cast<std::size_t>(a - 1)] = in.x(y, s.screened[static_cast<std::size_t>(a - 1)]);
    text += fmt("(1x,i4,10000f8.3)", in.x_first + y - 1, row);
  }
  return text;
}

std::string eigenloads_file(const CalibrationContext& in, int j, int q, int k, ScreenScratch& s) {
  std::string text = fmt("(1x,'retained eigenvector loadings of predictors: ',i4)", j);
  text += fmt("(' var    lon    lat',10000i8)", numbers_to(k));
  std::vector<float> row(static_cast<std::size_t>(k));
  for (int a = 1; a <= q; ++a) {
    const int p = s.screened[static_cast<std::size_t>(a - 1)];
    for (int c = 1; c <= k; ++c) row[static_cast<std::size_t>(c - 1)] = s.screened_r(a, c);
    const Coord& where = in.coords[static_cast<std::size_t>(p - 1)];
    text += fmt("(i4,f8.2,f7.2,10000f8.3)", p, where.lon, where.lat, row);
  }
  return text;
}

std::string scores_file(const CalibrationContext& in, int j, int k, const ScreenScratch& s) {
  std::string text = fmt("(1x,'predictor principal component scores for predictand: ',i4)", j);
  text += fmt("(' year',10000i8)", numbers_to(k));
  std::vector<float> row(static_cast<std::size_t>(k));
  for (int y = 1; y <= in.x_years; ++y) {
    for (int c = 1; c <= k; ++c) row[static_cast<std::size_t>(c - 1)] = s.work(y, c);
    text += fmt("(1x,i4,10000f8.3)", in.x_first + y - 1, row);
  }
  return text;
}

// The scores of years y0 + 1 .. y0 + kVectors kLanes of components comp[0 .. kComponents - 1]
// through screened predictors a0 .. a1: each score is the running sum of loading times
// predictor over the screened predictors in their order, from zero at a0 = 1, else from the
// value the predictors before a0 left in the work matrix; held in registers meanwhile.
template <int kVectors, int kComponents>
void score_block(const CalibrationContext& in, int a0, int a1, int y0, const int* comp, ScreenScratch& s) {
  Lanes acc[kComponents][kVectors];
  for (int c = 0; c < kComponents; ++c)
    for (int v = 0; v < kVectors; ++v)
      acc[c][v] = a0 == 1 ? Lanes{} : load_lanes(s.work.col(comp[c]) + y0 + v * kLanes);
  for (int a = a0; a <= a1; ++a) {
    const float* x = in.x.col(s.screened[static_cast<std::size_t>(a - 1)]) + y0;
    Lanes xv[kVectors];
    for (int v = 0; v < kVectors; ++v) xv[v] = load_lanes(x + v * kLanes);
    for (int c = 0; c < kComponents; ++c) {
      const float loading = s.screened_r(a, comp[c]);
      for (int v = 0; v < kVectors; ++v) acc[c][v] = acc[c][v] + loading * xv[v];
    }
  }
  for (int c = 0; c < kComponents; ++c)
    for (int v = 0; v < kVectors; ++v) store_lanes(s.work.col(comp[c]) + y0 + v * kLanes, acc[c][v]);
}

// The same blocks in sixteen lanes, where the processor has 512-bit vectors: each lane gets the
// scalar operations of its year, so the scores have the same bits.
using WideLanes = float __attribute__((vector_size(64)));
constexpr int kWideLanes = 16;

template <int kVectors, int kComponents>
__attribute__((target("avx512f"))) inline void wide_score_block(const CalibrationContext& in, int a0, int a1, int y0,
                                                               const int* comp, ScreenScratch& s) {
  WideLanes acc[kComponents][kVectors];
  for (int c = 0; c < kComponents; ++c)
    for (int v = 0; v < kVectors; ++v) {
      if (a0 == 1) {
        acc[c][v] = WideLanes{};
      } else {
        std::memcpy(&acc[c][v], s.work.col(comp[c]) + y0 + v * kWideLanes, sizeof(WideLanes));
      }
    }
  for (int a = a0; a <= a1; ++a) {
    const float* x = in.x.col(s.screened[static_cast<std::size_t>(a - 1)]) + y0;
    WideLanes xv[kVectors];
    for (int v = 0; v < kVectors; ++v) std::memcpy(&xv[v], x + v * kWideLanes, sizeof(WideLanes));
    for (int c = 0; c < kComponents; ++c) {
      const float loading = s.screened_r(a, comp[c]);
      for (int v = 0; v < kVectors; ++v) acc[c][v] = acc[c][v] + loading * xv[v];
    }
  }
  for (int c = 0; c < kComponents; ++c)
    for (int v = 0; v < kVectors; ++v)
      std::memcpy(s.work.col(comp[c]) + y0 + v * kWideLanes, &acc[c][v], sizeof(WideLanes));
}

// The scores of components comp[] from year y_begin + 1 in blocks of 64 years while whole ones
// fit before y_end, then of 16; returns the years done.
__attribute__((target("avx512f"))) int wide_scores(const CalibrationContext& in, int q, std::span<const int> comp,
                                                   int y_begin, int y_end, ScreenScratch& s) {
  constexpr int kRun = 128;
  const int k = static_cast<int>(comp.size());
  const auto blocks = [&](auto vectors, int y0) {
    constexpr int kVectors = decltype(vectors)::value;
    for (; y0 + kVectors * kWideLanes <= y_end; y0 += kVectors * kWideLanes) {
      for (int a0 = 1; a0 <= q; a0 += kRun) {
        const int a1 = std::min(q, a0 + kRun - 1);
        int g = 0;
        for (; g + 4 <= k; g += 4) wide_score_block<kVectors, 4>(in, a0, a1, y0, comp.data() + g, s);
        for (; g < k; ++g) wide_score_block<kVectors, 1>(in, a0, a1, y0, comp.data() + g, s);
      }
    }
    return y0;
  };
  const int y0 = blocks(std::integral_constant<int, 4>{}, y_begin);
  return blocks(std::integral_constant<int, 1>{}, y0);
}

// The scores of components comp[] in predictor years y_begin + 1 .. y_end, into their columns
// of the work matrix. Each score is the 32-bit sum over the screened predictors in their order
// of loading times predictor value, from zero. The years go in blocks and the predictors in
// runs, and for each the components in groups: the values of a run of predictors over a block
// of years stay in cache while every group reads them.
void component_scores(const CalibrationContext& in, int q, std::span<const int> comp, int y_begin, int y_end,
                      ScreenScratch& s) {
  constexpr int kGroup = 2;   // components of a group: 8 sums and 4 values in registers
  constexpr int kRun = 128;   // predictors of a run: 8 KB of values
  const int k = static_cast<int>(comp.size());
  // Blocks of 4 vectors of years while whole ones fit, then of one vector.
  const auto blocks = [&](auto vectors, int y0) {
    constexpr int kVectors = decltype(vectors)::value;
    for (; y0 + kVectors * kLanes <= y_end; y0 += kVectors * kLanes) {
      for (int a0 = 1; a0 <= q; a0 += kRun) {
        const int a1 = std::min(q, a0 + kRun - 1);
        int g = 0;
        for (; g + kGroup <= k; g += kGroup) score_block<kVectors, kGroup>(in, a0, a1, y0, comp.data() + g, s);
        for (; g < k; ++g) score_block<kVectors, 1>(in, a0, a1, y0, comp.data() + g, s);
      }
    }
    return y0;
  };
  int y0 = has_wide_lanes() ? wide_scores(in, q, comp, y_begin, y_end, s) : y_begin;
  y0 = blocks(std::integral_constant<int, 4>{}, y0);
  y0 = blocks(std::integral_constant<int, 1>{}, y0);
  for (const int c : comp) {
    float* score = s.work.col(c);
    for (int y = y0; y < y_end; ++y) {
      float sum = 0.0f;
      for (int a = 1; a <= q; ++a)
        sum = sum + s.screened_r(a, c) * in.x.col(s.screened[static_cast<std::size_t>(a - 1)])[y];
      score[y] = sum;
    }
  }
}

// Standardises the scores of component c over every predictor year by its calibration mean and
// standard deviation.
void standardise_scores(const CalibrationContext& in, int c, ScreenScratch& s) {
  const float mean = s.means[static_cast<std::size_t>(c - 1)];
  const float sd = s.sds[static_cast<std::size_t>(c - 1)];
  float* col = s.work.col(c);
  for (int t = 0; t < in.x_years; ++t) col[t] = (col[t] - mean) / sd;
}

// The eigenvalue table and the retention rule; returns K.
int retain(const CalibrationContext& in, const ScreenOptions& o, int q, ScreenScratch& s, Sink& out) {
  const bool console = in.ny <= kConsoleTablePredictands;
  const int w = std::min(q, in.cal_years);
  const std::span<const float> lambda(s.eigenvalues.data(), static_cast<std::size_t>(q));
  const std::vector<EigenRow> rows = eigenvalue_table(lambda, w);
  for (int k = 1; k <= w; ++k) {
    const EigenRow& row = rows[static_cast<std::size_t>(k - 1)];
    const float l = lambda[static_cast<std::size_t>(k - 1)];
    out.lst("(t10,i6,f14.3,f12.3,f14.3,f14.3,f15.3)", k, l, row.rescaled, row.percent, row.cum_percent,
            row.cum_product);
    if (console) {
      out.con("(1x,i6,f14.3,f12.3,f14.3,f14.3,f15.3)", k, l, row.rescaled, row.percent, row.cum_percent,
              row.cum_product);
    }
  }
  return retained_count(rows, lambda, q, o);
}

}  // namespace

std::vector<EigenRow> eigenvalue_table(std::span<const float> eigenvalues, int w) {
  std::vector<EigenRow> rows(static_cast<std::size_t>(std::max(w, 0)));
  float sum = 0.0f;
  for (int k = 1; k <= w; ++k) sum = sum + eigenvalues[static_cast<std::size_t>(k - 1)];
  const float mean = sum / static_cast<float>(w);
  float cum_percent = 0.0f;
  float cum_product = 1.0f;
  for (int k = 1; k <= w; ++k) {
    EigenRow& row = rows[static_cast<std::size_t>(k - 1)];
    row.rescaled = eigenvalues[static_cast<std::size_t>(k - 1)] / mean;
    cum_product = cum_product * row.rescaled;
    row.percent = row.rescaled / static_cast<float>(w) * 100.0f;
    cum_percent = cum_percent + row.percent;
    row.cum_percent = cum_percent;
    row.cum_product = cum_product;
  }
  return rows;
}

int retention(std::span<const EigenRow> rows, int option, int first_m, float percent) {
  const int w = static_cast<int>(rows.size());
  // With two rows Eigenvalue-1 retains both components; for this table only, so that the
  // predictands after it keep the option the user chose.
  if (option == 1 && w == 2) option = 4;
  int kept = 0;
  bool exceeded = false;  // a cumulative percent above the chosen percent
  for (int k = 1; k <= w && kept <= 0; ++k) {
    const EigenRow& row = rows[static_cast<std::size_t>(k - 1)];
    switch (option) {
      case 0: kept = std::min(w, first_m); break;
      case 1:
        if (row.rescaled < 1.0f) kept = k - 1;
        break;
      case 2:
        if (row.cum_percent > percent) {
          kept = k - 1;
          exceeded = true;
        }
        break;
      case 3:
        if (row.cum_product < 1.0f) kept = k - 1;
        break;
      case 4: kept = w; break;
      default: break;  // a replayed option outside the menu retains nothing
    }
  }
  if (option == 2 && (percent >= 100.0f || !exceeded)) kept = w;
  return std::max(kept, 0);  // a replayed m of 0 or less retains nothing
}

int retained_count(const std::vector<EigenRow>& rows, std::span<const float> eigenvalues, int q,
                   const ScreenOptions& o) {
  const int kept = retention(rows, o.cutoff, o.first_m, o.percent);
  // Components with no variance to working precision are never retained.
  int real = 0;
  while (real < kept && !negligible(eigenvalues[static_cast<std::size_t>(real)], eigenvalues[0], q)) ++real;
  return real;
}

int predictor_components(const CalibrationContext& in, const ScreenOptions& o, int j, int q, ScreenScratch& s,
                         Sink& out) {
  const int n = in.cal_years;
  const int row0 = first_cal_row(in);
  int k = 1;
  OutFile unused;  // cross prints nothing; htdql's failure record goes to `out` below

  if (q == 1) {
    // The single predictor stands in for its own component, with loading 1 and eigenvalue 1.
    const float* x = in.x.col(s.screened[0]);
    std::copy_n(x, in.x_years, s.work.col(1));
    std::copy_n(x + row0 - 1, n, s.cal.col(1));
    s.screened_r(1, 1) = 1.0f;
    s.eigenvalues[0] = 1.0f;
  } else {
    for (int b = 1; b <= q; ++b) {
      const int pb = s.screened[static_cast<std::size_t>(b - 1)];
      float* rb = s.screened_r.col(b);
      for (int a = 1; a <= q; ++a) rb[a - 1] = in.joint_r(s.screened[static_cast<std::size_t>(a - 1)], pb);
    }
    if (in.save) out.write_file(predictand_file_name("lunvoOSX_ind_screened_dep_var_", j), screened_file(in, j, q, s));

    int order = q;
    htdql(order, s.eigenvalues, s.vec, s.screened_r.view(), unused, s.eigen);
    if (order == 0) out.lst("('0>>SBR HTDQL: EIGENVECTOR COMPUTATION TERMINATED',' AFTER 30 ITERATIONS')");

    const bool console = in.ny <= kConsoleTablePredictands;
    if (console) {
      out.con("(/t16,'Principal Component Analysis Of Predictors'//1x,'Component   Orig Lamda   Res Lamda   "
              "% Variance   Cumulative %   Cum Product')");
    }
    out.lst("(/t24,'Principal Component Analysis Of Predictors'//t10,t10,'Component   Orig Lamda   Res Lamda   "
            "% Variance   Cumulative %   Cum Product'/)");
    k = order == 0 ? 0 : retain(in, o, order, s, out);
    if (console) out.con("(/1x,i3,' Predictor eigenvectors have been retained')", k);
    if (k == 0) {
      out.lst("(/t10,'Number of retained eigenvectors is zero for predictand ',i4/)", j);
      return 0;
    }
    if (in.save) out.write_file(predictand_file_name("lunvoOSX_ind_eigenloads_dep_var_", j), eigenloads_file(in, j, q, k, s));

    // The scores of the calibration years, which choose the model; those of the other years
    // only where the component-scores file shows them, else later for the model's components.
    const std::vector<int> all = numbers_to(k);
    if (in.save) {
      component_scores(in, q, all, 0, in.x_years, s);
    } else {
      component_scores(in, q, all, row0 - 1, row0 - 1 + n, s);
    }
    for (int c = 1; c <= k; ++c) std::copy_n(s.work.col(c) + row0 - 1, n, s.cal.col(c));
    if (in.save) out.write_file(predictand_file_name("lunvoOSX_ind_pcscores_dep_var_", j), scores_file(in, j, k, s));
  }
  s.all_years_scored = q == 1 || in.save;

  // The predictand beside the scores, then all of them standardised over the calibration years.
  // Every value is standardised: the scores are derived values, so the missing-value code of
  // the input data means nothing here.
  const float* y = in.y.col(j) + (in.cal_first - in.y_first);
  std::copy_n(y, n, s.cal.col(k + 1));
  cross(s.cal, n, k + 1, CrossResults{s.means, s.sds, s.r.view()}, kCrossKeep, kCrossPrintNothing, unused);
  for (int c = 1; c <= k + 1; ++c) {
    const float mean = s.means[static_cast<std::size_t>(c - 1)];
    const float sd = s.sds[static_cast<std::size_t>(c - 1)];
    float* col = s.cal.col(c);
    for (int t = 0; t < n; ++t) col[t] = (col[t] - mean) / sd;
  }
  if (s.all_years_scored)
    for (int c = 1; c <= k; ++c) standardise_scores(in, c, s);
  return k;
}

void complete_scores(const CalibrationContext& in, int q, std::span<const int> comp, ScreenScratch& s) {
  if (s.all_years_scored) return;
  const int row0 = first_cal_row(in);
  component_scores(in, q, comp, 0, row0 - 1, s);
  component_scores(in, q, comp, row0 - 1 + in.cal_years, in.x_years, s);
  for (const int c : comp) standardise_scores(in, c, s);
}

}  // namespace lunvo
