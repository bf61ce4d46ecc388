/*
 * Logs the calls that set up, tear down and relocate, and keeps one flag, raised by create and
 * dropped by free, as the whole state of the pools.
 */
#include "ui/dmLayoutStandIn.h"

#include <string>

#include "platform/plCallLog.h"

namespace {
bool gPools = false;
}

void dmLayoutClearGlobals() {
  plCallLog("dmLayoutClearGlobals");
}

void dmLayoutPoolsCreate(int items, int nodes, int pairs, int levels) {
  plCallLog("dmLayoutPoolsCreate(" + std::to_string(items) + "," + std::to_string(nodes) + "," +
            std::to_string(pairs) + "," + std::to_string(levels) + ")");
  // A second create is logged again and leaves the flag set; one free then clears it, since
  // creates are not counted.
  gPools = true;
}

void dmLayoutPoolsFree() {
  plCallLog("dmLayoutPoolsFree");
  gPools = false;
}

// Writes nothing to the call log, so asking does not change the recorded sequence.
bool dmLayoutPoolsExist() {
  return gPools;
}

// Neither argument is looked at, so even a null block or size 0 gives -1 and no byte changes.
int dmLayoutRelocate(void*, uint32_t) {
  plCallLog("dmLayoutRelocate");
  return -1;
}
