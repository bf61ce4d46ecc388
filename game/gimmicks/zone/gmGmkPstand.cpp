#include "game/gimmicks/zone/gmGmkPstand.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkSolidProfile.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"

GM_GMK_PSTAND_LINK gmGmkPstandLinks[kGmGmkPstandLinkCount];

namespace {

struct ShapeRow {
  int32_t model;
  uint16_t w, h;
  int16_t left, top;
  float rectW, rectH;
  float splashUp;
};
constexpr ShapeRow kShapes[3] = {
    {0, 96, 96, -48, -48, 90.0f, 90.0f, 45.0f},
    {2, 126, 51, -63, -25, 120.0f, 45.0f, 22.5f},
    {1, 51, 126, -25, -63, 45.0f, 120.0f, 60.0f},
};
constexpr int32_t kPostModel[3] = {3, 5, 4};
constexpr float kSpeeds[4] = {1.0f, 2.0f, 4.0f, 8.0f};
constexpr int32_t kLinkedRest = 60;
constexpr uint32_t kStandNoRideCarry = 0x4000;
constexpr uint32_t kStandOwnAngles = 0x400000;

GM_GMK_PSTAND* stand(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_PSTAND>(o); }
GM_GMK_PSTAND_LINK* standLink(const GM_GMK_PSTAND* w) { return gmGmkPstandLink(w->link); }

void standCommand(GM_GMK_PSTAND* w, int32_t cmd) {
  if (GM_GMK_PSTAND_LINK* l = standLink(w)) l->command = cmd;
}

bool standPressed(const GM_GMK_PSTAND* w) {
  const GM_GMK_PSTAND_LINK* l = standLink(w);
  return l ? (l->flags & kGmPstandLinkPressed) != 0 : (w->flags & kGmPstandPressed) != 0;
}

void standCue(GM_GMK_PSTAND* w) {
  if (w->flags & kGmPstandCuePlayed) return;
  w->flags |= kGmPstandCuePlayed;
  gsSndPlayCue(nullptr, "Pstand01", 0);
}

bool belowWater(const GM_OBJ_WORK* o) { return gmWaterLevel != 0xFFFF && o->pos.y > float(gmWaterLevel); }

void standNear(GM_GMK_PSTAND* w, bool near) {
  GM_SOLID& s = w->so.solid;
  if (near) {
    w->flags |= kGmPstandNear;
    s.flags &= ~kGmSolidDisabled;
  } else {
    w->flags &= ~kGmPstandNear;
    s.flags |= kGmSolidDisabled;
  }
}

void standSplash(GM_GMK_PSTAND* w) {
  if (w->flags & kGmPstandSplashOut) return;
  w->flags |= kGmPstandSplashOut;
  GM_EFF_WORK* e = gmEffSpawnZone(48 + w->shape, &w->so.obj, 0);
  if (!e) return;
  gmEffSetOffset(e, 0.0f, -kShapes[w->shape].splashUp, 0.0f);
  w->splash = gmObjHandle(&e->obj);
}

void standWake(GM_GMK_PSTAND* w) {
  if (gmObjGet(w->wake)) return;
  GM_OBJ_WORK* o = &w->so.obj;
  GM_EFF_WORK* e = gmEffSpawnZone((belowWater(o) ? 64 : 42) + w->shape, o, 0);
  w->wake = gmObjHandle(e ? &e->obj : nullptr);
}

void standEffectStop(GM_OBJ_HANDLE* h) {
  if (GM_OBJ_WORK* e = gmObjGet(*h)) gmObjEffectStop(e);
  *h = {};
}

void standStartOut(GM_GMK_PSTAND* w) {
  GM_SOLID& s = w->so.solid;
  w->flags &= ~kGmPstandCuePlayed;
  s.width = w->solidW;
  s.boxLeft = w->solidLeft;
  s.boxTop = w->solidTop;
  s.height = 0;
  w->so.obj.main2 = gmGmkPstandOutMain;
  w->timer = w->outWait;
  if (standLink(w) && w->timer < kLinkedRest) w->timer = kLinkedRest;
}

void standEnterIn(GM_GMK_PSTAND* w) {
  w->flags &= ~kGmPstandCuePlayed;
  w->timer = w->inWait;
  w->so.obj.main2 = gmGmkPstandInMain;
}

void standRest(GM_GMK_PSTAND* w) {
  w->timer = standLink(w) ? kLinkedRest : 0;
  w->so.obj.main2 = gmGmkPstandWaitMain;
}

void standPress(GM_HIT_BOX* self, GM_HIT_BOX*) {
  if (!self->owner) return;
  GM_GMK_PSTAND* w = stand(self->owner);
  GM_GMK_PSTAND_LINK* l = standLink(w);
  if (!l) {
    w->flags |= kGmPstandPressed;
  } else if (!(l->flags & (kGmPstandLinkTrigger | kGmPstandLinkPressed))) {
    l->flags |= kGmPstandLinkPressed;
  }
}

void triggerHit(GM_HIT_BOX* self, GM_HIT_BOX*) {
  if (!self->owner) return;
  const GM_GMK_PSTAND_TRIGGER* t = gmGmkWork<GM_GMK_PSTAND_TRIGGER>(self->owner);
  if (GM_GMK_PSTAND_LINK* l = gmGmkPstandLink(t->link)) l->flags |= kGmPstandLinkPressed;
}

// A positive modulo, so a negative phase shift moves the cycle backward.
int32_t wrapMod(int64_t v, int32_t m) {
  const int64_t r = v % m;
  return int32_t(r < 0 ? r + m : r);
}

void standPhase(GM_GMK_PSTAND* w, int8_t p7) {
  GM_OBJ_WORK* o = &w->so.obj;
  const float play = gmGmkPstandPlayDepth(), away = gmGmkPstandAwayDepth();
  const int32_t tOut = int32_t(100.0f / w->outSpeed);
  const int32_t tIn = int32_t(100.0f / w->inSpeed);
  int32_t L = int32_t(uint16_t(w->outWait + tOut + w->inWait + tIn));
  if (L <= 0) L = 1;
  const int32_t phase = wrapMod(int64_t(p7 % 4) * (L / 4) + int64_t(gmStageFrame), L);
  if (phase <= w->inWait) {
    o->pos.z = away;
    w->timer = w->inWait - phase;
    o->main2 = gmGmkPstandInMain;
    standCommand(w, kGmPstandCmdAwayPose);
  } else if (phase <= w->inWait + tIn) {
    o->pos.z = away - float(phase - w->inWait) * w->inSpeed;
    w->timer = 0;
    o->main2 = gmGmkPstandInMain;
    standCommand(w, kGmPstandCmdAwayPose);
  } else if (phase <= w->inWait + tIn + w->outWait) {
    o->pos.z = play;
    standStartOut(w);
    w->timer = w->inWait + tIn + w->outWait - phase;
    standCommand(w, w->timer > 0 ? kGmPstandCmdArrivedPose : kGmPstandCmdAwayPose);
  } else {
    o->pos.z = play + float(phase - w->inWait - tIn - w->outWait) * w->outSpeed;
    standStartOut(w);
    w->timer = 0;
    standCommand(w, kGmPstandCmdAwayPose);
  }
}

void standPostMain(GM_OBJ_WORK* o) {
  GM_GMK_PSTAND_POST* w = gmGmkWork<GM_GMK_PSTAND_POST>(o);
  GM_GMK_PSTAND_LINK* l = gmGmkPstandLink(w->link);
  if (!l || l->command == kGmPstandCmdNone) return;
  const int32_t away = 2 * w->shape, arrived = 2 * w->shape + 1;
  switch (l->command) {
    case kGmPstandCmdWithdraw:
      gsSndPlayCue(nullptr, "Pstand03", 0);
      gmEffSpawnZone((belowWater(o) ? 67 : 45) + w->shape, o, 0);
      gmGmkSetMotion(o, away, false);
      break;
    case kGmPstandCmdArrived:
      gsSndPlayCue(nullptr, "Pstand02", 0);
      gmGmkSetMotion(o, arrived, false);
      break;
    case kGmPstandCmdAwayPose:
    case kGmPstandCmdArrivedPose:
      gmGmkSetMotion(o, l->command == kGmPstandCmdAwayPose ? away : arrived, false);
      if (o->model) o->model->motionFrame[0] = 28.0f;
      break;
    default: break;
  }
  l->command = kGmPstandCmdNone;
}

void standEnvWords(GM_MODEL* m) {
  if (!m) return;
  m->setting[0] = 1.0f;
  m->setting[1] = 0.75f;
  m->setting[2] = 1.5f;
}

GM_GMK_CREATE standCreateFlags() {
  GM_GMK_CREATE c;
  c.moveClear = kGmMoveGravity | 0x40u | 0x10000u;
  c.moveSet = 0x700;
  c.dispSet = kStandOwnAngles;
  return c;
}

}  // namespace

