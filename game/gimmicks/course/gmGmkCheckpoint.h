// The checkpoint marker: a numbered post along the course. A player running
// past a marker whose number is above the one stored makes it spin twice
// with the cue "Marker" and light up for good, and the act's restart point
// (number, act timer, play frame counter, the position at the marker's foot)
// moves there. Markers at or below the stored number come up lit.
#pragma once
#include <cstdint>

#include "game/objects/gmModel.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmStageObj.h"

struct GM_EVT_REC;

// Resource slots: the marker model set (textures in the next slot), its
// motions and its material animation.
inline constexpr int32_t kGmGmkMarkerModelSlot = kGmSlotGmkMarker;
inline constexpr int32_t kGmGmkMarkerMotionSlot = kGmSlotGmkMarker + 2;
inline constexpr int32_t kGmGmkMarkerMatSlot = kGmSlotGmkMarker + 3;
// The tornado's type id: the only object the tornado box of stage 12 meets.
inline constexpr uint32_t kGmGmkTornadoType = 583;

struct GM_GMK_MARKER {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_MARKER* w);  // the current step; null once lit
  float contact;                    // marker x - toucher x in this frame's hit pass; 0 untouched
  float prevContact;                // the previous frame's
  int32_t spins;                    // spins still to play
  uint16_t number;                  // 0 once passed or found passed
};

inline constexpr GM_OBJ_TYPE_IDS kGmGmkMarkerTypes[] = {{99, 99}, {464, 464}};

GM_OBJ_WORK* gmGmkMarkerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// Accept callback that passes only the tornado (a placed object of type 583).
int gmGmkAcceptTornado(GM_HIT_BOX* self, GM_HIT_BOX* other);

// The steps of the marker's states, for tests that follow the chain.
void gmGmkMarkerIdleMain(GM_GMK_MARKER* w);
void gmGmkMarkerSpinMain(GM_GMK_MARKER* w);
void gmGmkMarkerEndMain(GM_GMK_MARKER* w);
