/*
 * Defines the ending's kept ring count, 0 until something sets it.
 */
#include "game/manager/gmEndingStandIn.h"

int32_t gmEndingKeptRings = 0;
