#pragma once
#include "common/files.h"
#include "common/io.h"
#include "main/run.h"

namespace lunvo {

// Asks for the data file of the role, opens it, reads the data set through readit, writes the
// raw intermediate file when asked to, and rebuilds climate names. For the predictands it also
// keeps the raw predictand copy.
void read_dataset(Io& io, Run& run, Role role);

}  // namespace lunvo
