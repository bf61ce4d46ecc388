/*
 * Builds the spike rows of a stage in two families, zone and classic, taking the family from the
 * stage number and the direction from the event type. A spike's create sets up its solid, attack
 * box and model and spawns part objects that get a direction and a parent link. Retracting spikes
 * run as a chain of main2 steps, wait, move, end and back to wait, where state names the next move
 * and counter serves both the wait and the move. Their harm goes through kGmObjDefeated, while a
 * fixed upward spike switches its attack box instead.
 */
#include "game/gimmicks/machinery/gmGmkSpike.h"

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmStageHooks.h"

namespace {

constexpr uint32_t kSpikeZoneFirst = 445;
constexpr uint32_t kSpikeClassicFirst = 84;
// Nine moves of 4 units make the 36 of kSpikeZoneIn, so the three must change together, or the
// slide stops short or idles against its clamp.
constexpr int32_t kSpikeZoneMoves = 9;      // frames of a zone spike's move
constexpr float kSpikeZoneStep = 4.0f;      // units a frame
constexpr float kSpikeZoneIn = 36.0f;
// Matched by the literal 1/6 scale step in spikeClassicMove: six steps cover the whole scale.
constexpr int32_t kSpikeClassicMoves = 6;
constexpr uint32_t kSpikeHitOnce = kGmHitActive | kGmHitOnce;
constexpr uint32_t kSpikeDepthSort = 0x400000;
constexpr uint32_t kSpikeStageNoCarry = 0x4000;

// By family type id - first id (zone 445..450, classic 84..89).
constexpr uint16_t kSpikeDirections[6] = {kGmGmkSpikeUp,   kGmGmkSpikeLeft,       kGmGmkSpikeDown,
                                          kGmGmkSpikeRight, kGmGmkSpikeRetractUp, kGmGmkSpikeRetractDown};

struct SpikeRect {
  int16_t a, b, c, d;
};
// Solids as width, height, left, top; attack boxes as x low, y low, x high,
// y high; by direction, zone then classic.
constexpr SpikeRect kSpikeSolid[2][6] = {
    {{32, 30, -16, -32}, {40, 30, -36, -16}, {32, 32, -16, 0}, {40, 28, -4, -16}, {32, 32, -16, -32}, {32, 32, -16, 0}},
    {{24, 30, -8, -32}, {40, 30, -36, -16}, {32, 32, -16, 0}, {40, 28, -4, -16}, {24, 32, -8, -32}, {32, 32, -16, 0}},
};
// For up, left and right the box reaches one unit past the solid's pointing side, y -33 against a
// top of -32 for up, so it can meet a body that the solid holds outside.
constexpr SpikeRect kSpikeBox[2][6] = {
    {{-15, -33, 15, -8}, {-37, -8, -8, 4}, {-12, 8, 12, 32}, {8, -6, 37, 4}, {-15, -33, 15, -8}, {-14, 2, 14, 32}},
    {{-8, -33, 15, -8}, {-37, -8, -8, 4}, {-12, 8, 12, 32}, {8, -6, 37, 4}, {-8, -33, 15, -8}, {-14, 2, 14, 32}},
};

// The classic copies' offsets by direction group (0 and 4 / 2 and 5 along x;
// 1 and 3 along y).
constexpr float kSpikeRowOffsets[5] = {0.0f, -10.0f, 10.0f, -5.0f, 5.0f};
bool spikeAlongY(uint16_t dir) { return dir == kGmGmkSpikeLeft || dir == kGmGmkSpikeRight; }
// i runs from 0 to 4. The sign change along y only swaps the places of the mirrored pairs.
GM_VEC3 spikeCopyOffset(uint16_t dir, int i) {
  return spikeAlongY(dir) ? GM_VEC3{0.0f, -kSpikeRowOffsets[i], 0.0f} : GM_VEC3{kSpikeRowOffsets[i], 0.0f, 0.0f};
}

GM_GMK_LIGHT spikeLight;

GM_GMK_SPIKE* spikeOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_SPIKE>(o); }
bool spikeClassic() { return gmStageIsCampaign(gmStageNo); }
// Relies on the two retracting directions having the highest values of the enum.
bool spikeRetracts(uint16_t dir) { return dir >= kGmGmkSpikeRetractUp; }

