#pragma once
// The data set lives in the common layer; this name forwards to it.
#include "common/dataset.h"
