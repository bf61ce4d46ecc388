// Stand-ins until the choice panels, the stage freeze and the deferred clear
// colour exist: no panels, and the two calls are logged.
#include "game/manager/gmResultPanel.h"
#include <cstdio>
#include <string>

#include "platform/plCallLog.h"

GM_RESULT_PANEL_MAKERS gmResultPanelMakers{};

void gmResultFreezeStage(bool keepDisplay, bool keepPlayers) {
  std::string line = "gmResultFreezeStage(";
  line.append(keepDisplay ? "1," : "0,").append(keepPlayers ? "1)" : "0)");
  plCallLog(line);
}

void gmSetClearColor(uint32_t argb) {
  char line[32];
  std::snprintf(line, sizeof line, "gmSetClearColor(%08x)", static_cast<unsigned>(argb));
  plCallLog(line);
}
