#pragma once
// The data-file preview: the record count, the first and last lines of the file under a column
// ruler, and the number of header lines to skip. Interactive only: it logs nothing, writes
// nothing to the listing, and its answer is not replayed.
#include "common/files.h"
#include "common/io.h"

namespace lunvo {

// Shows the preview of the open data file, asks how many lines (0 to 9) to skip, and leaves
// the file positioned after them, counted from its start. "/" stops the run. Skipping past
// the end of the file ends the run with the input-error report.
void snoop(Io& io, InFile& file);

}  // namespace lunvo
