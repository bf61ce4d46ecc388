// The water jet of a water wall: a holder (type 766) keeps 3 to 8 segment
// objects that grow out of the port one every 10 frames, catch the players
// who touch them and, for a timed wall, shrink back from the tip one every
// 20 frames. The holder's segment list is the column the player's jet ride
// reads.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/player/react/gmPlyReactJet.h"

struct GM_EVT_REC;
struct KY_MATRIX;
struct GM_GMK_JETWALL;
struct GM_PLY_WORK;

// Segment states.
enum : uint16_t {
  kGmJetSegBuilt = 0,    // built, not shown yet
  kGmJetSegOut = 1,      // shown; its timer counts to the next one's turn
  kGmJetSegWaiting = 2,  // retraction started, waiting for its turn
  kGmJetSegTurn = 3,     // its retract motion plays, its timer counts 20
  kGmJetSegHanded = 4,   // waits for the end of its retract motion
  kGmJetSegGone = 5,
};

struct GM_GMK_JET_HOLDER {
  GM_STAGE_OBJ_WORK so;
  GM_JET_COLUMN column;
  uint16_t segState[kGmJetSegments];
  void (*state)(GM_GMK_JET_HOLDER*);
};

struct GM_GMK_JET_SEG {
  GM_JET_SEGMENT ride;  // kind: the segment's state; offset: from the wall, y up
  GM_MODEL model;
  int32_t segKind;  // 1 base, 2 tip, 0 middle
  float node[3];    // node 1 (y up)
};

// The first of the flags 0x2 .. 0x40 that is set gives 3 .. 8; none gives 3.
int32_t gmGmkJetSegCount(uint32_t flags);

GM_OBJ_WORK* gmGmkJetHolderCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_GMK_JET_HOLDER* gmGmkJetHolderOf(GM_GMK_JETWALL* w);
// Segment i of the wall's jet, or null.
GM_GMK_JET_SEG* gmGmkJetSeg(GM_GMK_JETWALL* w, int i);

void gmGmkJetBuild(GM_GMK_JETWALL* w);
void gmGmkJetFollow(GM_GMK_JETWALL* w);
void gmGmkJetExtendStep(GM_GMK_JETWALL* w);
void gmGmkJetRetractStart(GM_GMK_JETWALL* w);
void gmGmkJetRetractStep(GM_GMK_JETWALL* w);
void gmGmkJetCatchPlayers(GM_GMK_JETWALL* w);
int gmGmkJetIsGone(GM_GMK_JETWALL* w);
// 1 when the player may be caught: not carried, not in state 22 unless
// moving down, boxes in the hit pass, third box on, not in states 46 to 49.
int gmGmkJetCanCatch(const GM_PLY_WORK* ply);
int gmGmkJetSegTouch(const GM_PLY_WORK* ply, const GM_GMK_JET_SEG* seg);
// The tip: the last segment out (states 1 to 4); false when none.
bool gmGmkJetTipPos(GM_GMK_JETWALL* w, GM_VEC3* out);

