/*
 * Resets the state that several gimmick kinds keep across objects; the stage's table-clear routine
 * calls it when not releasing.
 */
#include "game/gimmicks/gmGmkStageTables.h"

#include "game/gimmicks/gmGmkFuse.h"
#include "game/gimmicks/gmGmkPstand.h"
#include "game/gimmicks/gmGmkShutter.h"
#include "game/gimmicks/gmGmkSpring.h"
#include "game/gimmicks/gmGmkSwitch.h"
#include "game/gimmicks/gmGmkTrigger.h"

void gmGmkStageTablesClear() {
  gmGmkSwitchTableClear();
  gmGmkEvtFlagsClear();
  gmGmkPstandLinksClear();
  gmGmkFuseReset();
  gmGmkSpringMemoryReset();
  gmGmkShutterReset();
}
