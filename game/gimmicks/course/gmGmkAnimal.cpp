/*
 * Drives the small animals that hop, walk or fly about a stage, either spawned from a source
 * object or placed by an event record. Creation fills three work words (mode, kind, timer), and
 * animalSetup then attaches model and motion by kind, so the kind must be written first. After
 * that each animal is a state machine: main2 holds the current state, which hands over by setting
 * speed and motion and storing its successor. Spawned animals hang for their delay, then enter the
 * bounce loop in zones 6 to 9 or a start chosen by kind elsewhere. Placed ones hop around their
 * spot.
 */
#include "game/gimmicks/course/gmGmkAnimal.h"

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageEnv.h"
#include "game/objects/gmStageHooks.h"

namespace {

constexpr int32_t kAnimalZones = 10;
constexpr int16_t kAnimalViewMargin = 64;
constexpr uint16_t kAnimalFacing = 0xBFFF;
constexpr uint32_t kAnimalHangFlags = 0x3F00;  // no move step, no map collision
constexpr uint32_t kAnimalStartClear = 0x3900;
constexpr uint32_t kAnimalBounceSet = 0x690;  // gravity, map collision and move step on
constexpr uint32_t kAnimalMainClear = 0x3D00;
constexpr uint32_t kAnimalMainSet = 0x2D0;
constexpr uint32_t kAnimalAirBit = 0x10;
constexpr uint32_t kAnimalDispClear = 0x100 | 0x400000;
constexpr uint32_t kAnimalTwoLanes = 0x20000000;
constexpr int16_t kAnimalTurnStep = 0x111;
constexpr int32_t kAnimalTurnFrames = 40;

// Kind by zone, pick 0 / pick 1.
constexpr int8_t kAnimalKindByZone[kAnimalZones][2] = {
    {7, 6}, {7, 8}, {9, 5}, {9, 6}, {8, 5}, {0, 0}, {3, 1}, {4, 0}, {2, 1}, {4, 3},
};

// Tuning for one kind. The bounce values feed the plain hopping states, the main values the states
// of kinds 5 to 9, and delayedY and delayedZ replace the launch speed when the spawn had a delay.
// Negative y is up, so a launch speed of -4 rises until gravity has used it up.
struct AnimalKind {
  int8_t model;
  int8_t startMotion, risingMotion, fallingMotion;
  float bounceX, bounceY, bounceGravity;
  float mainX, mainY, mainGravity, delayedY, delayedZ;
};

// Indexed by kind. Rows 0 to 4 carry bounce values and rows 5 to 9 main values, with the unused
// half left at zero, so a kind's states must read the half that its row fills.
constexpr AnimalKind kAnimalKinds[10] = {
    {0, 0, 1, 2, 1.25f, -4.0f, 0.2109375f, 0, 0, 0, 0, 0},
    {1, 3, 4, 5, 1.25f, -4.0f, 0.1171875f, 0, 0, 0, 0, 0},
    {4, 12, 13, 14, 1.25f, -4.0f, 0.2109375f, 0, 0, 0, 0, 0},
    {3, 9, 10, 11, 1.25f, -4.0f, 0.2109375f, 0, 0, 0, 0, 0},
    {2, 6, 7, 8, 1.25f, -4.0f, 0.1171875f, 0, 0, 0, 0, 0},
    {3, 29, 30, 30, 0, 0, 0, 1.25f, -4.0f, 0.2109375f, -1.5f, 1.2f},
    {0, 3, 4, 5, 0, 0, 0, 0.0f, -4.0f, 0.1171875f, -1.0f, 1.8f},
    {2, 4, 13, 14, 0, 0, 0, 0.0f, -4.0f, 0.2109375f, -1.5f, 1.2f},
    {4, 19, 20, 20, 0, 0, 0, 1.25f, -4.0f, 0.2109375f, -1.5f, 1.2f},
    {1, 12, 13, 13, 0, 0, 0, 2.0f, -3.0f, 0.1015625f, -1.5f, 1.2f},
};

// A spawned animal is an effect object with a model of its own; a placed
// one the standard gimmick layout. Both keep their model right after the
// work the object layer knows.
struct GM_GMK_ANIMAL_EFF {
  // Has to stay the first member: the spawn allocates sizeof this struct through gmEffCreate and
  // casts the returned GM_EFF_WORK pointer to it.
  GM_EFF_WORK eff;
  GM_MODEL model;
};
struct GM_GMK_ANIMAL {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

// The meaning depends on how the animal was made: the caller's raw mode byte in zones 6 to 9, a
// set of kGmGmkAnimal bits in the other zones, and a hop counter from 0 to 3 for a placed animal.
uint32_t& animalMode(GM_OBJ_WORK* o) { return o->word[0].u; }
int32_t animalKindNo(const GM_OBJ_WORK* o) { return o->word[1].i; }
const AnimalKind& animalKind(const GM_OBJ_WORK* o) { return kAnimalKinds[animalKindNo(o)]; }
// One counter shared by the start delay, walking time, pauses, turning and flight. The start
// states run the delay down to 0 before a later state reuses it, and each state that counts has it
// loaded by the step leading into it.
int32_t& animalTimer(GM_OBJ_WORK* o) { return o->word[2].i; }

// A zone outside 0 to 9 falls back to 0, which keeps the kind table lookup in range.
int32_t animalZone() {
  const int32_t z = gmStageZone(gmStageNo);
  return z >= 0 && z < kAnimalZones ? z : 0;
}
bool animalEarlierZone() {
  const int32_t z = animalZone();
  return z >= 6 && z <= 9;
}

bool animalMirrored(const GM_OBJ_WORK* o) { return (o->dispFlags & kGmDispMirrorX) != 0; }
void animalMirror(GM_OBJ_WORK* o, bool on) {
  o->dispFlags = on ? (o->dispFlags | kGmDispMirrorX) : (o->dispFlags & ~kGmDispMirrorX);
}
bool animalEnded(const GM_OBJ_WORK* o) { return (o->dispFlags & kGmDispEnded) != 0; }
// Landed: on the ground and no longer rising (the state runs before the
// frame's move, so the ground bit of a hop's first frame is still set).
bool animalLanded(const GM_OBJ_WORK* o) { return (o->moveFlags & kGmMoveGround) && !(o->speed.y < 0.0f); }
// An unchanged x also counts as blocked, so this means something only in states that had an x
// speed during the last move; a standing animal would read as blocked.
bool animalBlocked(const GM_OBJ_WORK* o) { return (o->moveFlags & 0x4) || o->pos.x == o->prevPos.x; }
// Mirrored means facing left, so the table's positive x speeds are negated for it.
float animalSigned(const GM_OBJ_WORK* o, float v) { return animalMirrored(o) ? -v : v; }

// A motion set from its start, or blended in; loops or plays once.
void animalSet(GM_OBJ_WORK* o, int32_t motion, bool loop) { gmGmkSetMotion(o, motion, loop); }
void animalBlend(GM_OBJ_WORK* o, int32_t motion, bool loop) {
  if (!o->model || !o->model->motion) {
    animalSet(o, motion, loop);  // nothing to blend: what a missing motion does
    return;
  }
  // The ended flag of the previous motion has to go before the blend, or a state waiting on
  // animalEnded would move on in its first frame.
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  gmModelBlendMotion(o->model, uint32_t(motion));
  if (loop) o->dispFlags |= kGmDispLoop;
}
// With no model the result is -1, which matches no table motion.
int32_t animalMotion(const GM_OBJ_WORK* o) { return o->model ? int32_t(o->model->motionId[0]) : -1; }

// Needs the kind word set, since the model and start motion come from its row. Motion data is
// loaded only once the model has attached and the motion slot exists. Callers that want other move
// or display flags must set them afterwards, because this clears kGmMoveNoMap and rewrites several
// display bits.
void animalSetup(GM_OBJ_WORK* o, GM_MODEL* own) {
  const AnimalKind& k = animalKind(o);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkAnimalModelSlot, &count);
  if (gmGmkAttachModel(o, own, set, count, k.model, -1)) {
    if (GM_RES_SLOT* slot = gmResSlot(kGmGmkAnimalMotionSlot)) {
      gmModelLoadMotion(nullptr, o->model, 0, 1, slot, nullptr, 0, 64, 16);
    }
  }
  if (!animalEarlierZone()) gmEnvApplyAnimal(o);
  animalSet(o, k.startMotion, false);
  o->moveFlags &= ~kGmMoveNoMap;
  // A box 4 wide and 8 high that stands on the object's position, so pos is at the feet.
  gmObjSetMapBox(o, -2, -8, 2, 0);
  o->dispFlags = (o->dispFlags & ~kAnimalDispClear) | 0x10000;
}

// The rising motion while going up, else the falling one; both loop.
void animalRiseFall(GM_OBJ_WORK* o) {
  const AnimalKind& k = animalKind(o);
  const int32_t want = o->speed.y < 0.0f ? k.risingMotion : k.fallingMotion;
  // Blending only on a change lets the loop run on; blending every frame would keep restarting it.
  if (animalMotion(o) != want) animalBlend(o, want, true);
}

void animalHopOff(GM_OBJ_WORK* o, bool right) {
  const AnimalKind& k = animalKind(o);
  o->speed.x = right ? k.bounceX : -k.bounceX;
  // The two yaws lie 0x2800, about 56 degrees, to either side of 0xC000, the yaw a placed animal
  // takes when it hops on the spot.
  o->angle[1] = right ? 0xE800 : 0x9800;
}

void animalBounceUp(GM_OBJ_WORK* o) {
  o->speed.y = animalKind(o).bounceY;
  o->dispFlags &= ~kAnimalDispClear;
  o->moveFlags |= kAnimalAirBit;
}

// --- the earlier campaign's bounce ---

void animalBounce(GM_OBJ_WORK* o) {
  animalRiseFall(o);
  if (!animalLanded(o)) return;
  animalHopOff(o, animalMode(o) != 0);
  animalBounceUp(o);
}

// Launches straight up with no x speed. Sideways travel begins at the first landing, when
// animalBounce calls animalHopOff.
void animalBounceStart(GM_OBJ_WORK* o) {
  const AnimalKind& k = animalKind(o);
  o->moveFlags = (o->moveFlags & ~kAnimalStartClear) | kAnimalBounceSet;
  o->speed.y = k.bounceY;
  o->gravity = k.bounceGravity;
  o->main2 = animalBounce;
}

void animalEarlierStart(GM_OBJ_WORK* o) {
  // A delay of 3 holds the animal for three calls and starts it on the fourth; a delay of 0 starts
  // it on the first.
  if (animalTimer(o) != 0) {
    --animalTimer(o);
    return;
  }
  animalBounceStart(o);
  o->pos.z = gmDepthEntry(3);
}

// --- kinds 9 and 5: walk, jump, turn, stop ---

void animalWalk(GM_OBJ_WORK* o);
void animalJump(GM_OBJ_WORK* o);
void animalTurn(GM_OBJ_WORK* o);
void animalStop(GM_OBJ_WORK* o);
void animalHop(GM_OBJ_WORK* o);

// Checks in order of urgency: lost ground first, then a wall, then the walk timer. Kind 9 turns at
// a wall while kind 5 tries to jump it. When the timer runs out, kind 9 walks on or jumps at even
// odds; kind 5 walks on in 40 of 100 cases and otherwise stops.
void animalWalkStep(GM_OBJ_WORK* o) {
  const bool blocked = animalBlocked(o);
  if (blocked) animalMode(o) |= kGmGmkAnimalBlocked;
  const bool runner = animalKindNo(o) == 9;
  if (!(o->moveFlags & kGmMoveGround)) {
    animalJump(o);
    // Must follow animalJump, which sets the launch speed. Zeroing it makes the animal drop off
    // the ledge in its jump motion instead of leaping from thin air.
    o->speed.y = 0.0f;
    return;
  }
  if (blocked) {
    runner ? animalTurn(o) : animalJump(o);
    return;
  }
  if (--animalTimer(o) > 0) return;
  const uint32_t r = gmRand() % 100;
  if (runner) {
    r >= 50 ? animalWalk(o) : animalJump(o);
  } else {
    r >= 60 ? animalWalk(o) : animalStop(o);
  }
}

void animalWalk(GM_OBJ_WORK* o) {
  const bool runner = animalKindNo(o) == 9;
  o->speed = GM_VEC3{animalSigned(o, animalKind(o).mainX), 0.0f, 0.0f};
  o->angle[1] = 0;
  animalSet(o, runner ? 16 : 35, true);
  animalTimer(o) = runner ? 30 : 60;
  o->main2 = animalWalkStep;
}

// Kind 5 renews its x speed each frame and keeps the blocked bit current, so it turns on landing
// only if the wall still stops it then; a wall cleared in mid-air is forgotten. For kind 9 the bit
// stays set once raised, so any contact during the jump leads to a turn.
void animalJumpStep(GM_OBJ_WORK* o) {
  const bool runner = animalKindNo(o) == 9;
  if (!runner) o->speed.x = animalSigned(o, animalKind(o).mainX);
  if (animalBlocked(o))
    animalMode(o) |= kGmGmkAnimalBlocked;
  else if (!runner)
    animalMode(o) &= ~kGmGmkAnimalBlocked;
  if (!animalLanded(o)) return;
  (animalMode(o) & kGmGmkAnimalBlocked) ? animalTurn(o) : animalWalk(o);
}

void animalJump(GM_OBJ_WORK* o) {
  const bool runner = animalKindNo(o) == 9;
  const AnimalKind& k = animalKind(o);
  o->speed.x = animalSigned(o, k.mainX);
  o->speed.y = k.mainY;
  o->angle[1] = 0;
  animalBlend(o, runner ? 13 : 30, true);
  // Kind 5 usually jumps because it was blocked, so the bit is dropped to let the jump itself
  // decide whether the wall was cleared.
  if (!runner) animalMode(o) &= ~kGmGmkAnimalBlocked;
  o->main2 = animalJumpStep;
}

void animalTurnStep(GM_OBJ_WORK* o) {
  if (!animalEnded(o)) return;
  // During a turn the right bit holds the mirror state wanted at the end, not a direction. Right
  // to left sets it and stays mirrored; left to right leaves it clear and is unmirrored here.
  animalMirror(o, (animalMode(o) & kGmGmkAnimalRight) != 0);
  animalMode(o) &= ~kGmGmkAnimalRight;
  animalWalk(o);
}

void animalTurn(GM_OBJ_WORK* o) {
  const bool runner = animalKindNo(o) == 9;
  o->speed = GM_VEC3{0.0f, 0.0f, 0.0f};
  animalMode(o) &= ~kGmGmkAnimalBlocked;
  o->angle[1] = 0;
  if (!animalMirrored(o)) {
    // Turning from right to left mirrors at once, before the motion plays, while the other way
    // waits for the motion to end. Each way has its own turn motion to suit.
    animalMirror(o, true);
    animalMode(o) |= kGmGmkAnimalRight;
    animalSet(o, runner ? 15 : 34, false);
  } else {
    animalSet(o, runner ? 14 : 33, false);
  }
  o->main2 = animalTurnStep;
}

void animalStopEnd(GM_OBJ_WORK* o) {
  if (animalEnded(o)) animalWalk(o);
}

void animalStopWait(GM_OBJ_WORK* o) {
  if (--animalTimer(o) > 0) return;
  animalBlend(o, 31, false);
  o->main2 = animalStopEnd;
}

void animalStopStep(GM_OBJ_WORK* o) {
  if (!animalEnded(o)) return;
  // The walking speed is kept through motion 32 and dropped only here, so the animal slows to a
  // halt in its motion before it stands.
  o->speed.x = 0.0f;
  animalBlend(o, 28, false);
  // Gives a pause of 60 to 89 frames.
  animalTimer(o) = 60 + int32_t(gmRand() % 30);
  o->main2 = animalStopWait;
}

void animalStop(GM_OBJ_WORK* o) {
  animalBlend(o, 32, false);
  o->main2 = animalStopStep;
}

// --- kind 8: the hopper ---

void animalHopTurn(GM_OBJ_WORK* o) {
  if (!animalEnded(o)) return;
  animalMirror(o, !animalMirrored(o));
  animalHop(o);
}

void animalHopStand(GM_OBJ_WORK* o) {
  if (animalEnded(o)) animalHop(o);
}

// A wall touched at any point of the hop is remembered in the blocked bit and answered on landing
// with a turn. Otherwise half the landings hop again at once and the rest play a standing motion
// first. Speed is cleared before either motion so the animal does not slide.
void animalHopAir(GM_OBJ_WORK* o) {
  if (animalBlocked(o)) animalMode(o) |= kGmGmkAnimalBlocked;
  if (!animalLanded(o)) return;
  if (animalMode(o) & kGmGmkAnimalBlocked) {
    o->speed = GM_VEC3{0.0f, 0.0f, 0.0f};
    animalMode(o) &= ~kGmGmkAnimalBlocked;
    o->angle[1] = 0;
    animalBlend(o, animalMirrored(o) ? 22 : 23, false);
    o->main2 = animalHopTurn;
    return;
  }
  if (gmRand() % 100 >= 50) {
    animalHop(o);
    return;
  }
  o->speed = GM_VEC3{0.0f, 0.0f, 0.0f};
  o->angle[1] = 0;
  animalBlend(o, animalMirrored(o) ? 24 : 25, false);
  o->main2 = animalHopStand;
}

void animalHop(GM_OBJ_WORK* o) {
  const AnimalKind& k = animalKind(o);
  o->speed = GM_VEC3{animalSigned(o, k.mainX), k.mainY, 0.0f};
  o->angle[1] = 0;
  if (gmRand() % 100 < 50) {
    // Half the hops are stronger: -4 becomes -5.2, which reaches about 1.7 times the height under
    // the same gravity.
    o->speed.y *= 1.3f;
    animalBlend(o, 21, true);
  } else {
    animalBlend(o, 20, true);
  }
  o->main2 = animalHopAir;
}

// --- kinds 5, 8 and 9: the jump in ---

void animalJumpInEnd(GM_OBJ_WORK* o) {
  if (!animalEnded(o)) return;
  // The jump in is played mirrored for both sides, so an animal bound for the right is unmirrored
  // only now, just before its first walk or hop takes its x sign from the mirror flag.
  if (animalMode(o) & kGmGmkAnimalRight) animalMirror(o, false);
  animalKindNo(o) == 8 ? animalHop(o) : animalWalk(o);
}

void animalJumpInStep(GM_OBJ_WORK* o) {
  if (!animalLanded(o)) return;
  // Also ends the z drift that a delayed start gave the jump.
  o->speed = GM_VEC3{0.0f, 0.0f, 0.0f};
  o->angle[1] = 0x3FFF;
  const bool right = (animalMode(o) & kGmGmkAnimalRight) != 0;
  int32_t motion = 0;
  switch (animalKindNo(o)) {
    case 5: motion = right ? 37 : 36; break;
    case 8: motion = right ? 27 : 26; break;
    default: motion = right ? 18 : 17; break;
  }
  animalBlend(o, motion, false);
  o->main2 = animalJumpInEnd;
}

void animalJumpIn(GM_OBJ_WORK* o, int32_t motion) {
  const AnimalKind& k = animalKind(o);
  animalMirror(o, true);
  o->speed.x = 0.0f;
  // Replaces the y speed animalMainStart has just set: a delayed kind 5 leaves at -2, not at its
  // delayedY of -1.5. The z speed from delayedZ is left alone and carries the animal until it
  // lands.
  o->speed.y = (animalMode(o) & kGmGmkAnimalDelayed) ? k.mainY * 0.5f : k.mainY;
  o->gravity = k.mainGravity;
  o->angle[1] = 0x3FFF;
  animalBlend(o, motion, true);
  o->main2 = animalJumpInStep;
}

// --- kind 7: walks, turns back at walls and slopes ---

void animalWalkStart7(GM_OBJ_WORK* o);

void animalTurning7(GM_OBJ_WORK* o) {
  const bool right = (animalMode(o) & kGmGmkAnimalRight) != 0;
  // The timer runs from 0 to 40, giving 41 steps of about 1.5 degrees, some 61 in all, unless the
  // motion ends sooner. The angle wraps at 16 bits, and animalWalkStart7 then writes the exact yaw
  // for the new side.
  if (animalTimer(o) <= kAnimalTurnFrames) {
    ++animalTimer(o);
    o->angle[1] = uint16_t(o->angle[1] + (right ? kAnimalTurnStep : -kAnimalTurnStep));
  }
  if (!animalEnded(o)) return;
  uint32_t& m = animalMode(o);
  // Both side bits are read before either is written, so the swap cannot undo itself.
  const uint32_t sides = m & (kGmGmkAnimalLeft | kGmGmkAnimalRight);
  m = (m & ~(kGmGmkAnimalLeft | kGmGmkAnimalRight)) | ((sides & kGmGmkAnimalLeft) ? kGmGmkAnimalRight : 0) |
      ((sides & kGmGmkAnimalRight) ? kGmGmkAnimalLeft : 0);
  // Old wall bits would make animalWalk7 turn again straight after the restart.
  o->moveFlags &= ~(0x4u | 0x8u);
  o->main2 = animalWalkStart7;
}

void animalWalk7(GM_OBJ_WORK* o) {
  // Outside zone 0 the walk opens with motion 6 played once, then goes over to the looping motion
  // 5. Zone 0 starts directly on its own loop, 9.
  if (animalMotion(o) == 6 && animalEnded(o)) animalBlend(o, 5, true);
  const uint32_t m = animalMode(o);
  const bool ground = (o->moveFlags & kGmMoveGround) != 0;
  // The two slope ranges do not overlap and flat ground, angle 0, is in neither. At 0xF000 an
  // animal walking right turns back, while one walking left over the same slope carries on.
  const bool slopeRight = (m & kGmGmkAnimalRight) && ground && o->angle[2] > 0xC000;
  const bool slopeLeft = (m & kGmGmkAnimalLeft) && ground && o->angle[2] >= 0x0001 && o->angle[2] <= 0xBFFF;
  const bool wall = (o->moveFlags & (0x4u | 0x8u)) != 0;
  if (!wall && o->pos.x != o->prevPos.x && !slopeRight && !slopeLeft) return;
  const bool right = (m & kGmGmkAnimalRight) != 0;
  const int32_t motion = animalZone() == 0 ? (right ? 11 : 10) : (right ? 8 : 7);
  animalSet(o, motion, false);
  o->speed.x = 0.0f;
  // animalTurning7 counts up from here, so a leftover value above 40 would skip its rotation.
  animalTimer(o) = 0;
  if (slopeRight || slopeLeft) o->angle[2] = 0;
  o->main2 = animalTurning7;
}

// Serves as both the landing wait after the launch and the restart after a turn; until the ground
// bit is set it does nothing. Kind 7 has no mainX, so its pace is chosen here: 0.2 in zone 0 and
// 1.0 elsewhere.
void animalWalkStart7(GM_OBJ_WORK* o) {
  if (!(o->moveFlags & kGmMoveGround)) return;
  const bool zone0 = animalZone() == 0;
  const float pace = zone0 ? 0.2f : 1.0f;
  if (animalMode(o) & kGmGmkAnimalRight) {
    o->speed.x = pace;
    o->angle[1] = 0xEAAA;
  } else {
    o->speed.x = -pace;
    o->angle[1] = 0x9555;
  }
  // Stops the z drift of a delayed launch once the animal is down.
  o->speed.z = 0.0f;
  if (zone0)
    animalSet(o, 9, true);
  else
    animalSet(o, 6, false);
  o->main2 = animalWalk7;
}

// --- kind 6: the bird ---

void animalFly(GM_OBJ_WORK* o) {
  const float sx = o->speed.x, sz = o->speed.z;
  QX_ANGLE turn = 0;
  if (sz != 0.0f) {
    turn = gmGmkAtanAngle(sx / sz);
  } else if (sx != 0.0f) {
    // atan of an infinite ratio: a quarter turn toward the x speed's sign.
    turn = qxRadToAngle(sx > 0.0f ? 1.5707964f : -1.5707964f);
  }
  o->angle[1] = uint16_t(kAnimalFacing + turn);
  if (animalTimer(o) != 0) {
    --animalTimer(o);
    return;
  }
  o->accel.x *= 0.5f;
  o->accel.y *= 0.5f;
  o->accel.z *= 0.5f;
}

void animalTakeOff(GM_OBJ_WORK* o) {
  if (!animalEnded(o)) return;
  const bool right = (animalMode(o) & kGmGmkAnimalRight) != 0;
  // Degrees times 182.04443 gives 16-bit angle units. The 350 and 190 degree pitches both have a
  // slightly negative sine, so the bird climbs gently either way.
  const QX_ANGLE a = QX_ANGLE(int32_t((right ? 350.0f : 190.0f) * 182.04443f));
  // The spread of 45 whole degrees varies the heading. Right gives positive x; left multiplies a
  // negative cosine by one that is zero or above, so x is never to the right. z comes out positive
  // on both sides.
  const float bDeg = (right ? 45.0f : 270.0f) + float(gmRand() % 45);
  const QX_ANGLE b = QX_ANGLE(int32_t(bDeg * 182.04443f));
  // The acceleration has length 2/60, so the 60 frames loaded into the timer build up a speed of
  // about 2.
  o->accel.x = 2.0f * qxCosAngle(a) * qxCosAngle(b) / 60.0f;
  o->accel.y = 2.0f * qxSinAngle(a) / 60.0f;
  o->accel.z = 2.0f * qxCosAngle(a) * qxSinAngle(b) / 60.0f;
  o->moveFlags &= ~kGmMoveGravity;
  animalTimer(o) = 60;
  o->main2 = animalFly;
}

void animalBrake(GM_OBJ_WORK* o) {
  // Waits until the upward pull has cancelled the fall, then stops the bird dead so that it takes
  // off from rest.
  if (!(o->speed.y < 0.0f)) return;
  animalSet(o, 2, true);
  o->accel.y = 0.0f;
  o->speed.y = 0.0f;
  o->main2 = animalTakeOff;
}

// Despite the launch upward, this waits for the bird to come down again past the limit. From -4 to
// above 2 at 0.1171875 a frame takes about 52 frames; a delayed start goes from -1 to above 1 in
// about 18. Gravity then gives way to a steady upward pull.
void animalRise(GM_OBJ_WORK* o) {
  const float limit = (animalMode(o) & kGmGmkAnimalDelayed) ? 1.0f : 2.0f;
  if (!(o->speed.y > limit)) return;
  o->moveFlags &= ~(kGmMoveGravity | kAnimalAirBit);
  o->accel.y = -0.2f;
  o->speed.z = 0.0f;
  o->main2 = animalBrake;
}

// --- the main campaign's start ---

void animalMainStart(GM_OBJ_WORK* o) {
  if (animalTimer(o) != 0) {
    --animalTimer(o);
    return;
  }
  const AnimalKind& k = animalKind(o);
  const uint32_t mode = animalMode(o);
  // The hang bits have to be lifted here, or the launch speed set below would move nothing.
  o->moveFlags = (o->moveFlags & ~kAnimalMainClear) | kAnimalMainSet;
  if (mode & kGmGmkAnimalDelayed) {
    o->speed.y = k.delayedY;
    o->speed.z = k.delayedZ;
  } else {
    o->speed.y = k.mainY;
  }
  o->gravity = k.mainGravity;
  o->pos.z = gmDepthEntry(3);
  // Runs after the common speed, gravity and depth are set, because the kind's own start may
  // override them: animalJumpIn rewrites the y speed and animalBounceStart both y speed and
  // gravity.
  switch (animalKindNo(o)) {
    case 5: animalJumpIn(o, 29); break;
    case 6:
      // Puts back the hang bits except 0x2000. The bird's states test its speed and motion, not
      // the ground.
      o->moveFlags |= 0x1F00;
      if (!(mode & kGmGmkAnimalDelayed)) o->pos.z = gmDepthEntry(24);
      o->main2 = animalRise;
      break;
    case 7: o->main2 = animalWalkStart7; break;
    case 8: animalJumpIn(o, 19); break;
    case 9: animalJumpIn(o, 12); break;
    default: animalBounceStart(o); break;
  }
  // Comes last so that the lane's layer and depth win over those chosen by kind. The spawn sets at
  // most one of the two bits, and neither outside two-lane play.
  if (mode & kGmGmkAnimalFront) {
    o->flags |= kGmObjLayer1;
    o->pos.z = gmDepthEntry(21);
  } else if (mode & kGmGmkAnimalBack) {
    o->flags &= ~kGmObjLayer1;
    o->pos.z = gmDepthEntry(24);
  }
}

// --- the placed animal (type 280) ---

bool animalEndingHolds() {
  return gmGmkHookEndingStep() >= 7 && gmGmkHookEndingWord2() != 0;
}

// Without flag 0x8 or 0x10, or while the ending holds it, the animal hops on the spot.
void animalPlacedHop(GM_OBJ_WORK* o) {
  animalRiseFall(o);
  if (!animalLanded(o)) return;
  const GM_EVT_REC* rec = gmStageObj(o)->rec;
  const uint16_t flags = rec ? rec->flags : 0;
  if (!(flags & (0x8 | 0x10)) || animalEndingHolds()) {
    o->angle[1] = 0xC000;
    o->speed.x = 0.0f;
  } else {
    // Bit 0x2 of the counter changes every second hop. From 0 the hops go left, right, right,
    // left, left, so the animal stays within one hop of where it landed first; starting from 2
    // gives the mirror image.
    animalMode(o) = (animalMode(o) + 1) & 3;
    animalHopOff(o, (animalMode(o) & 0x2) != 0);
  }
  animalBounceUp(o);
}

}  // namespace

