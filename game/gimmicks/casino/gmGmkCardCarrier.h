// The card target (type 295), a card that takes three homing attacks, and
// the card carrier (type 370) that the third one spawns: it takes the lead,
// spinning, along its animation, holding him at its node 11.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmSnm.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;
struct GS_SND_CUE;

inline constexpr uint16_t kGmGmkCardTargetType = 295;
inline constexpr uint16_t kGmGmkCardCarrierType = 370;
// The carrier's motions, which the target plays too.
inline constexpr int32_t kGmGmkCardMotionSlot = 2131;
// The carrier's node that holds the player.
inline constexpr int32_t kGmGmkCardHoldNode = 11;

struct GM_GMK_CARD_TARGET {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t hit;   // a homing attack met it this frame
  int16_t hits;  // attacks still to take
};

struct GM_GMK_CARD_CARRIER {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_CARD_CARRIER* w);
  GM_SNM_SYS snm;  // node 11's world matrix
  GS_SND_CUE* cue;
  int32_t motion;  // the first motion: 2, 4, 6 or 8
};

// Stand-in: only tests hand in these models; the program draws none.
// The two models (0 the carrier, 1 the target). No stage loads them or the
// motions of slot 2131: without the set both are made and run undrawn, and
// the carrier's motions count as ended at once (the ride ends at once).
void gmGmkCardSetModels(const GM_MODEL* set, int32_t count);

GM_OBJ_WORK* gmGmkCardTargetCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkCardCarrierCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkCardTargetHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkCardTargetStep(GM_OBJ_WORK* obj);
void gmGmkCardCarrierStep(GM_GMK_CARD_CARRIER* w);
// The first motion of a carrier from parameter byte 6 (signed, held to
// 0..3): 2, 4, 6 or 8.
int32_t gmGmkCardCarrierMotion(int8_t byte6);

// The player's card ride, each frame: 1 while the carrier holding him plays
// its motion (he is placed at its node 11 and turned with it), 0 when he has
// no carrier or its motion has ended.
int32_t gmGmkCardCarrierHold(GM_PLY_WORK* player);
