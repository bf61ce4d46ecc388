/*
 * Builds a player object in one pass: it allocates the work, picks form, callbacks and tables from
 * the kind and the game mode, sets up the boxes, enters state 0 and places the object at the
 * start. The order carries weight, as the form selects the tables and the tables must be there
 * before the first state change. Special stage, campaign and online play each alter some of these
 * choices.
 */
#include "game/player/wiring/gmPlyCreate.h"

#include "framework/gsTask.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageEnv.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/draw/gmPlyBanks.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/wiring/gmPlyCallbacks.h"
#include "game/player/draw/gmPlyDraw.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/base/gmPlyCamera.h"
#include "game/player/base/gmPlyRestart.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "graphics/qxMath.h"

GM_VEC3 gmPlyStartPosition{};

namespace {

// Attack and defence masks of the body, attack and touch boxes.
constexpr uint16_t kPlyAttackMask[3] = {0, 6, 1};
constexpr uint16_t kPlyGuardMask[3] = {0xfffd, 0xffff, 0xfffe};
constexpr uint32_t kPlyBoxFlags[3] = {0x80, 0x20, 0xe0};

void plyBoxesSetup(GM_PLY_WORK* p, bool special) {
  for (int i = 0; i < 3; ++i) {
    GM_HIT_BOX& b = p->box[i];
    b.group = static_cast<uint8_t>(p->slot & 7);
    b.hitGroups = p->slot == 0 ? 0x44 : 0x84;
    // Strength 2 and resistance 1 are also the values plyInvincibility writes back when its effect
    // ends, so the two places must agree.
    b.strength = 2;
    b.resistance = 1;
    b.owner = &p->obj;
    b.flags &= ~(0x10200u | 0x100u);
    b.flags |= kGmHitTurns | kGmHitActive | kPlyBoxFlags[i];
    b.attackMask = kPlyAttackMask[i];
    b.guardMask = kPlyGuardMask[i];
  }
  GM_HIT_BOX& body = p->box[kGmPlyBoxBody];
  GM_HIT_BOX& attack = p->box[kGmPlyBoxAttack];
  GM_HIT_BOX& touch = p->box[kGmPlyBoxTouch];
  body.onDefence = gmPlyDamage;
  attack.onAttack = gmPlyLaneTest;
  if (special) {
    gmPlyBoxExtent(&touch, -11, 11, -11, 11);
    gmPlyBoxExtent(&body, -12, 12, -12, 12);
    gmPlyBoxExtent(&attack, -13, 13, -13, 13);
  } else {
    gmPlyBoxExtent(&touch, -8, 8, -19, 13);
    gmPlyBoxExtent(&body, -8, 8, -19, 13);
    gmPlyBoxExtent(&attack, -16, 16, -19, 13);
  }
  // The loop above switched all three boxes on; the attack box starts switched off.
  attack.flags &= ~kGmHitActive;
}

}  // namespace

GM_OBJ_WORK* gmPlyCreate(int32_t kind, int32_t padIndex, int32_t slot) {
  // Kinds are brought into range first, since the kind goes on to choose the draw function and the
  // tables.
  if (kind < 0 || kind > 2) kind = 0;
  GM_OBJ_WORK* obj = gmObjCreate(static_cast<uint16_t>(0x1100 + slot), 1, 2, sizeof(GM_PLY_WORK), "player");
  if (!obj) return nullptr;
  GM_PLY_WORK* p = gmPlyWork(obj);
  const bool special = (gmGameFlags & kGmGfSpecial) != 0;
  const bool campaign = gmStageIsCampaign(gmStageNo);
  obj->task->destroy = gmPlyTaskDestroy;
  obj->releaseBusy = nullptr;
  obj->releaseStart = gmPlyReleaseDone;
  p->slot = static_cast<uint8_t>(slot);
  p->padIndex = static_cast<uint8_t>(padIndex);
  p->kind = static_cast<uint8_t>(kind);
  p->specialByte = 0;
  p->inputHook = gmPlyDefaultInputHook;
  // The special stage wins over the rest. Form 9 is left to kind 1 in online play outside the
  // campaign, the same case in which that kind is not marked as computer-run below.
  if (special) p->form = 2;
  else if (!campaign && (gmGameFlags & kGmGfOnline) && kind == 1) p->form = 9;
  else p->form = 0;
  p->motion = p->prevMotion = -1;
  qxMatrixIdentity(&p->poseMatrix);
  gmPlyModelsSetup(p);
  if (kind == 2 && campaign) gmPlySetLook(p, 1);
  gmPlyInitButtonRemap(p);
  obj->flags |= 0x11;
  obj->kind = 1;
  obj->main = special ? gmPlyFrameStatusSpecial : gmPlyFrameStatus;
  // Without this the new player would inherit the motion and stretch flag of the slot's previous
  // one.
  gmPlyTrailSlotReset(slot);
  obj->move = gmPlyMain;
  obj->post = gmPlyPost;
  obj->draw = gmPlyDrawFor(kind);
  obj->dispFlags |= 0x800;
  if (kind == 2 || (kind == 1 && (campaign || !(gmGameFlags & kGmGfOnline)))) p->mode |= kGmPlyMdComputer;
  gmPlyAllocCuePlayers(p);
  p->stateTbl = gmPlyStateTable(p->kind, p->form);
  p->attrTbl = gmPlyAttrTable(p->kind, p->form);
  // Comes after both tables are set and before the first gmPlyChangeState, which looks up the
  // state's entry in stateTbl.
  gmPlyStateReset(p);
  if (special) gmObjSetMapBox(obj, -7, -8, 7, 10);
  else gmObjSetMapBox(obj, -6, -12, 6, 13);
  obj->moveFlags &= ~kGmMoveNoMap;
  gmObjSetHitBoxes(obj, p->box, 3);
  plyBoxesSetup(p, special);
  obj->moveFlags |= kGmMoveGround;
  p->spare[0] = p->spare[1] = 0;
  gmEnvApplyPlayer(obj, p->models);
  obj->main2 = gmPlyFrameControl;
  gmPlySlotSet(slot, p);
  gmPlyChangeState(p, 0);
  // With a start x of 100, slot 0 stands at 100 and slot 1 at 76; slot 2 gets no offset.
  obj->pos.x = gmPlyStartPosition.x - (slot == 1 ? 24.0f : 0.0f);
  obj->pos.y = gmPlyStartPosition.y;
  // Slot 0's start for the stage manager, taken once the player stands on it.
  if (slot == 0) {
    gmStartPos[0] = qxTruncInt(obj->pos.x);
    gmStartPos[1] = qxTruncInt(obj->pos.y);
    gmStartPos[2] = qxTruncInt(obj->pos.z);
  }
  if (special) gmPlySpecialStageSetup(p);
  if (kind == 1) {
    obj->dispFlags |= 0x8000000;
    // The model can be null here, so its flags and alpha are set only when there is one.
    if (obj->model) {
      obj->model->flags |= 0x800000;
      obj->model->colorMul[3] = 1.0f;
    }
    p->partnerFlightTimer = 300;
  }
  return obj;
}
