#pragma once
// Intermediate files of a data set: as read, prewhitened ("_wht") and lagged ("_lag").
#include <string>
#include <string_view>

#include "common/dataset.h"
#include "main/run.h"

namespace lunvo {

// Record layout of a year of the file as read (year in columns 1-5) and of the prepared files
// (a blank, then the year in columns 2-5).
inline constexpr std::string_view kRawYearRecord = "(i5,10000f8.3)";
inline constexpr std::string_view kPreparedYearRecord = "(1x,i4,10000f8.3)";

// "lunvoOSX_ind_" or "lunvoOSX_dep_", the word of the data kind, the suffix and ".txt".
std::string intermediate_name(Role role, int type, std::string_view suffix);

// Creates or replaces the file: the title text when there is one (already formatted), a header
// of the variable numbers, then one record per year with the year and every variable's value.
void write_intermediate(std::string_view name, const DataSet& ds, std::string_view year_record,
                        std::string_view title = {});

}  // namespace lunvo
