/*
 * Builds a capsule from a switch, a body and a lid, and opens it when a player stands on the
 * switch. The opened bit in the switch's word 0 is the shared state: body and lid look it up
 * through their parent handle, change once when it is set and then drop their callbacks. Opening
 * also pulls the camera bounds in, starts the players' clear move and frees the animals. The
 * switch goes on to count frames and finally sets the cleared bit in gmMainStatus.
 */
#include "game/gimmicks/course/gmGmkCapsule.h"

#include "framework/gsSnd.h"
#include "framework/kyMotion.h"
#include "game/gimmicks/course/gmGmkAnimal.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyWork.h"

// The ten rows left of centre have mode 0, the ten to the right mode 1, which sends the animal
// right. The delays are all different and 12 apart, from 60 to 288, so the animals leave one at a
// time in scattered order. No row has choice 0, so the pick is never random.
const GM_GMK_CAPSULE_ANIMAL gmGmkCapsuleAnimals[kGmGmkCapsuleAnimals] = {
    {-28, -96, 2, 0, 168}, {-25, -64, 1, 0, 84},  {-22, -32, 2, 0, 228}, {-19, 0, 2, 0, 144},
    {-16, -32, 2, 0, 252}, {-13, -64, 1, 0, 96},  {-10, -96, 2, 0, 180}, {-7, -64, 2, 0, 264},
    {-4, -32, 1, 0, 132},  {-1, 0, 1, 0, 240},    {2, -32, 2, 1, 60},    {5, -64, 2, 1, 276},
    {8, -96, 1, 1, 120},   {11, -64, 1, 1, 204},  {14, -32, 1, 1, 72},   {17, 0, 1, 1, 288},
    {20, -32, 2, 1, 192},  {23, -64, 2, 1, 156},  {26, -96, 2, 1, 216},  {29, -64, 2, 1, 108},
};

namespace {

constexpr float kCapsuleAnimalY = -25.0f;
constexpr float kCapsulePressedDrop = 6.0f;
constexpr uint32_t kCapsuleNoFacingTurn = 0x400000;
constexpr uint32_t kCapsuleNoHoming = 0x8000;
constexpr uint32_t kCapsuleHomingTarget = 0x2000;
constexpr uint32_t kCapsuleBodyHidden = 0x1000;
constexpr uint32_t kCapsuleClockRunning = 0x400;
constexpr uint32_t kCapsuleGoalReached = 0x100000;
constexpr uint32_t kCapsuleActCleared = 0x4;
constexpr int32_t kCapsuleClearState = 25;
constexpr int32_t kCapsuleClearFrames = 420;
constexpr uint16_t kCapsuleRumble = 0x2000;
// The closing camera record: left, top and right bounds.
constexpr uint16_t kCapsuleCloseEdges = 0x7;

// Row 0 from stage 28 on, row 1 below.
struct CapsuleCampaign {
  // A closedMotion of -1 means there is no closed pose: the body stays hidden until the capsule
  // opens.
  int32_t openMotion, closedMotion;
  uint16_t bodyType;
  float depthBase, depthScale;
};
constexpr CapsuleCampaign kCapsuleRows[2] = {{1, 0, 372, 0.0f, 1.0f}, {0, -1, 764, 28.0f, 0.3f}};
constexpr int32_t kCapsuleBodyModel = 0, kCapsuleLidModel = 1, kCapsuleSwitchModel = 2;

const CapsuleCampaign& capsuleRow() { return kCapsuleRows[gmStageIsCampaign() ? 0 : 1]; }
int32_t capsuleDepthEntry() { return gmStageIsCampaign() ? 2 : 4; }

struct GM_GMK_CAPSULE {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};
struct GM_GMK_CAPSULE_LID {
  // Must stay the first member: the effect is allocated at this struct's size and its GM_EFF_WORK
  // pointer is cast to the lid.
  GM_EFF_WORK eff;
  GM_MODEL model;
};

// The switch and the body: a placed object with model n of the capsule set
// and a solid block of its own (a player stands on the switch to open it).
GM_GMK_CAPSULE* capsuleCreate(GM_EVT_REC* rec, float x, float y, int32_t model, uint16_t w, uint16_t h,
                              int16_t left, int16_t top) {
  GM_GMK_CREATE create;
  create.dispSet = kCapsuleNoFacingTurn;
  GM_GMK_CAPSULE* c = gmGmkCreate<GM_GMK_CAPSULE>(rec, x, y, create);
  if (!c) return nullptr;
  GM_OBJ_WORK* o = &c->so.obj;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkCapsuleModelSlot, &count);
  gmGmkAttachModel(o, &c->model, set, count, model, -1);
  GM_SOLID& s = c->so.solid;
  s.owner = o;
  s.width = w;
  s.height = h;
  s.boxLeft = left;
  s.boxTop = top;
  gmGmkSolidBlock(&s);
  return c;
}

