// The zone 3 boss's core (745): the part the players hit. A shell (a
// second model) opens and closes over it; while it is shut a hit only
// clangs. Five shards (780) gather on it when it wakes, and a backdrop
// (782) shows behind the arena once the core has unfolded.
#include "framework/gsSnd.h"
#include "framework/kyMotion.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/common/parts/gmBossPartFx.h"
#include "game/bosses/common/parts/gmBossPartHit.h"
#include "game/bosses/common/parts/gmBossPartMove.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/gmBossUpCalls.h"
#include "game/bosses/common/parts/gmBossZoneFx.h"
#include "game/bosses/zone3/gmBossZone3.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "shell/gmMathUtil.h"
#include "shell/gsSysInit.h"

namespace {

// Runs the core as a ten-state boss part: an enter function picks the motion and status bits, then
// installs a hook that raises kGmBossPartDone once the state's work is finished. The objects here
// talk through the core's status word. Shards wait for the woken bit and answer with kZ3cArrived,
// the backdrop watches kZ3cBackdrop, and the struck callback reads kZ3cShutBit. The shut bits are
// settled while the shell is drawn, so a hit is judged by the last shell frame drawn. Creation
// hands shards and backdrop the core's handle as parent, and they look it up again on each run.
constexpr uint16_t kZ3cPriority = 0x1500;
constexpr uint32_t kZ3cFx = 0x1;          // effects that follow the core end when set
constexpr uint32_t kZ3cArrived = 0x8;     // a shard has arrived
constexpr uint32_t kZ3cBackdrop = 0x100;  // the backdrop shows
constexpr uint32_t kZ3cHit = 0x200;       // a hit landed: the shell moves fast
constexpr uint32_t kZ3cShutBit = 0x40;    // the shell is shut: hits clang
constexpr uint32_t kZ3cFacing = 0x1;
constexpr uint16_t kZ3cRight = 10922;  // 60 degrees
constexpr uint16_t kZ3cLeft = 54613;   // 300 degrees
constexpr uint32_t kZ3cHiddenBits = 0x1000 | kGmDispHidden;

GM_BOSS_ZONE3_CORE_WORK* z3cCore(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS_ZONE3_CORE_WORK*>(o); }
uint32_t& z3cStatus(GM_OBJ_WORK* o) { return gmBossPartStatus(o); }
void z3cDone(GM_OBJ_WORK* o) { z3cStatus(o) |= kGmBossPartDone; }
void z3cHook(GM_OBJ_WORK* o, GM_OBJ_FUNC f) { gmBossWork(o)->update = f; }
void z3cMotion(GM_OBJ_WORK* o, uint16_t m, int loop) {
  gmBossZone3PlayRow(o, GM_BOSS_ZONE3_ROW{m, uint8_t(loop), 1, 1.0f, 0.125f});
}
bool z3cStill(GM_OBJ_WORK* o) { return gmBossWork(o)->moveLength == 0; }

// A turn over one frame.
void z3cTurnNow(GM_OBJ_WORK* o, uint16_t a) {
  GM_BOSS_WORK* w = gmBossWork(o);
  w->turnStart = o->angle[1];
  // The cast wraps the difference to 16 bits, so a turn across angle zero still works: from 54613
  // to 10922 gives 21845, which is 120 degrees.
  w->turnDelta = uint16_t(a - w->turnStart);
  w->turnFrame = 0;
  w->turnLength = 1;
}

// The status word for an enter: done cleared (unless set), 0x1 set.
void z3cEnterBits(GM_OBJ_WORK* o, uint32_t set = 0, uint32_t clear = 0) {
  // Clearing comes before setting, so a bit named on both sides ends up set; z3c0 uses this to
  // enter already done. Raising kZ3cFx ends the effects an earlier state left following the core.
  z3cStatus(o) = ((z3cStatus(o) & ~(kGmBossPartDone | clear)) | kZ3cFx | set);
}

// ---- hooks ----

void z3cRestHook(GM_OBJ_WORK* o) {
  // Only the rest state refreshes this value, so the flash tint follows the flashing bit just
  // while this hook runs.
  if (o->model) o->model->drawParam = (gmBossWork(o)->stateBits & kGmBossPartFlashing) ? 38 : 0;
  z3cDone(o);
}
void z3cMoveHook(GM_OBJ_WORK* o) {
  if (!z3cStill(o)) return;
  // State 5 loops the same motion without a hook, so the core settles there once the move has run
  // out.
  gmBossPartSetState(o, 5);
  z3cDone(o);
}
void z3cUntilStill(GM_OBJ_WORK* o) {
  if (z3cStill(o)) z3cDone(o);
}
void z3cHumHook(GM_OBJ_WORK* o) {
  if (!z3cStill(o)) return;
  // Ends the cue that z3c4 started; leaving this hook early would skip the stop.
  gmBossPartStopSound(o);
  z3cDone(o);
}
// Makes a state last a single hook run: it reports done and drops to state 0, whose enter keeps
// done raised but clears the woken bit.
void z3cBackToRest(GM_OBJ_WORK* o) {
  z3cDone(o);
  gmBossPartSetState(o, 0);
}
void z3cFaceMove(GM_OBJ_WORK* o) {
  GM_BOSS_WORK* w = gmBossWork(o);
  const bool set = (o->dispFlags & kZ3cFacing) != 0;
  const float tx = w->moveTarget.x;
  // With the facing bit set the core looks towards lower x, so a target at higher x calls for a
  // turn, and the other way round. Flipping the bit makes the test fail on the next run, so the
  // turn is requested once and not restarted every frame. A target at exactly the core's x turns
  // nothing.
  if (w->moveLength != 0 && (set ? tx > o->pos.x : tx < o->pos.x)) {
    o->dispFlags ^= kZ3cFacing;
    if (set) {
      gmBossPartRotateTo(o, kZ3cRight, 60, 1);
    } else {
      gmBossPartRotateTo(o, kZ3cLeft, 60, 0);
    }
  }
  // The ordinary move hook takes over only when the turn has used up its frames, so the state
  // cannot report done halfway through a turn.
  if (w->turnLength - w->turnFrame <= 0) z3cHook(o, z3cMoveHook);
}

void z3cFlinch(GM_OBJ_WORK* o);
// Counts the timer down between shard arrivals. An arrival returns before the decrement and
// z3cFlinch does not count at all, so each flinch stretches the state by its own length.
void z3cIdle(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_CORE_WORK* c = z3cCore(o);
  if (z3cStatus(o) & kZ3cArrived) {
    z3cMotion(o, 5, 0);
    z3cStatus(o) &= ~kZ3cArrived;
    gsSndPlayCue(nullptr, "k2_Boss3_17", 0);
    z3cHook(o, z3cFlinch);
    return;
  }
  if (--c->timer > 0) return;
  // The hook keeps running after done, so the timer is pinned at zero instead of counting on below
  // it.
  c->timer = 0;
  gmBossPartStopSound(o);
  z3cDone(o);
}
// An arrival during a flinch starts the motion over. Arrivals are a single bit, so two shards
// landing between runs cause one flinch and one cue.
void z3cFlinch(GM_OBJ_WORK* o) {
  if (z3cStatus(o) & kZ3cArrived) {
    z3cMotion(o, 5, 0);
    z3cStatus(o) &= ~kZ3cArrived;
    gsSndPlayCue(nullptr, "k2_Boss3_17", 0);
  }
  if (!gmBossIsMotionDone(o)) return;
  z3cMotion(o, 3, 1);
  z3cHook(o, z3cIdle);
}
void z3cWake(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_CORE_WORK* c = z3cCore(o);
  // The timer counts up from 0 here and is tested before the increment, so the cue plays on the
  // 91st run, provided the motion lasts that long.
  if (c->timer == 90) gsSndPlayCue(nullptr, "k2_Boss3_02", 0);
  c->timer += 1;
  if (!gmBossIsMotionDone(o)) return;
  z3cMotion(o, 3, 1);
  z3cStatus(o) |= kGmBossZone3CoreWoken;
  // The same field now counts down for z3cIdle. The slowest shard needs 100 + 120 + 10 = 230
  // frames from waking to arrival, so 240 outlasts them all. Changing the shard table means
  // checking this number too.
  c->timer = 240;
  // Seeded with the core's own position, which gives the effect a sensible place if the node
  // lookup leaves the vector alone.
  GM_VEC3 node{o->pos.x, o->pos.y, o->pos.z};
  gmBossNodePos(&c->boss.nodeTable, c->nodeEntry[2], &node);
  gmBossZoneEffectUntil(
      gmBossZoneEffect(129, o, node.x - o->pos.x, node.y - o->pos.y - 32.0f, node.z - o->pos.z + 32.0f), kZ3cFx, 1);
  // The enter raised this bit, and the new effect ends when it sees it set, so it has to be
  // cleared here. z3c2Leave raises it again to end the effect.
  z3cStatus(o) &= ~kZ3cFx;
  gmBossPartPlayCue(o, "k2_Boss3_16");
  z3cHook(o, z3cIdle);
}

// ---- enters ----

void z3c0(GM_OBJ_WORK* o) {
  z3cMotion(o, 2, 0);
  o->dispFlags &= ~kZ3cFacing;
  z3cTurnNow(o, 0);
  // Entering already done means nothing has to wait for the rest state. Clearing the woken bit
  // also hides shards that have attached themselves.
  z3cEnterBits(o, kGmBossPartDone, kGmBossZone3CoreWoken);
  z3cHook(o, z3cRestHook);
}
void z3c1(GM_OBJ_WORK* o) {
  z3cMotion(o, 0, 1);
  o->dispFlags |= kZ3cFacing;
  z3cTurnNow(o, 0);
  z3cEnterBits(o);
  z3cHook(o, z3cMoveHook);
}
void z3c2(GM_OBJ_WORK* o) {
  z3cMotion(o, 4, 0);
  z3cCore(o)->timer = 0;
  z3cEnterBits(o);
  z3cHook(o, z3cWake);
}
void z3c2Leave(GM_OBJ_WORK* o) { z3cStatus(o) |= kZ3cFx; }
void z3c3(GM_OBJ_WORK* o) {
  z3cMotion(o, 3, 1);
  // z3cBackdropMain polls this bit and shows the backdrop on its next run.
  z3cEnterBits(o, kZ3cBackdrop);
  z3cHook(o, z3cUntilStill);
}
void z3c4(GM_OBJ_WORK* o) {
  z3cMotion(o, 6, 1);
  z3cEnterBits(o);
  gmBossPartPlayCue(o, "k2_Boss3_18");
  z3cHook(o, z3cHumHook);
}
void z3c5(GM_OBJ_WORK* o) {
  z3cMotion(o, 0, 1);
  // Done is raised at once and no hook is installed, so this state loops its motion until another
  // state is set.
  z3cStatus(o) |= kGmBossPartDone | kZ3cFx;
  z3cHook(o, nullptr);
}
void z3c6(GM_OBJ_WORK* o) {
  z3cMotion(o, 0, 1);
  z3cEnterBits(o);
  z3cHook(o, z3cFaceMove);
}
void z3c7(GM_OBJ_WORK* o) {
  z3cMotion(o, 2, 0);
  z3cEnterBits(o);
  z3cHook(o, z3cBackToRest);
}
void z3c8(GM_OBJ_WORK* o) {
  z3cMotion(o, 2, 0);
  z3cTurnNow(o, 0);
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  // Both hit boxes go inactive before the core returns to rest, and the enter of state 0 does not
  // switch them back on.
  so->box[0].flags &= ~kGmHitActive;
  so->box2[0].flags &= ~kGmHitActive;
  z3cEnterBits(o);
  z3cHook(o, z3cBackToRest);
}
void z3c9(GM_OBJ_WORK* o) {
  z3cMotion(o, 1, 1);
  o->dispFlags &= ~kZ3cFacing;
  z3cTurnNow(o, kZ3cRight);
  for (int32_t id : {146, 144}) gmBossZoneEffectUntil(gmBossZoneEffect(id, o, 0.0f, 0.0f, 32.0f), kZ3cFx, 1);
  gmBossZoneEffectUntil(gmBossZoneEffect(148, o, 0.0f, 0.0f, 0.0f), kZ3cFx, 1, z3cCore(o)->nodeEntry[1]);
  // z3cEnterBits is not used here because it would raise kZ3cFx and end the three effects just
  // spawned.
  z3cStatus(o) &= ~(kGmBossPartDone | kZ3cFx);
  gmBossSetLayerBlend(o);
  z3cHook(o, z3cUntilStill);
}

// Indexed by state number, so the row order is the state numbering; the leave table below must
// stay the same length.
constexpr GM_OBJ_FUNC kZ3cEnter[10] = {z3c0, z3c1, z3c2, z3c3, z3c4, z3c5, z3c6, z3c7, z3c8, z3c9};
constexpr GM_OBJ_FUNC kZ3cLeave[10] = {nullptr, nullptr, z3c2Leave, nullptr, nullptr,
                                       nullptr, nullptr, nullptr,   nullptr, nullptr};

// ---- the shell ----

void z3cShellStep(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_CORE_WORK* c = z3cCore(o);
  if (!c->shellBuilt) return;
  uint32_t& s = z3cStatus(o);
  // Read before the hit bit is dropped below, so the first closing step after a hit still runs at
  // speed 5 and the next at 1.
  c->shell.motionSpeed[0] = (s & kZ3cHit) ? 5.0f : 1.0f;
  int32_t want = 8;
  if (s & kGmBossZone3CoreOpen) {
    want = 7;
  } else {
    s &= ~kZ3cHit;
  }
  if (want == c->shellMotion) return;
  gsSndPlayCue(nullptr, "k2_Boss3_23", 0);
  c->shellMotion = want;
  c->shell.motionId[0] = uint32_t(want);
  c->shell.motionFrame[0] = 0.0f;
  gmModelNoteMotion(&c->shell, uint32_t(want));
  // The model's own fields and the motion object both hold the current motion, so they are
  // switched together.
  if (c->shell.motion) kyMotionSet(c->shell.motion, 0, want);
}

// Draws the shell and then updates the shut bits from the frame it has reached. When the shell is
// not built or its status bit is off, the bits keep their last value.
void z3cShellDraw(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_CORE_WORK* c = z3cCore(o);
  uint32_t& s = z3cStatus(o);
  if (!c->shellBuilt || !(s & kGmBossZone3CoreShell)) return;
  GM_MODEL* m = &c->shell;
  float length = 0.0f;
  if (m->motion) length = kyMotionLastFrame(m->motion, c->shellMotion) - kyMotionFirstFrame(m->motion, c->shellMotion);
  // After a hit the shell vanishes five frames before its motion ends: with a length of 60 it is
  // no longer drawn from frame 55. The shut bits also stay as they were from then on.
  if ((s & kZ3cHit) && m->motionFrame[0] >= length - 5.0f) return;
  const GM_BOSS_WORK* w = &c->boss;
  // The shell takes its rotation from node 11 while its position comes from the core. An entry
  // outside the table leaves the previous matrix in use.
  if (c->nodeEntry[0] >= 0 && c->nodeEntry[0] < w->nodeTable.count && w->nodeTable.entries)
    gmMatRotationOnly(reinterpret_cast<const QX_MATRIX*>(&w->nodeTable.entries[c->nodeEntry[0]].world),
                      reinterpret_cast<QX_MATRIX*>(&m->postMatrix));
  uint32_t flags = 0x5000000u;
  if (gmObjSys.sysFlags & (0x1u | 0x10000000u)) flags = 0x5000010u;
  if (o->dispFlags & kGmDispHidden) flags |= 0x20;
  const GM_VEC3 one{1.0f, 1.0f, 1.0f};
  gmModelDraw(&o->pos, m, o->angle, &one, &flags);
  // The flags went into the draw by address and are read back here, so the shell counts as fully
  // shut only when the draw reports the end of motion 8.
  if (c->shellMotion == 8 && (flags & kGmDispEnded)) {
    s |= kGmBossZone3CoreShut | kZ3cShutBit;
    return;
  }
  s &= ~kGmBossZone3CoreShut;
  // Between the two ends the hit rule depends on the frame alone, so a closing shell can still be
  // hurt for its first ten frames.
  if (gmBossZone3ShellOpen(c->shellMotion, m->motionFrame[0])) {
    s &= ~kZ3cShutBit;
  } else {
    s |= kZ3cShutBit;
  }
}

void z3cMain(GM_OBJ_WORK* o) {
  gmBossPartUpdate(o);
  const GM_OBJ_WORK* parent = gmObjGet(o->parent);
  if (parent && (parent->dispFlags & kGmDispHidden)) {
    o->dispFlags |= kGmDispHidden;
  } else {
    o->dispFlags &= ~kGmDispHidden;
  }
  GM_HIT_BOX* marker = &gmStageObj(o)->box[2];
  // Box 2 is a tiny marker, 2 units wide and high. It sits on the core's origin when any side may
  // be hit, and otherwise 32 units above it, since y grows downwards.
  if (z3cStatus(o) & kGmBossZone3CoreAnySide) {
    gmHitBoxSet(marker, -1, -1, 1, 1, -1, 1);
  } else {
    gmHitBoxSet(marker, -1, -33, 1, -31, -1, 1);
  }
  marker->flags |= kGmHitActive;
  // Runs after the part update so that an open bit changed by a state hook takes effect in the
  // same frame.
  z3cShellStep(o);
}

void z3cDraw(GM_OBJ_WORK* o) {
  gmBossPartDraw(o);
  z3cShellDraw(o);
}

// The shell is a second model beside the part's own, so its animations need their own release. An
// object that is no boss part, or never built a shell, gets only the common teardown.
void z3cDestroy(GS_TASK_HEAD* head) {
  auto* o = head ? static_cast<GM_OBJ_WORK*>(head->extra) : nullptr;
  GM_BOSS_ZONE3_CORE_WORK* c = o && gmBossPartOf(o) ? z3cCore(o) : nullptr;
  const bool shell = c && c->shellBuilt;
  gmBossPartDestroy(head);
  if (shell) gmModelReleaseAnims(&c->shell);
}

// ---- shards and backdrop ----

struct Z3_CORE_SHARD_ROW {
  int32_t model, motion;
  // The offset is the waiting place relative to the spawn point; attach is the final place
  // relative to the core's node 27.
  GM_VEC3 offset, attach;
  // Frames spent hidden, then on display, then flying. The flight is used as a divisor and must
  // not be zero.
  int32_t delay, show, flight;
};
constexpr Z3_CORE_SHARD_ROW kZ3cShards[5] = {
    {14, 0, {60.0f, 0.0f, -228.0f}, {20.0f, 10.0f, -20.0f}, 75, 120, 15},
    {15, 1, {90.0f, 0.0f, -148.0f}, {28.0f, 20.0f, 13.0f}, 100, 120, 10},
    {16, 2, {-90.0f, 0.0f, -178.0f}, {-40.0f, 25.0f, -10.0f}, 20, 120, 5},
    {17, 3, {10.0f, 0.0f, -118.0f}, {0.0f, 33.0f, 0.0f}, 57, 120, 7},
    {18, 4, {-50.0f, 0.0f, -118.0f}, {-25.0f, 12.0f, 10.0f}, 90, 120, 10},
};

struct Z3_SHARD_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_VEC3 spawn;
  int32_t row;
  int32_t timer;
};
Z3_SHARD_WORK* z3cShard(GM_OBJ_WORK* o) { return reinterpret_cast<Z3_SHARD_WORK*>(o); }

