/*
 * Defines the two words at their start values, mode 3 and no session.
 */
#include "online/aoNetModeStandIn.h"

int32_t aoNetMode = kAoNetModeStart;
int32_t aoSessionActive = 0;
