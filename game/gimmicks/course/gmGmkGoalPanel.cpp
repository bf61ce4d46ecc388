#include "game/gimmicks/course/gmGmkGoalPanel.h"

#include <algorithm>

#include "framework/gsSnd.h"
#include "framework/kyEffect.h"
#include "framework/kyTrace.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxObject.h"

GM_OBJ_HANDLE gmGmkGoalPanelEffect;

namespace {

// Players that cannot end the act: carried, already at the goal or past it,
// walking to a point, finished.
constexpr uint32_t kGoalPlyBusy = 0x400 | 0x100000 | 0x200000 | 0x1000000;
constexpr uint32_t kGoalStClockRunning = 0x400;
constexpr uint32_t kGoalStReached = 0x100000;
constexpr uint32_t kGoalStLeadSuper = 0x2000000;
constexpr uint32_t kGoalCamHold = 0x40;
constexpr int32_t kGoalSpinStep = 0x1000;
constexpr int32_t kGoalHoldFrames = 120;
constexpr int32_t kGoalEffect = 35;
constexpr uint16_t kGoalRumble = 0x2000;
constexpr float kGoalRumbleFrames = 30.0f;
// The depth-table entry of gimmicks: the movable group's z - 8.
constexpr int kGoalDepthEntry = 2;
constexpr float kGoalFaces = 3.0f;
// The shade the zone-1 draw gives colour-block materials. The render thread
// reads it through the material callback's argument, so it is a constant of
// this file rather than the work's word (which the object's release frees).
constexpr float kGoalShade = 0.7f;

bool goalCampaign() { return gmStageNo >= 28; }

GM_GMK_GOAL_PANEL* goalWork(GM_OBJ_WORK* obj) { return gmGmkWork<GM_GMK_GOAL_PANEL>(obj); }

bool goalCanWin(GM_OBJ_WORK* p, const GM_OBJ_WORK* panel) {
  return p && !(gmPlyWork(p)->status & kGoalPlyBusy) && p->pos.x > panel->pos.x;
}

void goalStopEffect() {
  if (GM_OBJ_WORK* e = gmObjGet(gmGmkGoalPanelEffect)) {
    kyEffectStop(reinterpret_cast<GM_EFF_WORK*>(e)->inst.effect);
  }
  gmGmkGoalPanelEffect = GM_OBJ_HANDLE{};
}

// The scroll bounds close around the panel: below stage 28 a right bound
// 126 units beyond half a view to the right and a left bound half a view to
// the left (merged into the first); from 28 one object for both, wider on a
// widescreen display.
void goalCloseBounds(const GM_OBJ_WORK* panel) {
  const float x = panel->pos.x, y = panel->pos.y;
  auto close = [](uint16_t flags, int8_t a, int8_t b, uint8_t c, uint8_t d, float cx, float cy) {
    GM_EVT_REC rec{};
    rec.flags = flags;
    rec.param[0] = uint8_t(a);
    rec.param[1] = uint8_t(b);
    rec.param[2] = c;
    rec.param[3] = d;
    gmGmkSpawnCameraClose(rec, cx, cy);
  };
  if (goalCampaign()) {
    if (gmGameFlags & kGmGfWide) {
      close(kGmGmkEdgeLeft | kGmGmkEdgeRight, -96, -104, 255, 112, x, y);
    } else {
      close(kGmGmkEdgeLeft | kGmGmkEdgeRight, -72, -104, 207, 112, x, y);
    }
    return;
  }
  const float half = gmCameraViewWidth() / 2.0f;
  close(kGmGmkEdgeRight, 0, -104, 63, 112, x + half, y);
  close(kGmGmkEdgeLeft, 0, -104, 0, 112, x - half, y);
}

void goalTouch(GM_OBJ_WORK* obj, int32_t winner) {
  gmGmkGoalReached();
  obj->word[1].i = kGoalSpinStep;
  obj->word[2].i = goalCampaign() ? 120 : (winner == 0 ? 176 : 160);
  obj->main2 = gmGmkGoalPanelSpin;
  goalCloseBounds(obj);
  if (!goalCampaign() && gmIsOnlinePlay()) gmCameraMgr.flags &= ~kGmCamMgrTwoPlayer;
  if (GM_CAMERA* c = gmCameraGet(0)) c->flags |= kGoalCamHold;
  gmGmkGoalPanelCamera(obj);
  if (GM_EFF_WORK* e = gmEffSpawn(kGoalEffect, obj)) {
    gmEffSetOffset(e, 0.0f, 30.0f, 15.0f);
    e->inst.angle[0] = e->inst.angle[1] = e->inst.angle[2] = 0;
    e->obj.scale = GM_VEC3{1.0f, 1.0f, 1.0f};
    gmGmkGoalPanelEffect = gmObjHandle(&e->obj);
  }
  gmGmkRumble(winner, kGoalRumble, kGoalRumbleFrames);
  gsSndPlayCue(gsSndDefaultCue(), "GoalPanel", 0);
}

}  // namespace

void gmGmkGoalReached() {
  kyTrace("goal reached on stage %d", int{gmStageNo});
  GM_OBJ_WORK* lead = gmPlayerObjects[0];
  GM_OBJ_WORK* partner = gmPlayerObjects[1];
  if (lead && (gmPlyWork(lead)->status & kGmPlyStSuper)) {
    gmStageFlags |= kGoalStLeadSuper;
  } else {
    gmStageFlags &= ~kGoalStLeadSuper;
  }
  for (GM_OBJ_WORK* p : {lead, partner}) {
    if (p) gmGmkPly().clearPowerUps(gmPlyWork(p));
  }
  gmStageFlags = (gmStageFlags & ~kGoalStClockRunning) | kGoalStReached;
}

