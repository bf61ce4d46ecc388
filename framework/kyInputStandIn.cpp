// STAND-IN for the pads and the keyboard (see framework/kyInput.h): replaced
// whole by the input layer.
#include "framework/kyInput.h"

#include "platform/plCallLog.h"

void kyInputInit(int, int) {
  plCallLogAdd("kyInputInit");
}

void kyInputUpdate() {
  plCallLogAdd("kyInputUpdate");
}

void kyKeyboardUpdate() {
  plCallLogAdd("kyKeyboardUpdate");
}

void kyPadEnableVibration(int, int) {
  plCallLogAdd("kyPadEnableVibration");
}
