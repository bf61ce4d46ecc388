// The zone 3 boss's state enters: the opening (0-12), the transition to the
// raised arena (13-21), the fight (22-35) and the ending (36-41), the four
// arena poses and the controller's orders to its parts.
#include "game/bosses/common/parts/gmBossPartHit.h"
#include "game/bosses/common/parts/gmBossPartMove.h"
#include "game/bosses/zone3/gmBossZone3.h"
#include "game/bosses/common/gmCameraPlace.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/course/gmGmkCameraLimits.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmRand.h"
#include "game/player/ai/gmPlyAi.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

// Turns a state number into orders for the boss's cap, core, body and base, the block grid, the
// camera and the players. gmBossZone3Enter picks one of four groups, and the chosen case places or
// pins parts, gives them states and frame counts, and switches their hit boxes. The small helpers
// look a part up by index and skip one that is absent. Hits left, attack kind and the status bits
// last from one enter to the next, so later cases rely on what earlier ones set or cleared.
const GM_BOSS_ZONE3_PARAMS& P = gmBossZone3Params;

constexpr uint32_t kZ3DefenceOff = 0x8000;
// Read from player 1's mode in state 1; when it is set, player 2 gets kZ3CoopHeld.
constexpr uint32_t kZ3CoopHold = 0x400;
constexpr uint32_t kZ3CoopHeld = 0x40000;
// Set on the players in state 2 and taken off in state 19, so it spans the opening, the low fight
// and the climb.
constexpr uint32_t kZ3NoCrush = 0x1000;
constexpr uint32_t kZ3sObjStop = 0x1;
constexpr float kZ3FlashStrength = 512.0f;

// Player 2 counts as a full second player only in online play on a stage below 28.
bool z3sBothCount() { return gmStageNo < 28 && gmIsOnlinePlay(); }

GM_OBJ_WORK* ch(GM_OBJ_WORK* c, int32_t i) { return gmBossZone3Child(c, i); }

// The part test also covers a missing child, so an order to one is dropped without a sign to the
// caller.
void toState(GM_OBJ_WORK* c, int32_t i, int32_t s) {
  if (GM_OBJ_WORK* o = ch(c, i); gmBossPartOf(o)) gmBossPartSetState(o, s);
}
void show(GM_OBJ_WORK* c, int32_t i) {
  if (GM_OBJ_WORK* o = ch(c, i)) {
    o->flags &= ~kGmObjNoMain2;
    o->dispFlags &= ~kGmDispHidden;
  }
}
// Sets two flags together, one for main2 and one for drawing. State 9 sets only the drawing flag
// on the cap, which is why it does not call this.
void hide(GM_OBJ_WORK* c, int32_t i) {
  if (GM_OBJ_WORK* o = ch(c, i)) {
    o->flags |= kGmObjNoMain2;
    o->dispFlags |= kGmDispHidden;
  }
}
void place(GM_OBJ_WORK* c, int32_t i, float x, float y, float z) {
  if (GM_OBJ_WORK* o = ch(c, i)) o->pos = GM_VEC3{x, y, z};
}
void move(GM_OBJ_WORK* c, int32_t i, float x, float y, float z, int32_t frames, int ease) {
  if (GM_OBJ_WORK* o = ch(c, i); gmBossPartOf(o)) {
    const QX_VECTOR t{x, y, z};
    gmBossPartMoveTo(o, &t, frames, ease);
  }
}
// May be null, so a caller has to test it before reading; setBits and clearBits do so.
uint32_t* status(GM_OBJ_WORK* c, int32_t i) {
  GM_OBJ_WORK* o = ch(c, i);
  return o ? &gmBossPartStatus(o) : nullptr;
}
void setBits(GM_OBJ_WORK* c, int32_t i, uint32_t bits) {
  if (uint32_t* s = status(c, i)) *s |= bits;
}
void clearBits(GM_OBJ_WORK* c, int32_t i, uint32_t bits) {
  if (uint32_t* s = status(c, i)) *s &= ~bits;
}
// Boxes off: bit 0x4 of the four boxes cleared, the defence word's 0x8000
// set (unless keepDefence).
void boxesOff(GM_OBJ_WORK* c, int32_t i, bool keepDefence = false) {
  GM_OBJ_WORK* o = ch(c, i);
  if (!gmBossPartOf(o)) return;
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  // Only the active bit goes; shapes and callbacks stay, so boxesOn can bring box 0 back without
  // setting it up again.
  for (int k = 0; k < 2; ++k) {
    so->box[k].flags &= ~kGmHitActive;
    so->box2[k].flags &= ~kGmHitActive;
  }
  if (!keepDefence) so->stageFlags |= kZ3DefenceOff;
}
// Turns on index 0 of both pairs and turns index 1 off. For the core that means it can be struck
// while its contact box stays off.
void boxesOn(GM_OBJ_WORK* c, int32_t i) {
  GM_OBJ_WORK* o = ch(c, i);
  if (!gmBossPartOf(o)) return;
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  so->box[0].flags |= kGmHitActive;
  so->box2[0].flags |= kGmHitActive;
  so->box[1].flags &= ~kGmHitActive;
  so->box2[1].flags &= ~kGmHitActive;
  so->stageFlags &= ~kZ3DefenceOff;
}
void flash(GM_OBJ_WORK* c, int32_t i) {
  if (GM_OBJ_WORK* o = ch(c, i); gmBossPartOf(o)) gmBossPartStartFlash(o, kZ3FlashStrength);
}
// Ties part i to a node of another part. Nothing is changed unless both exist, so a part is not
// left marked as pinned without a parent. State 39 shows what undoing it takes: the parent handle
// and the pinned bit both have to be cleared.
void pin(GM_OBJ_WORK* c, int32_t i, int32_t parent, int32_t entry) {
  GM_OBJ_WORK* o = ch(c, i);
  GM_BOSS_WORK* w = gmBossPartOf(o);
  GM_OBJ_WORK* p = ch(c, parent);
  if (!w || !p) return;
  w->stateBits |= kGmBossPartPinned;
  o->parent = gmObjHandle(p);
  w->parentNode = entry;
  w->parentRotate = 1;
  w->parentExtraOn = 0;
}
void damageCleared(GM_OBJ_WORK* c, int32_t i) {
  if (GM_BOSS_WORK* w = gmBossPartOf(ch(c, i))) w->eventBits &= ~kGmBossEventDamage;
}
// A one-frame turn of the base from its angle to a, the negative way.
void baseTurnTo(GM_OBJ_WORK* c, uint16_t a) {
  if (GM_OBJ_WORK* o = ch(c, kZ3Base); gmBossPartOf(o)) gmBossPartRotateTo(o, a, 1, 0);
}
// Spawns a limit object for the edges named in flags; from stage 28 on no limit is made here,
// whatever the state.
void bounds(float x, float y, uint16_t flags) {
  if (gmStageNo >= 28) return;
  const uint8_t none[4] = {0, 0, 0, 0};
  gmEvtSpawnObj(kGmGmkCloseSlideType, x, y, flags, none, 0);
}
// Sets both ends of the zoom target to the same value. The two range flags stay on until state 41
// clears them.
void zoom(float a) {
  gmCameraMgr.flags |= kGmCamMgrRange | kGmCamMgrRangeFollows;
  gmCameraSetZoomTarget(a, a);
}
void cameraShift(int16_t y) {
  if (GM_PLY_WORK* p1 = gmPlyOfSlot(0)) {
    p1->cameraShift[0] = 0;
    p1->cameraShift[1] = y;
  }
}
// Without a grid the controller's own height stands in, so callers get a usable line either way.
float gridFloor(GM_OBJ_WORK* c) {
  GM_OBJ_WORK* g = gmBossZone3GridOf(c);
  return g ? gmBossZone3Grid(g)->floorLine : c->pos.y;
}
void gridRun(GM_OBJ_WORK* c, bool on) {
  if (GM_OBJ_WORK* g = gmBossZone3GridOf(c)) {
    if (on) {
      gmBossPartStatus(g) |= kGmBossZone3GridRun;
    } else {
      gmBossPartStatus(g) &= ~kGmBossZone3GridRun;
    }
  }
}
// A random slot 0 or 1 when both players count, otherwise slot 0.
void chooseTarget(GM_OBJ_WORK* c) {
  gmBossZone3(c)->targetPlayer = z3sBothCount() ? int32_t(gmRand() & 1) : 0;
}
void setAnchors(GM_OBJ_WORK* c, float x, float y, float z) {
  if (GM_BOSS_ZONE3_BASE_WORK* b = gmBossZone3BaseOf(c)) b->anchor = GM_VEC3{x, y, z};
  if (GM_BOSS_ZONE3_BODY_WORK* b = gmBossZone3BodyOf(c)) b->anchor = GM_VEC3{x, y, z};
}
uint32_t& flags(GM_OBJ_WORK* c) { return gmBossPartStatus(c); }

}  // namespace

