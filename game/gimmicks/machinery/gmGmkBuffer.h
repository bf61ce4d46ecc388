// The lorry buffers: type 298, a solid block at the end of a lorry track
// whose front part a lorry pushes back while the lead is on the ground
// (with a camera shake and a briefly lowered solid), and type 299, an unseen
// zone with the same attacking box that lets a lorry be hit only while the
// lead is airborne. The lorry's own front box answers the contact (its
// crash, gmGmkLorryStopHit).
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GM_EVT_REC;

struct GM_GMK_BUFFER {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;  // the base
  GM_MODEL front;  // the front part, drawn at the base plus frontOff
  void (*state)(GM_GMK_BUFFER* w);
  float frontOff[3];
  GM_OBJ_HANDLE lorry;  // the pushing lorry, none when idle
  int32_t counter;      // frames of the lowered solid
};

// The buffer's two models (base, front part). No stage loads them: without
// a set the buffer is made and runs undrawn.
// Stand-in: only tests hand in these models; the program draws none.
void gmGmkBufferSetModels(const GM_MODEL* set, int32_t count);

GM_OBJ_WORK* gmGmkBufferCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkBufferZoneCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// On-attack of the buffer's and the zone's box.
void gmGmkBufferHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkBufferPushStep(GM_GMK_BUFFER* w);
void gmGmkBufferRestoreStep(GM_GMK_BUFFER* w);
