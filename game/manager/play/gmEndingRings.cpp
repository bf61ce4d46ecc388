/*
 * Defines the shared ring count, starting at zero before any ending.
 */
#include "game/manager/play/gmEndingRings.h"

int32_t gmEndingKeptRings = 0;