// ---- boxes ----

void gmBossZone3CoreSetBoxes(GM_OBJ_WORK* core, int flag) {
  // Shapes the core's two boxes and leaves both active. A caller that wants another setting must
  // call boxesOff or boxesOn afterwards; calling them first has no lasting effect.
  if (!gmBossPartOf(core)) return;
  GM_STAGE_OBJ_WORK* so = gmStageObj(core);
  // Half the cube's edge on each side of the core's origin, the same in depth.
  const int16_t h = int16_t(P.coreCube / 2);
  gmHitBoxSet(&so->box[0], -h, -h, h, h, -h, h);
  so->box[0].flags |= kGmHitActive | kGmHitOnce;
  so->box[0].onDefence = gmBossZone3CoreStruck;
  gmStageObjSetHitSide(so, 0);
  // Both branches write the bit, so a call with 0 also ends the any-side setting that state 35
  // makes for the stun.
  if (flag) {
    gmBossPartStatus(core) |= kGmBossZone3CoreAnySide;
  } else {
    gmBossPartStatus(core) &= ~kGmBossZone3CoreAnySide;
  }
  // The contact box is a flat band 16 units high around coreContactY.
  const int16_t w = int16_t(P.coreContactW / 2);
  gmHitBoxSet(&so->box[1], -w, int16_t(P.coreContactY - 8), w, int16_t(P.coreContactY + 8), -w, w);
  so->box[1].flags |= kGmHitActive | kGmHitOnce;
  so->box[1].strength = 3;
  so->box[1].onAttack = gmBossPartOnContact;
  gmStageObjSetHitSide(so, 0);
}

// Shapes the base's damage box, which reaches up and to the negative x side from its origin, and
// its attack box. The poses pass strong 0 and the stomp of state 33 passes 1. Box 0 is left
// active, so callers follow with boxesOff.
void gmBossZone3BaseSetBoxes(GM_OBJ_WORK* base, int strong) {
  if (!gmBossPartOf(base)) return;
  GM_STAGE_OBJ_WORK* so = gmStageObj(base);
  gmHitBoxSet(&so->box[0], int16_t(-P.baseBoxW), int16_t(-P.baseBoxH), 0, 0, int16_t(-P.baseBoxW / 2),
              int16_t(P.baseBoxW / 2));
  so->box[0].flags |= kGmHitActive | kGmHitOnce;
  so->box[0].onDefence = gmBossZone3BaseStruck;
  gmStageObjSetHitSide(so, 0);
  const int16_t hw = int16_t(P.baseBoxH / 2), hh = int16_t(P.baseAttackH / 2);
  gmBossPartSetAttackBox(base, int16_t(-hw), hw, int16_t(-hh), hh, int16_t(-hw), hw, gmBossZone3PartContact, strong);
}

// Gives the body an attack box that fits the attack kind, and a damage box of no size that still
// carries its callback. Kinds outside 0 to 3 have no row and get an attack box of zeros.
void gmBossZone3BodySetBoxes(int32_t kind, GM_OBJ_WORK* body, int strong) {
  if (!gmBossPartOf(body)) return;
  GM_STAGE_OBJ_WORK* so = gmStageObj(body);
  gmHitBoxSet(&so->box[0], 0, 0, 0, 0, 0, 0);
  so->box[0].flags |= kGmHitActive | kGmHitOnce;
  so->box[0].onDefence = gmBossPartOnDamage;
  gmStageObjSetHitSide(so, 0);
  // Each row is left, right, top, bottom: kind 1 runs from -90 to 60 and from -53 to 52, so it is
  // 150 wide and 105 high.
  static constexpr int16_t kBox[4][4] = {{-50, 65, -40, 48}, {-90, 60, -53, 52}, {-75, 75, -63, 42}, {-20, 20, -40, 75}};
  const int16_t* b = kind >= 0 && kind <= 3 ? kBox[kind] : nullptr;
  gmBossPartSetAttackBox(body, b ? b[0] : 0, b ? b[1] : 0, b ? b[2] : 0, b ? b[3] : 0, 0, 0, gmBossZone3PartContact, strong);
}