// Harm is the reverse of kGmObjDefeated, so switching it on clears the flag. The retracting steps
// call this; the fixed spikes leave the flag alone.
void spikeHarmful(GM_OBJ_WORK* o, bool on) {
  if (on) {
    o->flags &= ~kGmObjDefeated;
  } else {
    o->flags |= kGmObjDefeated;
  }
}

// A player of slot 0 or 1 stands on the spike (its ride link names it).
bool spikeRiddenByPlayer(const GM_OBJ_WORK* o) {
  for (GM_OBJ_WORK* p : gmPlayerObjects) {
    // The ride link is a handle, so it is resolved first and then compared with this object; an
    // empty player slot is skipped.
    if (p && gmObjGet(p->rideOn) == o) return true;
  }
  return false;
}

// The classic test by the solid's top rider: -1 none (or riding something
// else), 1 a player riding it, 0 another rider.
int spikeClassicRider(GM_GMK_SPIKE* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  GM_OBJ_WORK* r = gmObjGet(w->so.solid.rider);
  if (!r || gmObjGet(r->rideOn) != o) return -1;
  return r->kind == kGmObjKindPlayer ? 1 : 0;
}

// Attaches model n of the shared set, with own as the storage inside the work. The callers use 0
// for the spike, 1 for the zone base or the classic layer, and 2 for the classic base.
GM_MODEL* spikeAttach(GM_OBJ_WORK* o, GM_MODEL* own, int32_t n) {
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkSpikeModelSlot, &count);
  return gmGmkAttachModel(o, own, set, count, n, -1);
}

// The common start of spikes and parts alike. It sets up no solid or attack box, which is left to
// spikeSolidAndBox for the spikes alone. The result is null when no work could be made, so callers
// test it before they touch w.
GM_GMK_SPIKE* spikeMake(GM_EVT_REC* rec, float x, float y, uint16_t dir, int32_t model, uint32_t objSet = 0) {
  GM_GMK_CREATE c;
  c.moveSet |= kGmMoveGround;
  c.dispSet = kSpikeDepthSort;
  c.objSet = objSet;
  GM_GMK_SPIKE* w = gmGmkCreate<GM_GMK_SPIKE>(rec, x, y, c);
  if (!w) return nullptr;
  w->direction = dir;
  spikeAttach(&w->so.obj, &w->model, model);
  return w;
}

// The solid and the attack box of the direction, from the family's tables.
void spikeSolidAndBox(GM_GMK_SPIKE* w, int family) {
  GM_STAGE_OBJ_WORK* so = &w->so;
  // direction indexes both tables, so it must be 0 to 5 and already have its final value here.
  const SpikeRect& s = kSpikeSolid[family][w->direction];
  so->solid.owner = &so->obj;
  so->solid.width = uint16_t(s.a);
  so->solid.height = uint16_t(s.b);
  so->solid.boxLeft = s.c;
  so->solid.boxTop = s.d;
  // A fixed direction counts quarter turns of 0x4000, so right, 3, gives 0xC000. A retracting one
  // takes off 4 and counts half turns: 4 gives 0 and 5 gives 0x8000, the same as down.
  so->solid.baseAngle =
      spikeRetracts(w->direction) ? uint16_t((w->direction - 4) * 0x8000) : uint16_t(w->direction * 0x4000);
  gmGmkSolidBlock(&so->solid);
  const SpikeRect& b = kSpikeBox[family][w->direction];
  GM_HIT_BOX& box = so->box[1];
  gmHitBoxSet(&box, b.a, b.b, b.c, b.d, -500, 500);
  box.flags |= kSpikeHitOnce;
}

// Places the part at the spike's own position and hands it the direction as the last argument.
// Without a record it passes flags 0 and four zero bytes, static so that the pointer outlives the
// call. If the part cannot be made, the spike goes on without it.
void spikeSpawnPart(GM_GMK_SPIKE* w, uint32_t type) {
  const GM_STAGE_OBJ_WORK* so = &w->so;
  static const uint8_t kNone[4] = {};
  const GM_EVT_REC* rec = so->rec;
  GM_OBJ_WORK* part =
      gmEvtSpawnObj(type, so->obj.pos.x, so->obj.pos.y, rec ? rec->flags : 0, rec ? rec->param : kNone, w->direction);
  if (part) part->parent = so->obj.handle;
}

// Turns the opposite way to the solid's base angle: left, 1, gives 0xC000 here but 0x4000 there.
// The cast wraps the negative product into 16 bits.
uint16_t spikeDrawAngle(uint16_t dir) {
  if (dir == kGmGmkSpikeRetractDown) return 0x8000;
  if (dir == kGmGmkSpikeRetractUp) return 0;
  return uint16_t(dir * -0x4000);
}

