/*
 * Builds intermediate file names and writes a data set's intermediate file: an optional
 * pre-formatted title, a header row numbering the variables 1 to vars, then one record per year
 * holding that year's value of every variable.
 */
#include "main/intermediate.h"

#include <array>
#include <vector>

#include "common/files.h"
#include "common/run_end.h"

namespace lunvo {

std::string intermediate_name(Role role, int type, std::string_view suffix) {
  static constexpr std::array<std::string_view, 5> kTypeWord = {"ring_widths", "tr_indices", "climate",
                                                                "series", "cases"};
  std::string name = role == Role::kPredictor ? "lunvoOSX_ind_" : "lunvoOSX_dep_";
  // The type is 1-based: type 3 picks "climate", so a predictand climate set with suffix "_wht"
  // gives "lunvoOSX_dep_climate_wht.txt".
  name += kTypeWord[static_cast<std::size_t>(type - 1)];
  name += suffix;
  name += ".txt";
  return name;
}

void write_intermediate(std::string_view name, const DataSet& ds, std::string_view year_record,
                        std::string_view title) {
  OutFile out;
  out.create(name);
  out.write(title);
  std::vector<int> numbers(static_cast<std::size_t>(ds.vars));
  for (int j = 1; j <= ds.vars; ++j) numbers[static_cast<std::size_t>(j - 1)] = j;
  // These numbers label the value columns under the year column of the records below.
  out.put("(' year',10000i8)", numbers);
  std::vector<float> row(static_cast<std::size_t>(ds.vars));
  for (int i = 1; i <= ds.years; ++i) {
    for (int j = 1; j <= ds.vars; ++j) row[static_cast<std::size_t>(j - 1)] = ds.data(i, j);
    // Row i is the year first_year + i - 1: with first_year 1900, row 3 is written as 1903.
    out.put(year_record, ds.first_year + i - 1, row);
  }
  out.close();
}

}  // namespace lunvo