void gmGmkAnimalBuild() {
  // A set that is already kept is left as it is, so repeated calls register it once.
  if (gmModelSetKept(kGmGmkAnimalModelSlot)) return;
  const int32_t zone = gmStageZone(gmStageNo);
  const bool earlier = zone >= 6 && zone <= 9;
  gmModelSetRegisterSlot(kGmGmkAnimalModelSlot, gmStageIsCampaign() ? 0 : 12, 0, earlier ? 4 : 28);
}

void gmGmkAnimalRelease() { gmModelSetReleaseSlot(kGmGmkAnimalModelSlot); }

// An unknown zone gives kind 0, and only the lowest bit of pick counts.
int32_t gmGmkAnimalKindOf(int32_t zone, int32_t pick) {
  if (zone < 0 || zone >= kAnimalZones) return 0;
  return kAnimalKindByZone[zone][pick & 1];
}

// Returns null if no effect object can be made. The kind word must be in place before animalSetup,
// and the hang flags come after it because setup turns map collision back on.
GM_OBJ_WORK* gmGmkSpawnAnimal(GM_OBJ_WORK* source, float dx, float dy, float dz, uint8_t choice, uint8_t mode,
                              uint16_t delay) {
  GM_EFF_WORK* eff = gmEffCreate(sizeof(GM_GMK_ANIMAL_EFF), source);
  if (!eff) return nullptr;
  auto* w = reinterpret_cast<GM_GMK_ANIMAL_EFF*>(eff);
  GM_OBJ_WORK* o = &eff->obj;
  o->viewMargin = kAnimalViewMargin;
  o->angle[1] = kAnimalFacing;
  o->pos.x += dx;
  o->pos.y += dy;
  o->pos.z = gmDepthEntry(2) + dz;
  // Choice 0 picks at random, 1 takes the zone's first kind and 2 its second; higher values go on
  // alternating.
  const int32_t pick = choice == 0 ? int32_t(gmRand() & 1) : (choice - 1) & 1;
  o->word[1].i = gmGmkAnimalKindOf(animalZone(), pick);
  if (animalEarlierZone()) {
    o->word[0].u = mode;
  } else {
    uint32_t m = mode ? kGmGmkAnimalRight : kGmGmkAnimalLeft;
    // The delay does two jobs here: it holds the start back through the timer and selects the
    // gentler launch through this bit.
    if (delay) m |= kGmGmkAnimalDelayed;
    if (gmMainStatus & kAnimalTwoLanes) {
      // A spawn without a source goes to the back lane.
      m |= (source && (source->flags & kGmObjLayer1)) ? kGmGmkAnimalFront : kGmGmkAnimalBack;
    }
    o->word[0].u = m;
  }
  o->word[2].i = delay;
  animalSetup(o, &w->model);
  o->moveFlags = (o->moveFlags & ~kGmMoveGravity) | kAnimalHangFlags;
  o->flags = (o->flags & ~kGmObjNoCull) | kGmObjKeepOnParentKill | kGmObjDefeated;
  o->main2 = animalEarlierZone() ? animalEarlierStart : animalMainStart;
  return o;
}

