// The stage flow's headers in one include. The source defines the result
// screens' teardown (gmClearDemoScreensDestroy), logged to the call log
// (platform/plCallLog.h) so that tests can check its order.
#pragma once
#include <cstdint>

#include "game/manager/gmGameCamera.h"
#include "game/manager/gmRing.h"
#include "game/objects/gmEvtMgr.h"

#include "game/manager/gmMap.h"


// Game over, start demos, start message and result screens.
// (The start demos, the start message and the demo holders are
// gmStartDemo.h, gmStartMsg.h and gmDemoHolder.h; the result screens'
// getters stand in there.)
