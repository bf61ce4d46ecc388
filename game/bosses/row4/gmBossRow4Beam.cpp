// Row 4's beam: fired by a parent (the turret) that keeps a beam link in its
// own work. The beam charges for 44 frames, grows from the parent's source
// point towards its target in 15 steps, holds there with a pulse until the
// parent ends it, and fades 0.4 a frame; it draws as one additive quad.
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyDraw.h"
#include "framework/kyRenderState.h"
#include "game/bosses/common/gmBossBeam.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"

namespace gm::row4 {

namespace {

constexpr int32_t kR4eCharge = 44;
constexpr float kR4eWidth = 8.0f;
constexpr float kR4eFade = 0.4f;
constexpr float kR4eSteps = 15.0f;
constexpr int32_t kR4ePulse = 60;
constexpr int kR4eDepth = 23;
constexpr int32_t kR4eSparks = 8;
constexpr int32_t kR4eCueFade = 30;
// One quarter of a 16-bit turn, less one unit. Negated and cast back to uint16_t, as some effects
// below need, it wraps to 0xC001.
constexpr uint16_t kR4eQuarter = 0x3FFF;
constexpr uint32_t kR4eFlags = 0x412;
constexpr uint32_t kR4eWhite = 0xFFFFFFFFu;
constexpr uint16_t kR4eAttack[2] = {0x0000, 0x0006};
constexpr uint16_t kR4eGuard[2] = {0xFFFB, 0xFFFB};

// The effect work has to stay the first member, because r4eOf casts the object pointer straight to
// this type. The step pointer holds the state: charge, grow, hold, fade, then null.
struct R4eBeam {
  GM_EFF_WORK eff;
  GM_OBJ_HANDLE parent;
  GM_BOSS_FINAL_BEAM_LINK* link;  // inside the parent's work: read only while it lives
  float width;
  int32_t frame;
  int32_t k;
  // Counts 0 to 59 and moves only in r4eHold, so the texture stands still while the beam grows and
  // fades.
  int32_t pulse;
  GM_VEC3 src, tip;
  GS_SND_CUE* cue;
  GM_OBJ_HANDLE tipFx;
  GM_OBJ_FUNC step;
};

// The tip's box: it rides the tip while the beam holds; at the end it leaves
// its flash (22 ahead, 20 behind) and goes.
struct R4eTip {
  GM_EFF_WORK eff;
  GM_OBJ_HANDLE beam;
  float side;  // +14 or -14: towards the target
  int32_t ahead;
};

struct R4eHead {
  GM_EFF_WORK eff;
  GM_OBJ_HANDLE beam;
  int32_t stopped;
};

R4eBeam* r4eOf(GM_OBJ_WORK* o) { return reinterpret_cast<R4eBeam*>(o); }
// The link is handed out only while the parent's handle still resolves, so go through here and not
// through the raw pointer.
GM_BOSS_FINAL_BEAM_LINK* r4eLink(R4eBeam* b) { return gmObjGet(b->parent) ? b->link : nullptr; }
// A lost parent counts as an ended beam. A false result therefore also means the link is not null,
// which r4eCharge and r4eGrow rely on when they use it unchecked.
bool r4eEnded(R4eBeam* b) {
  GM_BOSS_FINAL_BEAM_LINK* l = r4eLink(b);
  return !l || (l->flags & kBeamEnd);
}

// The target's x is an offset from the parent, while its y is used as it stands. With the parent
// gone the current tip is returned, so the beam stays put.
GM_VEC3 r4eTarget(R4eBeam* b) {
  GM_OBJ_WORK* p = gmObjGet(b->parent);
  GM_BOSS_FINAL_BEAM_LINK* l = r4eLink(b);
  if (!p || !l) return b->tip;
  return GM_VEC3{p->pos.x + l->targetX, l->targetY, b->src.z};
}

void r4eFade(GM_OBJ_WORK* o);

// The end: the end bit, eight flashes along the beam, the fade.
void r4eFinish(R4eBeam* b) {
  if (GM_BOSS_FINAL_BEAM_LINK* l = r4eLink(b)) {
    l->flags |= kBeamEnd;
    for (int32_t i = 0; i < kR4eSparks; ++i) {
      GM_EFF_WORK* e = gmBossFinalEffect(14, nullptr, 0);
      if (!e) continue;
      // Runs from 0 at the source to 7/8, so no flash lands on the tip itself.
      const float f = float(i) / float(kR4eSparks);
      e->obj.pos = GM_VEC3{b->src.x + f * (b->tip.x - b->src.x), b->src.y + f * (b->tip.y - b->src.y), b->src.z};
      e->inst.angle[1] = l->yaw;
      e->inst.angle[2] = uint16_t(-int32_t(kR4eQuarter));
    }
  }
  b->step = r4eFade;
}

void r4eFade(GM_OBJ_WORK* o) {
  R4eBeam* b = r4eOf(o);
  // From the full width of 8 this takes about 20 frames. A beam ended while charging has width 0
  // and so finishes on its first pass here.
  b->width -= kR4eFade;
  if (b->width > 0.0f) return;
  b->width = 0.0f;
  // Only stops the sound; the cue itself is freed in r4eDestroy.
  if (b->cue && gmGmkCueBusy(b->cue)) gsSndStopCue(b->cue, kR4eCueFade);
  o->flags |= kGmObjKillNext;
  b->step = nullptr;
}

void r4eTipMain(GM_OBJ_WORK* o) {
  auto* t = reinterpret_cast<R4eTip*>(o);
  GM_OBJ_WORK* beam = gmObjGet(t->beam);
  GM_BOSS_FINAL_BEAM_LINK* l = beam ? r4eLink(r4eOf(beam)) : nullptr;
  if (!beam || !l || (l->flags & kBeamEnd)) {
    if (GM_EFF_WORK* e = gmBossFinalEffect(t->ahead ? 22 : 20, nullptr, 0)) e->obj.pos = o->pos;
    o->flags |= kGmObjKill;
    // Cleared so that the flash cannot be spawned twice.
    o->main2 = nullptr;
    return;
  }
  const GM_VEC3& tip = r4eOf(beam)->tip;
  o->pos = GM_VEC3{tip.x + t->side, tip.y, tip.z};
}

// Call this once the tip has been set to the target, since the box takes its first position from
// it.
void r4eTipBox(R4eBeam* b) {
  GM_EFF_WORK* e = gmEffCreate(sizeof(R4eTip), nullptr);
  GM_BOSS_FINAL_BEAM_LINK* l = r4eLink(b);
  if (!e || !l) return;
  auto* t = reinterpret_cast<R4eTip*>(e);
  GM_OBJ_WORK* o = &e->obj;
  o->flags = (o->flags | kGmObjNoCull) & ~kGmObjDefeated;
  o->dispFlags |= kGmDispHidden;
  t->beam = gmObjHandle(&b->eff.obj);
  t->ahead = l->targetX > 0.0f ? 1 : 0;
  t->side = t->ahead ? 14.0f : -14.0f;
  o->pos = GM_VEC3{b->tip.x + t->side, b->tip.y, b->tip.z};
  gmObjSetHitMasks(o, kR4eAttack, kR4eGuard, 1);
  // Box 1 is the one used, hence the check for at least two. It becomes a 16 by 16 square around
  // the object and keeps its own z range.
  if (o->boxes && o->boxCount >= 2) {
    GM_HIT_BOX& box = o->boxes[1];
    gmHitBoxSet(&box, -8, -8, 8, 8, box.zMin, box.zMax);
    box.flags |= kGmHitActive;
  }
  o->main2 = r4eTipMain;
}

void r4eHold(GM_OBJ_WORK* o) {
  R4eBeam* b = r4eOf(o);
  // Taken anew each frame, so the held tip follows the parent and any change to the link. It comes
  // before the end test so that r4eFinish spreads its flashes up to the latest tip.
  b->tip = r4eTarget(b);
  b->pulse = (b->pulse + 1) % kR4ePulse;
  if (r4eEnded(b)) r4eFinish(b);
}

void r4eGrow(GM_OBJ_WORK* o) {
  R4eBeam* b = r4eOf(o);
  if (r4eEnded(b)) {
    r4eFinish(b);
    return;
  }
  const GM_VEC3 t = r4eTarget(b);
  const float dx = t.x - b->src.x, dy = t.y - b->src.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  ++b->k;
  // The length cancels out, leaving k/15: at k = 3 the tip is a fifth of the way along the current
  // line. The test avoids dividing by zero when source and target coincide.
  const float along = length > 0.0f ? float(b->k) * length / kR4eSteps / length : 1.0f;
  b->tip = GM_VEC3{b->src.x + dx * along, b->src.y + dy * along, b->src.z};
  // Past the target's height the beam has arrived.
  if ((dy >= 0.0f && b->tip.y >= t.y) || (dy < 0.0f && b->tip.y <= t.y)) {
    r4eLink(b)->flags |= kBeamReached;
    // Snaps off any overshoot or rounding before the box is placed.
    b->tip = t;
    r4eTipBox(b);
    b->step = r4eHold;
  }
}

void r4eCharge(GM_OBJ_WORK* o) {
  R4eBeam* b = r4eOf(o);
  if (r4eEnded(b)) {
    // Goes past r4eFinish: nothing has been drawn yet, so there is no beam to leave flashes along.
    b->step = r4eFade;
    return;
  }
  // The first 43 calls return here and the 44th fires. Until then the width is not above zero,
  // which keeps r4eDraw from drawing.
  if (++b->frame < kR4eCharge) return;
  b->width = kR4eWidth;
  if (GM_EFF_WORK* tip = gmBossFinalEffect(17, nullptr, 0)) {
    tip->inst.angle[1] = uint16_t(r4eLink(b)->yaw - kR4eQuarter);
    tip->inst.angle[2] = kR4eQuarter;
    b->tipFx = gmObjHandle(&tip->obj);
  }
  b->step = r4eGrow;
}

// The order matters: source first, then the step that works out the tip from it, then the tip
// effect, which so gets this frame's tip.
void r4eMain(GM_OBJ_WORK* o) {
  R4eBeam* b = r4eOf(o);
  // Until the end the source rides the parent's source point.
  if (GM_BOSS_FINAL_BEAM_LINK* l = r4eLink(b); l && !(l->flags & kBeamEnd)) {
    b->src = GM_VEC3{l->srcX, l->srcY, gmDepthLayer(kR4eDepth)};
  }
  if (b->step) b->step(o);
  if (GM_OBJ_WORK* tip = gmObjGet(b->tipFx)) tip->pos = b->tip;
}

void r4eDraw(GM_OBJ_WORK* o) {
  R4eBeam* b = r4eOf(o);
  GM_OBJ_WORK* p = gmObjGet(b->parent);
  // This stops only the drawing. The steps run on without a parent, so the fade still reaches its
  // clean-up.
  if (!p || (p->dispFlags & kGmDispHidden) || !(b->width > 0.0f)) return;
  gmBossFinalBeamDrawQuad(b->width, float(b->pulse) / float(kR4ePulse), &b->tip, &b->src);
}

// The cue is released before gmObjDestroy, while the beam's work can still be read.
void r4eDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    R4eBeam* b = r4eOf(o);
    if (b->cue) gsSndCueFree(b->cue);
    b->cue = nullptr;
  }
  gmObjDestroy(head);
}

