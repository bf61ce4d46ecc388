/*
 * Resets the gimmick records that outlast their objects by calling each owning module's own clear
 * function. It holds no state itself, and gmkRoutine1 runs it for the table-clear routine when
 * that is not a release.
 */
#include "game/gimmicks/wiring/gmGmkStageTables.h"

#include "game/gimmicks/machinery/gmGmkFuse.h"
#include "game/gimmicks/sky/gmGmkLightRing.h"
#include "game/gimmicks/zone/gmGmkPstand.h"
#include "game/gimmicks/machinery/gmGmkShutter.h"
#include "game/gimmicks/machinery/gmGmkSpring.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/gimmicks/course/gmGmkTrigger.h"

// It has to run before the stage's objects are placed, because a clear that came later would wipe
// what those objects had already recorded. A new gimmick with a record that outlives its objects
// needs its clear added here, or values from the last run carry over into the next.
void gmGmkStageTablesClear() {
  gmGmkSwitchTableClear();
  gmGmkEvtFlagsClear();
  gmGmkPstandLinksClear();
  gmGmkFuseReset();
  gmGmkSpringMemoryReset();
  gmGmkShutterReset();
  gmGmkLightRingReset();
}
