/*
 * Drives a piston head through an endless cycle of push out, rest, pull back and rest. Creation
 * only reads the record; the first main2 call, gmGmkPistonSetUp, adds the solid and the rod, then
 * joins the cycle at the point given by the stage's frame counter. From there each step counts
 * down one shared counter, which holds distance during strokes and frames during rests, and starts
 * its successor within the same call. Position changes come from the object's speed, plus one
 * direct step at the start of a stroke.
 */
#include "game/gimmicks/machinery/gmGmkPiston.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"

namespace {

constexpr uint32_t kPistonNoFacingTurn = 0x400000;
constexpr uint32_t kPistonDrawFlag100 = 0x100;
constexpr int32_t kPistonArriveEffect = 51;
constexpr int32_t kPistonHeadModel = 0;
constexpr int32_t kPistonRodModel = 1;
constexpr float kPistonDefaultTravel = 128.0f;

GM_GMK_PISTON* pistonOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_PISTON>(o); }

// The step toward the pushed-out side.
float pistonStep(const GM_GMK_PISTON* w) { return w->kind == 0 ? -w->speed : w->speed; }

// The new state also runs at once, so the frame that starts a stroke already counts as its first.
void pistonRun(GM_OBJ_WORK* o, GM_OBJ_FUNC state) {
  o->main2 = state;
  state(o);
}

void pistonContinueExtend(GM_OBJ_WORK* o) {
  const float m = pistonStep(pistonOf(o));
  o->speed.y = m;
  // The extra step makes up for the arrival frame, which adds none. At speed 4 and travel 128 the
  // head is at 8 after frame 1 and at 128 after frame 31; frame 32 brings the counter to 0 and
  // stops it there.
  o->pos.y += m;  // the first frame moves two steps
  pistonRun(o, gmGmkPistonExtendMain);
  gsSndPlayCue(nullptr, "Piston1", 0);
}

void pistonStartExtend(GM_OBJ_WORK* o) {
  GM_GMK_PISTON* w = pistonOf(o);
  w->counter = w->travel;
  pistonContinueExtend(o);
}

void pistonStartRetract(GM_OBJ_WORK* o) {
  GM_GMK_PISTON* w = pistonOf(o);
  w->counter = w->travel;
  const float m = pistonStep(w);
  o->speed.y = -m;
  o->pos.y -= m;
  pistonRun(o, gmGmkPistonRetractMain);
  gsSndPlayCue(nullptr, "Piston1", 0);
}

// The rests count on entry too; the speed the arrival left (the overshoot
// pulled back) still moves the head this frame.
void pistonEnterWaitIn(GM_OBJ_WORK* o) {
  GM_GMK_PISTON* w = pistonOf(o);
  o->main2 = gmGmkPistonWaitInMain;
  w->counter -= 1.0f;
  if (w->counter <= 0.0f) pistonStartExtend(o);
}

void pistonEnterWaitOut(GM_OBJ_WORK* o) {
  GM_GMK_PISTON* w = pistonOf(o);
  if (!w->noEffect) {
    if (GM_EFF_WORK* e = gmEffSpawn(kPistonArriveEffect, nullptr)) {
      e->obj.pos = GM_VEC3{o->pos.x, o->pos.y, o->pos.z + 16.0f};
      e->obj.angle[2] = o->angle[2];
    }
    gsSndPlayCue(nullptr, "Piston2", 0);
  }
  // Set before the counter is tested, because pistonStartRetract installs its own step and must
  // not be overwritten. A negative outWait leaves the counter at 0 or less here, so the pull back
  // starts on the arrival frame.
  o->main2 = gmGmkPistonWaitOutMain;
  w->counter -= 1.0f;
  if (w->counter <= 0.0f) pistonStartRetract(o);
}

void pistonRodMain(GM_OBJ_WORK* rod) {
  const GM_OBJ_WORK* head = gmObjGet(rod->parent);
  if (!head) return;
  // The length is measured from the head to the fixed height in word[0]. At rest the gap is 16 and
  // the scale 2; pushed out by 128 the gap is 144 and the scale 18.
  rod->scale.y = std::fabs(head->pos.y - rod->word[0].f) * 0.125f;
}