// A missing switch counts as closed, so a body or lid whose parent is gone simply keeps waiting.
bool capsuleOpened(const GM_OBJ_WORK* sw) { return sw && (sw->word[0].u & kGmGmkCapsuleOpened); }

bool capsuleInClearState(GM_OBJ_WORK* p) { return p && gmPlyWork(p)->state == kCapsuleClearState; }

void capsuleCloseCamera(const GM_OBJ_WORK* o) {
  const bool wide = (gmGameFlags & 0x20000u) != 0;
  GM_EVT_REC rec{};
  rec.flags = kCapsuleCloseEdges;
  // Targets are twice these bytes: normally left -144, right 2 * (-72 + 144) = 144 and top -208
  // from the switch; wide gives -192 and 192. The bottom byte has no effect because
  // kCapsuleCloseEdges lacks bit 0x8.
  rec.param[0] = uint8_t(int8_t(wide ? -96 : -72));
  rec.param[1] = uint8_t(int8_t(-104));
  rec.param[2] = uint8_t(wide ? 192 : 144);
  rec.param[3] = 112;
  gmGmkSpawnCameraClose(rec, o->pos.x, o->pos.y);
}

void capsuleOpen(GM_OBJ_WORK* o, GM_OBJ_WORK* rider) {
  gmStageObj(o)->stageFlags |= kCapsuleNoHoming;
  gmMainStatus = (gmMainStatus & ~kCapsuleClockRunning) | kCapsuleGoalReached;
  capsuleCloseCamera(o);
  GM_OBJ_WORK* first = gmPlayerObjects[0];
  GM_OBJ_WORK* second = gmPlayerObjects[1];
  // Any rider other than the second player is credited to the first.
  GM_OBJ_WORK* presser = (second && rider == second) ? second : first;
  const GM_GMK_PLY& moves = gmGmkPly();
  // The form is reverted before the clear move starts on the same player.
  if (first && (gmPlyWork(first)->status & kGmPlyStSuper)) moves.revertForm(gmPlyWork(first));
  if (first) moves.capsuleClear(gmPlyWork(first), o->pos.x, o->pos.y, presser == first ? 1 : 0);
  if (second) moves.capsuleClear(gmPlyWork(second), o->pos.x, o->pos.y, presser == second ? 1 : 0);
  gmGmkCapsuleFreeAnimals(o);
  if (GM_EFF_WORK* e = gmEffSpawn(26, o)) gmEffSetOffset(e, 0.0f, -24.0f, 40.0f);
  gmGmkRumble(0, kCapsuleRumble, 30.0f);
  gmGmkRumble(1, kCapsuleRumble, 30.0f);
  gsSndPlayCue(nullptr, "Capsule", 0);
  // Keeps gmGmkCapsuleMain from opening the capsule again while the rider stays on, and releases
  // the waiting body and lid.
  o->word[0].u |= kGmGmkCapsuleOpened;
}

}  // namespace

GM_OBJ_WORK* gmGmkCapsuleCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // The switch block spans y -76 to -36 and the body's block -60 to 0, so the switch stands 16
  // above the body.
  GM_GMK_CAPSULE* w = capsuleCreate(rec, x, y, kCapsuleSwitchModel, 32, 40, -16, -76);
  if (!w) return nullptr;
  GM_STAGE_OBJ_WORK* so = &w->so;
  GM_OBJ_WORK* o = &so->obj;
  o->pos.z = gmStageIsCampaign() ? gmDepthEntry(2) - 64.0f : gmDepthEntry(4);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = so->box[2];
  gmGmkTouchBox(&b, 0, 1, nullptr);
  // An 8 x 8 box centred on the switch block's top edge at -76.
  gmHitBoxInit(&b, -4, -80, 4, -72);
  o->word[0].u &= ~kGmGmkCapsuleOpened;
  so->stageFlags |= kCapsuleHomingTarget;
  o->main2 = gmGmkCapsuleMain;

  const uint16_t flags = rec ? rec->flags : 0;
  const uint8_t noParams[4] = {0, 0, 0, 0};
  // The body gets the switch's flags, so both agree on whether the capsule is placed open. The
  // parent handle is what lets the body see the opened bit later.
  if (GM_OBJ_WORK* body = gmEvtSpawnObj(capsuleRow().bodyType, x, y, flags, rec ? rec->param : noParams, 0)) {
    body->parent = gmObjHandle(o);
    body->viewMargin = o->viewMargin;
  }
  // Flag 0x1 places the capsule already open: no lid is made, and the body starts in its open
  // pose.
  if (!(flags & 0x1)) {
    if (GM_EFF_WORK* eff = gmEffCreate(sizeof(GM_GMK_CAPSULE_LID), o)) {
      auto* lid = reinterpret_cast<GM_GMK_CAPSULE_LID*>(eff);
      GM_OBJ_WORK* l = &eff->obj;
      int32_t count = 0;
      const GM_MODEL* set = gmModelSetKept(kGmGmkCapsuleModelSlot, &count);
      gmGmkAttachModel(l, &lid->model, set, count, kCapsuleLidModel, capsuleDepthEntry());
      // Keeps the lid still until gmGmkCapsuleLidMain clears the first of these bits.
      l->moveFlags |= kGmMoveNoMoveCb | kGmMoveNoMap;
      l->dispFlags |= kCapsuleNoFacingTurn;
      l->main2 = gmGmkCapsuleLidMain;
    }
  }
  return o;
}

