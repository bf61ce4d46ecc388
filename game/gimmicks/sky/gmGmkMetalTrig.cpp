// The metal unit's trigger objects and the end point of its leaving flight.
#include "game/gimmicks/sky/gmGmkMetal.h"
#include "game/gimmicks/sky/gmGmkMetalAttack.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"

namespace {

// Offsets past the machine and the view the relative triggers add.
constexpr float kMetalTrigBombExtra = 30.0f;
constexpr float kMetalTrigEscortExtra = 120.0f;
constexpr float kMetalTrigLeaveOffset = -64.0f;

using MetalCommand = void (*)(GM_GMK_METAL* w, GM_OBJ_WORK* trig);
constexpr MetalCommand kMetalCommands[kGmMetalCommands] = {
    gmGmkMetalCmdEnter, gmGmkMetalCmdAdvance, gmGmkMetalCmdHover,  gmGmkMetalCmdBomb,
    gmGmkMetalCmdShot,  gmGmkMetalCmdUnits,   gmGmkMetalCmdEscort, gmGmkMetalCmdLeave,
};

// The trigger object: invisible, unmoved, removed for good once it fired.
// The offset is its first general word; null when none could be made.
GM_OBJ_WORK* metalTrigMake(GM_EVT_REC* rec, float x, float y, int32_t command, int32_t relative, float offset) {
  GM_GMK_CREATE c;
  c.dispSet = kGmDispHidden;
  GM_GMK_METAL_TRIG* t = gmGmkCreate<GM_GMK_METAL_TRIG>(rec, x, y, c);
  if (!t) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(t);
  t->so.stageFlags |= kGmStageObjGone;
  t->command = command;
  t->relative = relative;
  o->word[0].f = offset;
  o->main2 = gmGmkMetalTrigMain;
  return o;
}

float metalViewWidth() { return float(gmObjSys.viewW); }

// The machine's shot port ahead of the machine (0 without a machine).
float metalPortAhead() {
  const GM_GMK_METAL* w = gmGmkMetalGet();
  return w ? gmGmkMetalNodePos(w, kGmMetalMatShotPort).x - w->so.obj.pos.x : 0.0f;
}

}  // namespace

GM_OBJ_WORK* gmGmkMetalTrigEnterCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return metalTrigMake(rec, x, y, kGmMetalCmdEnter, 0, metalViewWidth());
}

GM_OBJ_WORK* gmGmkMetalTrigAdvanceCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return metalTrigMake(rec, x, y, kGmMetalCmdAdvance, 0, metalViewWidth());
}

GM_OBJ_WORK* gmGmkMetalTrigHoverCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return metalTrigMake(rec, x, y, kGmMetalCmdHover, 0, metalViewWidth());
}

GM_OBJ_WORK* gmGmkMetalTrigBombCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const float offset = metalPortAhead() + 4.0f * float(gmGmkMetalRecSigned(rec, 0)) + kMetalTrigBombExtra;
  return metalTrigMake(rec, x, y, kGmMetalCmdBomb, 1, offset);
}

GM_OBJ_WORK* gmGmkMetalTrigShotCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const GM_GMK_METAL* w = gmGmkMetalGet();
  const float aim = w ? gmGmkMetalMotionLength(w, kGmMetalMotionShotAim) : 0.0f;
  return metalTrigMake(rec, x, y, kGmMetalCmdShot, 1, metalPortAhead() + aim);
}

GM_OBJ_WORK* gmGmkMetalTrigUnitsCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return metalTrigMake(rec, x, y, kGmMetalCmdUnits, 0, metalViewWidth());
}

GM_OBJ_WORK* gmGmkMetalTrigEscortCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmGmkMetalGet();
  const float offset = 4.0f * float(gmGmkMetalRecSigned(rec, 0)) + metalViewWidth() / 2.0f + kMetalTrigEscortExtra;
  return metalTrigMake(rec, x, y, kGmMetalCmdEscort, 0, offset);
}

GM_OBJ_WORK* gmGmkMetalTrigLeaveCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return metalTrigMake(rec, x, y, kGmMetalCmdLeave, 1, kMetalTrigLeaveOffset);
}

GM_OBJ_WORK* gmGmkMetalEndPointCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.dispSet = kGmDispHidden;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), c);
  if (!so) return nullptr;
  if (GM_GMK_METAL* w = gmGmkMetalGet()) {
    w->leaveX = x + 4.0f * float(gmGmkMetalRecSigned(rec, 0));
    w->endX = x;
    w->endY = y;
    w->endTime = 4 * gmGmkMetalRecP8(rec);
  }
  // Like the command triggers it is placed once: made again when its block
  // came back into view after the act had ended, it would spawn a fresh
  // machine and arm it anew.
  so->stageFlags |= kGmStageObjGone;
  so->obj.flags |= kGmObjKill;
  return &so->obj;
}

void gmGmkMetalTrigMain(GM_OBJ_WORK* o) {
  GM_GMK_METAL_TRIG* t = gmGmkWork<GM_GMK_METAL_TRIG>(o);
  GM_GMK_METAL* w = gmGmkMetalGet();
  if (!w) return;
  const float base = t->relative ? w->so.obj.pos.x : gmScrollOriginX();
  if (o->word[0].f + base < o->pos.x) return;
  if (t->command >= 0 && t->command < kGmMetalCommands) kMetalCommands[t->command](w, o);
  o->flags |= kGmObjKill;
  o->main2 = nullptr;
}

int32_t gmGmkMetalRecSigned(const GM_EVT_REC* rec, int i) {
  return rec && i >= 0 && i < 2 ? int8_t(rec->param[i]) : 0;
}

int32_t gmGmkMetalRecP8(const GM_EVT_REC* rec) { return rec ? rec->param[2] : 0; }