void pistonRodCreate(GM_OBJ_WORK* o) {
  GM_EFF_WORK* e = gmEffCreate(sizeof(GM_EFF_WORK), o);
  if (!e) return;
  GM_OBJ_WORK* r = &e->obj;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkPistonModelSlot, &count);
  gmGmkAttachModel(r, nullptr, set, count, kPistonRodModel, -1);
  const float dy = o->angle[2] == 0x8000 ? -16.0f : 16.0f;
  r->flags |= kGmObjFollowParent | kGmObjDefeated;
  r->parentOffset = GM_VEC3{0.0f, dy, gmDepthEntry(20) - gmDepthEntry(2)};
  r->pos = GM_VEC3{o->pos.x, o->pos.y + dy, gmDepthEntry(20)};
  r->angle[2] = uint16_t(o->angle[2] - 0x8000);
  r->moveFlags |= kGmMoveNoMap;
  r->dispFlags = (r->dispFlags & ~kPistonDrawFlag100) | kPistonNoFacingTurn;
  // The anchor is the head's height at this moment plus the offset, so it is right only while the
  // head is still at its pulled-in place.
  r->word[0].f = o->pos.y + dy;
  r->main2 = pistonRodMain;
}

GM_OBJ_WORK* pistonCreate(GM_EVT_REC* rec, float x, float y, int32_t kind) {
  GM_GMK_CREATE c;
  c.moveSet = kGmMoveNoMap;  // the move step stays on: the head moves by its speed
  c.objSet = kGmObjDefeated;
  c.dispSet = kPistonNoFacingTurn;
  GM_GMK_PISTON* w = gmGmkCreate<GM_GMK_PISTON>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->dispFlags &= ~kPistonDrawFlag100;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkPistonModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, kPistonHeadModel, 2);
  const uint16_t flags = rec ? rec->flags : 0;
  const uint8_t* p = rec ? rec->param : nullptr;
  w->speed = gmGmkPistonSpeed(flags);
  // The byte is signed, so the rest out runs from -256 to 254 frames, while the rest in below is
  // unsigned and goes up to 510.
  w->outWait = p ? int8_t(p[0]) * 2 : 0;
  const int32_t b7 = p ? int8_t(p[1]) : 0;
  // Only the size of the byte counts: 0xC0 is -64 and gives 128 units, and 0 takes the default.
  w->travel = b7 ? float(std::abs(b7) * 2) : kPistonDefaultTravel;
  w->inWait = p ? p[3] * 2 : 0;
  w->noEffect = (flags & 0x80) ? 1 : 0;
  w->kind = kind;
  w->pushDir = kind == 0 ? 0x8000 : 0;
  o->angle[2] = kind == 0 ? 0 : 0x8000;
  GM_SOLID& s = w->so.solid;
  s.flags |= kGmSolidNoOwnerAngle;
  // The set-up waits for the first main2 call, by which time the fields it works from are filled
  // in.
  o->main2 = gmGmkPistonSetUp;
  return o;
}

}  // namespace

// Values 1 to 16 go up from 4.25 to 8, and 17 to 31 go down from 3.75 to 0.25. The result is never
// 0, which the division in gmGmkPistonStroke depends on.
float gmGmkPistonSpeed(uint16_t flags) {
  const int32_t v = flags & 0x1F;
  if (v == 0) return 4.0f;
  if (v <= 16) return 4.0f + float(v) * 0.25f;
  return 4.0f - float(v & 15) * 0.25f;
}

// At speed 4 and travel 128 this is 131 / 4, cut to 32 frames.
int32_t gmGmkPistonStroke(const GM_GMK_PISTON* w) { return int32_t((w->speed - 1.0f + w->travel) / w->speed); }

int32_t gmGmkPistonCycle(const GM_GMK_PISTON* w) { return w->inWait + 2 * gmGmkPistonStroke(w) + w->outWait; }

namespace {

// A rest's counter: it counts down on its first frame (the arrival's) too,
// and the next stroke starts on the frame it reaches 0. A rest of `wait`
// thus takes wait + 1 frames, the stroke's n - 1 more, and a running piston
// keeps the cycle of L frames its placement reads from the stage's frame
// counter, so pistons placed at different times stay in step.
float pistonRestCount(int32_t wait) { return float(wait + 2); }

}  // namespace

GM_OBJ_WORK* gmGmkPistonCreateUp(GM_EVT_REC* rec, float x, float y, int32_t) { return pistonCreate(rec, x, y, 0); }

GM_OBJ_WORK* gmGmkPistonCreateDown(GM_EVT_REC* rec, float x, float y, int32_t) {
  return pistonCreate(rec, x, y, 1);
}

