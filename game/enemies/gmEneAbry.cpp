/*
 * Runs a floating enemy that patrols, and four arms on a ring around it that push out spikes when
 * it sees a player. The body goes from patrol to attack, pause, ring turn and recovery, then back
 * to patrol; at a limit it turns instead. The arms hold no timing of their own: each looks up the
 * body through its parent handle every frame and follows its attacking flag. Each arm in turn
 * raises a spike-out flag that its effects read, so control runs from body to arm to effect.
 * Patrol entry clears the attacking flag, and that makes the arms retract.
 */
#include "game/enemies/gmEneAbry.h"

#include "framework/gsSnd.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjSys.h"
#include "graphics/qxMath.h"

namespace {

constexpr int32_t kAbryRingNode = 1;
constexpr int32_t kAbryArmNode = 3;
// Angles are 16-bit with 65536 to a full turn, so 0xE001 is minus 0x1FFF: about 45 degrees to
// either side.
constexpr uint16_t kAbryYawLeft = 0x1FFF;
constexpr uint16_t kAbryYawRight = 0xE001;
constexpr int32_t kAbryYawStep = 0x111;
constexpr int32_t kAbryTurnFrames = 60;
// Arms 0 to 3 stand at 0, 270, 180 and 90 degrees, each rounded down to a whole unit.
constexpr uint16_t kAbryArmBase[4] = {0, 0xBFFF, 0x7FFF, 0x3FFF};
constexpr uint32_t kAbryHoldStill = kGmMoveNoMoveCb;
constexpr uint32_t kAbryNoLockOn = 0x8000;
constexpr float kAbrySpikeReach = 24.0f;
constexpr int32_t kAbryChargeFrames = 60;
// Lies above the low 16 bits, which hold the effect's row, so both fit in word 1.
constexpr int32_t kSpikeFollows = 0x10000;

GM_ENE_ABRY* abry(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_ABRY*>(o); }
GM_ENE_ABRY_ARM* arm(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_ABRY_ARM*>(o); }
// This word holds signal flags here, so gmEneSetLimits must not be used on this kind; its limits
// are floats in its own work.
uint32_t& abryFlags(GM_OBJ_WORK* o) { return o->word[kGmEneKindFlags].u; }

// Row-vector transforms: a point (with the translation) and a direction.
GM_VEC3 xformPoint(const KY_MATRIX& m, float x, float y, float z) {
  return GM_VEC3{x * m.m[0] + y * m.m[4] + z * m.m[8] + m.m[12], x * m.m[1] + y * m.m[5] + z * m.m[9] + m.m[13],
                 x * m.m[2] + y * m.m[6] + z * m.m[10] + m.m[14]};
}

void abryPatrol(GM_OBJ_WORK* o);
void abryTurn(GM_OBJ_WORK* o);
void abryAttack(GM_OBJ_WORK* o);
void abryPause(GM_OBJ_WORK* o);
void abryRingTurn(GM_OBJ_WORK* o);
void abryRecover(GM_OBJ_WORK* o);

// The one way back into patrol, from create, turn and recovery alike. Zeroing the counter restarts
// the search cooldown, so the body cannot notice a player for the next 60 frames.
void abryPatrolEnter(GM_OBJ_WORK* o) {
  GM_ENE_ABRY* a = abry(o);
  gmEneSetMotionLoop(o, 0);
  abryFlags(o) &= ~kGmEneAbryAttacking;
  // A body of mode 0 has no path, so after an attack it stays held still.
  if (a->mode != 0) o->moveFlags &= ~kAbryHoldStill;
  o->angle[1] = gmEneFacesLeft(o) ? kAbryYawLeft : kAbryYawRight;
  a->ringAngle = gmEneAbryRingSnap(a->ringAngle);
  a->counter = 0;
  o->main2 = abryPatrol;
}

bool abryAtLimit(GM_OBJ_WORK* o) {
  GM_ENE_ABRY* a = abry(o);
  switch (a->mode) {
    case 1:
      // Only the limit ahead is tested, so the one just turned away from cannot start another
      // turn. Mode 2 has no facing to go by and tests both ends.
      return gmEneFacesLeft(o) ? o->pos.x <= a->low : o->pos.x >= a->high;
    case 2:
      return o->pos.y > a->high || o->pos.y < a->low;
    default:
      return false;
  }
}

void abryPatrol(GM_OBJ_WORK* o) {
  GM_ENE_ABRY* a = abry(o);
  ++a->counter;
  // Sight is tested before the limit, so an attack wins when both fall on the same frame. A
  // sighting made during a turn keeps its flag and starts the attack on the first patrol frame.
  if (abryFlags(o) & kGmEneAbrySeen) {
    gmObjSetMotion(o, 1);
    gsSndPlayCue(o->cue, "Abry01", 0);
    o->moveFlags |= kAbryHoldStill;
    abryFlags(o) |= kGmEneAbryAttacking;
    o->main2 = abryAttack;
    return;
  }
  if (!abryAtLimit(o)) return;
  o->moveFlags |= kAbryHoldStill;
  a->timer = kAbryTurnFrames;
  o->main2 = abryTurn;
}

void abryTurn(GM_OBJ_WORK* o) {
  GM_ENE_ABRY* a = abry(o);
  ++a->counter;
  if (a->mode == 1) o->angle[1] = uint16_t(o->angle[1] + (gmEneFacesLeft(o) ? kAbryYawStep : -kAbryYawStep));
  // Decrementing before the test makes a timer of 60 last exactly 60 calls, the last of which also
  // reverses the movement.
  if (--a->timer > 0) return;
  if (a->mode == 1) {
    o->speed.x = -o->speed.x;
    gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
  } else if (a->mode == 2) {
    o->speed.y = -o->speed.y;
  }
  abryPatrolEnter(o);
}

void abryAttack(GM_OBJ_WORK* o) {
  ++abry(o)->counter;
  if (!gmEneMotionEnded(o)) return;
  gmEneSetMotionLoop(o, 0);
  // Added to what the last countdown left: 0 gives a pause of 24 frames, while the -1 left by a
  // ring turn of no frames gives 23.
  abry(o)->timer += 24;
  o->main2 = abryPause;
}

void abryPause(GM_OBJ_WORK* o) {
  GM_ENE_ABRY* a = abry(o);
  ++a->counter;
  if (--a->timer > 0) return;
  // The fraction is dropped: a turn time of 22.5 runs for 22 frames, and the snap on patrol entry
  // makes up the rest.
  a->timer = int32_t(a->turnTime);
  o->main2 = abryRingTurn;
}

// A turn time of no frames (or a negative ring turn) ends the turn at once.
void abryRingTurn(GM_OBJ_WORK* o) {
  GM_ENE_ABRY* a = abry(o);
  ++a->counter;
  if (abryFlags(o) & kGmEneAbryRingTurns) {
    // 182.04443 is 65536 / 360, turning degrees per frame into angle units: 4 degrees become 728.
    // Without the flag the state lasts just as long but the ring stands still.
    const int32_t step = int32_t(float(a->turnStep) * 182.04443f);
    a->ringAngle = uint16_t(a->ringAngle + (gmEneFacesLeft(o) ? -step : step));
  }
  if (--a->timer > 0) return;
  o->main2 = abryRecover;
}

void abryRecover(GM_OBJ_WORK* o) {
  // Players met during the attack keep setting this flag; clearing it here stops them from
  // starting another attack at once.
  abryFlags(o) &= ~kGmEneAbrySeen;
  gsSndStopCue(o->cue, 0);
  abryPatrolEnter(o);
}

void abrySearch(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = self->owner;
  GM_OBJ_WORK* p = other->owner;
  if (!o || !p || p->kind != kGmObjKindPlayer) return;
  GM_ENE_ABRY* a = abry(o);
  if (a->counter < a->searchCooldown) return;
  // The search box reaches to both sides, so the facing decides which half counts. A player at
  // exactly the same x is seen either way.
  if (gmEneFacesLeft(o) ? p->pos.x <= o->pos.x : p->pos.x >= o->pos.x) abryFlags(o) |= kGmEneAbrySeen;
}

// A co-op defeat leaves the arms at the same pause level as the body.
void abryHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  // The standard reaction has to run first, because the pause level tested below is the one it
  // leaves behind.
  gmStageObjHit(own, other);
  GM_OBJ_WORK* o = own->owner;
  if (o->pauseLevel != 2) return;
  for (GM_OBJ_HANDLE h : abry(o)->arms) {
    if (GM_OBJ_WORK* a = gmObjGet(h)) a->pauseLevel = 2;
  }
}

