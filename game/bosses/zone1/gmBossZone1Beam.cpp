// The zone 1 boss's beam: the spinning ray of the kind 14 attack, an effect
// object on the body from its node 49 along the body's beam angle, with its
// glow, its tip and the splash where it meets the ground.
#include <cmath>

#include "framework/gsSnd.h"
#include "game/bosses/common/gmBossBeam.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/common/parts/gmBossZoneFx.h"
#include "game/bosses/zone1/gmBossZone1.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "graphics/qxMath.h"

namespace {

constexpr uint32_t kZ1rObjFlags = 0x410;    // never culled, follows the body
// From the start on its boxes take part and it is culled like any object.
constexpr uint32_t kZ1rStartClear = kGmObjDefeated | kGmObjNoCull;
constexpr uint32_t kZ1rMoveFlags = 0x100;   // no map collision
constexpr int16_t kZ1rViewMargin = 64;
// A full reach of 400 gives 480 units when the beam lies flat, but still 400 straight down.
constexpr float kZ1rReachX = 1.2f;          // the beam reaches further across
constexpr float kZ1rNodeDepth = 32.0f;
constexpr float kZ1rNearLine = 576.0f;      // 24 units, squared
constexpr int32_t kZ1rCueEvery = 10;
constexpr int16_t kZ1rBox = 255;
constexpr int16_t kZ1rTipBox = 16;
constexpr int16_t kZ1rStrength = 4;
constexpr uint8_t kZ1rHitGroups = 3;
constexpr uint16_t kZ1rAttack[2] = {0x0000, 0x0006};
constexpr uint16_t kZ1rGuard[2] = {0xfffb, 0xfffb};
// The body's node list starts at node 7, so node 49 is index 42.
constexpr int32_t kZ1rBeamNode = 49 - 7;  // node 49 among the body's nodes 7 to 60
constexpr uint16_t kZ1rQuarter = 0x3fff;
constexpr float kZ1rSplashLift = 14.0f;
// Effects: the glow while waiting and while it lasts, the tip, the tip on
// the ground, what each leaves behind, and the breaking beam.
constexpr int32_t kZ1rGlowWait = 83, kZ1rGlow = 84, kZ1rGlowEnd = 86;
constexpr int32_t kZ1rTip = 85, kZ1rSplash = 88, kZ1rSplashEnd = 89, kZ1rBreak = 87;

GM_OBJ_WORK* z1rBody(GM_OBJ_WORK* beam) { return gmObjGet(beam->parent); }
uint32_t& z1rStatus(GM_OBJ_WORK* o) { return o->word[0].u; }
uint32_t z1rBodyStatus(GM_OBJ_WORK* beam) {
  GM_OBJ_WORK* b = z1rBody(beam);
  // A beam whose body is gone reads the end bit, which makes it shrink away and remove itself
  // without a body to order it.
  return b ? b->word[0].u : kGmBossZone1BodyBeamEnd;
}

// Reports a touch as a contact event on the boss part that owns the beam. It climbs the parents
// from the box's owner, tip effect to beam to body, and stops at the first part or at an object
// that is no effect.
void z1rSetContact(GM_HIT_BOX* box, GM_HIT_BOX*) {
  GM_OBJ_WORK* owner = box ? box->owner : nullptr;
  // The tip's box belongs to the tip effect, whose parent is the beam.
  while (owner && owner->kind == kGmEffKind && !gmBossPartOf(owner)) owner = gmObjGet(owner->parent);
  if (GM_BOSS_WORK* w = gmBossPartOf(owner)) w->eventBits |= kGmBossEventContact;
}

// The origin at node 49 and the tip along the angle, cut at the ground line.
void z1rPlace(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE1_BEAM_WORK* w = gmBossZone1Beam(o);
  GM_OBJ_WORK* bodyObj = z1rBody(o);
  auto* body = reinterpret_cast<GM_BOSS_ZONE1_BODY_WORK*>(gmBossPartOf(bodyObj));
  // Without a body the origin and tip of the last placing are kept, so a shrinking beam stays
  // where it was.
  if (!body) return;
  GM_VEC3 n;
  if (gmBossNodePos(&body->boss.nodeTable, body->nodeEntry[kZ1rBeamNode], &n)) {
    w->origin = GM_VEC3{n.x, n.y, n.z + kZ1rNodeDepth};
  } else {
    w->origin = bodyObj->pos;
  }
  const QX_ANGLE a = QX_ANGLE(uint16_t(body->beamAngle));
  // Angle 0 points straight down, since y grows downward, and a quarter turn of 0x4000 points to
  // positive x.
  GM_VEC3 tip{w->origin.x + qxSinAngle(a) * w->reach * kZ1rReachX, w->origin.y + qxCosAngle(a) * w->reach,
              w->origin.z};
  GM_VEC3 cut;
  // Only the tip is cut; the reach keeps its value, so the beam lengthens again by itself once its
  // angle takes it off the ground. The ground bit is renewed at each placing and drives both the
  // splash and the sound.
  if (gmBossSegmentCrossY(&cut, w->groundLine, &tip, &w->origin)) {
    tip = cut;
    z1rStatus(o) |= kGmBossZone1BeamGround;
  } else {
    z1rStatus(o) &= ~kGmBossZone1BeamGround;
  }
  tip.z = 0.0f;
  w->tip = tip;
  o->pos = w->origin;
}

// ---- the effects that go with it ----

uint16_t z1rAngle(GM_OBJ_WORK* o) {
  auto* body = reinterpret_cast<GM_BOSS_ZONE1_BODY_WORK*>(gmBossPartOf(z1rBody(o)));
  return body ? uint16_t(body->beamAngle) : 0;
}

// Gives the tip effect its own small damage box, 16 units each way. Clearing the once flag lets it
// go on hitting for as long as it touches.
void z1rTipBox(GM_EFF_WORK* e) {
  GM_OBJ_WORK* o = &e->obj;
  gmObjSetHitMasks(o, kZ1rAttack, kZ1rGuard, kZ1rHitGroups);
  if (o->boxCount != 2 || !o->boxes) return;
  o->flags &= ~kGmObjDefeated;
  o->boxes[0].flags |= kGmHitDisabled;
  GM_HIT_BOX& b = o->boxes[1];
  gmHitBoxInit(&b, -kZ1rTipBox, -kZ1rTipBox, kZ1rTipBox, kZ1rTipBox);
  b.flags = (b.flags | kGmHitActive) & ~kGmHitOnce;
  b.strength = kZ1rStrength;
  b.onAttack = z1rSetContact;
}

// The tip (85 in the air, 88 on the ground) follows the tip each frame and
// trades places when the beam meets or leaves the ground; it ends with the
// beam, the splash leaving its own end effect.
void z1rTipMain(GM_OBJ_WORK* e);

GM_EFF_WORK* z1rTipSpawn(GM_OBJ_WORK* beam, int32_t id) {
  GM_EFF_WORK* e = gmBossZoneEffect(id, beam, 0.0f, 0.0f, kZ1rNodeDepth);
  if (!e) return nullptr;
  e->inst.angle[0] = uint16_t(-kZ1rQuarter);
  e->inst.angle[1] = kZ1rQuarter;
  // The effect's id is kept in its status word, where z1rTipMain reads it to tell the splash from
  // the plain tip.
  e->obj.word[0].i = id;
  e->obj.main2 = z1rTipMain;
  z1rTipBox(e);
  return e;
}

void z1rTipMain(GM_OBJ_WORK* e) {
  GM_OBJ_WORK* beam = gmObjGet(e->parent);
  const bool splash = e->word[0].i == kZ1rSplash;
  // The missing beam is tested first because everything below reads the beam's work.
  if (!beam || (z1rStatus(beam) & kGmBossZone1BeamEnded)) {
    if (splash) gmBossZoneEffect(kZ1rSplashEnd, nullptr, e->pos.x, e->pos.y, e->pos.z);
    e->flags |= kGmObjKill;
    return;
  }
  const bool ground = (z1rStatus(beam) & kGmBossZone1BeamGround) != 0;
  // The two forms are separate effects, so a change of ground contact ends this one and spawns the
  // other. Only a living tip makes its successor: if that spawn fails, no later one is tried.
  if (ground != splash) {
    e->flags |= kGmObjKill;
    z1rTipSpawn(beam, ground ? kZ1rSplash : kZ1rTip);
    return;
  }
  const GM_BOSS_ZONE1_BEAM_WORK* w = gmBossZone1Beam(beam);
  // The position below is a world position copied from the beam, so following the parent has to be
  // off or it would be placed twice.
  e->flags &= ~kGmObjFollowParent;
  e->pos = splash ? GM_VEC3{w->tip.x, w->tip.y - kZ1rSplashLift, w->tip.z + kZ1rNodeDepth}
                  : GM_VEC3{w->tip.x, w->tip.y, w->tip.z + kZ1rNodeDepth};
  reinterpret_cast<GM_EFF_WORK*>(e)->inst.angle[2] = z1rAngle(beam);
}

// The glow: 83 until the beam starts, then 84 until it ends, then 86 at
// the tip.
void z1rGlowMain(GM_OBJ_WORK* e) {
  GM_OBJ_WORK* beam = gmObjGet(e->parent);
  const bool waiting = e->word[0].i == kZ1rGlowWait;
  // A beam that no longer exists counts as ended, and then no end effect is made because there is
  // no tip to place it at.
  const uint32_t s = beam ? z1rStatus(beam) : kGmBossZone1BeamEnded;
  if (waiting && !(s & kGmBossZone1BeamStarted) && !(s & kGmBossZone1BeamEnded)) return;
  if (!waiting && !(s & kGmBossZone1BeamEnded)) return;
  e->flags |= kGmObjKill;
  if (waiting && beam && !(s & kGmBossZone1BeamEnded)) {
    if (GM_EFF_WORK* g = gmBossZoneEffect(kZ1rGlow, beam, 0.0f, 0.0f, 0.0f)) {
      g->obj.word[0].i = kZ1rGlow;
      g->obj.main2 = z1rGlowMain;
    }
  } else if (beam) {
    const GM_BOSS_ZONE1_BEAM_WORK* w = gmBossZone1Beam(beam);
    gmBossZoneEffect(kZ1rGlowEnd, nullptr, w->tip.x, w->tip.y, w->tip.z);
  }
}

void z1rBreak(GM_OBJ_WORK* o) {
  const GM_BOSS_ZONE1_BEAM_WORK* w = gmBossZone1Beam(o);
  // The pieces sit a third and two thirds along the beam: with x from 0 at the origin to 300 at
  // the tip, they appear at 100 and 200.
  for (float f : {1.0f / 3.0f, 2.0f / 3.0f}) {
    const GM_VEC3 at{w->origin.x + (w->tip.x - w->origin.x) * f, w->origin.y + (w->tip.y - w->origin.y) * f,
                     w->origin.z + (w->tip.z - w->origin.z) * f};
    if (GM_EFF_WORK* e = gmBossZoneEffect(kZ1rBreak, nullptr, at.x, at.y, at.z)) {
      e->inst.angle[2] = z1rAngle(o);
      e->obj.main2 = gmObjKillAfterMotion;
    }
  }
}

// Turns the waiting beam into a harmful one: it is cullable from here on, its second box becomes
// active and the tip effect appears. The beam's step calls it once, on leaving step 0.
void z1rStart(GM_OBJ_WORK* o) {
  o->flags &= ~kZ1rStartClear;
  o->moveFlags |= kZ1rMoveFlags;
  o->viewMargin = kZ1rViewMargin;
  gmObjSetHitMasks(o, kZ1rAttack, kZ1rGuard, kZ1rHitGroups);
  if (o->boxCount == 2 && o->boxes) {
    o->boxes[0].flags |= kGmHitDisabled;
    GM_HIT_BOX& b = o->boxes[1];
    // This square around the origin is only the coarse test; gmBossZone1BeamAccept narrows it to
    // the line itself.
    gmHitBoxInit(&b, -kZ1rBox, -kZ1rBox, kZ1rBox, kZ1rBox);
    b.flags = (b.flags | kGmHitActive) & ~kGmHitOnce;
    b.strength = kZ1rStrength;
    b.accept = gmBossZone1BeamAccept;
    b.onAttack = z1rSetContact;
  }
  z1rStatus(o) |= kGmBossZone1BeamStarted;
  z1rTipSpawn(o, kZ1rTip);
}

}  // namespace

