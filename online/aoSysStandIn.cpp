#include "online/aoSysStandIn.h"

#include "platform/plCallLog.h"

int32_t aoMatchingActive = 0;
int32_t aoOnlineSide = 0;

void aoSyncDropChannels() { plCallLog("aoSyncDropChannels"); }

void aoSyncManagerDelete() { plCallLog("aoSyncManagerDelete"); }