// --- arms ---

void armIdle(GM_OBJ_WORK* o);
void armSpikeOut(GM_OBJ_WORK* o);
void armSpikeHeld(GM_OBJ_WORK* o);

GM_OBJ_WORK* armBody(GM_OBJ_WORK* o) { return gmObjGet(o->parent); }
// A body that no longer exists counts as not attacking, so its arms go back to idle.
bool bodyAttacking(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* b = armBody(o);
  return b && (abryFlags(b) & kGmEneAbryAttacking);
}

// The arm's place on the ring: turned by its base angle and the ring's,
// 24 out from the ring's centre; the attack box at the spike's root.
void armPlace(GM_OBJ_WORK* o) {
  GM_ENE_ABRY_ARM* a = arm(o);
  GM_OBJ_WORK* b = armBody(o);
  if (!b) return;
  KY_MATRIX base, m;
  qxMatrixRotationZ(&base, a->baseAngle);
  // The arm's own angle and the ring's add up, so turning the ring carries the four arms round
  // together. The result is kept in armMatrix because the spike effects read it too.
  qxMatrixRotateZ(&m, &base, abry(b)->ringAngle);
  a->armMatrix = m;
  const GM_VEC3 c = gmEneNodePos(b, kAbryRingNode);
  const GM_VEC3 r = xformPoint(m, -a->radius, 0.0f, 0.0f);
  // y is subtracted because the matrix works in model y. With both angles 0 the arm stands 24 to
  // the left of the ring's centre.
  o->pos = GM_VEC3{c.x + r.x, c.y - r.y, c.z + r.z};
  if (o->model) o->model->postMatrix = m;
  const GM_VEC3 root = xformPoint(*gmSnmNode(&a->snm, kAbryArmNode), -10.0f, 0.0f, 0.0f);
  GM_HIT_BOX& box = a->e.so.box[kGmEneBoxAttack];
  // Box offsets are relative to the object, so its position is taken off the world point; root.y
  // is still in model y and is negated first.
  box.offset[0] = root.x - o->pos.x;
  box.offset[1] = -root.y - o->pos.y;
  box.offset[2] = root.z - o->pos.z;
}