// Copies the width and timings out of the body, so later changes to the body's beam values do not
// reach a beam already launched. Its angle and status bits are still read from the body each
// frame.
GM_OBJ_WORK* gmBossZone1BeamLaunch(GM_OBJ_WORK* bodyObj) {
  auto* body = reinterpret_cast<GM_BOSS_ZONE1_BODY_WORK*>(gmBossPartOf(bodyObj));
  if (!body) return nullptr;
  GM_EFF_WORK* e = gmEffCreate(sizeof(GM_BOSS_ZONE1_BEAM_WORK), bodyObj);
  if (!e) return nullptr;
  GM_OBJ_WORK* o = &e->obj;
  o->flags |= kZ1rObjFlags;
  GM_BOSS_ZONE1_BEAM_WORK* w = gmBossZone1Beam(o);
  w->width = 0.0f;
  w->reach = 0.0f;
  w->widthFull = float(body->beam[0]);
  w->reachFull = 400.0f;
  w->growFrames = body->beam[3];
  w->spinFrames = body->beam[4];
  w->shrinkFrames = body->beam[5];
  w->groundLine = body->groundLine;
  w->step = 0;
  w->counter = 0;
  w->scroll = 0.0f;
  z1rStatus(o) = 0;
  o->main2 = gmBossZone1BeamMain;
  o->draw = gmBossZone1BeamDraw;
  // Placing comes before the glow is made, so that the glow has a valid beam position from its
  // first frame.
  z1rPlace(o);
  if (GM_EFF_WORK* g = gmBossZoneEffect(kZ1rGlowWait, o, 0.0f, 0.0f, 0.0f)) {
    g->inst.angle[2] = kZ1rQuarter;
    g->obj.word[0].i = kZ1rGlowWait;
    g->obj.main2 = z1rGlowMain;
  }
  body->beamObj = gmObjHandle(o);
  return o;
}