// The core's node entry 2 (its position when the core has no posed frame).
GM_VEC3 z3cSeat(GM_OBJ_WORK* core) {
  GM_VEC3 p = core->pos;
  if (GM_BOSS_WORK* w = gmBossPartOf(core)) gmBossNodePos(&w->nodeTable, z3cCore(core)->nodeEntry[2], &p);
  return p;
}
void z3cHideOn(GM_OBJ_WORK* o) {
  o->dispFlags |= kZ3cHiddenBits;
  o->moveFlags |= kGmMoveNoMoveCb;
}

// Keeps an arrived shard glued to the core's node and visible only while the core is woken. If the
// core is gone the shard stays where it was.
void z3cShardFollow(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* core = gmObjGet(o->parent);
  if (!core) return;
  const GM_VEC3 seat = z3cSeat(core);
  const GM_VEC3& a = kZ3cShards[z3cShard(o)->row].attach;
  o->pos = GM_VEC3{seat.x + a.x, seat.y + a.y, seat.z + a.z};
  if (gmBossPartStatus(core) & kGmBossZone3CoreWoken) {
    o->dispFlags &= ~kGmDispHidden;
  } else {
    o->dispFlags |= kGmDispHidden;
  }
}
void z3cShardFly(GM_OBJ_WORK* o) {
  Z3_SHARD_WORK* s = z3cShard(o);
  o->pos = GM_VEC3{o->pos.x + o->speed.x, o->pos.y + o->speed.y, o->pos.z + o->speed.z};
  if (--s->timer > 0) return;
  o->speed = GM_VEC3{};
  // Hidden on landing; z3cShardFollow decides on its next run whether to show it again.
  z3cHideOn(o);
  GM_OBJ_WORK* core = gmObjGet(o->parent);
  if (!core) return;
  const GM_VEC3 seat = z3cSeat(core);
  const float dx = o->pos.x - seat.x, dy = o->pos.y - seat.y, dz = o->pos.z - seat.z;
  const float len = qxSqrt(dx * dx + dy * dy + dz * dz);
  // Puts the burst 32 units from the node in the shard's direction. An attach of (20, 10, -20) is
  // 30 long, so k is about 1.07 and the burst lands just outside the shard. A zero length puts it
  // on the node itself.
  const float k = len > 0.0f ? 32.0f / len : 0.0f;
  if (GM_EFF_WORK* e = gmEffSpawnExt(128, nullptr)) e->obj.pos = GM_VEC3{seat.x + dx * k, seat.y + dy * k, seat.z + dz * k};
  gmBossPartStatus(core) |= kZ3cArrived;
  o->main2 = z3cShardFollow;
}
void z3cShardShow(GM_OBJ_WORK* o) {
  Z3_SHARD_WORK* s = z3cShard(o);
  if (--s->timer > 0) return;
  o->dispFlags &= ~kGmDispLoop;
  o->moveFlags &= ~kGmMoveNoMoveCb;
  const Z3_CORE_SHARD_ROW& r = kZ3cShards[s->row];
  s->timer = r.flight;
  if (GM_OBJ_WORK* core = gmObjGet(o->parent)) {
    const GM_VEC3 seat = z3cSeat(core);
    const float n = float(r.flight);
    // The straight path is split evenly over the flight: the third row covers a fifth of it per
    // frame. The core's node is sampled once, so a core that moves meanwhile is not chased.
    o->speed = GM_VEC3{(seat.x + r.attach.x - o->pos.x) / n, (seat.y + r.attach.y - o->pos.y) / n,
                       (seat.z + r.attach.z - o->pos.z) / n};
  }
  o->main2 = z3cShardFly;
}
void z3cShardDelay(GM_OBJ_WORK* o) {
  Z3_SHARD_WORK* s = z3cShard(o);
  if (--s->timer > 0) return;
  o->dispFlags = (o->dispFlags & ~kZ3cHiddenBits) | kGmDispLoop;
  s->timer = kZ3cShards[s->row].show;
  o->main2 = z3cShardShow;
}
// Holds the shard until the core wakes, then loads its row's delay, so the five set out at
// different times from one shared signal.
void z3cShardWait(GM_OBJ_WORK* o) {
  const GM_OBJ_WORK* core = gmObjGet(o->parent);
  if (!core || !(gmBossPartStatus(const_cast<GM_OBJ_WORK*>(core)) & kGmBossZone3CoreWoken)) return;
  z3cHideOn(o);
  z3cShard(o)->timer = kZ3cShards[z3cShard(o)->row].delay;
  o->main2 = z3cShardDelay;
}

