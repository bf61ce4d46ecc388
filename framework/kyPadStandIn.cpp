/*
 * Both indices start at -1, and a vibration request such as (-1, 0) becomes one log line.
 */
#include "framework/kyPadStandIn.h"

#include <string>

#include "platform/plCallLog.h"

int32_t gsMainPadIndex = -1;
int32_t gsSubPadIndex = -1;

void kyPadEnableVibration(int record, int on) {
  plCallLog("kyPadEnableVibration(" + std::to_string(record) + "," + std::to_string(on) + ")");
}
