// The final-zone arena props: prop A (type 759) and prop B (type 758),
// zone-boss parts of one node each, hidden until the controller shows them,
// on from the machine's first hover and gone with it. Prop B turns to the
// front while player 1 is hurt and closes when the rival is hit.
#pragma once
#include <cstdint>

#include "game/bosses/common/parts/gmBossPart.h"

struct GM_EVT_REC;

inline constexpr int32_t kGmRivalPropAStates = 9;
inline constexpr int32_t kGmRivalPropBStates = 10;
inline constexpr float kGmRivalPropBlendStep = 0.125f;

struct GM_RIVAL_PROP_WORK {
  GM_BOSS_WORK boss;
  int32_t linkedEntry;
  int32_t ownEntry;
  int32_t motion;  // the motion last set
};

GM_OBJ_WORK* gmRivalPropACreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmRivalPropBCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmRivalPropDraw(GM_OBJ_WORK* o);
void gmRivalPropAShow(GM_OBJ_WORK* o);
void gmRivalPropBShow(GM_OBJ_WORK* o);
void gmRivalPropWaitMachine(GM_OBJ_WORK* o);
void gmRivalPropNoHook(GM_OBJ_WORK* o);
void gmRivalPropBIdle(GM_OBJ_WORK* o);
void gmRivalPropBTurn(GM_OBJ_WORK* o);
void gmRivalPropBTurnStep(GM_OBJ_WORK* o);
void gmRivalPropBClose(GM_OBJ_WORK* o);
// The controller's calls on prop B (nothing for another object): state 8
// after a hit on the rival, state 3 while player 1 is hurt.
void gmRivalPropBStow(GM_OBJ_WORK* o);
void gmRivalPropBReact(GM_OBJ_WORK* o);
// The controller's children linked: prop A follows the machine, prop B
// follows prop A.
void gmRaceLinkProps();
// The motion a prop last started (-1 for another object).
int32_t gmRivalPropMotion(GM_OBJ_WORK* o);