struct Z3_BACKDROP_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t shown;
};
void z3cBackdropMain(GM_OBJ_WORK* o) {
  auto* b = reinterpret_cast<Z3_BACKDROP_WORK*>(o);
  const GM_OBJ_WORK* core = gmObjGet(o->parent);
  const bool want = core && (gmBossPartStatus(const_cast<GM_OBJ_WORK*>(core)) & kZ3cBackdrop);
  // Acts only when the wish and the shown flag differ, so the display bits are touched once per
  // change.
  if (want && !b->shown) {
    o->dispFlags &= ~kZ3cHiddenBits;
    b->shown = 1;
  } else if (!want && b->shown) {
    // Rewinds the motion while hiding, so the next showing starts from its first frame.
    gmBossSetMotion(5, o, 0, 0);
    o->dispFlags = (o->dispFlags & ~0xCu) | kZ3cHiddenBits;
    b->shown = 0;
  }
}

}  // namespace

// Says whether a hit counts: shutting is open below frame 10 and opening is open above it. Frame
// 10 itself is closed both ways.
bool gmBossZone3ShellOpen(int32_t motion, float frame) {
  return (motion == 8 && frame < 10.0f) || (motion == 7 && frame > 10.0f);
}

// Resolves a touch on the core in a fixed order: side test, knock back, shell test, damage.
// Anything but a player is ignored.
void gmBossZone3CoreStruck(GM_HIT_BOX* box, GM_HIT_BOX* other) {
  GM_OBJ_WORK* core = box ? box->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!core || !po || po->kind != kGmObjKindPlayer || !gmBossPartOf(core)) return;
  uint32_t& s = z3cStatus(core);
  // Unless any side counts, the player must be less than 8 units below the core's origin or
  // higher.
  if (!(s & kGmBossZone3CoreAnySide) && !(po->pos.y < core->pos.y + 8.0f)) return;
  GM_PLY_WORK* p = gmPlyWork(po);
  // The bounce comes before the shell test, so a player is thrown back from a shut shell as well.
  gmBossKnockBackPlayer(p, &core->pos, 5.0f, 5.0f);
  if (s & kZ3cShutBit) {
    gsSndPlayCue(nullptr, "k2_Boss3_21", 0);
    return;
  }
  const GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  // While player 1 is carried the core takes no damage, except in online play below stage 28,
  // where the other player can still score.
  if (p1 && (p1->status & kGmPlyStCarried) && !(gmStageNo < 28 && gmIsOnlinePlay())) return;
  gmBossPartOnDamage(box, other);
  gmBossZoneEffect(145, core, 0.0f, 0.0f, 32.0f);
  if (p->slot <= 1) gmGmkRumble(p->slot, 8192, 30.0f);
  gsSndPlayCue(nullptr, "Boss0_01", 0);
  if (p->status & kGmPlyStSuper) {
    s |= kGmBossZone3CoreSuper;
  } else {
    s &= ~kGmBossZone3CoreSuper;
  }
  // The status is held by reference, so this sees the finish bit as it stands after the damage
  // call.
  if (s & kGmBossZone3CoreFinish) {
    gsMarkStageKindCleared();
    gmBossTrophyEvent(2);
  }
  s |= kZ3cHit;
}

