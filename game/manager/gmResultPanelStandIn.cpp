// Stand-in until the deferred clear colour exists: the call is logged.
#include "game/manager/gmResultPanel.h"
#include <cstdio>

#include "platform/plCallLog.h"

void gmSetClearColor(uint32_t argb) {
  char line[32];
  std::snprintf(line, sizeof line, "gmSetClearColor(%08x)", static_cast<unsigned>(argb));
  plCallLog(line);
}
