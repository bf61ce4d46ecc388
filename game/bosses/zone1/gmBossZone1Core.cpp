// The zone 1 boss's core (738), the part that takes the hits, and its cap
// (737), which sits on the core's node 2 and reacts to contacts and hits.
#include <cmath>

#include "framework/gsSnd.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/parts/gmBossZoneFx.h"
#include "game/bosses/common/gmBossUpCalls.h"
#include "game/bosses/common/parts/gmBossPartFx.h"
#include "game/bosses/common/parts/gmBossPartHit.h"
#include "game/bosses/common/parts/gmBossPartMove.h"
#include "game/bosses/zone1/gmBossZone1.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjHandle.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"
#include "shell/gsSysInit.h"

namespace {

// Drives the core and its cap as two parts, each with a table of states whose enter function picks
// a motion, edits status bits and sets the update. In the core, bits 0x1, 0x2 and 0x4 are off
// switches for effects: raising one ends the effects tied to it, and it must be clear for new ones
// to last. Hits take a separate path, where gmBossZone1CoreSetBoxes wires the boxes, z1cCoreAccept
// filters contacts and z1cCoreDamage decides whether a hit counts.
constexpr uint16_t kZ1cPriority = 0x1500;
constexpr uint32_t kZ1cCoreDisp = 0x400000;
constexpr uint32_t kZ1cCapDisp = 0x400100;
constexpr uint32_t kZ1cFx1 = 0x1, kZ1cFx2 = 0x2, kZ1cFx4 = 0x4;
constexpr uint16_t kZ1cLeft = 54613;   // 300 degrees
constexpr uint16_t kZ1cRight = 10922;  // 60 degrees
constexpr uint32_t kZ1cFacing = 0x1;

uint32_t& z1cStatus(GM_OBJ_WORK* o) { return gmBossPartStatus(o); }

void z1cCommon(GM_OBJ_WORK* o, int32_t model, uint32_t disp) {
  gmBossZone1PartCommon(o, model, disp);
  gmBossPartInit(gmZoneBossPartUpdateCb, gmZoneBossPartDrawCb, o, gmBossPartDestroyCb);
}

// An instant turn: the turn record over one frame.
void z1cTurnNow(GM_OBJ_WORK* o, uint16_t a) {
  GM_BOSS_WORK* w = gmBossWork(o);
  w->turnStart = o->angle[1];
  w->turnDelta = uint16_t(a - w->turnStart);
  w->turnFrame = 0;
  w->turnLength = 1;
}

void z1cMotion(GM_OBJ_WORK* o, uint32_t m, int loop) { gmBossSetMotion(m, o, loop, 1); }

// The timed turn toward a, in the direction of positive sin(a - current).
void z1cTurn(GM_OBJ_WORK* o, uint16_t a, int32_t frames) {
  // The 16-bit wrap gives the shorter way round. From 60 to 300 degrees the difference is 43691,
  // which reads as -21845, so the core turns 120 degrees back through 0, not 240 the other way.
  const int16_t diff = int16_t(uint16_t(a - o->angle[1]));
  gmBossPartRotateTo(o, a, frames, diff >= 0 ? 1 : 0);
}

// ---- core ----

GM_BOSS_ZONE1_CORE_WORK* z1cCore(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS_ZONE1_CORE_WORK*>(o); }

// An effect pinned to the core's node 10 until the core's status bit is set.
void z1cNodeEffect(GM_OBJ_WORK* o, int32_t id, uint32_t until) {
  gmBossZoneEffectUntil(gmBossZoneEffect(id, o, 0.0f, 0.0f, 0.0f), until, 1, z1cCore(o)->effectNode);
}

void z1cCoreDone(GM_OBJ_WORK* o) { z1cStatus(o) |= kGmBossPartDone; }

// Last link of a chain: once the move has ended, the core goes to state 2. State 1 uses it
// directly, state 4 waits for a turn first through z1cCoreAfterTurn, and state 5 adds the facing
// check of z1cCoreFaceMove.
void z1cCoreFollowMove(GM_OBJ_WORK* o) {
  if (gmBossWork(o)->moveLength != 0) return;
  gmBossPartSetState(o, 2);
  z1cStatus(o) |= kGmBossPartDone;
}

void z1cCoreAfterTurn(GM_OBJ_WORK* o) {
  if (gmBossWork(o)->turnLength == 0) z1cCoreFollowMove(o);
}

void z1cCoreFaceMove(GM_OBJ_WORK* o) {
  GM_BOSS_WORK* w = gmBossWork(o);
  const bool right = !(o->dispFlags & kZ1cFacing);
  const float dx = w->moveTarget.x - o->pos.x;
  // True while the move's target lies behind the core. Flipping the flag makes the test fail
  // afterwards, so the 60-frame turn is started once: facing right with dx = -100, the core turns
  // to 300 degrees.
  if (w->moveLength != 0 && ((right && dx < 0.0f) || (!right && dx > 0.0f))) {
    o->dispFlags ^= kZ1cFacing;
    const bool nowRight = !(o->dispFlags & kZ1cFacing);
    z1cTurn(o, nowRight ? kZ1cRight : kZ1cLeft, 60);
  }
  z1cCoreAfterTurn(o);
}

void z1cCoreEntranceStep(GM_OBJ_WORK* o) {
  GM_BOSS_WORK* w = gmBossWork(o);
  ++w->so.obj.word[1].i;
  const int32_t c = w->so.obj.word[1].i;
  if (c == 69) {
    z1cNodeEffect(o, 99, kZ1cFx4);
    z1cNodeEffect(o, 101, kZ1cFx4);
    // Bit 0x4 has to be clear for the two new effects to last, and raising 0x2 ends those z1cCore1
    // started, so one pair replaces the other.
    z1cStatus(o) = (z1cStatus(o) & ~kZ1cFx4) | kZ1cFx2;
  }
  if (c == 94) gsSndPlayCue(nullptr, "k2_Boss1_27", 0);
  if (gmBossIsMotionDone(o)) {
    z1cStatus(o) |= kGmBossPartDone;
    w->so.obj.word[1].i = 0;
  }
}

void z1cCoreBackToRest(GM_OBJ_WORK* o) {
  z1cStatus(o) |= kGmBossPartDone;
  gmBossPartSetState(o, 0);
}

void z1cCoreFlyDone(GM_OBJ_WORK* o) {
  if (gmBossWork(o)->moveLength == 0) z1cStatus(o) |= kGmBossPartDone;
}

constexpr uint32_t kZ1cStatusBusy = kZ1cFx1 | kZ1cFx2 | kZ1cFx4;

void z1cCore0(GM_OBJ_WORK* o) {
  z1cMotion(o, 2, 1);
  o->dispFlags &= ~kZ1cFacing;
  z1cTurnNow(o, 0);
  z1cStatus(o) = (z1cStatus(o) | kZ1cStatusBusy) & ~kGmBossPartDone;
  gmBossWork(o)->update = z1cCoreDone;
}
void z1cCore1(GM_OBJ_WORK* o) {
  z1cMotion(o, 0, 1);
  o->dispFlags |= kZ1cFacing;
  z1cTurnNow(o, kZ1cLeft);
  z1cStatus(o) = (z1cStatus(o) | kZ1cFx1 | kZ1cFx4) & ~kGmBossPartDone;
  // A raised 0x2 means this pair is not running, so it is started and the bit cleared below to
  // keep it alive. With the bit already clear the pair is taken as running and is not doubled.
  if (z1cStatus(o) & kZ1cFx2) {
    z1cNodeEffect(o, 98, kZ1cFx2);
    z1cNodeEffect(o, 101, kZ1cFx2);
  }
  z1cStatus(o) &= ~kZ1cFx2;
  gmBossWork(o)->update = z1cCoreFollowMove;
}
void z1cCore1Leave(GM_OBJ_WORK* o) { z1cStatus(o) |= kZ1cFx4; }
void z1cCore2(GM_OBJ_WORK* o) {
  z1cMotion(o, 0, 1);
  z1cStatus(o) = (z1cStatus(o) | kZ1cFx1 | kZ1cFx4 | kGmBossPartDone) & ~kZ1cFx2;
  gmBossWork(o)->update = nullptr;
}
void z1cCore3(GM_OBJ_WORK* o) {
  z1cMotion(o, 3, 0);
  z1cStatus(o) = (z1cStatus(o) | kZ1cFx1 | kZ1cFx4) & ~kGmBossPartDone;
  o->dispFlags ^= kZ1cFacing;
  o->word[1].i = 0;
  gmBossWork(o)->update = z1cCoreEntranceStep;
}
void z1cCore4(GM_OBJ_WORK* o) {
  z1cMotion(o, 0, 1);
  z1cTurn(o, 0, 60);
  z1cStatus(o) = (z1cStatus(o) | kZ1cStatusBusy) & ~kGmBossPartDone;
  gmBossWork(o)->update = z1cCoreAfterTurn;
}
void z1cCore5(GM_OBJ_WORK* o) {
  z1cMotion(o, 0, 1);
  z1cStatus(o) = (z1cStatus(o) | kZ1cStatusBusy) & ~kGmBossPartDone;
  gmBossWork(o)->update = z1cCoreFaceMove;
}
void z1cCore6(GM_OBJ_WORK* o) {
  z1cMotion(o, 2, 1);
  z1cStatus(o) = (z1cStatus(o) | kZ1cStatusBusy) & ~kGmBossPartDone;
  gmBossWork(o)->update = z1cCoreBackToRest;
}
void z1cCore7(GM_OBJ_WORK* o) {
  z1cMotion(o, 2, 1);
  z1cTurnNow(o, 0);
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  // Stops the core from taking hits. None of the states switches box[0] on again; that takes
  // another call of gmBossZone1CoreSetBoxes.
  so->box[0].flags &= ~kGmHitActive;
  so->box2[0].flags &= ~kGmHitActive;
  z1cStatus(o) = (z1cStatus(o) | kZ1cStatusBusy) & ~kGmBossPartDone;
  gmBossWork(o)->update = z1cCoreBackToRest;
}
void z1cCore8(GM_OBJ_WORK* o) {
  z1cMotion(o, 1, 1);
  o->dispFlags &= ~kZ1cFacing;
  z1cTurnNow(o, kZ1cRight);
  for (int32_t id : {78, 79}) gmBossZoneEffectUntil(gmBossZoneEffect(id, o, 0.0f, 0.0f, 32.0f), kZ1cFx1, 1);
  z1cNodeEffect(o, 98, kZ1cFx1);
  // The effects just made end on 0x1, so it is cleared here, while 0x2 and 0x4 are raised to end
  // those of earlier states. The other eight enter functions all raise 0x1, which ends this set.
  z1cStatus(o) = (z1cStatus(o) | kZ1cFx2 | kZ1cFx4) & ~(kGmBossPartDone | kZ1cFx1);
  gmBossSetLayerBlend(o);
  gmBossWork(o)->update = z1cCoreFlyDone;
}

constexpr GM_OBJ_FUNC kZ1cCoreEnter[9] = {z1cCore0, z1cCore1, z1cCore2, z1cCore3, z1cCore4,
                                          z1cCore5, z1cCore6, z1cCore7, z1cCore8};
constexpr GM_OBJ_FUNC kZ1cCoreLeave[9] = {nullptr, z1cCore1Leave, nullptr, nullptr, nullptr,
                                          nullptr, nullptr,       nullptr, nullptr};

// Only a player in the air passes, so someone standing on the ground against the core does no
// damage.
int z1cCoreAccept(GM_HIT_BOX*, GM_HIT_BOX* other) {
  const GM_OBJ_WORK* p = other ? other->owner : nullptr;
  return p && p->kind == kGmObjKindPlayer && !(p->moveFlags & kGmMoveGround) ? 1 : 0;
}

// A spark where a player glanced off the core from below or the side.
void z1cSpark(GM_OBJ_WORK* core, const GM_OBJ_WORK* player) {
  // From (core x, core y, -32) to (player x, player y, 0).
  const float dx = player->pos.x - core->pos.x, dy = player->pos.y - core->pos.y, dz = 32.0f;
  // The offset is scaled to 64 units from the core. With dx = 24 and dy = 0 the length is 40 and k
  // is 1.6, giving (38.4, 0, 51.2); as 38.4 exceeds 20, the effect is also turned by about 37
  // degrees.
  const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float k = len > 0.0f ? 64.0f / len : 0.0f;
  GM_EFF_WORK* e = gmBossZoneEffect(95, core, dx * k, dy * k, dz * k);
  if (!e) return;
  e->obj.flags |= kGmObjDefeated;
  if (std::fabs(dx * k) > 20.0f)
    e->inst.angle[1] = uint16_t(e->inst.angle[1] + uint16_t(qxRadToAngle(qxAtan2(dx, dz))));
}

void z1cCoreDamage(GM_HIT_BOX* box, GM_HIT_BOX* other) {
  GM_OBJ_WORK* core = box ? box->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!core || !po || po->kind != kGmObjKindPlayer || !gmBossPartOf(core)) return;
  GM_PLY_WORK* p = gmPlyWork(po);
  // The knock-back comes before the checks below, so the player bounces off even when the damage
  // is refused.
  gmBossKnockBackPlayer(p, &core->pos, 5.0f, 5.0f);
  const GM_OBJ_WORK* parent = gmObjGet(core->parent);
  if (parent && gmBossPartOf(const_cast<GM_OBJ_WORK*>(parent)) &&
      (gmBossPartStatus(const_cast<GM_OBJ_WORK*>(parent)) & kGmBossZone1BodyShield)) {
    gsSndPlayCue(nullptr, "k2_Boss1_01", 0);
    return;
  }
  // y grows downward, so this catches a player level with the core's centre or under it; only a
  // hit from above goes on.
  if (po->pos.y >= core->pos.y) {
    z1cSpark(core, po);
    gsSndPlayCue(nullptr, "k2_Boss1_01", 0);
    return;
  }
  const GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  // While player 1 is carried, a hit counts only in online play on a stage numbered below 28:
  // stage 27 online passes, stage 28 does not.
  if (p1 && (p1->status & kGmPlyStCarried) && !(gmStageNo < 28 && gmIsOnlinePlay())) return;
  gmBossPartOnDamage(box, other);
  gmBossZoneEffect(76, core, 0.0f, 0.0f, 32.0f);
  if (p->slot <= 1) gmGmkRumble(p->slot, 0x2000, 30.0f);
  gsSndPlayCue(nullptr, "Boss0_01", 0);
  if (p->status & kGmPlyStSuper) {
    z1cStatus(core) |= kGmBossZone1CoreSuper;
  } else {
    z1cStatus(core) &= ~kGmBossZone1CoreSuper;
  }
  // The super bit is rewritten by each counted hit before this test, because it decides whether
  // the final bit is enough. Without it, only the last-hit bit marks the stage as cleared.
  const uint32_t s = z1cStatus(core);
  if ((s & kGmBossZone1CoreLastHit) ||
      ((s & kGmBossZone1CoreSuper) && (s & kGmBossZone1CoreFinal))) {
    gsMarkStageKindCleared();
    gmBossTrophyEvent(2);
  }
}

