#pragma once
#include "common/files.h"
#include "common/io.h"
#include "main/run.h"

namespace lunvo {

// Asks for the data file of the role, opens it, reads the data set through readit, writes the
// raw intermediate file when asked to, and rebuilds climate names. For the predictands it also
// keeps the raw predictand copy.
void read_dataset(Io& io, Run& run, Role role);

// Writes an intermediate file of a data set: a header of variable numbers, then one record
// per year with the year and every variable's value.
void write_intermediate(std::string_view name, const DataSet& ds);

// The intermediate file name of a role and kind, e.g. "lunvoOSX_ind_tr_indices.txt".
std::string intermediate_name(Role role, std::string_view word);

}  // namespace lunvo
