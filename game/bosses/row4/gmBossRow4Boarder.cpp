// Row 4's boarding figure (type 356): once the lead has passed the trigger
// line it runs on ahead of the lead toward the body waiting under the floor,
// jumps, drops into it and so lets the body's intro go on.
#include <algorithm>
#include <cstdint>

#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjWork.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace gm::row4 {

namespace {

constexpr uint16_t kR4oPriority = 0x1500;
constexpr int kR4oDepth = 20;
constexpr float kR4oNearer = 96.0f;
constexpr float kR4oBlend = 0.125f;
constexpr float kR4oLead = 96.0f;
constexpr float kR4oLeadBand = 32.0f;
constexpr float kR4oRunSpeed = 4.0f;
constexpr float kR4oTakeOffBack = 224.0f;
constexpr float kR4oDash = 8.0f;
constexpr float kR4oJumpX = 1.0f;
constexpr float kR4oJumpY = -6.0f;
// This is the whole change of vertical speed over the jump, from -6 to +6. With the node 96 ahead
// and a forward speed of 1, the crossing takes 96 frames, the acceleration is 12 / 96 = 0.125 and
// the top is reached after 48 frames.
constexpr float kR4oJumpTurn = 12.0f;
constexpr float kR4oBelowGround = 64.0f;
constexpr uint32_t kR4oGlow = 0x1;

// The create routine casts the plain object pointer to this type, so the stage object has to stay
// the first member.
struct R4oFigure {
  GM_STAGE_OBJ_WORK so;
  void (*step)(R4oFigure*);
  uint32_t flags;
  float jumpX;
  GM_MODEL modelBuf;
};

GM_OBJ_WORK* r4oObj(R4oFigure* f) { return &f->so.obj; }
// The parent is kept as a handle and looked up on each call, so callers test the result for null
// in case the body is gone.
GM_OBJ_WORK* r4oBody(R4oFigure* f) { return gmObjGet(r4oObj(f)->parent); }

void r4oStill(GM_OBJ_WORK* o) {
  o->speed = GM_VEC3{};
  o->accel = GM_VEC3{};
}

// 1 once the figure has fallen 64 below the body's ground: it is inside.
int r4oJumpCheck(R4oFigure* f) {
  GM_OBJ_WORK* o = r4oObj(f);
  // Forward movement ends at the node's x, so the rest of the fall is straight down into the body.
  if (o->pos.x >= f->jumpX) o->speed.x = 0.0f;
  GM_OBJ_WORK* body = r4oBody(f);
  if (!body || o->pos.y <= gmBossFinalBody(body)->groundY + kR4oBelowGround) return 0;
  r4oStill(o);
  return 1;
}

void r4oLand(R4oFigure* f) {
  GM_OBJ_WORK* o = r4oObj(f);
  if (!gmBossFinalMotionEnded(o)) return;
  if (GM_OBJ_WORK* body = r4oBody(f)) gmBossFinalBody(body)->flags |= kBfBoarded;
  o->flags |= kGmObjKill;
  f->step = nullptr;
}

// When r4oJumpCheck returns 1 it has already cleared speed and acceleration, so the figure stays
// at the node position while motion 4 plays.
void r4oFall(R4oFigure* f) {
  if (!r4oJumpCheck(f)) return;
  GM_OBJ_WORK* o = r4oObj(f);
  if (GM_OBJ_WORK* body = r4oBody(f)) gmBossFinalNodePos(body, kN2, &o->pos);
  gmBossSetMotion(4, o, 0, 0);
  o->dispFlags |= kGmDispMirrorX;
  f->step = r4oLand;
}

void r4oRise(R4oFigure* f) {
  r4oJumpCheck(f);
  GM_OBJ_WORK* o = r4oObj(f);
  if (o->speed.y <= 0.0f) return;
  gmBossSetMotion(3, o, 0, 0);
  f->step = r4oFall;
}

void r4oTakeOff(R4oFigure* f) {
  GM_OBJ_WORK* o = r4oObj(f);
  if (!gmBossFinalMotionEnded(o)) return;
  GM_OBJ_WORK* body = r4oBody(f);
  if (body) gmBossFinalSetFightFlags(body, kFfBoarded);
  f->flags &= ~kR4oGlow;
  // Starting from the figure's own position gives a distance of 0 when there is no body, which the
  // lower bound of 1 below turns into a valid divisor.
  GM_VEC3 node = o->pos;
  if (body) gmBossFinalNodePos(body, kN2, &node);
  o->accel = GM_VEC3{};
  o->speed.x = kR4oJumpX;
  // Gravity is switched off so that accel.y alone shapes the arc.
  o->moveFlags = (o->moveFlags & ~kGmMoveGravity) | 0x110u;
  o->speed.y = kR4oJumpY;
  // The take-off motion may already have carried the figure to the node:
  // one frame at least, so that the turn is finite and points down.
  o->accel.y = kR4oJumpTurn / std::max(1.0f, node.x - o->pos.x);
  f->jumpX = node.x;
  gmBossSetMotion(2, o, 0, 0);
  f->step = r4oRise;
}

void r4oRun(R4oFigure* f) {
  GM_OBJ_WORK* o = r4oObj(f);
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  // Out of view the speed is left as it was. After r4oWait that is zero, so the figure stands
  // still until the view reaches it.
  if (lead && !gmViewIsOutside(o->pos.x, o->pos.y, 0, 0, -16, 0, 16)) {
    // Blends from the fixed run speed at a gap of 96 or more to the lead's own speed at 64 or
    // less. At a gap of 80, t is 0.5, so a lead moving at 8 gives 0.5 * 4 + 0.5 * 8 = 6.
    const float t = std::clamp((kR4oLead - (o->pos.x - lead->obj.pos.x)) / kR4oLeadBand, 0.0f, 1.0f);
    o->speed.x = (1.0f - t) * kR4oRunSpeed + t * lead->obj.groundSpeed;
  }
  GM_OBJ_WORK* body = r4oBody(f);
  GM_VEC3 node{};
  // The dash starts 224 before the node: with the node at x 1000, from x 776 on.
  if (!body || !gmBossFinalNodePos(body, kN2, &node) || o->pos.x < node.x - kR4oTakeOffBack) return;
  o->speed.x = kR4oDash;
  gmBossSetMotion(1, o, 0, 1);
  f->step = r4oTakeOff;
}

void r4oWait(R4oFigure* f) {
  GM_OBJ_WORK* body = r4oBody(f);
  if (!body || !(gmBossFinalFightFlags(body) & kFfTrigger)) return;
  GM_OBJ_WORK* o = r4oObj(f);
  r4oStill(o);
  if (GM_PLY_WORK* lead = gmPlyOfSlot(0)) o->pos.x = lead->obj.pos.x + float(gmObjSys.viewW);
  f->step = r4oRun;
}

}  // namespace

