// The animal capsule that ends a boss act (types 111 and 463, its switch):
// when a player lands on the switch the clock stops, the view closes in
// around it, both players walk to their places beside it, twenty animals
// hop out and the lid flies off; the act is cleared 419 frames after both
// players were first seen in their act-clear state (25). The switch spawns
// the body (type 372 from stage 28, 764 below) and the lid (an effect).
//
// Switch general words: 0 bit 0x1 opened, 2 the act-clear timer.
#pragma once
#include <cstdint>

#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;
struct GM_OBJ_WORK;

inline constexpr uint16_t kGmGmkCapsuleType = 111;
inline constexpr int32_t kGmGmkCapsuleModelSlot = kGmSlotGmkCapsule;
inline constexpr int32_t kGmGmkCapsuleMotionSlot = kGmSlotGmkCapsule + 2;
inline constexpr uint32_t kGmGmkCapsuleOpened = 0x1;
inline constexpr int32_t kGmGmkCapsuleAnimals = 20;

// One row of the released animals.
struct GM_GMK_CAPSULE_ANIMAL {
  int8_t x;
  int8_t v;  // depth value: the animal's depth offset is base + scale x v
  uint8_t choice;
  uint8_t mode;
  uint16_t delay;
};
extern const GM_GMK_CAPSULE_ANIMAL gmGmkCapsuleAnimals[kGmGmkCapsuleAnimals];

inline constexpr uint16_t kGmGmkCapsuleType2 = 463;

GM_OBJ_WORK* gmGmkCapsuleCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
inline constexpr GM_OBJ_TYPE_IDS kGmGmkCapsuleBodyTypes[] = {{372, 372}, {764, 764}};

GM_OBJ_WORK* gmGmkCapsuleBodyCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkCapsuleMain(GM_OBJ_WORK* obj);
void gmGmkCapsuleBodyMain(GM_OBJ_WORK* obj);
void gmGmkCapsuleLidMain(GM_OBJ_WORK* obj);
// Releases the twenty animals from the switch, in table order.
void gmGmkCapsuleFreeAnimals(GM_OBJ_WORK* obj);
