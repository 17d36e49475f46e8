#pragma once
// Lagged and led variables.
//
// `lagit` gives every series of a data set a lag mask of 11 positions (t-5 .. t-1, t 0,
// t+1 .. t+5), asked at the console or read back from the old log file, and rebuilds the data
// set from them: each marked position of a series becomes a variable of its own holding the
// series shifted by that many years. The years shrink to those in which every new variable has
// a value: the first year rises by the furthest lag of any series, the year count falls by the
// furthest lag plus the furthest lead. A new variable's name is the 8-character lag label of
// its offset ("lag t-2 ", "lag t 0 ", "lag t+1 ") followed by characters 9 to 80 of its series'
// name; its coordinates are its series'. At the console an answer of "h" or "H" alone shows
// what the positions mean and asks for the same mask again (not logged); in any other typed
// mask, and in every replayed one, an "h" is a mark like any other.
//
// Deliberate guards:
// - Masks that leave no years (lags plus leads as long as the data set or longer), or no
//   variables (every position unused), stop the run with a "***" message on the console and in
//   the listing right after the masks are listed, before any data is moved, instead of handing
//   an empty or negative data set to the later stages.
// - Too many new variables for the data set's column capacity stop the run before anything is
//   stored, so nothing is written past the capacity.
#include <string>
#include <vector>

#include "common/dataset.h"
#include "common/io.h"
#include "common/matrix.h"

namespace lunvo {

// Makes the lagged and led variables of the data set.
//
// source: the unlagged data, rows 1..ds.years of columns 1..ds.vars, with the same leading
//         dimension as ds.data (it must not share storage with ds.data).
// ds:     on return holds the new variables in columns 1..vars over the new years, with their
//         names and coordinates, and the updated first year, years and variables. Other rows
//         and columns of its matrix are left as they were.
// masks:  11 characters per series (at least ds.vars rows); filled by the dialogue or the
//         replay, blanks typed turned into "0", and the first row copied into every row when
//         one mask serves all.
void lagit(Io& io, MatView source, DataSet& ds, std::vector<std::string>& masks);

// The input series each new variable of `lagit` was made from, in the order `lagit` numbers the
// new variables (series by series, one per marked position of its mask): entry k - 1 is the
// series of new variable k. `masks` are those `lagit` left (one row per input series).
std::vector<int> lag_sources(const std::vector<std::string>& masks, int series);

}  // namespace lunvo