// Draws the object's model at the given offset.
void spikeDrawAt(GM_OBJ_WORK* o, const GM_VEC3& off) {
  // The offset is added to what drawOffset already holds and the old value is put back, so copies
  // drawn one after another do not add up.
  const GM_VEC3 kept = o->drawOffset;
  o->drawOffset = GM_VEC3{kept.x + off.x, kept.y + off.y, kept.z + off.z};
  gmObjDraw(o);
  o->drawOffset = kept;
}

// ---- zone spikes ----

void spikeZoneDraw(GM_OBJ_WORK* o) {
  GM_GMK_SPIKE* w = spikeOf(o);
  o->angle[2] = spikeDrawAngle(w->direction);
  // Only the drawing slides, while pos stays put. y grows downward, so an offset of 36 draws the
  // upward spike 36 units lower and the downward one 36 units higher.
  const float dy = w->direction == kGmGmkSpikeRetractUp     ? w->offset
                   : w->direction == kGmGmkSpikeRetractDown ? -w->offset
                                                            : 0.0f;
  spikeDrawAt(o, GM_VEC3{0.0f, dy, 0.0f});
}

// For the upward spike the attack boxes are active only while a player rides it, so a touch from
// the side finds them off. The other directions return early and keep the flags they were created
// with.
void spikeZoneMain(GM_OBJ_WORK* o) {
  GM_GMK_SPIKE* w = spikeOf(o);
  if (w->direction != kGmGmkSpikeUp) return;
  const bool on = spikeRiddenByPlayer(o);
  for (GM_HIT_BOX* b : {&w->so.box[1], &w->so.box2[1]}) {
    if (on) {
      b->flags |= kGmHitActive;
    } else {
      b->flags &= ~kGmHitActive;
    }
  }
}

// Direction 4 is harmful exactly while a player rides it. For direction 5 this does nothing, so
// the steps set its harm themselves.
void spikeZoneRiderTest(GM_GMK_SPIKE* w) {
  if (w->direction == kGmGmkSpikeRetractUp) spikeHarmful(&w->so.obj, spikeRiddenByPlayer(&w->so.obj));
}

// Works from offset alone, so repeating it changes nothing. With height 32 the upward top goes
// from -32 at offset 0 to 4 at 36, and the downward one from 0 to -36; at offset 0 both equal the
// table.
void spikeZoneSolidStep(GM_GMK_SPIKE* w) {
  GM_SOLID& s = w->so.solid;
  if (w->direction == kGmGmkSpikeRetractUp) {
    s.boxTop = int16_t(int32_t(w->offset - float(s.height)));
  } else {
    s.boxTop = int16_t(int32_t(32.0f - (w->offset + float(s.height))));
  }
}

void spikeZoneWait(GM_OBJ_WORK* o);

// state still names the move just finished, so harm is settled before the flip: after going in, 0,
// the spike is harmless, and after coming out, 1, the downward one is harmful again. The cue tests
// the flipped value and so plays once the spike has gone in.
void spikeZoneEnd(GM_OBJ_WORK* o) {
  GM_GMK_SPIKE* w = spikeOf(o);
  if (w->state == 0) {
    spikeHarmful(o, false);
  } else if (w->direction == kGmGmkSpikeRetractDown) {
    spikeHarmful(o, true);
  }
  w->state ^= 1;
  if (w->state == 1) gsSndPlayCue(gsSndDefaultCue(), "Spine", 0);
  if (w->solidStep & kGmGmkSpikeStepOn) spikeZoneSolidStep(w);
  o->main2 = spikeZoneWait;
}

// counter runs from 0 to 8 for the nine steps; the tenth call moves nothing, resets it for the
// coming wait and hands over to spikeZoneEnd.
void spikeZoneMove(GM_OBJ_WORK* o) {
  GM_GMK_SPIKE* w = spikeOf(o);
  if (w->counter >= kSpikeZoneMoves) {
    w->counter = 0;
    o->main2 = spikeZoneEnd;
    return;
  }
  // Must come before the rider test below, which may switch harm on again for the upward spike.
  // The downward one stays harmless for the whole slide.
  spikeHarmful(o, false);
  w->offset += w->state == 0 ? kSpikeZoneStep : -kSpikeZoneStep;
  if (w->offset < 0.0f) w->offset = 0.0f;
  if (w->offset > kSpikeZoneIn) w->offset = kSpikeZoneIn;
  if (w->solidStep & kGmGmkSpikeStepOn) spikeZoneSolidStep(w);
  spikeZoneRiderTest(w);
  w->counter += 1;
}