void r4eHeadMain(GM_OBJ_WORK* o) {
  auto* h = reinterpret_cast<R4eHead*>(o);
  if (o->dispFlags & kGmDispEnded) {
    o->flags |= kGmObjKill;
    return;
  }
  GM_OBJ_WORK* beam = gmObjGet(h->beam);
  GM_BOSS_FINAL_BEAM_LINK* l = beam ? r4eLink(r4eOf(beam)) : nullptr;
  if (!l || (l->flags & kBeamEnd)) {
    // Stopped just once; the object then lives on until its display reports the end and the check
    // above kills it.
    if (!h->stopped) gmObjEffectStop(o);
    h->stopped = 1;
    return;
  }
  h->eff.inst.angle[1] = l->yaw;
}

}  // namespace

// Returns 1 once the quad is submitted, or 0 for a null point, a zero length or no vertex memory.
// The y axis is flipped for drawing, in both the direction and the corners.
int gmBossFinalBeamDrawQuad(float width, float pulse, const GM_VEC3* tip, const GM_VEC3* src) {
  if (!tip || !src) return 0;
  const float dx = tip->x - src->x, dy = -(tip->y - src->y);
  const float len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 0.0f)) return 0;
  // Across the beam in the view plane.
  const float sx = -dy / len * width, sy = dx / len * width;
  auto* v = static_cast<GM_BOSS_BEAM_VERTEX*>(kyDrawAlloc(uint32_t(sizeof(GM_BOSS_BEAM_VERTEX)) * 4));
  if (!v) return 0;
  const float s[2] = {src->x, -src->y}, t[2] = {tip->x, -tip->y};
  // Corners go in pairs, source then tip. The last coordinate spans one whole unit from the pulse,
  // such as 0.25 to 1.25, so raising the pulse slides the texture along the beam.
  v[0] = {s[0] + sx, s[1] + sy, src->z, kR4eWhite, 0.0f, pulse};
  v[1] = {s[0] - sx, s[1] - sy, src->z, kR4eWhite, 1.0f, pulse};
  v[2] = {t[0] + sx, t[1] + sy, tip->z, kR4eWhite, 0.0f, pulse + 1.0f};
  v[3] = {t[0] - sx, t[1] - sy, tip->z, kR4eWhite, 1.0f, pulse + 1.0f};
  const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
  KY_PRIM_BATCH batch{};
  kyBlendPreset(1, &batch);
  batch.vertices = v;
  batch.kind = 4;
  batch.primType = 1;
  batch.count = 4;
  batch.texList = nullptr;
  batch.texIndex = -1;
  batch.blend = 1;
  batch.depth = (cam ? cam->eye.z : 0.0f) - tip->z;
  gmDrawPushMatrix(nullptr, 0);
  kyDrawPushMatrixBlock(0, &batch);
  gmDrawPopMatrix(0);
  return 1;
}

