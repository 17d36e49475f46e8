#pragma once
#include "common/io.h"
#include "main/run.h"

namespace lunvo {

// The first stretch of a run: banner and capacity notice, start prompt, output listing,
// log mode (log file or old log file), save-intermediate, southern-hemisphere and title.
void startup(Io& io, RunOptions& options);

}  // namespace lunvo