void gmGmkCapsuleFreeAnimals(GM_OBJ_WORK* obj) {
  const CapsuleCampaign& row = capsuleRow();
  for (const GM_GMK_CAPSULE_ANIMAL& a : gmGmkCapsuleAnimals) {
    // Spreads the animals in depth: v from -96 to 0 gives offsets of -96 to 0 from stage 28 on,
    // and 28 - 28.8 = -0.8 to 28 below it.
    gmGmkSpawnAnimal(obj, float(a.x), kCapsuleAnimalY, row.depthBase + row.depthScale * float(a.v), a.choice, a.mode,
                     a.delay);
  }
}

void gmGmkCapsuleMain(GM_OBJ_WORK* obj) {
  GM_STAGE_OBJ_WORK* so = gmStageObj(obj);
  GM_OBJ_WORK* rider = gmObjGet(so->solid.rider);
  // The switch is drawn 6 lower just while someone stands on it; stepping off raises it again but
  // does not close the capsule.
  if (rider) {
    obj->drawOffset.y = kCapsulePressedDrop;
    if (!capsuleOpened(obj)) capsuleOpen(obj, rider);
  } else {
    obj->drawOffset.y = 0.0f;
  }
  // 0 while waiting. It becomes 1 once the first player, and the second if there is one, is in the
  // clear state, and from then on it counts whatever their state. At 420 it sets the cleared bit
  // once and stays there, so the bit is not set again.
  int32_t& timer = obj->word[2].i;
  if (timer == 0) {
    GM_OBJ_WORK* second = gmPlayerObjects[1];
    if (capsuleInClearState(gmPlayerObjects[0]) && (!second || capsuleInClearState(second))) timer = 1;
  } else if (timer < kCapsuleClearFrames && ++timer == kCapsuleClearFrames) {
    gmMainStatus |= kCapsuleActCleared;
  }
}

GM_OBJ_WORK* gmGmkCapsuleBodyCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CAPSULE* w = capsuleCreate(rec, x, y, kCapsuleBodyModel, 64, 60, -32, -60);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  const CapsuleCampaign& row = capsuleRow();
  const bool open = rec && (rec->flags & 0x1);
  const int32_t motion = open ? row.openMotion : row.closedMotion;
  // The motion is loaded before gmGmkSetMotion picks one below.
  if (o->model) {
    if (GM_RES_SLOT* slot = gmResSlot(kGmGmkCapsuleMotionSlot)) {
      gmModelLoadMotion(nullptr, o->model, 0, 1, slot, nullptr, 0, 64, 16);
    }
  }
  if (motion < 0) {
    o->dispFlags |= kCapsuleBodyHidden;
  } else {
    gmGmkSetMotion(o, motion, false);
    // An open capsule shows its body at the end of the open motion.
    if (open && o->model && o->model->motion) {
      o->model->motionFrame[0] = kyMotionLastFrame(o->model->motion, motion);
    }
  }
  o->pos.z = gmDepthEntry(capsuleDepthEntry());
  o->main2 = gmGmkCapsuleBodyMain;
  return o;
}

void gmGmkCapsuleBodyMain(GM_OBJ_WORK* obj) {
  // Runs until the switch is opened, then starts the open motion, shows a body that was hidden and
  // clears the callback so the motion is not restarted.
  if (!capsuleOpened(gmObjGet(obj->parent))) return;
  gmGmkSetMotion(obj, capsuleRow().openMotion, false);
  obj->dispFlags &= ~kCapsuleBodyHidden;
  obj->main2 = nullptr;
}

void gmGmkCapsuleLidMain(GM_OBJ_WORK* obj) {
  if (!capsuleOpened(gmObjGet(obj->parent))) return;
  // Throws the lid right and up, y growing downward, and gravity then bends its path. kGmMoveNoMap
  // stays set during the flight.
  obj->speed.x = 6.0f;
  obj->speed.y = -4.0f;
  obj->moveFlags = (obj->moveFlags & ~kGmMoveNoMoveCb) | kGmMoveGravity;
  obj->main2 = nullptr;
  gmEffSpawn(24, obj);
  gmEffSpawn(25, obj);
}