// Called at the end of a wait to start the next move. After the first one, a half cycle takes 72
// calls: 61 in the wait, the last of which toggles, 10 in the move and 1 in the end.
void spikeZoneToggle(GM_GMK_SPIKE* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  if (w->state == 1) {
    spikeHarmful(o, false);
    w->solidStep |= kGmGmkSpikeStepOn | kGmGmkSpikeStepShrink;
  } else {
    w->solidStep |= w->firstCycle ? (kGmGmkSpikeStepOn | kGmGmkSpikeStepShrink) : (kGmGmkSpikeStepOn | kGmGmkSpikeStepGrow);
  }
  if (w->firstCycle) {
    // The first toggle only arms the solid step: the move ends at once and
    // the spike stays out.
    if (w->direction == kGmGmkSpikeRetractUp) spikeHarmful(o, false);
    // With state 1, spikeZoneEnd flips it to 0, and so the next toggle is the one that sends the
    // spike in.
    w->state = 1;
    w->counter = kSpikeZoneMoves;
    w->firstCycle = 0;
  }
  w->so.solid.flags &= ~kGmSolidDisabled;
  spikeZoneRiderTest(w);
  o->main2 = spikeZoneMove;
}

// Counts up to kGmGmkSpikeWait and then toggles. The first wait starts at -30 and so takes 90
// counts instead of 60.
void spikeZoneWait(GM_OBJ_WORK* o) {
  GM_GMK_SPIKE* w = spikeOf(o);
  spikeZoneRiderTest(w);
  if (w->counter < kGmGmkSpikeWait) {
    w->counter += 1;
  } else {
    w->counter = 0;
    spikeZoneToggle(w);
  }
  // The zone steps never clear kGmGmkSpikeStepOn, so from the first toggle on the solid is set
  // from offset during waits too.
  if (w->solidStep & kGmGmkSpikeStepOn) spikeZoneSolidStep(w);
}

GM_OBJ_WORK* spikeZoneCreate(GM_EVT_REC* rec, float x, float y, uint16_t dir) {
  GM_GMK_SPIKE* w = spikeMake(rec, x, y, dir, 0);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  // Spawned before the turn below, so the base is given the direction of the type itself, along
  // with the record's flags.
  spikeSpawnPart(w, kGmGmkSpikeZoneBaseType);
  o->draw = spikeZoneDraw;
  // Only the low two bits turn the spike: left, 1, with a turn of 3 gives (1 + 3) & 3 = 0, up.
  const uint32_t r = rec ? rec->flags & 3u : 0u;
  // A turned spike takes the tables of the direction it ends up pointing
  // in, so its solid and box are already turned.
  if (r) w->direction = uint16_t((w->direction + r) & 3u);
  o->pos.z = gmDepthEntry(4) - 1.0f;
  spikeSolidAndBox(w, 0);
  gmStageObjSetHitSide(&w->so, 0);
  w->so.stageFlags |= kSpikeStageNoCarry;
  o->main2 = spikeZoneMain;
  return o;
}

// Starts harmless through kGmObjDefeated. The downward spike is made harmful at the end, while the
// upward one leaves that to the rider test in its first wait.
GM_OBJ_WORK* spikeZoneRetractCreate(GM_EVT_REC* rec, float x, float y, uint16_t dir) {
  GM_GMK_SPIKE* w = spikeMake(rec, x, y, dir, 0, kGmObjDefeated);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  spikeSpawnPart(w, kGmGmkSpikeZoneBaseType);
  o->draw = spikeZoneDraw;
  o->pos.z = gmDepthEntry(2);
  spikeSolidAndBox(w, 0);
  w->so.solid.flags &= ~kGmSolidDisabled;
  w->so.stageFlags |= kSpikeStageNoCarry;
  w->state = 0;
  w->firstCycle = 1;
  w->counter = kGmGmkSpikeFirstCount;
  o->main2 = spikeZoneWait;
  if (dir == kGmGmkSpikeRetractDown) spikeHarmful(o, true);
  return o;
}