GM_OBJ_WORK* gmGmkGoalPanelCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjNoCull;
  c.dispSet = 0x400000;
  GM_GMK_GOAL_PANEL* w = gmGmkCreate<GM_GMK_GOAL_PANEL>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->so.stageFlags |= kGmStageObjGone;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkGoalPanelModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, 0, -1);
  if (goalCampaign()) {
    o->angle[1] = 0x8000;
  } else {
    if (gmStageZone(gmStageNo) == 0) {
      o->draw = gmGmkGoalPanelDraw;
      o->word[0].f = kGoalShade;
    }
    // The faces: entry 0 of the face archive, held on frame 0; the spin
    // steps the frame itself.
    if (GM_RES_SLOT* slot = gmResSlot(kGmGmkGoalPanelFaceSlot)) {
      gmModelLoadTexAnim(static_cast<KY_ARCHIVE*>(slot->data), &w->model, 0, slot, nullptr, 0, 64, 16);
    }
    gmObjSetTexAnim(o, 0);
    w->model.texAnimIndex = 0;
    w->model.texAnimFrame = 0.0f;
    o->dispFlags = (o->dispFlags & ~(kGmDispLoop | kGmDispEnded)) | kGmDispHeld;
    o->angle[1] = 0;
  }
  o->pos.z = gmDepthEntry(kGoalDepthEntry);
  o->main2 = gmGmkGoalPanelWatch;
  if (!goalCampaign()) {
    const uint8_t params[4] = {0, 0, 0, 0};
    gmEvtSpawnObj(kGmGmkGoalPanelSideType, x + 96.0f, y - 96.0f, 0, params, 0);
  }
  return o;
}

void gmGmkGoalPanelWatch(GM_OBJ_WORK* obj) {
  int32_t winner = -1;
  if (!goalCampaign() && gmIsOnlinePlay() && goalCanWin(gmPlayerObjects[1], obj)) winner = 1;
  if (goalCanWin(gmPlayerObjects[0], obj)) winner = 0;
  if (winner >= 0) goalTouch(obj, winner);
}

void gmGmkGoalPanelSpin(GM_OBJ_WORK* obj) {
  if (--obj->word[2].i <= 0) {
    // The spin's last frame only ends it: the panel stands square on the
    // face the half turns so far have shown.
    obj->angle[1] = 0;
    obj->word[1].i = 0;
    obj->word[2].i = kGoalHoldFrames;
    obj->main2 = gmGmkGoalPanelHold;
    goalStopEffect();
    for (GM_OBJ_WORK* p : gmPlayerObjects) {
      if (p) gmGmkPly().goalEnd(gmPlyWork(p));
    }
  } else {
    obj->angle[1] = uint16_t(obj->angle[1] + uint16_t(obj->word[1].i));
    if (!goalCampaign() && (obj->angle[1] & 0x7FFF) == 0) {
      // A new face every half turn.
      GM_MODEL& m = goalWork(obj)->model;
      m.texAnimFrame += 1.0f;
      if (m.texAnimFrame >= kGoalFaces) m.texAnimFrame = 0.0f;
      obj->angle[1] = 0;
    }
  }
  gmGmkGoalPanelCamera(obj);
}

void gmGmkGoalPanelHold(GM_OBJ_WORK* obj) {
  if (--obj->word[2].i <= 0) {
    gmStageFlags |= kGmStCleared;
    obj->main2 = gmGmkGoalPanelDone;
    goalStopEffect();
  }
  gmGmkGoalPanelCamera(obj);
}

void gmGmkGoalPanelDone(GM_OBJ_WORK* obj) { gmGmkGoalPanelCamera(obj); }

void gmGmkGoalPanelCamera(GM_OBJ_WORK* obj) {
  const GM_CAMERA* c = gmCameraGet(0);
  if (!c) return;
  const float px = obj->pos.x, py = obj->pos.y;
  const float x = std::min((7.0f * c->base.x + px) / 8.0f, px);
  const float y = (31.0f * -c->base.y + py) / 32.0f;
  gmCameraSetPosition(x, y, 0.0f);
}

void gmGmkGoalPanelDraw(GM_OBJ_WORK* obj) {
  if (GM_MODEL* m = obj->model) {
    m->matCb = gmGmkGoalPanelMaterialCb;
    m->matCbArg = const_cast<float*>(&kGoalShade);
  }
  gmObjDraw(obj);
}

int32_t gmGmkGoalPanelMaterialCb(QX_DRAW_CONTEXT* ctx, void* arg) {
  const QX_MATERIAL_ENTRY* e = ctx ? ctx->materialEntry : nullptr;
  if (arg && e && (e->flags & 0x10000000u) && (e->flags & 0x2u)) {
    QX_MATERIAL* mat = e->header.get();
    if (QX_COLOR_BLOCK* colour = mat ? mat->colors.get() : nullptr) {
      const float shade = *static_cast<const float*>(arg);
      colour->ambient[0] = colour->ambient[1] = colour->ambient[2] = shade;
    }
  }
  return qxMaterialCallbackDefault(ctx);
}