void gmGmkPstandLinksClear() {
  for (GM_GMK_PSTAND_LINK& l : gmGmkPstandLinks) l = GM_GMK_PSTAND_LINK{};
}

GM_GMK_PSTAND_LINK* gmGmkPstandLink(int32_t n) {
  return n >= 0 && n < kGmGmkPstandLinkCount ? &gmGmkPstandLinks[n] : nullptr;
}

float gmGmkPstandPlayDepth() { return gmDepthEntry(2) + 12.0f; }
float gmGmkPstandAwayDepth() { return gmGmkPstandPlayDepth() + 100.0f; }

void gmGmkPstandInMain(GM_OBJ_WORK* o) {
  GM_GMK_PSTAND* w = stand(o);
  gmGmkSolidLend(o);
  if (w->timer > 0) {
    --w->timer;
    return;
  }
  standCue(w);
  o->pos.z -= w->inSpeed;
  const float play = gmGmkPstandPlayDepth();
  if (o->pos.z <= play) {
    standCommand(w, kGmPstandCmdArrived);
    if (w->mode == 1) {
      standRest(w);
    } else {
      standStartOut(w);
    }
  } else if (o->pos.z <= play + 25.0f && !(w->flags & kGmPstandNear)) {
    standNear(w, true);
    if ((w->flags & kGmPstandSplashOn) && (w->flags & kGmPstandSplashOut)) {
      w->flags &= ~kGmPstandSplashOut;
      standEffectStop(&w->splash);
    }
  }
}