void armIdleEnter(GM_OBJ_WORK* o) {
  gmEneSetMotionLoop(o, 2);
  abryFlags(o) &= ~kGmEneAbrySpikeOut;
  o->main2 = armIdle;
}

void armIdle(GM_OBJ_WORK* o) {
  armPlace(o);
  // An arm whose bit was not set in the placement flags stays idle through each attack.
  if (!(abryFlags(o) & kGmEneAbryArmed) || !bodyAttacking(o)) return;
  gmObjSetMotion(o, 3);
  abryFlags(o) |= kGmEneAbrySpikeOut;
  o->main2 = armSpikeOut;
}

void armSpikeOut(GM_OBJ_WORK* o) {
  armPlace(o);
  // Tested before the motion's end, so an attack that stops early retracts the spike at once
  // instead of letting the motion finish.
  if (!bodyAttacking(o)) {
    armIdleEnter(o);
    return;
  }
  if (!gmEneMotionEnded(o)) return;
  gmEneSetMotionLoop(o, 2);
  o->main2 = armSpikeHeld;
}

void armSpikeHeld(GM_OBJ_WORK* o) {
  armPlace(o);
  if (!bodyAttacking(o)) armIdleEnter(o);
}

// --- the spike's effects: rest (64), charge (65), spike (66), ornament (67) ---
// word 0: the spike's reach; word 1: the effect's row, and bit 0x10000 once
// it has handed over and only follows; word 2: frames of the charge.

void spikeStep(GM_OBJ_WORK* eff);

// The words are set afresh, so each effect starts with no reach and no charge; its row is kept in
// word 1 for spikeStep to choose its behaviour by.
GM_EFF_WORK* spikeSpawn(int32_t id, GM_OBJ_WORK* armObj) {
  GM_EFF_WORK* eff = gmEffSpawnExt(id, armObj);
  if (!eff) return nullptr;
  GM_OBJ_WORK* s = &eff->obj;
  gmEneShotBoxes(s, 6, 3, -4, -4, 4, 4);
  s->flags &= ~kGmObjDefeated;
  s->word[0].f = 0.0f;
  s->word[1].i = id;
  s->word[2].i = 0;
  s->main2 = spikeStep;
  return eff;
}

