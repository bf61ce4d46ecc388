// The light rings of the sky stage (types 573 and 574, the second facing the
// other way) and their parts: the trigger under the ring (772), its body
// (775), the handles the players hold (773), and the receivers (774) on
// their pillars (575). A player who homes in on the trigger is pulled up to
// the ring with the partner; both hold a handle, are swung round and thrown
// off when the swing ends. A receiver lights while a ring of its number is
// held and takes over players who hold a ring and touch it.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmSnm.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;
struct GS_SND_CUE;

inline constexpr uint16_t kGmGmkLightRingType = 573;  // 574 faces the other way
inline constexpr uint16_t kGmGmkLightRingPillarType = 575;
inline constexpr uint16_t kGmGmkLightRingTriggerType = 772;
inline constexpr uint16_t kGmGmkLightRingHandleType = 773;
inline constexpr uint16_t kGmGmkLightRingReceiverType = 774;
inline constexpr uint16_t kGmGmkLightRingBodyType = 775;
// The LRING set (textures in the next slot), its material animations and
// motions.
inline constexpr int32_t kGmGmkLightRingModelSlot = kGmSlotGmkLightRing;
inline constexpr int32_t kGmGmkLightRingMatSlot = kGmSlotGmkLightRing + 2;
inline constexpr int32_t kGmGmkLightRingMotionSlot = kGmSlotGmkLightRing + 3;

// Ring flags (first general word): spawn the side effect; released; restart
// material animation 0; advance material animation 1 to 2.
inline constexpr uint32_t kGmGmkLightRingSideFx = 0x4;
inline constexpr uint32_t kGmGmkLightRingReleased = 0x8;
inline constexpr uint32_t kGmGmkLightRingMatRestart = 0x10;
inline constexpr uint32_t kGmGmkLightRingMatAdvance = 0x20;
// The player states of the ring: homing in, approaching, holding, carried
// by a receiver.
inline constexpr int32_t kGmGmkLightRingHoming = 19;
inline constexpr int32_t kGmGmkLightRingApproach = 145;
inline constexpr int32_t kGmGmkLightRingHolding = 146;
inline constexpr int32_t kGmGmkLightRingCarried = 147;
// The handle's hanging motion, before its swing.
inline constexpr int32_t kGmGmkLightRingHandleHang = 10;
// Frames a handle waits before its swing, by holding position (lead,
// partner).
inline constexpr int32_t kGmGmkLightRingHoldDelay[2] = {8, 16};

struct GM_GMK_LRING {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_LRING* w);
  int32_t mirror;  // type - 573
  GM_OBJ_HANDLE body;
  GM_OBJ_HANDLE trigger;
  GM_OBJ_HANDLE handle[2];  // of holding positions 0 and 1
  int32_t number;           // p9
  int32_t sideFlip;         // the last swing puts the side effect on the other side
};

// A part of the ring: trigger, body, handle or pillar. The first general
// word holds its flags (trigger: taken positions, bit 1 << position;
// handle: taken 0x1), the second the handle's side.
struct GM_GMK_LRING_PART {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_LRING_PART* w);
  GM_OBJ_HANDLE ring;
  int32_t position;  // handle: the holder's position
  int32_t swing;     // handle: the swing motion
  int32_t delay;     // handle: frames left before the swing
  int32_t sparkTimer;
  bool trail;
  GS_SND_CUE* cue;  // handle: its own cue player
  GM_SNM_SYS snm;   // handle: node 1 tracked
};

// The receiver: its direction, turn, number and speed, the players it
// carries. The first general word is what it tells them (1 launch, 2 let
// go), the second and third their velocity.
struct GM_GMK_LRING_RECEIVER {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_LRING_RECEIVER* w);
  int32_t direction;  // p8
  int16_t turn, turnStart, turnTarget;
  int32_t number;  // p9
  float speed;     // p6, at most 10
  int32_t counter;
  uint32_t side;  // 0x1 side, 0x2 carrying
  GM_OBJ_HANDLE rider[2];
  GM_OBJ_HANDLE pillar;
};

inline constexpr GM_OBJ_TYPE_IDS kGmGmkLightRingTypes[] = {{kGmGmkLightRingType, kGmGmkLightRingType + 1}};

GM_OBJ_WORK* gmGmkLightRingCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkLightRingTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkLightRingBodyCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkLightRingHandleCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkLightRingPillarCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkLightRingReceiverCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

void gmGmkLightRingTriggerHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkLightRingAttach(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkLightRingReceiverHit(GM_HIT_BOX* own, GM_HIT_BOX* other);

// The holding player's step (the player's hold calls it every frame in
// state 146): 1 while it keeps holding, 0 when it lets go.
int32_t gmGmkLightRingHoldStep(GM_PLY_WORK* player);

// The swing motion of record byte p8 (a byte beyond the table takes its
// first entry) and whether it puts the side effect on the other side.
int32_t gmGmkLightRingSwingMotion(uint8_t p8);
bool gmGmkLightRingSwingFlips(uint8_t p8);
// The receiver's target angle by direction and side (a direction beyond
// the table takes its first entry).
int16_t gmGmkLightRingReceiverTarget(int32_t direction, bool side);

// The number of the ring being held (-1 none), shared by the stage's rings
// and receivers; every stage start (and rebuild) puts it back to -1 with
// the gimmicks' stage tables (gmGmkStageTablesClear), so a ring held when a
// stage was left is not held in the next.
int32_t gmGmkLightRingHeld();
void gmGmkLightRingReset();