// Starts a fresh set of four waves. With three blocks 40 frames apart and 40 extra, the grid lets
// 3 * 40 + 40 = 160 frames pass between waves.
void gmBossZone3GridLevel(GM_OBJ_WORK* c, int32_t h, int32_t highLimit) {
  GM_OBJ_WORK* g = gmBossZone3GridOf(c);
  if (!g) return;
  GM_BOSS_ZONE3_GRID_WORK* w = gmBossZone3Grid(g);
  gmBossPartStatus(g) |= kGmBossZone3GridRun;
  w->extraWait = 40;
  w->blocksPerWave = 3;
  w->stagger = 40;
  w->highLimit = highLimit;
  w->highColumns = 4;
  w->wavesLeft = 4;
  // Fewer hits left means a richer mix: 6 or more gives only kind 0, 4 or 5 makes 15 in 100 kind
  // 1, and below 4 gives 10 in 100 each of kinds 1 and 2.
  w->mixLevel = h >= 6 ? 0 : h >= 4 ? 1 : 2;
}

// ---- the poses ----

void gmBossZone3PoseRest(GM_OBJ_WORK* c) {
  // The base state the other poses build on: cap and core shown at the controller's place, body
  // and base hidden, and the boxes of core, body and base off.
  const float x = c->pos.x, y = c->pos.y, z = c->pos.z;
  show(c, kZ3Cap);
  boxesOff(c, kZ3Core);
  clearBits(c, kZ3Core, kGmBossZone3CoreShell);
  show(c, kZ3Core);
  place(c, kZ3Core, x, y, z + P.coreZ);
  setAnchors(c, x, y, z);
  boxesOff(c, kZ3Body);
  boxesOff(c, kZ3Base);
  hide(c, kZ3Body);
  hide(c, kZ3Base);
  clearBits(c, kZ3Base, kGmBossZone3BaseMatAnim);
  const GM_BOSS_ZONE3_CORE_WORK* core = gmBossZone3CoreOf(c);
  // The cap follows the core and the body follows the base. PoseArmed adds the core to the body,
  // which makes one chain that moves with the base. Entry 0 stands in when the work is absent.
  pin(c, kZ3Cap, kZ3Core, core ? core->nodeEntry[0] : 0);
  const GM_BOSS_ZONE3_BASE_WORK* base = gmBossZone3BaseOf(c);
  pin(c, kZ3Body, kZ3Base, base ? base->nodeEntry : 0);
  flags(c) &= ~kGmBossZone3SinkArmed;
}

// Builds the standing machine on top of PoseRest, so it has to show the body and base again and
// set kGmBossZone3SinkArmed, which PoseRest has just cleared.
void gmBossZone3PoseArmed(GM_OBJ_WORK* c) {
  gmBossZone3PoseRest(c);
  gmBossZone3CoreSetBoxes(ch(c, kZ3Core), 0);
  // The set-up left both core boxes active; this keeps the damage box and turns the contact box
  // off.
  boxesOn(c, kZ3Core);
  setBits(c, kZ3Core, kGmBossZone3CoreShell);
  gmBossZone3BodySetBoxes(gmBossZone3(c)->attackKind, ch(c, kZ3Body), 0);
  // The set-up switched box 0 on. The shape is kept for later, but the body must not take or deal
  // hits in this pose.
  boxesOff(c, kZ3Body);
  show(c, kZ3Body);
  gmBossZone3BaseSetBoxes(ch(c, kZ3Base), 0);
  boxesOff(c, kZ3Base);
  show(c, kZ3Base);
  clearBits(c, kZ3Base, kGmBossZone3BaseMatAnim);
  baseTurnTo(c, 0);
  const GM_BOSS_ZONE3_BODY_WORK* body = gmBossZone3BodyOf(c);
  pin(c, kZ3Core, kZ3Body, body ? body->nodeEntry[0] : 0);
  flags(c) |= kGmBossZone3SinkArmed;
}

// The armed pose moved to the raised arena. It needs PoseArmed to run first, because that call
// puts the anchors back at the controller's own height and sets the shell and sink bits this pose
// takes away.
void gmBossZone3PoseRaised(GM_OBJ_WORK* c) {
  gmBossZone3PoseArmed(c);
  // This leaves the core's boxes both active again, contact box included; states 20 and 37
  // therefore switch them off right after the pose.
  gmBossZone3CoreSetBoxes(ch(c, kZ3Core), 0);
  clearBits(c, kZ3Core, kGmBossZone3CoreShell);
  setAnchors(c, c->pos.x, c->pos.y + P.raisedLine, c->pos.z);
  baseTurnTo(c, 0);
  flags(c) &= ~kGmBossZone3SinkArmed;
  gmBossZone3(c)->waitFrames = P.finalWait;
  setBits(c, kZ3Base, kGmBossZone3BaseMatAnim);
}

void gmBossZone3PoseRaisedKeepTurn(GM_OBJ_WORK* c) {
  GM_OBJ_WORK* base = ch(c, kZ3Base);
  // Read before the pose, which orders the base to angle 0; the saved angle is then ordered again.
  // Without a base it is 0.
  const uint16_t a = base ? base->angle[1] : 0;
  gmBossZone3PoseRaised(c);
  clearBits(c, kZ3Base, kGmBossZone3BaseMatAnim);
  baseTurnTo(c, a);
}

// ---- the arena shift of the transition ----

void gmBossZone3ShiftArena(GM_OBJ_WORK* c, float dy) {
  // Moves the fight by dy. Start and target of the base's move shift together, so the path keeps
  // its length and only its place changes. A pinned base is left alone.
  if (GM_BOSS_WORK* b = gmBossPartOf(ch(c, kZ3Base)); b && !(b->stateBits & kGmBossPartPinned)) {
    b->moveStart.y += dy;
    b->moveTarget.y += dy;
  }
  // Assigned, not added: a second shift would replace the first offset.
  if (GM_OBJ_WORK* body = ch(c, kZ3Body)) body->drawOffset = GM_VEC3{0.0f, dy, 0.0f};
  for (int slot = 0; slot < 2; ++slot) {
    if (GM_PLY_WORK* p = gmPlyOfSlot(slot)) p->obj.pos.y += dy;
  }
  if (GM_OBJ_WORK* g = gmBossZone3GridOf(c)) {
    GM_BOSS_ZONE3_GRID_WORK* w = gmBossZone3Grid(g);
    // The floor line and the blocks must move by the same amount. GridStep compares a block's y
    // with the floor line, so blocks left behind would be swallowed at the wrong time or not at
    // all.
    w->floorLine += dy;
    for (GM_BOSS_ZONE3_COLUMN& col : w->columns) {
      for (int32_t i = 0; i < col.count; ++i) {
        // A block may have ended since the column was last compacted, so its handle can give none.
        if (GM_OBJ_WORK* b = gmObjGet(col.blocks[i])) b->pos.y += dy;
      }
    }
  }
  if (gmRingWork) {
    // Of the placed rings only those more than 48 units above the map's top move. With the top at
    // 0, a ring at -100 shifts and one at 20 stays. Payout rings shift without this test.
    const float top = float(gmMapBounds().top) - 48.0f;
    for (GM_RING* r = gmRingWork->placed.first; r; r = r->newer) {
      if (r->pos.y < top) r->pos.y += dy;
    }
    for (GM_RING* r = gmRingWork->payout.first; r; r = r->newer) r->pos.y += dy;
  }
}

