// Whether the giant ring may show on a stage, from the two exchanged co-op
// progress records (gmNetProgress).
#pragma once
#include <cstdint>

// 1 only on stages 0-2, 4-6, 8-10 and 12-14, while some special stage is
// not yet cleared in one of the two records, and when the stage is none of
// the seven entry stages of either record; else 0.
int32_t gmNetProgressRingAllowed(int32_t stage);