GM_OBJ_WORK* gmBossZone3CoreCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_OBJ_WORK* o = gmBossZone3PartCreate(rec, x, y, sizeof(GM_BOSS_ZONE3_CORE_WORK), kZ3cPriority, 0x400000, 1);
  if (!o) return nullptr;
  GM_BOSS_ZONE3_CORE_WORK* c = z3cCore(o);
  gmBossAttachMatMotion(3, o);
  gmBossPartInit(z3cMain, z3cDraw, o, z3cDestroy);
  // The order fixes the meaning of nodeEntry: 0 turns the shell, 1 carries effect 148, and 2 is
  // the seat for the shards.
  const int32_t nodes[3] = {11, 10, 27};
  gmBossPartAddNodeTable(o, c->nodeEntry, nodes, 3);
  c->boss.states = GM_BOSS_PART_STATES{kZ3cEnter, kZ3cLeave, 10, 0};
  const uint8_t none[4] = {0, 0, 0, 0};
  for (int32_t i = 0; i < 5; ++i) {
    const uint8_t params[4] = {uint8_t(i), 0, 0, 0};
    if (GM_OBJ_WORK* s = gmEvtSpawnObj(kGmBossZone3ShardType, x, y, 0, params, i)) {
      s->parent = gmObjHandle(o);
      z3cShard(s)->spawn = o->pos;
      // Replaces the place the shard's own creation chose, so the shards are laid out around the
      // core's actual position.
      s->pos = GM_VEC3{o->pos.x + kZ3cShards[i].offset.x, o->pos.y + kZ3cShards[i].offset.y,
                       o->pos.z + kZ3cShards[i].offset.z};
    }
  }
  int32_t n = 0;
  GM_MODEL* set = gmBossModelSet(&n);
  if (set && n >= 20) {
    gmModelCopy(&set[19], &c->shell);
    gmBossAttachSecondMotion(&c->shell);
    c->shell.motionId[0] = 8;
    c->shell.motionFrame[0] = 0.0f;
    gmModelNoteMotion(&c->shell, 8);
    if (c->shell.motion) kyMotionSet(c->shell.motion, 0, 8);
    c->shell.blendStep = 0.125f;
    // Matches what z3cShellStep wants while the open bit is off, so the first frame neither
    // restarts the motion nor plays the cue.
    c->shellMotion = 8;
    c->shellBuilt = 1;
    // Marks the shell shut before its first draw. Without a shell model these bits stay clear, and
    // hits reach the core directly.
    z3cStatus(o) |= kGmBossZone3CoreShut | kZ3cShutBit;
  }
  if (GM_OBJ_WORK* b = gmEvtSpawnObj(kGmBossZone3BackdropType, x, y, 0, none, 0)) {
    b->parent = gmObjHandle(o);
    b->pos.z = -320.0f;
  }
  return o;
}