// Sets the depth again on each draw, so a pos.z written elsewhere does not last.
void spikeZoneBaseDraw(GM_OBJ_WORK* o) {
  const uint16_t dir = spikeOf(o)->direction;
  o->pos.z = spikeRetracts(dir) ? gmDepthEntry(2) : gmDepthEntry(4);
  o->angle[2] = spikeDrawAngle(dir);
  gmObjDraw(o);
}

GM_OBJ_WORK* spikeZoneBaseCreate(GM_EVT_REC* rec, float x, float y, uint16_t dir) {
  GM_GMK_SPIKE* w = spikeMake(rec, x, y, dir, 1, kGmObjNoCull | kGmObjDefeated);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  o->pos.z = gmDepthEntry(2);
  o->main2 = gmObjNop;
  o->draw = spikeZoneBaseDraw;
  return o;
}

// ---- classic spikes ----

void spikeClassicDraw(GM_OBJ_WORK* o) {
  const uint16_t dir = spikeOf(o)->direction;
  o->angle[2] = spikeDrawAngle(dir);
  // These are the copies at 0, -10 and 10; the layer object fills the gaps with those at -5 and 5.
  for (int i = 0; i < 3; ++i) spikeDrawAt(o, spikeCopyOffset(dir, i));
}

// A rider that is not a player gives 0 and leaves the attack box as it was; only no rider or a
// player changes it.
void spikeClassicMain(GM_OBJ_WORK* o) {
  GM_GMK_SPIKE* w = spikeOf(o);
  if (w->direction != kGmGmkSpikeUp) return;
  const int rider = spikeClassicRider(w);
  if (rider < 0) {
    w->so.box[1].flags &= ~kGmHitActive;
  } else if (rider > 0) {
    w->so.box[1].flags |= kGmHitActive;
  }
}

void spikeClassicRiderTest(GM_GMK_SPIKE* w) {
  const int rider = spikeClassicRider(w);
  if (rider < 0) {
    spikeHarmful(&w->so.obj, false);
  } else if (rider > 0) {
    spikeHarmful(&w->so.obj, true);
  }
}

// Direction 4 hurts only a rider; the others hurt on any contact.
void spikeClassicArm(GM_GMK_SPIKE* w) {
  if (w->direction == kGmGmkSpikeRetractUp) {
    spikeClassicRiderTest(w);
  } else {
    spikeHarmful(&w->so.obj, true);
  }
}

// Takes 3 off the height or adds 4 on each call. Shrinking from 32 passes 2 and falls below 0 on
// the eleventh call, which sets 0 and clears the flags; growing from 0 reaches 32 on the eighth
// and clears them on the ninth. Both finish before the next toggle, which only adds flags, so the
// two directions never run together.
void spikeClassicSolidStep(GM_GMK_SPIKE* w) {
  GM_SOLID& s = w->so.solid;
  int32_t h = s.height;
  if (w->solidStep & kGmGmkSpikeStepShrink) {
    h -= 3;
    if (h < 0) {
      h = 0;
      w->solidStep &= ~(kGmGmkSpikeStepOn | kGmGmkSpikeStepShrink);
    }
  }
  if (w->solidStep & kGmGmkSpikeStepGrow) {
    h += 4;
    if (h > 32) {
      h = 32;
      w->solidStep &= ~(kGmGmkSpikeStepOn | kGmGmkSpikeStepGrow);
    }
  }
  s.height = uint16_t(h);
  // Keeps the edge at the base in place: a height of 20 puts the top at -20 for the upward spike
  // and at 0 for the downward one.
  s.boxTop = int16_t(w->direction == kGmGmkSpikeRetractUp ? -h : 0);
}

void spikeClassicWait(GM_OBJ_WORK* o);

void spikeClassicEnd(GM_OBJ_WORK* o) {
  GM_GMK_SPIKE* w = spikeOf(o);
  // Read before the flip, so 1 means the spike has just shrunk away and must stop hurting.
  if (w->state == 1) spikeHarmful(o, false);
  w->state ^= 1;
  if (w->state == 1) gsSndPlayCue(gsSndDefaultCue(), "Spine", 0);
  if (w->solidStep & kGmGmkSpikeStepOn) spikeClassicSolidStep(w);
  o->main2 = spikeClassicWait;
}