// ---- cap ----

GM_BOSS_ZONE1_CAP_WORK* z1cCap(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS_ZONE1_CAP_WORK*>(o); }

void z1cCapTurn(GM_OBJ_WORK* o, int follow) {
  uint16_t target = 0;
  if (follow) {
    // The opposite of the parent's angle cancels its turn: 54613 gives 10923, and the two add up
    // to 65536, a full circle. Without a parent the target stays 0.
    if (const GM_OBJ_WORK* parent = gmObjGet(o->parent)) target = uint16_t(-int32_t(parent->angle[1]));
  }
  z1cTurn(o, target, 10);
  QX_MATRIX m;
  qxMatrixRotationY(&m, o->angle[1]);
  gmBossPartSetNodeMatrix(o, z1cCap(o)->overrideEntry, &m);
}

void z1cCapPlain(GM_OBJ_WORK* o) {
  z1cCapTurn(o, 0);
  z1cStatus(o) |= kGmBossPartDone;
}
void z1cCapFollow(GM_OBJ_WORK* o) {
  z1cCapTurn(o, 1);
  z1cStatus(o) |= kGmBossPartDone;
}
void z1cCapToIdle(GM_OBJ_WORK* o) {
  z1cCapTurn(o, 0);
  gmBossPartSetState(o, 1);
  z1cStatus(o) |= kGmBossPartDone;
}
void z1cCapAfterMotion(GM_OBJ_WORK* o) {
  z1cCapTurn(o, 0);
  if (!gmBossIsMotionDone(o)) return;
  gmBossPartSetState(o, 1);
  z1cStatus(o) = (z1cStatus(o) & ~kZ1cFx1) | kGmBossPartDone;
}
void z1cCapHold(GM_OBJ_WORK* o) {
  z1cCapTurn(o, 0);
  GM_BOSS_ZONE1_CAP_WORK* c = z1cCap(o);
  // A hold of 30 returns 29 times and ends on the 30th update. At 0 the first test keeps the count
  // from going negative, and the state ends at once.
  if (c->hold > 0 && --c->hold > 0) return;
  z1cStatus(o) = (z1cStatus(o) & ~kZ1cFx1) | kGmBossPartDone;
}