GM_OBJ_WORK* gmGmkAnimalCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE create;
  create.moveSet = 0;
  create.moveClear = 0;
  GM_GMK_ANIMAL* w = gmGmkCreate<GM_GMK_ANIMAL>(rec, x, y, create);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  const uint16_t flags = rec ? rec->flags : 0;
  // The mask gives kinds 0 to 7, within the table's ten rows.
  o->word[1].i = flags & 7;
  animalSetup(o, &w->model);
  // Has to follow animalSetup, which clears 0x400000. That bit then lasts until the first landing,
  // where animalBounceUp drops it.
  o->dispFlags |= 0x410004;
  o->moveFlags = (o->moveFlags & ~kAnimalStartClear) | kAnimalBounceSet;
  // Flag 0x10 starts the hop counter half a cycle ahead, so the first sideways hop goes right
  // instead of left.
  o->word[0].u = (flags & 0x10) ? 2 : 0;
  const AnimalKind& k = animalKind(o);
  // The sign is flipped so the animal begins by falling, +4 for a bounceY of -4, and its first
  // real hop starts from the ground.
  o->speed.y = -k.bounceY;
  o->gravity = k.bounceGravity;
  o->flags = (o->flags & ~kGmObjNoCull) | kGmObjKeepOnParentKill | kGmObjDefeated;
  o->pos.z = gmDepthEntry(2);
  o->main2 = animalPlacedHop;
  return o;
}
