/*
 * Defines the driver, queued-scene and ring-threshold globals, all zero at program start.
 */
#include "game/manager/base/gmSequenceRecords.h"

GM_PLY_DRIVER gmPlyDriver{};
GM_PENDING_SCENE gmPendingScene{};
int32_t gmRingThreshold = 0;