GM_OBJ_WORK* gmBossZone3ShardCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(Z3_SHARD_WORK), kZ3cPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  Z3_SHARD_WORK* s = z3cShard(o);
  o->flags |= kGmObjNoCull;
  o->dispFlags |= 0x400000;
  o->moveFlags |= 0x100;
  so->stageFlags |= 0x8000;
  // An index outside 0 to 4 falls back to row 0, which keeps later table lookups in range.
  s->row = extra < 0 || extra > 4 ? 0 : extra;
  s->spawn = o->pos;
  const Z3_CORE_SHARD_ROW& r = kZ3cShards[s->row];
  int32_t n = 0;
  GM_MODEL* set = gmBossModelSet(&n);
  if (set && n > r.model) gmObjAttachModel(&s->model, o, &set[r.model]);
  gmBossAttachMotion(4, o);
  gmBossSetMotion(uint32_t(r.motion), o, 0, 0);
  o->dispFlags = (o->dispFlags & ~0xCu) | kZ3cHiddenBits;
  o->moveFlags |= kGmMoveNoMoveCb;
  o->pos = GM_VEC3{s->spawn.x + r.offset.x, s->spawn.y + r.offset.y, s->spawn.z + r.offset.z};
  o->main2 = z3cShardWait;
  return o;
}

GM_OBJ_WORK* gmBossZone3BackdropCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(Z3_BACKDROP_WORK), kZ3cPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  auto* b = reinterpret_cast<Z3_BACKDROP_WORK*>(o);
  int32_t n = 0;
  GM_MODEL* set = gmBossModelSet(&n);
  // The model index is checked against the set's size; with a shorter set the backdrop exists
  // without a model.
  if (set && n > 24) gmObjAttachModel(&b->model, o, &set[24]);
  gmBossAttachMotion(4, o);
  gmBossSetMotion(5, o, 0, 0);
  o->dispFlags = (o->dispFlags & ~0xCu) | 0x400000 | kZ3cHiddenBits;
  o->flags |= kGmObjNoCull;
  o->moveFlags |= 0x2100;
  so->stageFlags |= 0x8000;
  o->main2 = z3cBackdropMain;
  return o;
}
