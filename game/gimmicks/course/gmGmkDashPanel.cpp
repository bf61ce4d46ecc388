/*
 * Turns an object type into one of eight directions and throws a touching player that way. The
 * variant is worked out once at creation and kept in the second general word; it picks the panel's
 * angles and later tells the player's reaction which way to boost. The touch box is given an
 * accept test and a touch handler, which share the same player check and the same two special
 * states.
 */
#include "game/gimmicks/course/gmGmkDashPanel.h"

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr int32_t kDashMotionSlot = kGmSlotGmkDashPanel + 2;
constexpr int32_t kDashMatSlot = kGmSlotGmkDashPanel + 3;
constexpr uint32_t kDashSecondPass = 0x8;

struct GM_GMK_DASH_PANEL {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

// Angles x, y, z by variant.
constexpr uint16_t kDashAngles[8][3] = {
    {0, 0, 0},      {0, 0x8000, 0},      {0, 0, 0xC000},      {0, 0x8000, 0x4000},
    {0, 0x8000, 0xC000}, {0, 0, 0x4000}, {0, 0x8000, 0x8000}, {0, 0, 0x8000},
};

bool dashIsPlayer(const GM_HIT_BOX* own, const GM_HIT_BOX* other) {
  return own && other && own->owner && other->owner && other->owner->kind == kGmObjKindPlayer;
}

// Players in these two states may use a panel without the ground bit.
bool dashOnWater(const GM_PLY_WORK* p) { return p->state == 29 || p->state == 56; }

// Depth by placement layer below stage 28.
float dashDepth(const GM_EVT_REC* rec) {
  if (gmStageIsCampaign()) return gmDepthEntry(2);
  // Without a record the layer counts as 0, which takes the default depth.
  switch (rec ? gmEvtRecLayer(rec) : 0) {
    case 1: return gmDepthEntry(22);
    case 2: return -48.0f;
    default: return gmDepthEntry(25);
  }
}

}  // namespace

int32_t gmGmkDashPanelVariant(uint32_t type) {
  if (gmStageIsCampaign()) return type >= 93 && type <= 96 ? int32_t(type - 93) : -1;
  if (type >= 511 && type <= 514) return int32_t(type - 511);
  // This range continues the one above: 700 gives 4 and 703 gives 7, so the result indexes the
  // angle table directly.
  if (type >= 700 && type <= 703) return int32_t(type - 696);
  return -1;
}

GM_OBJ_WORK* gmGmkDashPanelCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const int32_t variant = gmGmkDashPanelVariant(rec ? rec->type : 0);
  // Checked before anything is made, so a refused type leaves no object behind.
  if (variant < 0) return nullptr;
  GM_GMK_DASH_PANEL* w = gmGmkCreate<GM_GMK_DASH_PANEL>(rec, x, y);
  if (!w) return nullptr;
  GM_STAGE_OBJ_WORK* so = &w->so;
  GM_OBJ_WORK* o = &so->obj;
  o->word[1].i = variant;
  int32_t count = 0;
  GM_MODEL* set = gmModelSetKept(kGmGmkDashPanelModelSlot, &count);
  // Only the look depends on the model; when none is attached, the box and angles below are still
  // set up.
  if (gmGmkAttachModel(o, &w->model, set, count, 0, -1)) {
    o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
    if (GM_RES_SLOT* slot = gmResSlot(kDashMotionSlot)) {
      gmModelLoadMotion(nullptr, o->model, 0, 1, slot, nullptr, 0, 64, 16);
    }
    if (GM_RES_SLOT* slot = gmResSlot(kDashMatSlot)) {
      gmModelLoadTexAnim(nullptr, o->model, 0, slot, nullptr, 0, 64, 16);
    }
    gmGmkSetMotion(o, 0, true);
    gmObjSetTexAnim(o, 0);
    o->dispFlags |= kGmDispLoop;
    if (rec && (rec->flags & 0x1)) o->model->drawFlagsB &= ~kDashSecondPass;
  }
  o->pos.z = dashDepth(rec);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = so->box[2];
  gmGmkTouchBox(&b, kGmHitOnce, 0, gmGmkDashPanelTouch, gmGmkDashPanelAccept);
  if (gmStageIsCampaign()) {
    gmHitBoxInit(&b, -8, -8, 8, 8);
  } else {
    // Twice as wide and high as the box from stage 28 on: 32 units a side against 16.
    gmHitBoxInit(&b, -16, -16, 16, 16);
    gmStageObjSetHitSide(so, 0);
  }
  for (int i = 0; i < 3; ++i) o->angle[i] = kDashAngles[variant][i];
  return o;
}

int gmGmkDashPanelAccept(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (!dashIsPlayer(own, other)) return 0;
  const GM_OBJ_WORK* po = other->owner;
  return (po->moveFlags & kGmMoveGround) || dashOnWater(gmPlyWork(const_cast<GM_OBJ_WORK*>(po))) ? 1 : 0;
}

void gmGmkDashPanelTouch(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (!dashIsPlayer(own, other)) return;
  GM_PLY_WORK* p = gmPlyWork(other->owner);
  // The accept test lets these states through without the ground bit, so it is set here before the
  // boost starts.
  if (dashOnWater(p)) p->obj.moveFlags |= kGmMoveGround;
  gmGmkPly().dashPanelBoost(p, own->owner->word[1].i);
  gsSndPlayCue(nullptr, "DashPanel", 0);
}