// The old effect is told to stop but lives on until its display ends, still following the arm. The
// bit set last keeps it from spawning a successor on every one of those frames.
void spikeHandOver(GM_OBJ_WORK* eff, int32_t next, GM_OBJ_WORK* armObj) {
  spikeSpawn(next, armObj);
  gmObjEffectStop(eff);
  eff->word[1].i |= kSpikeFollows;
}

void spikeStep(GM_OBJ_WORK* eff) {
  GM_OBJ_WORK* a = gmObjGet(eff->parent);
  if (!a) {
    eff->flags |= kGmObjKill;
    return;
  }
  const int32_t id = eff->word[1].i & 0xFFFF;
  const bool follows = (eff->word[1].i & kSpikeFollows) != 0;
  const KY_MATRIX& am = arm(a)->armMatrix;
  const GM_VEC3 root = gmEneNodePos(a, kAbryArmNode);
  const bool out = (abryFlags(a) & kGmEneAbrySpikeOut) != 0;
  if (id == 67) {
    const GM_VEC3 d = xformPoint(am, -8.0f, 0.0f, 0.0f);
    // Taking the matrix's translation off leaves a pure direction, so the ornament sits 8 units
    // along the arm from the node however the ring is turned.
    eff->pos = GM_VEC3{root.x + d.x - am.m[12], root.y - (d.y - am.m[13]), root.z + d.z - am.m[14]};
    if (out && !follows) {
      gmObjEffectStop(eff);
      eff->word[1].i |= kSpikeFollows;
    }
  } else {
    eff->pos = root;
    // The hit box lies 10 units plus the reach along the arm: 10 while the reach is 0, 34 at the
    // full 24.
    const GM_VEC3 tip = xformPoint(am, -eff->word[0].f - 10.0f, 0.0f, 0.0f);
    if (eff->boxes && eff->boxCount >= 2) {
      eff->boxes[1].offset[0] = tip.x - am.m[12];
      eff->boxes[1].offset[1] = -(tip.y - am.m[13]);
    }
    if (!follows) {
      if (id == 64 && out) {
        spikeHandOver(eff, 65, a);
      } else if (id == 65 && ++eff->word[2].i >= kAbryChargeFrames) {
        spikeHandOver(eff, 66, a);
      } else if (id == 66) {
        // The spike grows one unit a frame and holds at 24.
        eff->word[0].f = eff->word[0].f + 1.0f > kAbrySpikeReach ? kAbrySpikeReach : eff->word[0].f + 1.0f;
        if (!out) spikeHandOver(eff, 64, a);
      }
    }
  }
  if (eff->dispFlags & kGmDispEnded) eff->flags |= kGmObjKill;
}

const GM_ENE_STATE_NAME kAbryStates[] = {
    {abryPatrol, "AbryPatrol"},     {abryTurn, "AbryTurn"},     {abryAttack, "AbryAttack"},
    {abryPause, "AbryPause"},       {abryRingTurn, "AbryRingTurn"}, {abryRecover, "AbryRecover"},
    {armIdle, "AbryArmIdle"},       {armSpikeOut, "AbryArmSpikeOut"}, {armSpikeHeld, "AbryArmSpikeHeld"}};

}  // namespace

// Rounds to the nearest quarter turn and absorbs what whole-frame steps leave over. 22 steps of
// 728 make 16016, which becomes 0x3FFF; turned the other way it is 49520, which becomes 0xBFFF.
// Angles from 0xDFFF up wrap to 0.
uint16_t gmEneAbryRingSnap(uint16_t angle) {
  if (angle <= 8190) return 0;
  if (angle < 0x5FFF) return 0x3FFF;
  if (angle < 0x9FFF) return 0x7FFF;
  if (angle < 0xDFFF) return 0xBFFF;
  return 0;
}

