#pragma once
// Coordinate source dialogs: where a data set's longitudes and latitudes come from (nowhere,
// the data file's headers, or a coordinates file, which the dialog reads itself).
#include <array>
#include <string>
#include <vector>

#include "common/io.h"
#include "common/dataset.h"

namespace lunvo {

enum class CoordDialog { kTree, kClimate, kSeries, kCasewise };

// What the dialogs keep from one call to the next.
struct CoordState {
  // Each dialog's pair being read; a free-form record that leaves a value empty keeps the
  // value held by the same dialog, also from an earlier call.
  std::array<Coord, 4> held{};
  std::string read_format = std::string(FILE_NAME_LENGTH, ' ');
};

// Each asks (or replays) the coordinate source, reads a coordinates file when that is the
// choice, and returns the coordinate source code. `file_name` is the 40-character buffer
// lent by the caller.
char trcoords(Io& io, std::vector<Coord>& coords, std::string& file_name, CoordState& state);
char climcoords(Io& io, std::vector<Coord>& coords, std::string& file_name, CoordState& state);
char seriescoords(Io& io, std::vector<Coord>& coords, std::string& file_name, CoordState& state);
char casecoords(Io& io, std::vector<Coord>& coords, std::string& file_name, CoordState& state);

}  // namespace lunvo