// Runs the beam through waiting, growing, full and ending, led by the body's status bits and not
// by its own timers. Only the ending is counted down here.
void gmBossZone1BeamMain(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE1_BEAM_WORK* w = gmBossZone1Beam(o);
  const uint32_t body = z1rBodyStatus(o);
  z1rPlace(o);
  // The end bit wins over each other step, even waiting. The test for step 3 keeps the countdown
  // from being loaded again while the bit stays set.
  if ((body & kGmBossZone1BodyBeamEnd) && w->step != 3) {
    w->step = 3;
    w->counter = w->shrinkFrames;
  }
  switch (w->step) {
    case 0:
      if (!(body & kGmBossZone1BodyBeamStart)) return;
      z1rStart(o);
      w->step = 1;
      return;
    case 1:
      // Growth is linear: a full reach of 400 over 20 frames adds 20 a frame. It goes on until the
      // body sets the full bit, which then fixes the exact size; a count of zero skips the
      // division.
      if (w->growFrames > 0) {
        w->width += w->widthFull / float(w->growFrames);
        w->reach += w->reachFull / float(w->growFrames);
      }
      if (!(body & kGmBossZone1BodyBeamFull)) return;
      w->width = w->widthFull;
      w->reach = w->reachFull;
      w->counter = 0;
      w->step = 2;
      // At full size in this frame already.
      z1rPlace(o);
      return;
    case 2:
      if (!(z1rStatus(o) & kGmBossZone1BeamGround)) return;
      // The counter only advances while the beam is on the ground, so the sound comes on the 10th,
      // 20th and later ground frames and the count resumes after a gap.
      if (++w->counter % kZ1rCueEvery == 0) gsSndPlayCue(nullptr, "k2_Boss1_18", 0);
      return;
    default:
      // Dividing by the frames left makes the shrink even. A width of 12 with 4 frames goes to 9,
      // 6 and 3, and the beam ends at 3 because the counter has then dropped below 2. A count of 0
      // ends it in the same frame.
      if (w->counter > 0) w->width -= w->width / float(w->counter);
      --w->counter;
      if (w->counter >= 2) return;
      // The ended bit is raised before the kill so that the tip and glow, which watch this word,
      // can still find the tip and leave their end effects.
      z1rStatus(o) |= kGmBossZone1BeamEnded;
      o->flags |= kGmObjKill;
      o->main2 = nullptr;
      z1rBreak(o);
      return;
  }
}

