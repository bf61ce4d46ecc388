// The zone-2 rival fight's controller (type 437) as far as the gimmicks need
// it: the live controller object, its flag word and the rival it steers. The
// fight (game/bosses/rival/gmBossChase.h) fills this record: its create sets
// the controller, its rival spawn the rival, its task's end clears the
// controller.
//
// The flag word is the controller object's first general word, so that the
// gimmicks read it through the object alone: bit 0x20 is set once the fight
// has entered its later states (the stage-7 launchers then stay away).
#pragma once
#include <cstdint>

#include "game/objects/gmObjHandle.h"

struct GM_OBJ_WORK;
struct GM_PLY_WORK;

inline constexpr int32_t kGmBossRivalFightType = 437;
inline constexpr uint32_t kGmBossRivalFightLate = 0x20;

struct GM_BOSS_RIVAL_FIGHT {
  GM_OBJ_HANDLE obj;    // the controller while it lives
  GM_OBJ_HANDLE rival;  // the rival player object (its state 179 is the dash)
};

extern GM_BOSS_RIVAL_FIGHT gmBossRivalFight;

// The controller object, null while none lives.
GM_OBJ_WORK* gmBossRivalFightObj();
// The controller's flag word (0 without a controller).
uint32_t gmBossRivalFightFlags();
// The rival player, null without one.
GM_PLY_WORK* gmBossRivalFightRival();