void gmGmkPstandOutMain(GM_OBJ_WORK* o) {
  GM_GMK_PSTAND* w = stand(o);
  gmGmkSolidLend(o);
  if (w->timer > 0) {
    if (--w->timer == 0) standCommand(w, kGmPstandCmdWithdraw);
    return;
  }
  standCue(w);
  o->pos.z += w->outSpeed;
  standWake(w);
  const float away = gmGmkPstandAwayDepth();
  GM_SOLID& s = w->so.solid;
  if (!(w->flags & kGmPstandNear)) {
    float f = (75.0f - (away - o->pos.z)) / 37.5f * 1.5f;
    f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
    s.height = uint16_t(float(w->solidH) * f);
  }
  if (o->pos.z >= away) {
    standEffectStop(&w->wake);
    s.width = w->solidW;
    s.height = w->solidH;
    s.boxLeft = w->solidLeft;
    s.boxTop = w->solidTop;
    if (w->mode == 2) {
      standRest(w);
    } else {
      standEnterIn(w);
    }
  } else if (o->pos.z >= away - 75.0f && (w->flags & kGmPstandNear)) {
    standNear(w, false);
    if (w->flags & kGmPstandSplashOn) standSplash(w);
  }
}

void gmGmkPstandWaitMain(GM_OBJ_WORK* o) {
  GM_GMK_PSTAND* w = stand(o);
  gmGmkSolidLend(o);
  if (w->timer > 0) {
    if (--w->timer == 0) {
      if (GM_GMK_PSTAND_LINK* l = standLink(w)) {
        l->flags &= ~kGmPstandLinkPressed;
      } else {
        w->flags &= ~kGmPstandPressed;
      }
    }
    return;
  }
  if (!standPressed(w)) return;
  if (w->mode == 1) {
    standStartOut(w);
  } else {
    standEnterIn(w);
  }
}

