// Freed animals: the small animal that springs up where an enemy is defeated
// or a capsule opens and runs, hops or flies off until it leaves the view
// (an effect object), and the placed animal of type 280 that hops about in
// one spot. Kinds 5 to 9 belong to the main campaign's zones, each with its
// own behaviour; kinds 0 to 4 to the earlier campaign's, all bouncing away.
//
// General words: 0 the mode bits (0x1 go left, 0x2 go right, 0x4 delayed
// start, 0x8 blocked, 0x10 / 0x20 the depth choice of moved layers; the
// earlier campaign's animals the caller's mode byte, placed animals a hop
// counter), 1 the kind, 2 a frame counter.
#pragma once
#include <cstdint>

#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;
struct GM_OBJ_WORK;

inline constexpr int32_t kGmGmkAnimalType = 280;
inline constexpr int32_t kGmGmkAnimalModelSlot = kGmSlotGmkAnimal;
inline constexpr int32_t kGmGmkAnimalMotionSlot = kGmSlotGmkAnimal + 2;

// mode bits
inline constexpr uint32_t kGmGmkAnimalLeft = 0x1;
inline constexpr uint32_t kGmGmkAnimalRight = 0x2;
inline constexpr uint32_t kGmGmkAnimalDelayed = 0x4;
inline constexpr uint32_t kGmGmkAnimalBlocked = 0x8;
inline constexpr uint32_t kGmGmkAnimalBack = 0x10;
inline constexpr uint32_t kGmGmkAnimalFront = 0x20;

// The animal model set, kept under its resource slot: registered by the
// stage's gimmick build, released with the stage's other sets. A second
// build while the set is kept does nothing.
void gmGmkAnimalBuild();
void gmGmkAnimalRelease();

// The kind of a pick (0 or 1) in a zone of the zone table; 0 outside 0..9.
int32_t gmGmkAnimalKindOf(int32_t zone, int32_t pick);

// Frees an animal from source (a defeated or opening object) at its position
// plus (dx, dy) and depth-table entry 2 plus dz. choice 0 picks at random,
// 1 and 2 pick 0 and 1; a non-zero mode sends it right; it hangs still for
// delay frames first. Null when no object could be made.
GM_OBJ_WORK* gmGmkSpawnAnimal(GM_OBJ_WORK* source, float dx, float dy, float dz, uint8_t choice, uint8_t mode,
                              uint16_t delay);
// Type 280.
GM_OBJ_WORK* gmGmkAnimalCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
