// The special stage's retry scene files for tests: the backdrop models (file
// slot 35: the sample model in entries 0 and 1) and their texture archive
// (slot 36, empty).
#pragma once

#include "tests/support/writers/special_stage/ssKitWriter.h"

// Fills slots 35 and 36 of the kit options.
void ssRetryKitMembers(SsKitOptions* options);
