// Readers of the data kinds that this version cannot read yet: the run stops with one line.
#include "common/run_end.h"
#include "input/readers.h"

namespace lunvo {

void climate(Io&, DataSet&, MatView, InFile&, char) {
  end_run(kStatusFailed, " *** The reader of monthly climate data is not built yet");
}

}  // namespace lunvo