// Six calls change the scale and the seventh hands over to spikeClassicEnd. Growth starts from
// 0.0625, so its last step would give 1.0625 and is held at 1.
void spikeClassicMove(GM_OBJ_WORK* o) {
  GM_GMK_SPIKE* w = spikeOf(o);
  if (w->counter >= kSpikeClassicMoves) {
    w->counter = 0;
    o->main2 = spikeClassicEnd;
    return;
  }
  // Cleared first because the rider test leaves the flag alone for a rider that is not a player,
  // and an earlier harmful setting would otherwise stay.
  spikeHarmful(o, false);
  float s = o->scale.y + (w->state == 0 ? 1.0f / 6.0f : -1.0f / 6.0f);
  o->scale.y = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
  if (w->solidStep & kGmGmkSpikeStepOn) spikeClassicSolidStep(w);
  spikeClassicArm(w);
  w->counter += 1;
}

void spikeClassicToggle(GM_GMK_SPIKE* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  if (w->state == 1) {
    spikeHarmful(o, false);
    w->solidStep |= kGmGmkSpikeStepOn | kGmGmkSpikeStepShrink;
  } else if (w->firstCycle) {
    w->solidStep |= kGmGmkSpikeStepOn | kGmGmkSpikeStepShrink;
  } else {
    o->scale.y = 0.0625f;
    w->solidStep |= kGmGmkSpikeStepOn | kGmGmkSpikeStepGrow;
  }
  if (w->firstCycle) {
    // The first move goes in.
    spikeHarmful(o, false);
    // Set before the move starts, since spikeClassicMove takes its sign from state: 1 shrinks the
    // spike from the full scale it was created with.
    w->state = 1;
    w->firstCycle = 0;
  }
  w->so.solid.flags &= ~kGmSolidDisabled;
  spikeClassicArm(w);
  o->main2 = spikeClassicMove;
}

void spikeClassicWait(GM_OBJ_WORK* o) {
  GM_GMK_SPIKE* w = spikeOf(o);
  if (w->direction == kGmGmkSpikeRetractUp) spikeClassicRiderTest(w);
  if (w->counter < kGmGmkSpikeWait) {
    w->counter += 1;
  } else {
    w->counter = 0;
    spikeClassicToggle(w);
  }
  // Also runs in the call that toggles, so the solid takes its first step one call before
  // spikeClassicMove changes the scale.
  if (w->solidStep & kGmGmkSpikeStepOn) spikeClassicSolidStep(w);
}

// Leaves main2 to the caller, which picks the fixed or the retracting behaviour.
GM_GMK_SPIKE* spikeClassicMake(GM_EVT_REC* rec, float x, float y, uint16_t dir, uint32_t objSet) {
  GM_GMK_SPIKE* w = spikeMake(rec, x, y, dir, 0, objSet);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  o->pos.z = gmDepthEntry(4) - 1.0f;
  spikeSolidAndBox(w, 1);
  w->so.stageFlags |= kSpikeStageNoCarry;
  spikeSpawnPart(w, kGmGmkSpikeClassicLayerType);
  spikeSpawnPart(w, kGmGmkSpikeClassicBaseType);
  o->draw = spikeClassicDraw;
  return w;
}

GM_OBJ_WORK* spikeClassicCreate(GM_EVT_REC* rec, float x, float y, uint16_t dir) {
  GM_GMK_SPIKE* w = spikeClassicMake(rec, x, y, dir, 0);
  if (!w) return nullptr;
  w->so.obj.main2 = spikeClassicMain;
  return &w->so.obj;
}

GM_OBJ_WORK* spikeClassicRetractCreate(GM_EVT_REC* rec, float x, float y, uint16_t dir) {
  GM_GMK_SPIKE* w = spikeClassicMake(rec, x, y, dir, kGmObjDefeated);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  o->scale.y = 1.0f;
  w->so.solid.flags &= ~kGmSolidDisabled;
  w->state = 0;
  w->firstCycle = 1;
  w->counter = kGmGmkSpikeFirstCount;
  o->main2 = spikeClassicWait;
  return o;
}

void spikeClassicLayerMain(GM_OBJ_WORK* o) {
  // If the spike is gone the handle gives null and the layer keeps its last scale.
  if (const GM_OBJ_WORK* p = gmObjGet(o->parent)) o->scale.y = p->scale.y;
}

void spikeClassicLayerDraw(GM_OBJ_WORK* o) {
  const uint16_t dir = spikeOf(o)->direction;
  o->angle[2] = spikeDrawAngle(dir);
  for (int i = 3; i < 5; ++i) spikeDrawAt(o, spikeCopyOffset(dir, i));
}

