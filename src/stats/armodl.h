#pragma once
// Autoregressive modelling and prewhitening.
//
// `armodl` fits an AR model to every column of a data matrix over an estimation period, lists
// the fits, stores them in the AR parameter table and replaces each column by its one-step
// prediction residuals over all its years. `memcof` fits one series (Burg's method, order by a
// corrected Akaike criterion), `albino` prewhitens one series and `bckcst` makes the backcasts
// that stand in for the values before the first year (also used by persistence restoration).
//
// Algorithms: Burg's maximum-entropy estimation of the AR coefficients (Levinson recursion on
// forward and backward prediction errors), with the order raised one step at a time while the
// corrected Akaike criterion (Hurvich and Tsai) n ln var + 2(k+1) + 2(k+1)(k+2)/(n-k-2) does not
// rise; the search ends at the first rise, and falls back to order 0 when the order it reached
// does worse than n ln var0 + 2.
//
// Model convention: x(t) = phi(1)*x(t-1) + ... + phi(p)*x(t-p) + e(t); the prewhitened value
// is e(t). The AR parameter table has max_order + 2 rows per column: the coefficients in rows
// 1..max_order (meaningful up to the order), the order as a real in row max_order + 1 and the
// mean of the estimation period in row max_order + 2.
//
// All arithmetic is in 32-bit reals, in the order the formulas are written.
//
// Deliberate guards:
// - The estimation period must hold at least one year and lie inside the data years; otherwise
//   the run stops with a "***" message on the console and in the listing before anything is
//   read or written, instead of fitting values from outside the column.
// - The order search stops before an order that would leave fewer than three residual years
//   (the error sums would be empty and the small-sample term would divide by zero or less), and
//   before an order whose coefficient or error variance is not a finite, non-negative number.
//   A series that is constant over the period gets order 0. So no NaN reaches the table or the
//   prewhitened series; only an error variance of exactly zero shows as an infinite criterion.
// - A backcast of a series shorter than the order leaves out the terms past its last value,
//   and the backcast room never counts beyond what the buffer holds.
#include <span>

#include "common/capacity.h"
#include "common/io.h"
#include "common/matrix.h"

namespace lunvo {

// An AR model: the coefficients phi(1..order) in phi[0 .. order-1].
struct ArModel {
  std::span<const float> phi;
  int order = 0;
};

// A backcast buffer: positions 1..room may be used (room is the room the caller grants, never
// more than the vector holds).
struct BackcastBuffer {
  std::span<float> v;
  int room = 0;
};

// Scratch vectors lent by the caller.
struct ArScratch {
  std::span<float> forward;   // forward prediction errors of a fit (fit length); backcast buffer
  std::span<float> backward;  // backward prediction errors of a fit (fit length)
  std::span<float> previous;  // coefficients of the previous order (max_order)
};

// The outcome of one fit.
struct ArFit {
  int order = 0;
  float rsq = 0.0f;  // 1 - residual variance / variance of the centred series
  float aic = 0.0f;  // corrected Akaike criterion of the chosen order
};

// A data matrix with the years its rows stand for.
struct ArData {
  MatView x;           // rows 1..years of columns 1..variables; x.ld is the backcast room
  int years = 0;
  int variables = 0;
  int first_year = 0;  // calendar year of row 1
};

// The span of years over which the models are fitted.
struct ArPeriod {
  int first_year = 0;
  int length = 0;
};

// Fits, lists and prewhitens columns 1..variables of the data matrix. The table (max_order + 2
// rows) receives one column per variable. The AR table is written to the output listing in
// full before the first column is prewhitened.
// Stops the run when the estimation period does not lie inside the data years, and when a
// column's years plus its order exceed the room of the backcast buffer (data.x.ld).
void armodl(Io& io, const ArData& data, MatView table, ArPeriod period, ArScratch scratch,
            int max_order);

// Fits an AR model of order 0..max_order to the series (centred in place). coef receives the
// coefficients in coef[0 .. max_order-1]; only the first `order` are meaningful.
ArFit memcof(std::span<float> x, int max_order, std::span<float> coef, ArScratch scratch);

// Replaces the series by the residuals of the model, the first `order` of them computed with
// backcasts; the series mean is removed before and restored after.
void albino(Io& io, std::span<float> x, BackcastBuffer buffer, ArModel model);

// The buffer holds a centred series in positions 1..n. Moves it up by nback places and fills
// positions 1..nback with backcasts, the one nearest the series first. Order 0 leaves the
// buffer alone. Stops the run when n + nback exceed the room.
void bckcst(Io& io, BackcastBuffer buffer, int n, ArModel model, int nback);

// The listing lines of the AR table: the heading, and one variable's row.
void ar_table_heading(Io& io);
void ar_table_row(Io& io, int variable, const ArFit& fit, std::span<const float> coef);

}  // namespace lunvo