// The parent handle is not set here, and r4oWait does nothing until it leads to a body whose
// trigger flag is set.
GM_OBJ_WORK* gmBossFinalBoarderCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(R4oFigure), kR4oPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  auto* f = reinterpret_cast<R4oFigure*>(o);
  o->moveFlags &= ~kGmMoveNoMap;
  gmObjSetMapBox(o, -16, -16, 16, 0);
  o->pos.z = gmDepthLayer(kR4oDepth) - kR4oNearer;
  if (GM_MODEL* models = gmBossFinalModels(); models && gmBossFinalModelCount() > 2) {
    gmObjAttachModel(&f->modelBuf, o, &models[2]);
    gmModelLoadMotion(nullptr, o->model, 0, 1, gmResSlot(kBoarderMotionSlot), nullptr, 0, 64, 16);
    o->model->blendStep = kR4oBlend;
  }
  o->flags |= kGmObjNoCull;
  o->dispFlags &= ~(0x400000u | kGmDispMirrorX);
  so->stageFlags |= kNoTargetStageFlag;
  o->moveFlags = (o->moveFlags & ~kGmMoveNoMap) | 0x480u;
  o->main2 = gmGmkRunState<R4oFigure, &R4oFigure::step>;
  gmBossSetMotion(0, o, 1, 0);
  // The glow effect is handed the address of the flags together with this bit, so the bit is set
  // first. r4oTakeOff clears it.
  f->flags |= kR4oGlow;
  gmBossFinalGlowFx(o, &f->flags, kR4oGlow);
  f->step = r4oWait;
  return o;
}

}  // namespace gm::row4