void spikeClassicBaseDraw(GM_OBJ_WORK* o) {
  const uint16_t dir = spikeOf(o)->direction;
  o->angle[2] = spikeDrawAngle(dir);
  const bool upward = dir == kGmGmkSpikeUp || dir == kGmGmkSpikeRetractUp;
  for (int i = 0; i < 5; ++i) {
    // Each copy needs its own depth, so pos.z is rewritten inside the loop; after it the value
    // given by gmGmkSpikeBaseCreate is put back.
    o->pos.z = i < 3 ? gmDepthEntry(4) : upward ? gmDepthEntry(4) - 2.0f : gmDepthEntry(2) + 1.0f;
    spikeDrawAt(o, spikeCopyOffset(dir, i));
  }
  o->pos.z = gmDepthEntry(4) - 1.0f;
}

}  // namespace

// The family is chosen first, so type 447 gives 447 - 445 = 2, down, in a zone stage and -1 in a
// classic one. The lower bound is tested before the unsigned subtraction, which would otherwise
// wrap.
int32_t gmGmkSpikeDirection(uint32_t type) {
  const uint32_t first = spikeClassic() ? kSpikeClassicFirst : kSpikeZoneFirst;
  if (type < first || type >= first + 6) return -1;
  return kSpikeDirections[type - first];
}

GM_OBJ_WORK* gmGmkSpikeCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // A missing record counts as type 0, which lies below both families, so nothing is made.
  const int32_t dir = gmGmkSpikeDirection(rec ? rec->type : 0);
  if (dir < 0 || spikeRetracts(uint16_t(dir))) return nullptr;
  return spikeClassic() ? spikeClassicCreate(rec, x, y, uint16_t(dir)) : spikeZoneCreate(rec, x, y, uint16_t(dir));
}

GM_OBJ_WORK* gmGmkSpikeRetractCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const int32_t dir = gmGmkSpikeDirection(rec ? rec->type : 0);
  if (dir < 0 || !spikeRetracts(uint16_t(dir))) return nullptr;
  return spikeClassic() ? spikeClassicRetractCreate(rec, x, y, uint16_t(dir))
                        : spikeZoneRetractCreate(rec, x, y, uint16_t(dir));
}

GM_OBJ_WORK* gmGmkSpikeBaseCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  // extra carries the direction; a value outside 0 to 5 falls back to up.
  const uint16_t dir = uint16_t(extra >= 0 && extra < 6 ? extra : 0);
  if (!spikeClassic()) return spikeZoneBaseCreate(rec, x, y, dir);
  GM_GMK_SPIKE* w = spikeMake(rec, x, y, dir, 2, kGmObjNoCull | kGmObjDefeated);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  o->pos.z = gmDepthEntry(4) - 1.0f;
  o->main2 = gmObjNop;
  o->draw = spikeClassicBaseDraw;
  return o;
}

GM_OBJ_WORK* gmGmkSpikeLayerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  if (!spikeClassic()) return nullptr;
  const uint16_t dir = uint16_t(extra >= 0 && extra < 6 ? extra : 0);
  GM_GMK_SPIKE* w = spikeMake(rec, x, y, dir, 1, kGmObjNoCull | kGmObjDefeated);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  o->pos.z = gmDepthEntry(4) - 3.0f;
  o->main2 = spikeClassicLayerMain;
  o->draw = spikeClassicLayerDraw;
  return o;
}

// Fills the shared light and installs it in slot 1, with a weaker intensity and another direction
// on stage 46. The raw direction is not of unit length, so it is normalised before use: (-1, -1,
// -1) becomes about -0.577 on each axis.
void gmGmkSpikeSetLight() {
  const bool dim = gmStageNo == 46;
  const QX_VECTOR raw = dim ? QX_VECTOR{-0.1f, -0.09f, -0.93f} : QX_VECTOR{-1.0f, -1.0f, -1.0f};
  spikeLight.color = QX_RGBA{1.0f, 1.0f, 1.0f, 1.0f};
  spikeLight.intensity = dim ? 0.8f : 1.0f;
  qxVecNormalize(&spikeLight.direction, &raw);
  gmLightSetParallel(1, &spikeLight.color, spikeLight.intensity, &spikeLight.direction);
  spikeLight.active = 1;
}

const GM_GMK_LIGHT& gmGmkSpikeLight() { return spikeLight; }
