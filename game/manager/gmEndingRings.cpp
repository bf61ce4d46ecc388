/*
 * Defines the ring count the ending keeps, 0 at start.
 */
#include "game/manager/gmEndingRings.h"

int32_t gmEndingKeptRings = 0;