// ---- the enters ----

namespace {

// Cases 0 to 12. What is switched on for the show has to be undone before the fight: the input
// lock ends in state 4, and the exempt, follow and plain bits end in state 12.
void z3eOpening(GM_OBJ_WORK* c, int32_t s) {
  GM_BOSS_ZONE3_WORK* w = gmBossZone3(c);
  const float x = c->pos.x, y = c->pos.y, z = c->pos.z;
  const float cz = z + P.coreZ;
  switch (s) {
    case 0:
      bounds(x, y, kGmGmkEdgeRight);
      flags(c) |= kGmBossZone3Exempt;
      break;
    case 1: {
      GM_PLY_WORK* p1 = gmPlyOfSlot(0);
      GM_PLY_WORK* p2 = gmPlyOfSlot(1);
      // Done before the loop, and only when both players exist, since player 2 is marked because
      // of player 1's mode.
      if (p1 && (p1->mode & kZ3CoopHold) && p2) p2->mode |= kZ3CoopHeld;
      for (GM_PLY_WORK* p : {p1, p2}) {
        if (!p) continue;
        // The stick's y is zeroed with the lock, so a direction held on entering does not stay in
        // the raw input. State 4 releases both players.
        p->status |= kGmPlyStInputLocked;
        p->raw.stickY = 0;
        gmPlyAiHold(p);
      }
      bounds(x, y - 450.0f, kGmGmkEdgeTop);
      break;
    }
    case 2: {
      if (GM_PLY_WORK* p1 = gmPlyOfSlot(0)) p1->status |= kZ3NoCrush;
      if (GM_PLY_WORK* p2 = gmPlyOfSlot(1)) {
        // Player 2 gets the bit only where both players count; otherwise it is cleared, so an
        // earlier value cannot remain.
        if (z3sBothCount()) {
          p2->status |= kZ3NoCrush;
        } else {
          p2->status &= ~kZ3NoCrush;
        }
      }
      // Cap and core wait together at this height. They are placed one by one, as the cap is not
      // pinned to the core until state 4.
      const float sy = y - (P.openShow + P.openDescent);
      show(c, kZ3Cap);
      place(c, kZ3Cap, x, sy, cz);
      show(c, kZ3Core);
      place(c, kZ3Core, x, sy, cz);
      boxesOff(c, kZ3Core);
      clearBits(c, kZ3Core, kGmBossZone3CoreOpen);
      gmCameraMgr.flags |= kGmCamMgrNoLook;
      // With the left edge of state 3 this makes a window 382 wide, just inside the grid's 384.
      bounds(x + 191.0f, y, kGmGmkEdgeRight);
      zoom(1.0f);
      break;
    }
    case 3: bounds(x - 191.0f, y, kGmGmkEdgeLeft); break;
    case 4: {
      toState(c, kZ3Cap, 1);
      // The descent starts openStart below the waiting height and ends at y - openShow +
      // openStart, because openDescent cancels out.
      const float from = y - (P.openShow + P.openDescent) + P.openStart;
      place(c, kZ3Core, x, from, cz);
      move(c, kZ3Core, x, from + P.openDescent, cz, P.openFrames, 1);
      toState(c, kZ3Core, 1);
      place(c, kZ3Base, x, y + P.baseRestY, z + P.baseZ);
      const GM_BOSS_ZONE3_CORE_WORK* core = gmBossZone3CoreOf(c);
      // From here on the cap is carried by the core, so the later passes move only the core.
      pin(c, kZ3Cap, kZ3Core, core ? core->nodeEntry[0] : 0);
      for (int slot = 0; slot < 2; ++slot) {
        if (GM_PLY_WORK* p = gmPlyOfSlot(slot)) {
          p->status &= ~kGmPlyStInputLocked;
          gmPlyAiResume(p);
        }
      }
      break;
    }
    case 5:
      toState(c, kZ3Cap, 5);
      place(c, kZ3Core, x, y - 68.0f, cz);
      // The return pass: it starts 68 above the controller and rises by openStart.
      move(c, kZ3Core, x, y - 68.0f - P.openStart, cz, P.openFrames, 1);
      toState(c, kZ3Core, 1);
      break;
    case 6:
      toState(c, kZ3Cap, 1);
      toState(c, kZ3Core, 2);
      break;
    case 7:
      toState(c, kZ3Cap, 1);
      place(c, kZ3Core, x, y - 128.0f, cz);
      move(c, kZ3Core, x, y - 128.0f + P.third, cz, P.thirdFrames, 1);
      toState(c, kZ3Core, 3);
      break;
    case 8:
      toState(c, kZ3Cap, 1);
      place(c, kZ3Core, x, y - 64.0f, cz);
      move(c, kZ3Core, x, y - 64.0f + P.fourth, cz, P.fourthFrames, 1);
      toState(c, kZ3Core, 4);
      break;
    case 9: {
      // The pose hides the body and base and turns boxes off, so the two are shown again below,
      // after it and not before.
      gmBossZone3PoseRest(c);
      toState(c, kZ3Cap, 1);
      // Only drawing is turned off; the pose has cleared the main2 flag and it stays clear. State
      // 10 makes the cap visible again.
      if (GM_OBJ_WORK* cap = ch(c, kZ3Cap)) cap->dispFlags |= kGmDispHidden;
      toState(c, kZ3Core, 0);
      setBits(c, kZ3Core, kGmBossZone3CoreShell | kGmBossZone3CoreOpen);
      show(c, kZ3Body);
      show(c, kZ3Base);
      toState(c, kZ3Body, 2);
      toState(c, kZ3Base, 2);
      place(c, kZ3Base, x, y + P.baseRestY, z + P.baseZ);
      const GM_BOSS_ZONE3_BODY_WORK* body = gmBossZone3BodyOf(c);
      // The core leaves its own path and rides on the body, which stands on the base placed just
      // above.
      pin(c, kZ3Core, kZ3Body, body ? body->nodeEntry[0] : 0);
      break;
    }
    case 10:
      flags(c) |= kGmBossZone3FollowCap;
      if (GM_OBJ_WORK* cap = ch(c, kZ3Cap)) cap->dispFlags &= ~kGmDispHidden;
      bounds(x, y, kGmGmkEdgeBottom);
      break;
    case 11:
      toState(c, kZ3Cap, 4);
      gmGmkSpawnCameraLimit(2);
      break;
    case 12:
      flags(c) &= ~(kGmBossZone3KeepPlain | kGmBossZone3FollowCap | kGmBossZone3Exempt);
      // Seven hits for the low arena, and kind 0 so that state 22 takes its low branch.
      w->hitsLeft = 7;
      w->attackKind = 0;
      toState(c, kZ3Cap, 1);
      clearBits(c, kZ3Core, kGmBossZone3CoreFinish);
      cameraShift(0);
      // Replaces the opening's 191 on each side by 191 times the zoom, so the limits widen along
      // with the view.
      bounds(x - P.firstZoom * 191.0f, y, kGmGmkEdgeLeft);
      bounds(x + P.firstZoom * 191.0f, y, kGmGmkEdgeRight);
      zoom(P.firstZoom);
      gmCameraMgr.lockMode = 1;
      break;
    default: break;
  }
}

// Cases 13 to 21 carry the fight from the low arena to the raised one. State 16 does the jump
// itself; those before it let the machine leave, and those after it bring it down again.
void z3eTransition(GM_OBJ_WORK* c, int32_t s) {
  GM_BOSS_ZONE3_WORK* w = gmBossZone3(c);
  const float x = c->pos.x, y = c->pos.y, z = c->pos.z;
  GM_BOSS_ZONE3_BASE_WORK* base = gmBossZone3BaseOf(c);
  GM_BOSS_ZONE3_BODY_WORK* body = gmBossZone3BodyOf(c);
  const float raisedY = y + P.raisedLine + P.kind5Y;  // the raised place: 2140 above
  const float raisedX = x + P.raisedBaseX;
  const float raisedZ = z + P.kind5Z + P.raisedBaseZ;
  switch (s) {
    case 13:
      gmBossZone3PoseArmed(c);
      // PoseArmed has just turned the core's damage box on, and it must not be struck during the
      // transition.
      boxesOff(c, kZ3Core);
      boxesOff(c, kZ3Body);
      boxesOff(c, kZ3Base);
      toState(c, kZ3Body, 1);
      toState(c, kZ3Base, 1);
      if (GM_OBJ_WORK* g = gmBossZone3GridOf(c)) {
        GM_BOSS_ZONE3_GRID_WORK* gw = gmBossZone3Grid(g);
        gw->extraWait = 40;
        gw->blocksPerWave = 3;
        gw->stagger = 40;
        gw->highLimit = 3;
        gw->highColumns = 4;
        // A count this large keeps waves from running out. GridStep still sets it to 0 when more
        // than four columns hold over three blocks, or when a wave drops nothing. The run bit is
        // left as it stands.
        gw->wavesLeft = 65535;
        gw->mixLevel = 0;
      }
      flags(c) |= kGmBossZone3SinkArmed;
      break;
    case 14:
      clearBits(c, kZ3Body, kGmBossZone3Variant);
      // The body and the base's timingA get the same frame count, so the two rise in step.
      if (body) body->riseFrames = P.transitionRise;
      toState(c, kZ3Body, 3);
      clearBits(c, kZ3Base, kGmBossZone3Variant);
      if (base) {
        base->timingA = P.transitionRise;
        base->timingB = P.transitionFirst;
      }
      toState(c, kZ3Base, 3);
      break;
    case 15: {
      flags(c) &= ~kGmBossZone3SinkArmed;
      const float f = gridFloor(c);
      // Leaves a window 250 high whose lower edge is the floor line at this moment; state 16 sets
      // the top edge again for the new place.
      bounds(0.0f, f - 250.0f, kGmGmkEdgeTop);
      bounds(0.0f, f, kGmGmkEdgeBottom);
      break;
    }
    case 16: {
      setBits(c, kZ3Body, kGmBossZone3Finish);
      setBits(c, kZ3Base, kGmBossZone3Finish);
      // Read before the shift, since ShiftArena changes the floor line. After it, F + dy is the
      // new floor.
      const float F = gridFloor(c);
      const float T = y + P.raisedLine + P.climbShift;
      // The remainder keeps the floor's offset within a stretch of four 48-unit cells. With F =
      // 1000 and T = -1140, r is 40 and dy is -2100, so the floor lands at -1100, which is T + r.
      // A negative F gives a negative remainder.
      const int32_t r = int32_t(F) % 192;
      const float dy = T + float(r) - F;
      gmBossZone3ShiftArena(c, dy);
      const GM_GMK_LIMITS top{uint16_t(kGmGmkEdgeTop), 0, 0, 0, 0};
      gmGmkSetCameraLimits(&top, 0.0f, F + dy - 250.0f);
      // The camera's y has the opposite sign to object y, so it is negated before dy is added. It
      // must jump by the same dy as the players and blocks, or the shift would show.
      if (const GM_CAMERA* cam = gmCameraGet(0))
        gmCameraPlaceAt(cam->targetPoint.x, -cam->targetPoint.y + dy, cam->targetPoint.z);
      gmEvtSpawnView(1);
      for (int slot = 0; slot < 2; ++slot) {
        if (GM_PLY_WORK* p = gmPlyOfSlot(slot)) p->obj.flags &= ~kZ3sObjStop;
      }
      break;
    }
    case 17:
      // A move of one frame, in effect a jump to the start of the drop. A pinned base is skipped,
      // as in ShiftArena.
      if (GM_BOSS_WORK* b = gmBossPartOf(ch(c, kZ3Base)); b && !(b->stateBits & kGmBossPartPinned))
        move(c, kZ3Base, raisedX, y + P.raisedLine + P.kind5Y + P.dropInStart, z + P.raisedBaseZ + P.kind5Z, 1, 0);
      gmGmkSpawnCameraLimit(34);
      break;
    case 18:
      // The lower edge rises to 120 above the floor. The camera shift and lock mode set here last
      // only until states 19 and 21.
      bounds(0.0f, gridFloor(c) - 120.0f, kGmGmkEdgeBottom);
      cameraShift(100);
      gmCameraMgr.lockMode = 2;
      break;
    case 19:
      toState(c, kZ3Cap, 1);
      boxesOff(c, kZ3Core);
      toState(c, kZ3Body, 8);
      boxesOff(c, kZ3Body);
      // With the raised place 2140 above, the base comes down from 2940 to about 2583 above,
      // roughly 357 units. State 20 then sets it on the raised place itself.
      place(c, kZ3Base, raisedX, y - 2940.0f, raisedZ);
      move(c, kZ3Base, raisedX, raisedY - 442.6819152832031f, raisedZ, P.dropInFrames, 0);
      toState(c, kZ3Base, 9);
      boxesOff(c, kZ3Base);
      bounds(x - 429.75f, y, kGmGmkEdgeLeft);
      bounds(x + 429.75f, y + P.raisedLine + 40.0f, kGmGmkEdgeRight | kGmGmkEdgeBottom);
      zoom(P.climbZoom);
      cameraShift(0);
      for (int slot = 0; slot < 2; ++slot) {
        // Ends what state 2 set, for both slots, whichever of them got the bit.
        if (GM_PLY_WORK* p = gmPlyOfSlot(slot)) p->status &= ~kZ3NoCrush;
      }
      break;
    case 20:
      gmBossZone3PoseRaised(c);
      // The raised pose leaves both core boxes active.
      boxesOff(c, kZ3Core);
      toState(c, kZ3Body, 9);
      boxesOff(c, kZ3Body);
      place(c, kZ3Base, raisedX, raisedY, raisedZ);
      toState(c, kZ3Base, 10);
      setBits(c, kZ3Base, kGmBossZone3BaseMatAnim);
      boxesOff(c, kZ3Base);
      break;
    case 21:
      flags(c) |= kGmBossZone3Exempt;
      // One hit is left for the raised arena, and kind 5 lies in the 4 to 6 range that state 22
      // answers with the raised pose.
      w->hitsLeft = 1;
      w->attackKind = 5;
      w->attacksSinceTouch = 0;
      setBits(c, kZ3Core, kGmBossZone3CoreFinish);
      gmCameraMgr.lockMode = 1;
      break;
    default: break;
  }
}

// Shared set-up of the swings (states 29, 30, 31).
void z3eAttackCommon(GM_OBJ_WORK* c) {
  // Common to the three swings. The attack box gets its strong form for the chosen kind and is
  // then switched off, so the shape is ready without hurting yet.
  GM_BOSS_ZONE3_WORK* w = gmBossZone3(c);
  toState(c, kZ3Cap, 6);
  toState(c, kZ3Core, 7);
  setBits(c, kZ3Core, kGmBossZone3CoreOpen);
  gmBossZone3BodySetBoxes(w->attackKind, ch(c, kZ3Body), 1);
  boxesOff(c, kZ3Body);
  // Counts attacks; gmBossZone3WaitFor takes this number when state 24 draws a new wait.
  w->attacksSinceTouch += 1;
  flags(c) &= ~kGmBossZone3Timed;
}

// Writes the swing's numbers into the body before giving the state. The hand is a status bit that
// is set or cleared each time, so the last swing's side does not carry over.
void z3eSwing(GM_OBJ_WORK* c, float aim, bool leftHand, int32_t bodyState) {
  GM_BOSS_ZONE3_BODY_WORK* body = gmBossZone3BodyOf(c);
  if (body) {
    body->swingFrames = P.swingFrames[0];
    // Half a cell above the aim: an aim of -216 becomes -240.
    body->reachPoint = aim - 24.0f;
    body->reachDepth = P.bodyReach;
  }
  if (leftHand) {
    setBits(c, kZ3Body, kGmBossZone3OneStep);
  } else {
    clearBits(c, kZ3Body, kGmBossZone3OneStep);
  }
  toState(c, kZ3Body, bodyState);
}

// Cases 22 to 35. Several read the controller's view (player x, hits left, column pose), so the
// view must be up to date before the enter.
void z3eFight(GM_OBJ_WORK* c, int32_t s) {
  GM_BOSS_ZONE3_WORK* w = gmBossZone3(c);
  const float x = c->pos.x, y = c->pos.y, z = c->pos.z;
  GM_BOSS_ZONE3_BASE_WORK* base = gmBossZone3BaseOf(c);
  GM_BOSS_ZONE3_BODY_WORK* body = gmBossZone3BodyOf(c);
  const GM_BOSS_ZONE3_VIEW& v = w->view;
  const float targetX = v.px;
  switch (s) {
    case 22:
      // Kinds 0 to 3 belong to the low arena with the grid running, 4 to 6 to the raised one with
      // it stopped. Another kind changes nothing.
      if (w->attackKind >= 0 && w->attackKind <= 3) {
        gmBossZone3PoseArmed(c);
        place(c, kZ3Base, x, y + P.baseRestY, z + P.baseZ);
        gridRun(c, true);
      } else if (w->attackKind >= 4 && w->attackKind <= 6) {
        gmBossZone3PoseRaised(c);
        place(c, kZ3Base, x + P.raisedBaseX, y + P.raisedLine + P.kind5Y, z + P.raisedBaseZ + P.kind5Z);
        gridRun(c, false);
      }
      break;
    case 23:
      toState(c, kZ3Cap, 1);
      boxesOn(c, kZ3Core);
      toState(c, kZ3Core, 0);
      setBits(c, kZ3Core, kGmBossZone3CoreOpen);
      for (int32_t i : {kZ3Body, kZ3Base}) {
        boxesOff(c, i);
        toState(c, i, 1);
      }
      // A new target is drawn on each visit, so a pair of online players can be attacked in turn
      // or one twice running.
      chooseTarget(c);
      gridRun(c, true);
      break;
    case 24: {
      clearBits(c, kZ3Core, kGmBossZone3CoreOpen);
      // A copy, so that a wait drawn below reaches the pick without changing the stored view.
      GM_BOSS_ZONE3_VIEW view = w->view;
      const int32_t k = w->attackKind;
      if (k >= 0 && k <= 3) {
        flags(c) |= kGmBossZone3Timed;
        w->attackKind = gmBossZone3PickAttack(&view);
      } else if (k >= 4 && k <= 6 && (flags(c) & kGmBossZone3Timed)) {
        w->attackKind = gmBossZone3PickAttack(&view);
      } else if (k >= 4 && k <= 6) {
        // First pass in the raised arena: r is 0 to 99, and the wait is stored in the controller
        // as well as in the copy.
        const int32_t r = int32_t(gmRand() % 100);
        w->waitFrames = gmBossZone3WaitFor(w->attacksSinceTouch, r);
        view.waitFrames = w->waitFrames;
        flags(c) |= kGmBossZone3Timed;
        w->attackKind = gmBossZone3PickAttack(&view);
      } else {
        w->attackKind = gmBossZone3PickAttack(&view);
      }
      break;
    }
    case 25: {
      boxesOn(c, kZ3Core);
      clearBits(c, kZ3Core, kGmBossZone3CoreOpen);
      // Read before the bit is set at the end of this case. The first pass therefore gives body
      // and base the variant and later passes do not, until state 12 clears the bit.
      const bool plain = (flags(c) & kGmBossZone3KeepPlain) != 0;
      for (int32_t i : {kZ3Body, kZ3Base}) {
        boxesOff(c, i);
        if (!plain) setBits(c, i, kGmBossZone3Variant);
      }
      if (body) body->riseFrames = P.rise25;
      if (base) {
        base->timingA = P.rise25;
        base->timingB = P.firstRise25;
      }
      toState(c, kZ3Body, 3);
      toState(c, kZ3Base, 3);
      // Set at once here, whereas the rise begun in state 14 gets its finish bits only in state
      // 16.
      setBits(c, kZ3Body, kGmBossZone3Finish);
      setBits(c, kZ3Base, kGmBossZone3Finish);
      flags(c) |= kGmBossZone3KeepPlain;
      break;
    }
    case 26: {
      toState(c, kZ3Cap, 6);
      toState(c, kZ3Core, 7);
      clearBits(c, kZ3Core, kGmBossZone3CoreOpen);
      const bool plain = (flags(c) & kGmBossZone3KeepPlain) != 0;
      toState(c, kZ3Body, 4);
      toState(c, kZ3Base, 5);
      for (int32_t i : {kZ3Body, kZ3Base}) {
        boxesOff(c, i);
        if (!plain) setBits(c, i, kGmBossZone3Variant);
      }
      // The column limit is 3 while the floor line is level with or below the controller and 4
      // once it has risen above it. The mix follows the hits left in the view.
      gmBossZone3GridLevel(c, v.hitsLeft, y <= gridFloor(c) ? 3 : 4);
      break;
    }
    case 27:
      toState(c, kZ3Body, 1);
      setBits(c, kZ3Base, kGmBossZone3OneStep);
      if (base) {
        base->poseStepFrames = P.poseFrames;
        // The base is to turn to the pose the view asks for, while the grid is stopped so that no
        // new wave starts meanwhile.
        base->targetPose = v.columnPose;
      }
      toState(c, kZ3Base, 4);
      gridRun(c, false);
      break;
    case 28:
      toState(c, kZ3Body, 1);
      clearBits(c, kZ3Base, kGmBossZone3OneStep);
      if (base) {
        base->poseStepFrames = P.poseFrames;
        // A fixed pose this time, with the one-step bit cleared, since state 27 may have left it
        // set.
        base->targetPose = 2;
      }
      toState(c, kZ3Base, 4);
      break;
    case 29: {
      z3eAttackCommon(c);
      // The 48-unit column the target stands in, counted from 192 left of the controller. With x =
      // 0 and a target at 100 it is 292 / 48 = 6. The clamp keeps a target beyond the grid on
      // column 0 or 7.
      int32_t col = (int32_t(targetX) - int32_t(x) + 192) / 48;
      col = col < 0 ? 0 : col > 7 ? 7 : col;
      const int32_t n = gmBossZone3ColumnLength(gmBossZone3GridOf(c), col);
      const GM_OBJ_WORK* bo = ch(c, kZ3Base);
      const float baseY = bo ? bo->pos.y : y;
      // Aims at the top of that column but at least two cells up: four blocks give 192 above the
      // floor, one block still gives 96.
      float aim = gridFloor(c) - 48.0f * float(n > 2 ? n : 2);
      // The reach ends 216 above the base. With floor and base both at 0, five blocks would ask
      // for -240 and get -216.
      if (aim < baseY - 216.0f) aim = baseY - 216.0f;
      z3eSwing(c, aim, x > targetX, 5);
      if (baseY - 96.0f >= aim) setBits(c, kZ3Base, 0x8);
      toState(c, kZ3Base, 1);
      break;
    }
    case 30:
      z3eAttackCommon(c);
      // A fixed aim two cells above the floor. The hand comes from the kind here, not from the
      // target's side as in states 29 and 31.
      z3eSwing(c, gridFloor(c) - 96.0f, w->attackKind == 2, 6);
      if (base) base->swingWait = P.swingFrames[1] + 100;
      toState(c, kZ3Base, 7);
      break;
    case 31:
      z3eAttackCommon(c);
      z3eSwing(c, gridFloor(c) - 96.0f, x > targetX, 7);
      toState(c, kZ3Base, 1);
      break;
    case 32:
      toState(c, kZ3Cap, 1);
      boxesOff(c, kZ3Core);
      toState(c, kZ3Core, 0);
      // Boxes off before the states: the base's standing state turns its
      // damage box on while it stands sideways, the window in which a
      // co-operative hit on its back stuns the machine.
      boxesOff(c, kZ3Body);
      boxesOff(c, kZ3Base);
      toState(c, kZ3Body, 10);
      toState(c, kZ3Base, 11);
      chooseTarget(c);
      break;
    case 33: {
      GM_VEC3 q{x, y + P.raisedLine, z + P.raisedBaseZ};
      // The longer form of the stomp, for kinds 5 and 6: a is the last hold and b the first. Kind
      // 4 replaces both.
      int32_t a = P.stompHolds[2], b = P.stompHolds[0];
      float lift = P.stompLift;
      uint16_t turn = 0;
      bool kind4 = false;
      switch (w->attackKind) {
        case 4:
          // Only kind 4 clears the timed bit, so the next state 24 draws a new wait from the
          // raised attack count.
          flags(c) &= ~kGmBossZone3Timed;
          w->attacksSinceTouch += 1;
          // Kind 4 comes down at the target's x with one-frame holds and half the lift; kinds 5
          // and 6 use set places.
          q.x = targetX;
          a = b = 1;
          lift = P.stompLift / 2.0f;
          kind4 = true;
          turn = 0xC001;
          break;
        case 5: q = GM_VEC3{x, y + P.raisedLine + P.kind5Y, z + P.raisedBaseZ + P.kind5Z}; break;
        case 6:
          q = GM_VEC3{x, y + P.raisedLine + P.kind6Y, z + P.raisedBaseZ + P.kind6Z};
          turn = 0x7FFF;
          break;
        default: break;
      }
      toState(c, kZ3Cap, 6);
      toState(c, kZ3Core, 7);
      boxesOff(c, kZ3Core);
      boxesOff(c, kZ3Body);
      if (body) {
        body->finalTimings[0] = b;
        body->finalTimings[1] = P.stompHolds[1];
        body->finalTimings[2] = a;
      }
      if (kind4) {
        setBits(c, kZ3Body, kGmBossZone3BodyKind4);
      } else {
        clearBits(c, kZ3Body, kGmBossZone3BodyKind4);
      }
      toState(c, kZ3Body, 11);
      gmBossZone3BaseSetBoxes(ch(c, kZ3Base), 1);
      boxesOff(c, kZ3Base);
      if (base) {
        // The base's frames run 10 longer than the body's matching holds, so kind 4 gets 11 and
        // 11.
        base->stompFrames[0] = b + 10;
        base->stompFrames[1] = a + 10;
        base->stompTarget = q;
        base->stompLift = lift;
        base->stompReach = P.stompReach;
        base->stompAngle = turn;
        base->stompDepth = P.raisedBaseZ;
      }
      toState(c, kZ3Base, 12);
      break;
    }
    case 34: {
      if (GM_BOSS_ZONE3_CAP_WORK* cap = gmBossZone3CapOf(c)) cap->timing = P.transitionRise;
      toState(c, kZ3Cap, 7);
      flash(c, kZ3Cap);
      // The core is barred from damage for as long as the cap's timing runs, both taken from
      // transitionRise.
      if (GM_BOSS_WORK* core = gmBossPartOf(ch(c, kZ3Core))) {
        core->stateBits |= kGmBossPartNoDamage;
        core->noDamageTimer = P.transitionRise;
      }
      // Takes back the event bit of the hit now being answered, so it cannot be read as a second
      // one.
      damageCleared(c, kZ3Core);
      boxesOff(c, kZ3Core);
      setBits(c, kZ3Core, kGmBossZone3CoreOpen);
      flash(c, kZ3Core);
      boxesOff(c, kZ3Body);
      toState(c, kZ3Body, 12);
      flash(c, kZ3Body);
      clearBits(c, kZ3Base, kGmBossZone3Variant);
      if (base) {
        base->timingA = P.rise25;
        base->timingB = P.transitionFirst;
      }
      toState(c, kZ3Base, 3);
      setBits(c, kZ3Base, kGmBossZone3Finish);
      boxesOff(c, kZ3Base);
      flash(c, kZ3Base);
      flags(c) &= ~kGmBossZone3Timed;
      const int32_t before = w->hitsLeft;
      const uint32_t* cs = status(c, kZ3Core);
      // A hit marked super costs two, so from 1 the count goes to -1; a test for the end has to
      // allow for values below 0. Without a core status one hit is taken.
      w->hitsLeft -= (cs && (*cs & kGmBossZone3CoreSuper)) ? 2 : 1;
      // Uses the count from before this hit: going from 4 to 3 still gives the mix for 4.
      gmBossZone3GridLevel(c, before, y < gridFloor(c) ? 3 : 4);
      break;
    }
    case 35:
      if (GM_BOSS_ZONE3_CAP_WORK* cap = gmBossZone3CapOf(c)) cap->timing = P.stunFrames;
      toState(c, kZ3Cap, 7);
      flash(c, kZ3Cap);
      // Flag 1 lets the core be struck from any side. The armed and raised poses set it back to 0.
      gmBossZone3CoreSetBoxes(ch(c, kZ3Core), 1);
      boxesOn(c, kZ3Core);
      damageCleared(c, kZ3Core);
      flash(c, kZ3Core);
      boxesOff(c, kZ3Body);
      boxesOff(c, kZ3Base);
      // Cap, body and base share one stun length, so they come out of it together.
      if (body) body->stunFrames = P.stunFrames;
      if (base) base->stunFrames = P.stunFrames;
      toState(c, kZ3Body, 13);
      toState(c, kZ3Base, 14);
      damageCleared(c, kZ3Base);
      flash(c, kZ3Body);
      flash(c, kZ3Base);
      break;
    default: break;
  }
}

// Cases 37 to 41; state 36 has no case and gives no orders.
void z3eEnding(GM_OBJ_WORK* c, int32_t s) {
  const float x = c->pos.x, y = c->pos.y, z = c->pos.z;
  switch (s) {
    case 37: {
      // Keeps the base turned as it was when beaten, where the plain raised pose would turn it to
      // 0.
      gmBossZone3PoseRaisedKeepTurn(c);
      boxesOff(c, kZ3Body);
      if (GM_BOSS_ZONE3_BODY_WORK* b = gmBossZone3BodyOf(c)) b->defeatFrames = P.defeatFrames;
      toState(c, kZ3Body, 14);
      flash(c, kZ3Body);
      boxesOff(c, kZ3Base);
      if (GM_BOSS_ZONE3_BASE_WORK* b = gmBossZone3BaseOf(c)) b->defeatFrames = P.defeatFrames;
      toState(c, kZ3Base, 15);
      flash(c, kZ3Base);
      // The base keeps its x, which after a kind 4 stomp may be anywhere the target stood. State
      // 39 reads it to raise the core at that spot.
      if (GM_OBJ_WORK* b = ch(c, kZ3Base)) b->pos = GM_VEC3{b->pos.x, y + P.raisedLine, z + P.raisedBaseZ};
      boxesOff(c, kZ3Core);
      toState(c, kZ3Core, 8);
      flash(c, kZ3Core);
      toState(c, kZ3Cap, 8);
      flash(c, kZ3Cap);
      if (GM_PLY_WORK* p1 = gmPlyOfSlot(0)) p1->score += 1000;
      break;
    }
    case 38:
      hide(c, kZ3Body);
      hide(c, kZ3Base);
      break;
    case 39: {
      GM_OBJ_WORK* core = ch(c, kZ3Core);
      if (GM_BOSS_WORK* w = gmBossPartOf(core)) {
        // The core still hangs on the body, which is hidden by now. The parent, its matrix and the
        // pinned bit are all cleared first, so that the position and move given below are its own.
        core->parent = GM_OBJ_HANDLE{};
        if (core->model) qxMatrixIdentity(&core->model->postMatrix);
        w->stateBits &= ~kGmBossPartPinned;
        const GM_OBJ_WORK* base = ch(c, kZ3Base);
        const float bx = base ? base->pos.x : x;
        // Starts eight cells below the raised line and rises by liftDistance.
        const float startY = y + P.raisedLine + 384.0f;
        core->pos = GM_VEC3{bx, startY, core->pos.z};
        move(c, kZ3Core, bx, startY - P.liftDistance, core->pos.z, P.liftFrames, 1);
      }
      toState(c, kZ3Core, 9);
      toState(c, kZ3Cap, 9);
      gmCameraMgr.flags |= kGmCamMgrRange | kGmCamMgrRangeFollows;
      // The two zoom ends differ here, so the zoom helper, which sets both alike, does not serve.
      gmCameraSetZoomTarget(1.5f, 1.0f);
      cameraShift(0);
      gmCameraMgr.lockMode = 0;
      break;
    }
    case 40:
      // Leaves from the controller's x, not the base's, going up by exitY from the raised line.
      move(c, kZ3Core, x + P.exitX, y + P.raisedLine - P.exitY, z + P.coreZ, P.exitFrames, 1);
      gmGmkSpawnCameraLimit(36);
      break;
    case 41: gmCameraMgr.flags &= ~(kGmCamMgrRange | kGmCamMgrRangeFollows); break;
    default: break;
  }
}

}  // namespace

// Splits the states by their upper bounds 12, 21 and 35. A number below 0 or above 41 falls to a
// default and does nothing. The controller is used without a null test, so it must exist.
void gmBossZone3Enter(GM_OBJ_WORK* ctrl, int32_t state) {
  if (state <= 12) {
    z3eOpening(ctrl, state);
  } else if (state <= 21) {
    z3eTransition(ctrl, state);
  } else if (state <= 35) {
    z3eFight(ctrl, state);
  } else {
    z3eEnding(ctrl, state);
  }
}
