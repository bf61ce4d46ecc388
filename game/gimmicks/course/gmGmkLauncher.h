// Launchers: springs that throw a touching player along their pointing
// angle at s x 1.5 + 7.5 (types 70-79, 91, 92 in the earlier campaign's
// stages; 480-487, 604, 605, 624, 629, 630 in the zone stages). The five
// tilted ones hop the player onto the other depth lane instead. A launcher
// bound to a shared switch is present only while that switch is on.
#pragma once
#include <cstdint>

#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;
struct GM_HIT_BOX;
struct GM_OBJ_WORK;

// The common spring model set and its motions.
inline constexpr int32_t kGmGmkLauncherModelSlot = kGmSlotGmkLauncher;
inline constexpr int32_t kGmGmkLauncherMotionSlot = kGmSlotGmkLauncher + 2;

// The variant 0..16 of a type on the current stage; -1 when the type belongs
// to the other stage group.
int32_t gmGmkLauncherVariant(uint32_t type);
inline constexpr GM_OBJ_TYPE_IDS kGmGmkLauncherTypes[] = {
    {70, 79}, {91, 92}, {480, 487}, {604, 605}, {624, 624}, {629, 630}
};

// Null for a type of the other stage group, and for 604 and 605 on stage 7
// while the world has been shifted an odd number of times (layer 0) or the
// zone-2 rival fight is in its later phases.
GM_OBJ_WORK* gmGmkLauncherCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkLauncherHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
int gmGmkLauncherAccept(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkLauncherStateIdle(GM_OBJ_WORK* obj);
void gmGmkLauncherStateLaunch(GM_OBJ_WORK* obj);
void gmGmkLauncherStateWait(GM_OBJ_WORK* obj);
void gmGmkLauncherIdleMain(GM_OBJ_WORK* obj);
void gmGmkLauncherLaunchMain(GM_OBJ_WORK* obj);
void gmGmkLauncherWaitMain(GM_OBJ_WORK* obj);
// The launch speed v = s x 1.5 + 7.5 for a strength byte on the current
// stage and a launcher pointing at angle.
float gmGmkLauncherSpeed(int8_t strength, uint16_t angle);
