// Jet walls of the first zone (types 466 to 473): ports in a wall, floor or
// ceiling that open on a cycle of their own or when a player comes near, and
// either shoot a water jet (types 470 to 473, the jet in gmGmkJet.h) or push
// out a plug (466 to 469) that flies off and tumbles away (type 765). The
// wall's work starts with the ride record the player's jet ride reads
// (GM_JET_WALL: ride values per slot, direction, phase, flags, column).
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/player/react/gmPlyReactJet.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;

inline constexpr uint32_t kGmGmkJetPlugType = 765;
inline constexpr uint32_t kGmGmkJetHolderType = 766;
inline constexpr int32_t kGmGmkJetWallModelSlot = kGmSlotGmkJetWall;
inline constexpr int32_t kGmGmkJetWallMotionSlot = kGmSlotGmkJetWall + 2;
inline constexpr int32_t kGmGmkJetWallMatSlot = kGmSlotGmkJetWall + 3;

// Phases (the ride's scale mode 3 is the retraction).
enum : uint8_t {
  kGmJetPhaseWaiting = 0,
  kGmJetPhaseOpening = 1,
  kGmJetPhaseFiring = 2,
  kGmJetPhaseClosing = 3,
  kGmJetPhaseClosed = 4,
};

struct GM_GMK_JETWALL {
  GM_JET_WALL ride;  // blowDir: direction; scaleMode: phase; flags: the record's flags
  GM_MODEL model;
  uint8_t kind;  // 0 water, 1 plug
  int32_t firstFire;
  int16_t waitTime, runTime;
  float door[3];  // the door node (y up)
  GM_OBJ_HANDLE held[2];
  GM_OBJ_HANDLE holder;
  void (*state)(GM_GMK_JETWALL*);
};

struct GM_GMK_JETWALL_PLUG {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  uint8_t dir;
  uint8_t hit;
  uint8_t hitterSide;
  float spin;
  uint8_t landed;
  float fade;
  void (*state)(GM_GMK_JETWALL_PLUG*);
};

GM_GMK_JETWALL* gmGmkJetWallOf(GM_OBJ_WORK* obj);
inline GM_OBJ_WORK* gmGmkJetWallObj(GM_GMK_JETWALL* w) { return &w->ride.stage.obj; }

inline constexpr GM_OBJ_TYPE_IDS kGmGmkJetWallTypes[] = {{466, 473}};

GM_OBJ_WORK* gmGmkJetWallCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkJetPlugCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// 1 fires once and keeps the jet, 2 timed, 3 triggered by a player near; 0
// for another kind.
int32_t gmGmkJetWallMode(const GM_GMK_JETWALL* w);
// 1 when the player's body box meets the plug wall's trigger area.
int gmGmkJetWallPlayerNear(const GM_PLY_WORK* ply, const GM_GMK_JETWALL* w);
// The solid's door travel b of this frame, and the solid sized by it.
int32_t gmGmkJetWallSolidSize(GM_GMK_JETWALL* w);

// The states, named for tests.
void gmGmkJetWallWait(GM_GMK_JETWALL* w);
void gmGmkJetWallCharge(GM_GMK_JETWALL* w);
void gmGmkJetWallFire(GM_GMK_JETWALL* w);
void gmGmkJetWallJetting(GM_GMK_JETWALL* w);
void gmGmkJetWallJettingTimed(GM_GMK_JETWALL* w);
void gmGmkJetWallRetracting(GM_GMK_JETWALL* w);
void gmGmkJetWallEjectWait(GM_GMK_JETWALL* w);
void gmGmkJetWallCloseWait(GM_GMK_JETWALL* w);
void gmGmkJetWallClosedEnd(GM_GMK_JETWALL* w);
void gmGmkJetPlugFly(GM_GMK_JETWALL_PLUG* p);
void gmGmkJetPlugTumble(GM_GMK_JETWALL_PLUG* p);
