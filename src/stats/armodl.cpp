#include "stats/armodl.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#include "common/run_end.h"

namespace lunvo {

namespace {

constexpr std::string_view kHeading =
    "(t10,'Series   Order   RSQ     AIC    ','Autoregressive Coeffs: Order AR(1)-AR(ip)')";
constexpr std::string_view kRow = "(t10,i4,i8,f8.3,f9.2,1x,6f7.3/(44x,6f7.3))";
constexpr std::string_view kNoRoomConsole = "(/1x,'*** no room in array for backcasts ***')";
constexpr std::string_view kBadPeriodConsole =
    "(/1x,'*** AR estimation period ',i4,' - ',i4,' is not within the data years ',i4,' - ',i4)";
constexpr std::string_view kBadPeriodListing =
    "(/t10,'*** AR estimation period ',i4,' - ',i4,' is not within the data years ',i4,' - ',i4)";

// Element i (1-based, as the formulas are written) of a vector.
inline float& el(std::span<float> v, int i) { return v[static_cast<std::size_t>(i - 1)]; }
inline float el(std::span<const float> v, int i) { return v[static_cast<std::size_t>(i - 1)]; }

// Sum of the values in order, divided by their count.
float mean_of(std::span<const float> v) {
  float sum = 0.0f;
  for (float a : v) sum += a;
  return sum / static_cast<float>(v.size());
}

// Corrected Akaike criterion of order k >= 1 for n values with error variance var.
float criterion(int n, int k, float var) {
  const float fn = static_cast<float>(n);
  const float k1 = static_cast<float>(k + 1);
  const float k2 = static_cast<float>(k + 2);
  return fn * std::log(var) + 2.0f * k1 + 2.0f * k1 * k2 / static_cast<float>(n - k - 2);
}

}  // namespace

void ar_table_heading(Io& io) { io.lst(kHeading); }

void ar_table_row(Io& io, int variable, const ArFit& fit, std::span<const float> coef) {
  io.lst(kRow, variable, fit.order, fit.rsq, fit.aic,
         coef.first(static_cast<std::size_t>(fit.order)));
}

ArFit memcof(std::span<float> x, int max_order, std::span<float> coef, ArScratch scratch) {
  const int n = static_cast<int>(x.size());
  const int m = max_order;
  assert(n >= 1 && m >= 0);
  assert(coef.size() >= static_cast<std::size_t>(m));
  assert(scratch.forward.size() >= x.size() && scratch.backward.size() >= x.size());
  assert(scratch.previous.size() >= static_cast<std::size_t>(m));
  std::span<float> f = scratch.forward;
  std::span<float> b = scratch.backward;
  std::span<float> g = scratch.previous;

  // Centre the series; variance about the mean with divisor n. A constant series has none,
  // whatever rounding residue its centring leaves.
  const bool constant = std::all_of(x.begin(), x.end(), [&](float v) { return v == x[0]; });
  const float mean = mean_of(x);
  float ss = 0.0f;
  for (float& v : x) {
    v -= mean;
    ss += v * v;
  }
  const float var0 = constant ? 0.0f : ss / static_cast<float>(n);
  const float aic0 = static_cast<float>(n) * std::log(var0) + 2.0f;

  // No variance (or one too large to hold): order 0.
  if (!(var0 > 0.0f) || !std::isfinite(var0)) return ArFit{0, 0.0f, aic0};

  for (int i = 1; i <= n - 1; ++i) {
    el(f, i) = el(x, i);
    el(b, i) = el(x, i + 1);
  }

  // Candidate reached so far: order, criterion, error variance.
  int order = 0;
  float aic = aic0;
  float var = var0;
  for (int k = 1; k <= m; ++k) {
    // Order k needs at least three residual years: its sums run over n - k of them and the
    // small-sample term divides by n - k - 2.
    if (n - k < 3) break;
    float s = 0.0f;
    float d = 0.0f;
    for (int i = 1; i <= n - k; ++i) {
      s += el(f, i) * el(b, i);
      d += el(f, i) * el(f, i) + el(b, i) * el(b, i);
    }
    const float phik = 2.0f * s / d;
    if (!std::isfinite(phik)) break;
    const float vark = var * (1.0f - phik * phik);
    if (!std::isfinite(vark) || vark < 0.0f) break;

    el(coef, k) = phik;
    for (int i = 1; i <= k - 1; ++i) el(coef, i) = el(g, i) - phik * el(g, k - i);
    const float aick = criterion(n, k, vark);
    if (k >= 2 && aick > aic) {
      for (int i = 1; i <= k - 1; ++i) el(coef, i) = el(g, i);
      break;
    }
    order = k;
    aic = aick;
    var = vark;
    for (int i = 1; i <= k; ++i) el(g, i) = el(coef, i);
    for (int i = 1; i <= n - k - 1; ++i) {
      el(f, i) = el(f, i) - el(g, k) * el(b, i);
      el(b, i) = el(b, i + 1) - el(g, k) * el(f, i + 1);
    }
  }

  // Fall back to order 0 when the candidate does worse than the mean alone.
  if (order == 0 || aic > aic0) return ArFit{0, 0.0f, aic0};
  return ArFit{order, 1.0f - var / var0, aic};
}

void bckcst(Io& io, BackcastBuffer buffer, int n, ArModel model, int nback) {
  const int p = model.order;
  if (p == 0) return;
  // The room never counts beyond what the vector holds.
  const int room = std::min(buffer.room, static_cast<int>(buffer.v.size()));
  if (room < n + nback) {
    io.con(kNoRoomConsole);
    io.pause("");
    end_run(kStatusFailed);
  }
  std::span<float> v = buffer.v;
  for (int i = n; i >= 1; --i) el(v, i + nback) = el(v, i);
  // Each backcast runs the model backwards over the values after it. A series shorter than
  // the order has nothing after its last value: those terms are left out.
  const int last = nback + n;
  for (int d = nback; d >= 1; --d) {
    float sum = 0.0f;
    for (int h = 1; h <= p && d + h <= last; ++h) sum += el(model.phi, h) * el(v, d + h);
    el(v, d) = sum;
  }
}

void albino(Io& io, std::span<float> x, BackcastBuffer buffer, ArModel model) {
  const int n = static_cast<int>(x.size());
  const int p = model.order;
  if (n < 1) return;
  const float mean = mean_of(x);
  for (int i = 1; i <= n; ++i) el(x, i) -= mean;
  assert(buffer.v.size() >= x.size());
  for (int i = 1; i <= n; ++i) el(buffer.v, i) = el(x, i);
  bckcst(io, buffer, n, model, p);
  for (int t = p + 1; t <= p + n; ++t) {
    float sum = 0.0f;
    for (int h = 1; h <= p; ++h) sum += el(model.phi, h) * el(buffer.v, t - h);
    el(x, t - p) = el(buffer.v, t) - sum;
  }
  for (int i = 1; i <= n; ++i) el(x, i) += mean;
}

void armodl(Io& io, const ArData& data, MatView table, ArPeriod period, ArScratch scratch,
            int max_order) {
  const int m = max_order;
  assert(m >= 0 && m <= MAX_AR_ORDER && table.ld == m + 2);
  assert(data.years <= data.x.ld && data.variables <= table.cols);
  const int n = period.length;
  const int i0 = period.first_year - data.first_year + 1;

  // Fit only over years the data hold.
  if (n < 1 || i0 < 1 || i0 + n - 1 > data.years) {
    const int last = period.first_year + n - 1;
    const int data_last = data.first_year + data.years - 1;
    fail_with(io, kBadPeriodConsole, kBadPeriodListing, period.first_year, last, data.first_year, data_last);
  }

  ar_table_heading(io);
  for (int j = 1; j <= data.variables; ++j) {
    std::span<float> column(data.x.col(j), static_cast<std::size_t>(data.years));
    std::span<float> fit_years = column.subspan(static_cast<std::size_t>(i0 - 1),
                                                static_cast<std::size_t>(n));
    const float mu = mean_of(fit_years);
    table(m + 2, j) = mu;
    for (float& v : column) v -= mu;
    std::span<float> coef(table.col(j), static_cast<std::size_t>(m));
    const ArFit fit = memcof(fit_years, m, coef, scratch);
    ar_table_row(io, j, fit, coef);
    table(m + 1, j) = static_cast<float>(fit.order);
  }

  // Prewhitening, once every fit is listed.
  std::array<float, MAX_AR_ORDER> phi{};
  for (int j = 1; j <= data.variables; ++j) {
    const int order = static_cast<int>(table(m + 1, j));
    for (int h = 1; h <= order; ++h) phi[static_cast<std::size_t>(h - 1)] = table(h, j);
    std::span<float> column(data.x.col(j), static_cast<std::size_t>(data.years));
    albino(io, column, BackcastBuffer{scratch.forward, data.x.ld},
           ArModel{std::span<const float>(phi).first(static_cast<std::size_t>(order)), order});
  }
}

}  // namespace lunvo
