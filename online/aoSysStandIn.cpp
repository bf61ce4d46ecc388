/*
 * Defines the matching and online-side flags, both starting at 0.
 */
#include "online/aoSysStandIn.h"

int32_t aoMatchingActive = 0;
int32_t aoOnlineSide = 0;
