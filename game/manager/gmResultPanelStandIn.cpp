// Stand-ins until the choice panels, the stage freeze and the deferred clear
// colour exist: no panels, and the two calls are logged.
#include "game/manager/gmResultPanel.h"
#include <string>

#include "platform/plCallLog.h"

GM_RESULT_PANEL_MAKERS gmResultPanelMakers{};

void gmResultFreezeStage(bool keepDisplay, bool keepPlayers) {
  std::string line = "gmResultFreezeStage(";
  line.append(keepDisplay ? "1," : "0,").append(keepPlayers ? "1)" : "0)");
  plCallLog(line);
}