GM_OBJ_WORK* gmEneAbryCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kAbryStates, 9);
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_ABRY), {kGmEneAbryMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_ABRY* a = abry(o);
  const GM_ENE_PARAMS p = gmEneParams(rec);
  const bool vertical = rec && rec->type == kGmEneAbryVerticalType;
  gmEneSetFacesLeft(o, !(p.flags & 0x20));
  if (p.flags & 0x10) abryFlags(o) |= kGmEneAbryRingTurns;
  const int16_t w = (p.flags & 0x40) ? 224 : 128;
  int32_t ringDeg = 0;
  int32_t length = 0;
  // The two placements read the same four bytes in a different order: vertical ones give the ring
  // turn first and then the path, horizontal ones the path first.
  if (vertical) {
    ringDeg = p.p0 * 90;
    a->low = y + float(p.p1);
    a->turnStep = p.p2;
    length = p.p3;
  } else {
    a->low = x + float(p.p0);
    ringDeg = p.p1 * 90;
    length = p.p2;
    a->turnStep = p.p3;
  }
  a->high = a->low + float(length);
  // One quarter turn at 4 degrees a frame gives 90 / 4 = 22.5 frames. A step of 0 avoids the
  // division and waits as many frames as there are degrees.
  a->turnTime = a->turnStep ? float(ringDeg) / float(a->turnStep) : float(ringDeg);
  a->mode = length == 0 ? 0 : (vertical ? 2 : 1);
  if (a->mode == 1) o->speed.x = gmEneFacesLeft(o) ? -1.0f : 1.0f;
  if (a->mode == 2) o->speed.y = 1.0f;
  a->searchCooldown = 60;
  gmEneBoxOn(o, kGmEneBoxAttack, -4, -4, 4, 4);
  gmEneBoxOn(o, kGmEneBoxBody, -8, -8, 8, 8);
  e->so.box[kGmEneBoxBody].onDefence = abryHit;
  gmEneBoxOn(o, kGmEneBoxSearch, int16_t(-w), -64, w, 64);
  e->so.box[kGmEneBoxSearch].onDefence = abrySearch;
  gmEneSnmInit(o, &a->snm, 1);
  gmEneNodePos(o, kAbryRingNode);
  for (int32_t i = 0; i < 4; ++i) {
    // The arms get the body's own flags and parameters; the low four flag bits then decide which
    // of them are armed.
    const uint8_t param[4] = {uint8_t(p.p0), uint8_t(p.p1), p.p2, p.p3};
    GM_OBJ_WORK* armObj = gmEvtSpawnObj(kGmEneAbryArmType, x, y, p.flags, param, i);
    if (!armObj) continue;
    // The parent is set after the arm's create has returned, so that create must not rely on
    // finding its body.
    armObj->parent = gmObjHandle(o);
    a->arms[i] = gmObjHandle(armObj);
  }
  gmObjSoundRenew(o);
  abryPatrolEnter(o);
  return o;
}

GM_OBJ_WORK* gmEneAbryArmCreate(GM_EVT_REC* rec, float x, float y, int32_t index) {
  gmEneStateNamesAdd(kAbryStates, 9);
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_ABRY_ARM), {kGmEneAbryMotionSlot, 1});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_ABRY_ARM* a = arm(o);
  o->flags |= kGmObjNoCull;
  o->dispFlags |= 0x400000 | kGmDispPostMatrix;
  e->so.stageFlags |= kAbryNoLockOn;
  a->radius = 24.0f;
  // The mask keeps the index within the four entries of kAbryArmBase.
  a->index = index & 3;
  a->baseAngle = kAbryArmBase[a->index];
  qxMatrixIdentity(&a->armMatrix);
  const uint16_t flags = rec ? rec->flags : 0;
  // Placement flags of 5, for example, arm numbers 0 and 2.
  if (flags & (1u << a->index)) abryFlags(o) |= kGmEneAbryArmed;
  gmEneBoxOn(o, kGmEneBoxAttack, -4, -4, 4, 4);
  gmEneSnmInit(o, &a->snm, 1);
  gmEneNodePos(o, kAbryArmNode);
  armIdleEnter(o);
  spikeSpawn(64, o);
  // The ornament bypasses spikeSpawn, so it gets no attack box or hit masks from here; it needs
  // only its row and the step function.
  if (GM_EFF_WORK* orn = gmEffSpawnExt(67, o)) {
    orn->obj.word[1].i = 67;
    orn->obj.main2 = spikeStep;
  }
  return o;
}
