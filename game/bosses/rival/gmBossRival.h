// The rival as a boss fight's opponent: a player object of kind 2 in slot 2
// (form 10, the boss-driven tables) with hit boxes suited to a boss and
// callbacks of its own, and the helper that gives a player the speed of the
// running auto-scroll section.
#pragma once
#include <cstdint>

#include "game/objects/gmHitBox.h"

struct GM_OBJ_WORK;
struct GM_PLY_WORK;

inline constexpr int32_t kGmRivalKind = 2;
inline constexpr int32_t kGmRivalSlot = 2;
inline constexpr int32_t kGmRivalForm = 10;
inline constexpr uint8_t kGmRivalBossMark = 4;

// The rival's normal resistance (1), which the hurt blink gives box 0 back.
extern int16_t gmRivalResistance;

// Creates the rival (null when no object could be made): box 0 reacts to
// attacks with `defence`, box 1 attacks with `attack` (either may be null:
// no reaction); placed at (-64, -64) in state 0, for the fight to place.
GM_PLY_WORK* gmBossSpawnRival(GM_HIT_FUNC attack, GM_HIT_FUNC defence);
// Speeds zeroed; then an airborne player (movement flag 0x8000) takes the
// auto-scroll speed as its x speed, a grounded one as its ground speed.
void gmBossMatchScrollSpeed(GM_PLY_WORK* ply);
// The rival's early callback: holder dropped when it is being killed, the
// hurt blink (ends visible, box 0's resistance restored), the second timer.
void gmRivalPreMain(GM_OBJ_WORK* obj);
// The rival's post callback: pushed (0x8000) and more than 128 right of the
// left camera bound sets movement bit 0x4000.
void gmRivalPost(GM_OBJ_WORK* obj);
