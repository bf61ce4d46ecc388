/*
 * Every attack, hit and defeat entry here has an empty body, so a call leaves machine and trigger
 * unchanged.
 */
#include "game/gimmicks/gmGmkMetalAttack.h"

void gmGmkMetalCmdBomb(GM_GMK_METAL*, GM_OBJ_WORK*) {}
void gmGmkMetalCmdShot(GM_GMK_METAL*, GM_OBJ_WORK*) {}
void gmGmkMetalCmdUnits(GM_GMK_METAL*, GM_OBJ_WORK*) {}
void gmGmkMetalCmdEscort(GM_GMK_METAL*, GM_OBJ_WORK*) {}
void gmGmkMetalEscortSpawn(GM_GMK_METAL*, int32_t) {}
void gmGmkMetalHit(GM_GMK_METAL*) {}
void gmGmkMetalDefeat(GM_GMK_METAL*) {}