void gmGmkPistonSetUp(GM_OBJ_WORK* o) {
  GM_GMK_PISTON* w = pistonOf(o);
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.width = 56;
  s.height = 32;
  s.boxLeft = -28;
  // The block reaches 32 units back from the pushing face: below the position for kind 0, above it
  // for kind 1.
  s.boxTop = w->kind == 0 ? 0 : -32;
  s.baseAngle = 0;
  gmGmkSolidBlock(&s);
  gmGmkBoxOff(o, 2);
  // The rod has to be made before the phase code below moves the head, since it takes its anchor
  // from the current height.
  pistonRodCreate(o);
  const int32_t cycle = gmGmkPistonCycle(w);
  // A negative outWait can outweigh the other three parts. The test also keeps the modulo below
  // from dividing by 0.
  if (cycle <= 0) {
    // A cycle of 0 or less has no phase to take: the piston rests in.
    o->speed.y = 0.0f;
    w->counter = 1.0f;
    o->main2 = nullptr;
    return;
  }
  const int32_t n = gmGmkPistonStroke(w);
  const float m = pistonStep(w);
  // With both waits 60 and strokes of 32 frames the cycle is 184. Phases 0 to 60 rest in, 61 to 92
  // start in the push, with 92 being its arrival, and the rest out and the pull back follow.
  const int32_t e = int32_t(uint32_t(gmStageFrame) % uint32_t(cycle));
  if (e <= w->inWait) {
    w->counter = pistonRestCount(w->inWait - e);
    o->speed.y = 0.0f;
    pistonEnterWaitIn(o);
    return;
  }
  int32_t g = e - w->inWait;
  if (g < n) {
    w->counter = w->travel;
    // Replays the frames already gone. At phase 70 g is 10: nine steps leave the counter at 92 and
    // the head 36 out, then pistonContinueExtend does the tenth, as in a piston that has run all
    // along.
    for (int32_t i = 0; i < g - 1; ++i) {
      w->counter -= w->speed;
      o->pos.y += m;
    }
    pistonContinueExtend(o);
    return;
  }
  o->pos.y += w->kind == 0 ? -w->travel : w->travel;
  g -= n;
  if (w->outWait >= g) {
    w->counter = pistonRestCount(w->outWait - g);
    o->speed.y = 0.0f;
    pistonEnterWaitOut(o);
    return;
  }
  w->counter = w->travel;
  // Starts from the full travel and takes back the frames since the rest ended. At phase 160 g is
  // 68, so seven steps run here and the eighth follows below.
  for (int32_t i = 0; i < g - w->outWait - 1; ++i) {
    w->counter -= w->speed;
    o->pos.y -= m;
  }
  o->speed.y = -m;
  o->pos.y -= m;
  pistonRun(o, gmGmkPistonRetractMain);
  gsSndPlayCue(nullptr, "Piston1", 0);
}

void gmGmkPistonWaitInMain(GM_OBJ_WORK* o) {
  GM_GMK_PISTON* w = pistonOf(o);
  // Ends the pull-back that the arrival left in the speed; it may act for one frame only.
  o->speed.y = 0.0f;
  w->counter -= 1.0f;
  if (w->counter <= 0.0f) pistonStartExtend(o);
}

void gmGmkPistonExtendMain(GM_OBJ_WORK* o) {
  GM_GMK_PISTON* w = pistonOf(o);
  w->counter -= w->speed;
  if (w->counter > 0.0f) return;
  // The last step can pass the end by up to one step. At speed 4.25 and travel 128 the counter
  // ends at -3.75, so a kind 0 head gets +3.75 and settles at exactly 128.
  o->speed.y = w->counter < 0.0f ? (w->kind == 1 ? w->counter : -w->counter) : 0.0f;
  w->counter = pistonRestCount(w->outWait);
  pistonEnterWaitOut(o);
}

void gmGmkPistonWaitOutMain(GM_OBJ_WORK* o) {
  GM_GMK_PISTON* w = pistonOf(o);
  o->speed.y = 0.0f;
  w->counter -= 1.0f;
  if (w->counter <= 0.0f) pistonStartRetract(o);
}

void gmGmkPistonRetractMain(GM_OBJ_WORK* o) {
  GM_GMK_PISTON* w = pistonOf(o);
  w->counter -= w->speed;
  if (w->counter > 0.0f) return;
  // The signs are the reverse of the push, because the overshoot now lies on the pulled-in side.
  o->speed.y = w->counter < 0.0f ? (w->kind == 0 ? w->counter : -w->counter) : 0.0f;
  w->counter = pistonRestCount(w->inWait);
  pistonEnterWaitIn(o);
}