// The link must live inside the parent's work, as its lifetime is judged by the parent's handle
// alone. Returns null if either argument is null or the effect cannot be created.
GM_OBJ_WORK* gmBossFinalBeam(GM_OBJ_WORK* parent, GM_BOSS_FINAL_BEAM_LINK* link) {
  if (!parent || !link) return nullptr;
  GM_EFF_WORK* e = gmEffCreate(sizeof(R4eBeam), nullptr);
  if (!e) return nullptr;
  GM_OBJ_WORK* o = &e->obj;
  R4eBeam* b = r4eOf(o);
  o->flags |= kR4eFlags;
  o->main2 = r4eMain;
  o->draw = r4eDraw;
  // Replaces the task's destroy routine, so r4eDestroy has to call gmObjDestroy itself.
  o->task->destroy = r4eDestroy;
  b->parent = gmObjHandle(parent);
  b->link = link;
  b->src = GM_VEC3{link->srcX, link->srcY, gmDepthLayer(kR4eDepth)};
  b->tip = b->src;
  b->step = r4eCharge;
  b->cue = gsSndCueAlloc();
  gsSndPlayCue(b->cue, "FinalBoss20", 0);
  // The size passed makes room for R4eHead, which the cast below needs. The beam works without
  // this effect if it cannot be made.
  if (GM_EFF_WORK* head = gmBossFinalEffect(18, parent, sizeof(R4eHead))) {
    gmEffSetOffset(head, 16.0f, 0.0f, 32.0f);
    head->inst.angle[1] = link->yaw;
    head->inst.angle[2] = uint16_t(-int32_t(kR4eQuarter));
    reinterpret_cast<R4eHead*>(head)->beam = gmObjHandle(o);
    head->obj.main2 = r4eHeadMain;
  }
  return o;
}

}  // namespace gm::row4
