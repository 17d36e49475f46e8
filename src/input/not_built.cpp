// Readers of the data kinds that this version cannot read yet: the run stops with one line.
#include "common/run_end.h"
#include "input/readers.h"

namespace lunvo {

void series(Io&, DataSet&, InFile&) {
  end_run(kStatusFailed, " *** The reader of data stored by series is not built yet");
}

void cases(Io&, DataSet&, MatView, InFile&) {
  end_run(kStatusFailed, " *** The reader of data stored casewise is not built yet");
}

}  // namespace lunvo
