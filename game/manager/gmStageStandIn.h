// Logged stand-ins for the game manager's and the stage layer's later parts
// that the stage flow calls: each writes its name (and its argument) to the
// call log and is done at once (queries answer at once and write nothing).
// Their own builds replace these functions one by one.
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