void z1cCapSet(GM_OBJ_WORK* o, uint32_t motion, int loop, GM_OBJ_FUNC update, bool clearDone, bool smoke) {
  gmBossSetMotion(motion, o, loop, 1);
  if (clearDone) z1cStatus(o) &= ~kGmBossPartDone;
  if (smoke) {
    // The sense is the reverse of the core's effects: this one lives while its bit is set, so the
    // bit goes up first.
    z1cStatus(o) |= kZ1cFx1;
    // The smoke stops once the cap's bit is clear again.
    gmBossZoneEffectUntil(gmBossZoneEffect(77, o, 0.0f, -24.0f, 0.0f), kZ1cFx1, 0);
  } else {
    z1cStatus(o) &= ~kZ1cFx1;
  }
  gmBossWork(o)->update = update;
}

void z1cCap0(GM_OBJ_WORK* o) {
  gmBossSetMotion(0, o, 0, 0);
  z1cStatus(o) &= ~kZ1cFx1;
  gmBossWork(o)->update = z1cCoreDone;
}
void z1cCap1(GM_OBJ_WORK* o) { z1cCapSet(o, 0, 1, z1cCapPlain, false, false); }
void z1cCap2(GM_OBJ_WORK* o) { z1cCapSet(o, 0, 1, z1cCapToIdle, true, false); }
void z1cCap3(GM_OBJ_WORK* o) { z1cCapSet(o, 7, 0, z1cCapAfterMotion, true, false); }
void z1cCap4(GM_OBJ_WORK* o) { z1cCapSet(o, 1, 0, z1cCapFollow, false, false); }
void z1cCap5(GM_OBJ_WORK* o) { z1cCapSet(o, 2, 1, z1cCapPlain, false, false); }
void z1cCap6(GM_OBJ_WORK* o) { z1cCapSet(o, 3, 0, z1cCapPlain, false, false); }
void z1cCap7(GM_OBJ_WORK* o) { z1cCapSet(o, 4, 1, z1cCapHold, true, true); }
void z1cCap8(GM_OBJ_WORK* o) { z1cCapSet(o, 5, 1, z1cCapPlain, true, true); }
void z1cCap9(GM_OBJ_WORK* o) {
  z1cCapSet(o, 6, 1, z1cCapPlain, true, true);
  gmBossSetLayerBlend(o);
}