GM_OBJ_WORK* gmGmkPstandCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const uint32_t type = rec ? rec->type : 0;
  if (type < kGmGmkPstandFirstType || type > kGmGmkPstandFirstType + 8) return nullptr;
  const int32_t group = int32_t(type - kGmGmkPstandFirstType) / 3;
  const int32_t mode = int32_t(type - kGmGmkPstandFirstType) % 3;
  const int32_t shape = group == 0 ? 0 : group == 1 ? 2 : 1;
  GM_GMK_PSTAND* w = gmGmkCreate<GM_GMK_PSTAND>(rec, x, y, standCreateFlags());
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  w->mode = mode;
  w->shape = shape;
  const ShapeRow& row = kShapes[shape];
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkPstandModelSlot, &count);
  standEnvWords(gmGmkAttachModel(o, &w->model, set, count, row.model, -1));
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  o->pos.z = gmGmkPstandAwayDepth();
  o->scale.x = o->scale.y = 1.0f;
  const uint16_t flags = rec->flags;
  w->outSpeed = kSpeeds[flags & 3u];
  w->inSpeed = kSpeeds[(flags >> 2) & 3u];
  w->link = int16_t(int8_t(rec->param[0]) - 1);
  w->outWait = rec->param[2] ? 15 * rec->param[2] : 30;
  w->inWait = rec->param[3] ? 15 * rec->param[3] : 30;
  w->rectW = row.rectW;
  w->rectH = row.rectH;
  w->rectX = x - row.rectW / 2.0f;
  w->rectY = y - row.rectH / 2.0f;
  s.width = w->solidW = row.w;
  s.height = w->solidH = row.h;
  s.boxLeft = w->solidLeft = row.left;
  s.boxTop = w->solidTop = row.top;
  if (mode == 1) {
    o->pos.z = gmGmkPstandPlayDepth();
  } else if (mode == 0) {
    standPhase(w, int8_t(rec->param[1]));
  }
  standNear(w, o->pos.z <= gmGmkPstandPlayDepth() + 25.0f);
  s.baseAngle = 0;
  if (flags & 0x10) {
    w->flags |= kGmPstandSplashOn;
    if (o->pos.z >= gmGmkPstandAwayDepth() - 75.0f) standSplash(w);
  }
  const int16_t hw = int16_t(row.rectW / 2.0f), hh = int16_t(row.rectH / 2.0f);
  GM_HIT_BOX& b = w->so.box[0];
  if (mode == 2) {
    gmHitBoxSet(&b, int16_t(-hw + 10), int16_t(-hh - 25), int16_t(hw - 10), int16_t(hh - 25), -500, 500);
  } else {
    gmHitBoxSet(&b, -hw, -hh, hw, hh, -500, 500);
  }
  b.guardMask = 0;
  b.resistance = 0;
  b.onDefence = standPress;
  b.flags |= kGmHitActive;
  gmGmkBoxOff(o, 1);
  gmGmkBoxOff(o, 2);
  w->so.stageFlags |= kStandNoRideCarry;
  if (mode == 1) {
    standNear(w, true);
    standCommand(w, kGmPstandCmdArrivedPose);
    standRest(w);
  } else if (mode == 2) {
    standRest(w);
    standCommand(w, kGmPstandCmdAwayPose);
  }
  return o;
}

GM_OBJ_WORK* gmGmkPstandPostCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const uint32_t type = rec ? rec->type : 0;
  if (type < kGmGmkPstandPostType || type > kGmGmkPstandPostType + 2) return nullptr;
  const int32_t shape = type == 531 ? 0 : type == 532 ? 2 : 1;
  GM_GMK_CREATE c = standCreateFlags();
  c.objSet = kGmObjNoCull;
  GM_GMK_PSTAND_POST* w = gmGmkCreate<GM_GMK_PSTAND_POST>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  w->shape = shape;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkPstandModelSlot, &count);
  GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, kPostModel[shape], -1);
  standEnvWords(m);
  GM_RES_SLOT* slot = gmResSlot(kGmGmkPstandMotionSlot);
  if (m && slot && slot->data) gmModelLoadMotion(nullptr, m, 0, 1, slot, nullptr, 0, 64, 16);
  gmGmkSetMotion(o, rec->flags == 0 ? 2 * shape + 1 : 2 * shape, false);
  if (o->model) o->model->motionFrame[0] = 28.0f;
  o->pos.z = gmDepthEntry(2) + 4.0f;
  w->link = int16_t(int8_t(rec->param[0]) - 1);
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(o, i);
  o->main2 = standPostMain;
  return o;
}

GM_OBJ_WORK* gmGmkPstandTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c = standCreateFlags();
  GM_GMK_PSTAND_TRIGGER* w = gmGmkCreate<GM_GMK_PSTAND_TRIGGER>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  o->pos.z = gmDepthEntry(2) + 12.0f;
  w->so.solid.owner = o;
  w->so.solid.flags |= kGmSolidDisabled;  // an owner, no size: takes no part
  const int8_t p6 = rec ? int8_t(rec->param[0]) : 0;
  w->link = 0;
  if (p6 > 0) {
    w->link = int16_t(p6 - 1);
    if (GM_GMK_PSTAND_LINK* l = gmGmkPstandLink(w->link)) l->flags |= kGmPstandLinkTrigger;
  }
  w->x0 = x;
  w->y0 = y;
  w->width = float(rec && rec->param[2] ? rec->param[2] : 32);
  w->height = float(rec && rec->param[3] ? rec->param[3] : 32);
  GM_HIT_BOX& b = w->so.box[0];
  gmHitBoxSet(&b, 0, 0, int16_t(w->width), int16_t(w->height), -500, 500);
  b.guardMask = 0;
  b.resistance = 0;
  b.onDefence = triggerHit;
  b.flags |= kGmHitActive;
  gmGmkBoxOff(o, 1);
  return o;
}