void gmBossZone1BeamDraw(GM_OBJ_WORK* o) {
  if (o->dispFlags & kGmDispHidden) return;
  GM_BOSS_ZONE1_BEAM_WORK* w = gmBossZone1Beam(o);
  const GM_RES_SLOT* slot = gmResSlot(kGmBossZone1BeamTexSlot);
  auto* tex = slot ? static_cast<QX_TEXLIST*>(slot->data) : nullptr;
  gmBossDrawBeam(&w->tip, &w->origin, w->width, tex, w->scroll);
}

int gmBossZone1BeamAccept(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* p = other ? other->owner : nullptr;
  if (!o || !p) return 0;
  if (z1rBodyStatus(o) & kGmBossZone1BodyBeamHarmless) return 0;
  const GM_BOSS_ZONE1_BEAM_WORK* w = gmBossZone1Beam(o);
  const float sx = p->pos.x - w->origin.x, sy = p->pos.y - w->origin.y;
  const float dx = w->tip.x - w->origin.x, dy = w->tip.y - w->origin.y;
  const float dd = dx * dx + dy * dy;
  // A beam of no length, as at the start of its growth, has no direction to project on, and this
  // also avoids dividing by zero.
  if (!(dd > 0.0f)) return 0;
  // The projection of the point on the beam gives its distance along the line. From origin (0, 0)
  // to tip (0, 300), a point at (20, 100) is 100 along.
  const float along = (sx * dx + sy * dy) / std::sqrt(dd);
  if (along < 0.0f || dd < along * along) return 0;
  // Pythagoras gives the squared distance off the line: the point at (20, 100) has 400, within
  // 576, and is hit, while one at (25, 100) has 625 and is missed.
  return sx * sx + sy * sy - along * along > kZ1rNearLine ? 0 : 1;
}