constexpr GM_OBJ_FUNC kZ1cCapEnter[10] = {z1cCap0, z1cCap1, z1cCap2, z1cCap3, z1cCap4,
                                          z1cCap5, z1cCap6, z1cCap7, z1cCap8, z1cCap9};

}  // namespace

GM_OBJ_WORK* gmBossZone1CoreCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS_ZONE1_CORE_WORK), kZ1cPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  z1cCommon(o, 1, kZ1cCoreDisp);
  gmBossAttachMotion(1, o);
  GM_BOSS_ZONE1_CORE_WORK* c = z1cCore(o);
  const int32_t nodes[2] = {2, 10};
  int32_t entries[2] = {0, 0};
  gmBossPartAddNodeTable(o, entries, nodes, 2);
  c->capNode = entries[0];
  c->effectNode = entries[1];
  c->boss.states = GM_BOSS_PART_STATES{kZ1cCoreEnter, kZ1cCoreLeave, 9, 0};
  // Raised bits stand for no running effects, which lets the first entry into state 1 start its
  // pair.
  z1cStatus(o) |= kZ1cStatusBusy;
  return o;
}

GM_OBJ_WORK* gmBossZone1CapCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS_ZONE1_CAP_WORK), kZ1cPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  z1cCommon(o, 0, kZ1cCapDisp);
  gmBossAttachMotion(0, o);
  GM_BOSS_ZONE1_CAP_WORK* c = z1cCap(o);
  const int32_t nodes[1] = {3};
  gmBossPartAddNodeTable(o, &c->node, nodes, 1);
  gmBossPartInitNodeTable(o, &c->overrideEntry, nodes, 1);
  c->boss.states = GM_BOSS_PART_STATES{kZ1cCapEnter, nullptr, 10, 0};
  return o;
}

// Until this is called the core has neither its damage handler nor its contact handler. The box
// that takes hits is 64 units a side; the one that hurts is 24, reaching 16 up and 8 down, and
// lies wholly inside it, so a player can strike the first without touching the second.
void gmBossZone1CoreSetBoxes(GM_OBJ_WORK* core) {
  if (!gmBossPartOf(core)) return;
  GM_STAGE_OBJ_WORK* so = gmStageObj(core);
  GM_HIT_BOX* d = &so->box[0];
  gmHitBoxSet(d, -32, -32, 32, 32, -32, 32);
  d->flags |= kGmHitActive | kGmHitOnce;
  d->onDefence = z1cCoreDamage;
  d->accept = z1cCoreAccept;
  GM_HIT_BOX* c = &so->box[1];
  gmHitBoxSet(c, -12, -16, 12, 8, -12, 12);
  c->flags |= kGmHitActive | kGmHitOnce;
  c->strength = 3;
  c->onAttack = gmBossPartOnContact;
  gmStageObjSetHitSide(so, 0);
}
