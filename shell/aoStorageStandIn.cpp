/*
 * Records each storage set-up and teardown call in the call log.
 */
#include "shell/aoStorageStandIn.h"

#include "platform/plCallLog.h"

void aoStorageInit() {
  plCallLog("aoStorageInit");
}

void aoStorageTerm() {
  plCallLog("aoStorageTerm");
}
