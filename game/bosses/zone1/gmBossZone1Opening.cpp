// The zone 1 boss's opening, states 1 to 21: the players brought in and
// held, the camera bounds closed around the arena, the boss's entrance.
#include "framework/gsSnd.h"
#include "game/bosses/common/parts/gmBossZoneFx.h"
#include "game/bosses/zone1/gmBossZone1.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/player/ai/gmPlyAi.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

// Each opening state has an entry action here, which z1Enter reaches through
// gmBossZone1EnterOpening; the updates in the state table decide when the next one is due. The
// actions lock and line up the players, set camera bounds, and place, move and set the state of
// the boss's children, mostly at offsets from the controller's position. Locks and holds made in
// states 1 and 2 last until state 8 undoes them. State 21 starts the first phase and sets the
// arena's bounds and zoom for the fight.
constexpr uint32_t kZ1pCoopHold = 0x400;
constexpr uint32_t kZ1pCoopHeld = 0x40000;
constexpr uint32_t kZ1pCoopPair = 0x4;
constexpr int32_t kZ1pWalkState = 162;
constexpr int32_t kZ1pTurnState = 2;
// z1u4 in the controller tests for the same 26 as a literal, so the two have to change together.
constexpr float kZ1pPartnerBehind = 26.0f;
constexpr float kZ1pLead = 100.0f;

bool z1pFacesLeft(const GM_PLY_WORK* p) { return (p->obj.dispFlags & kGmDispMirrorX) != 0; }

// Acts only on a player facing left, so a second call does not turn one who already faces right.
void z1pTurn(GM_PLY_WORK* p) {
  if (p && z1pFacesLeft(p)) gmPlyChangeState(p, kZ1pTurnState);
}

bool z1pBothTakePart() { return gmStageNo < 28 && gmIsOnlinePlay(); }

// Ties the cap to the core so that it follows the core's moves; without a core, node 0 is used.
void z1pPinCap(GM_OBJ_WORK* ctrl) {
  const GM_BOSS_ZONE1_CORE_WORK* core = gmBossZone1CoreOf(ctrl);
  gmBossZone1Pin(ctrl, kZ1Cap, kZ1Core, core ? core->capNode : 0);
}

void z1pLock(GM_OBJ_WORK*) {
  GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  GM_PLY_WORK* p2 = gmPlyOfSlot(1);
  if (p1) {
    if (p1->mode & kZ1pCoopHold) {
      if (p2) p2->mode |= kZ1pCoopHeld;
    } else if (p1->mode & kZ1pCoopPair) {
      p1->obj.moveFlags |= 0x80;
      if (p1->obj.model) p1->obj.model->flags &= ~uint32_t(0x2);
      gmPlyChangeState(p1, 16);
      p1->mode &= ~uint32_t(0x40a);
      p1->obj.moveFlags |= 0x20000;
    }
  }
  for (int slot = 0; slot < (z1pBothTakePart() ? 2 : 1); ++slot) {
    if (GM_PLY_WORK* p = gmPlyOfSlot(slot)) {
      // The lock comes with a cleared stick, so a tilt already held does not stay in the input.
      // The second slot is locked only when both take part, but state 8 unlocks both slots.
      p->status |= kGmPlyStInputLocked;
      p->raw.stickX = p->raw.stickY = 0;
    }
  }
  if (p1) {
    p1->cameraShift[0] = 0;
    p1->cameraShift[1] = 48;
  }
}

void z1pBoundsAndTurn(GM_OBJ_WORK*) {
  GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  GM_PLY_WORK* p2 = gmPlyOfSlot(1);
  if (!p1) return;
  // Half the width goes into a signed byte and the width into an unsigned one: 192 gives -96 and
  // 192. A width above 255 would no longer fit.
  const int w = (gmGameFlags & kGmGfWide) ? 192 : 144;
  gmBossZone1Bounds(kGmGmkCloseSlideType, p1->obj.pos.x + kZ1pLead, 0.0f, kGmGmkEdgeLeft | kGmGmkEdgeRight,
                    int8_t(-w / 2), 0, uint8_t(w), 0);
  if (!gmPlyIsCarried(p1)) {
    z1pTurn(p1);
    if (p2) {
      // The partner's AI is held so that it does not work against the turn, walk and stop that
      // follow; z1pRelease resumes it.
      gmPlyAiHold(p2);
      const float t = p1->obj.pos.x - kZ1pPartnerBehind;
      const bool left = z1pFacesLeft(p2);
      // The partner turns only when facing away from its place. With the first player at 500 the
      // place is 474, so a partner at 450 turns if it faces left.
      if ((left && p2->obj.pos.x < t) || (!left && p2->obj.pos.x > t)) gmPlyChangeState(p2, kZ1pTurnState);
    }
  } else {
    z1pTurn(p2);
  }
}

void z1pCoreEntrance(GM_OBJ_WORK* ctrl) {
  GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  GM_PLY_WORK* p2 = gmPlyOfSlot(1);
  // A carried first player is no use as a reference, so the partner stands in for it; with no
  // player at all the controller's own x is used.
  const GM_PLY_WORK* ref = (p1 && gmPlyIsCarried(p1) && p2) ? p2 : p1;
  const float rx = (ref ? ref->obj.pos.x : ctrl->pos.x) + kZ1pLead;
  const float cy = ctrl->pos.y, cz = ctrl->pos.z;
  gmBossZone1Show(ctrl, kZ1Cap);
  gmBossZone1ChildState(ctrl, kZ1Cap, 1);
  gmBossZone1Show(ctrl, kZ1Core);
  gmBossZone1CoreBoxesActive(ctrl, 0);
  gmBossZone1ChildState(ctrl, kZ1Core, 1);
  // The lead is added a second time: a player at 300 gives rx 400 and a core at 500. The core is
  // placed at its start first, then sent 320 units down in y offset, from -448 to -128.
  gmBossZone1Place(ctrl, kZ1Core, rx + kZ1pLead, cy - 448.0f, cz - 64.0f);
  gmBossZone1Move(ctrl, kZ1Core, rx + kZ1pLead, cy - 128.0f, cz - 64.0f, 102);
  if (GM_OBJ_WORK* core = gmBossZone1Child(ctrl, kZ1Core)) gmBossZone1CoreSetBoxes(core);
  z1pPinCap(ctrl);
  z1pTurn(p2);
}

void z1pPartnerWalk(GM_OBJ_WORK*) {
  GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  GM_PLY_WORK* p2 = gmPlyOfSlot(1);
  if (!p1 || !p2) return;
  const float dx = (p1->obj.pos.x - kZ1pPartnerBehind) - p2->obj.pos.x;
  if (dx > 2.0f || dx < -2.0f) {
    gmPlyLand(p2, 0);
    gmPlyChangeState(p2, kZ1pWalkState);
    // The gap is spread over 60 frames: players at 500 and 354 leave 120, a speed of 2. Gaps of up
    // to 2 skip the walk and are made up by a single displacement.
    p2->obj.groundSpeed = dx / 60.0f;
  } else {
    p2->obj.disp.x = dx;
  }
}

void z1pPartnerStop(GM_OBJ_WORK*) {
  if (GM_PLY_WORK* p2 = gmPlyOfSlot(1)) {
    p2->obj.groundSpeed = 0.0f;
    gmPlyChangeState(p2, 0);
  }
}

void z1pRelease(GM_OBJ_WORK* ctrl) {
  gmBossZone1Bounds(kGmGmkCloseSlideType, ctrl->pos.x + 192.0f, ctrl->pos.y + 40.0f,
                    kGmGmkEdgeRight | kGmGmkEdgeBottom, 0, 0, 0, 0);
  // Puts the core back at its upper start, the point from which state 11 brings it in over the
  // arena's centre.
  gmBossZone1Place(ctrl, kZ1Core, ctrl->pos.x, ctrl->pos.y - 448.0f, ctrl->pos.z - 64.0f);
  for (int slot = 0; slot < 2; ++slot) {
    if (GM_PLY_WORK* p = gmPlyOfSlot(slot)) {
      p->status &= ~kGmPlyStInputLocked;
      gmPlyAiResume(p);
    }
  }
}

void z1pCoreAndPillars(GM_OBJ_WORK* ctrl) {
  const float cx = ctrl->pos.x, cy = ctrl->pos.y, cz = ctrl->pos.z;
  gmBossZone1PoseRest(ctrl);
  gmBossZone1Pin(ctrl, kZ1Core, -1, 0);
  gmBossZone1Place(ctrl, kZ1Core, cx, cy - 448.0f, cz - 64.0f);
  gmBossZone1Move(ctrl, kZ1Core, cx, cy - 128.0f, cz - 64.0f, 180);
  gmBossZone1ChildState(ctrl, kZ1Core, 1);
  for (int32_t i : {kZ1Pillar7, kZ1Pillar8}) {
    const float x = cx + (i == kZ1Pillar7 ? -136.0f : 136.0f);
    gmBossZone1Show(ctrl, i);
    // The pillar gets its ground line before its state is set. Its path from y + 56 to y - 88 is
    // 144 units for a length of 144, one unit a frame.
    if (GM_BOSS_ZONE1_PILLAR_WORK* p = gmBossZone1PillarOf(ctrl, i)) p->groundLine = cy;
    gmBossZone1Place(ctrl, i, x, cy + 56.0f, cz - 48.0f);
    gmBossZone1Move(ctrl, i, x, cy - 88.0f, cz - 48.0f, 144);
    gmBossZone1ChildState(ctrl, i, 2);
  }
  z1pPinCap(ctrl);
}

void z1pArmEntrance(GM_OBJ_WORK* ctrl, int32_t i, float x, float y, float z, int32_t delay, int32_t sink) {
  gmBossZone1Show(ctrl, i);
  if (GM_BOSS_ZONE1_ARM_WORK* a = gmBossZone1ArmOf(ctrl, i)) {
    a->groundLine = ctrl->pos.y;
    a->rise = 600.0f;
    a->riseFrames = 60;
    // The callers give arms 3 and 4 a delay of 60 and arms 5 and 6 one of 150, so the rear pair
    // starts later than the front one.
    a->delay = delay;
    a->hold = 30;
    a->sinkFrames = sink;
    a->effectLift = 63.0f;
  }
  gmBossZone1ArmBoxOff(ctrl, i);
  gmBossZone1Place(ctrl, i, x, y, z);
  gmBossZone1ChildState(ctrl, i, 1);
}

void z1pArmsAndRumble(GM_OBJ_WORK* ctrl) {
  const float cx = ctrl->pos.x, cy = ctrl->pos.y, cz = ctrl->pos.z;
  gmBossZone1ChildState(ctrl, kZ1Cap, 1);
  gmBossZone1Place(ctrl, kZ1Core, cx, cy - 128.0f, cz - 64.0f);
  gmBossZone1Move(ctrl, kZ1Core, cx, cy - 448.0f, cz - 64.0f, 180);
  gmBossZone1ChildState(ctrl, kZ1Core, 1);
  gmBossZone1Hide(ctrl, kZ1Body);
  if (GM_BOSS_ZONE1_BODY_WORK* b = gmBossZone1BodyOf(ctrl)) {
    b->groundLine = cy;
    // This bit has to be cleared before the rumble effect is attached below, because the effect
    // ends when the bit is set.
    gmBossPartStatus(&b->boss.so.obj) &= ~uint32_t(0x1);
  }
  gmBossZone1Place(ctrl, kZ1Body, cx, cy + 508.0f, cz - 560.0f);
  // The rumble under the floor: held back while the arms come up, then
  // shown until the body rises.
  if (GM_OBJ_WORK* body = gmBossZone1Child(ctrl, kZ1Body)) {
    // The offset is relative to the body, which has just been placed far below. With the body at y
    // + 508 it comes to -477, which puts the effect at y + 31.
    GM_EFF_WORK* e = gmBossZoneEffect(97, body, 0.0f, cy - body->pos.y + 95.0f - 64.0f, 256.0f);
    if (e) {
      e->obj.dispFlags |= kGmDispFrozen;
      e->obj.timer = 240.0f;
    }
    gmBossZoneEffectUntil(e, 0x1, 1);
  }
  z1pArmEntrance(ctrl, kZ1Arm3, cx - 48.0f, cy + 744.0f, cz - 384.0f, 60, 60);
  z1pArmEntrance(ctrl, kZ1Arm4, cx + 48.0f, cy + 744.0f, cz - 384.0f, 60, 60);
  z1pArmEntrance(ctrl, kZ1Arm5, cx - 32.0f, cy + 744.0f, cz - 448.0f, 150, 90);
  z1pArmEntrance(ctrl, kZ1Arm6, cx + 32.0f, cy + 744.0f, cz - 448.0f, 150, 90);
}

void z1pFirstArms(GM_OBJ_WORK* ctrl) {
  const float cx = ctrl->pos.x, cy = ctrl->pos.y, cz = ctrl->pos.z;
  for (int32_t i : {kZ1Arm3, kZ1Arm4}) {
    const float x = cx + (i == kZ1Arm3 ? -192.0f : 192.0f);
    gmBossZone1Show(ctrl, i);
    if (GM_BOSS_ZONE1_ARM_WORK* a = gmBossZone1ArmOf(ctrl, i)) a->groundLine = cy;
    gmBossZone1Place(ctrl, i, x, cy + 496.0f, cz - 128.0f);
    gmBossZone1Move(ctrl, i, x, cy + 144.0f, cz - 128.0f, 60);
    gmBossZone1ChildState(ctrl, i, 2);
  }
  // Arm 4 alone has its box turned off here; arm 3 keeps the setting it had.
  gmBossZone1ArmBoxOff(ctrl, kZ1Arm4);
}

}  // namespace

void gmBossZone1PhaseStart(GM_OBJ_WORK* ctrl, int32_t hits, int32_t kind) {
  GM_BOSS_ZONE1_WORK* w = gmBossZone1(ctrl);
  // Surplus hits from the last phase cost the new one at most one: -3 is raised to -1, and 2 new
  // hits leave 1. Hits still owed are carried over in full.
  if (w->hitsLeft < 0) w->hitsLeft = -1;
  w->hitsLeft += hits;
  w->attackKind = kind;
  gmBossPartStatus(ctrl) &= ~kGmBossZone1UsedMask;
  if (GM_BOSS_ZONE1_CORE_WORK* core = gmBossZone1CoreOf(ctrl)) {
    GM_OBJ_WORK* o = &core->boss.so.obj;
    // Kind 14 is the one whose end leads to the ending, so only it marks the core as final; other
    // kinds also clear the last-hit bit.
    if (kind == 14) {
      gmBossPartStatus(o) |= kGmBossZone1CoreFinal;
    } else {
      gmBossPartStatus(o) &= ~(kGmBossZone1CoreFinal | kGmBossZone1CoreLastHit);
    }
  }
}

void gmBossZone1EnterOpening(GM_OBJ_WORK* ctrl, int32_t state) {
  const float cx = ctrl->pos.x, cy = ctrl->pos.y, cz = ctrl->pos.z;
  switch (state) {
    case 1: z1pLock(ctrl); break;
    case 2: z1pBoundsAndTurn(ctrl); break;
    case 3: z1pCoreEntrance(ctrl); break;
    case 4: z1pPartnerWalk(ctrl); break;
    case 5: z1pPartnerStop(ctrl); break;
    case 6: gmBossZone1ChildState(ctrl, kZ1Cap, 3); break;
    case 7: gmBossZone1ChildState(ctrl, kZ1Core, 3); break;
    case 8: z1pRelease(ctrl); break;
    case 9:
      // Closing on this edge is what state 9 waits for: z1u9 moves on once the bounds are in
      // motion.
      gmBossZone1Bounds(kGmGmkCloseWaitType2, cx - 92.0f, cy, kGmGmkEdgeLeft, -50, 0, 0, 0);
      break;
    case 10:
      gmBossZone1CameraRange(1);
      gmCameraSetZoomTarget(1.0f, 1.0f);
      break;
    case 11: z1pCoreAndPillars(ctrl); break;
    case 12: gmBossZone1ChildState(ctrl, kZ1Cap, 4); break;
    case 13: z1pArmsAndRumble(ctrl); break;
    case 14:
      gmBossZone1Place(ctrl, kZ1Core, cx, cy - 448.0f, cz - 64.0f);
      gmBossZone1Move(ctrl, kZ1Core, cx, cy - 80.0f, cz - 320.0f, 112);
      gmBossZone1ChildState(ctrl, kZ1Core, 4);
      break;
    case 15:
      gmBossZone1Show(ctrl, kZ1Body);
      gmBossZone1Place(ctrl, kZ1Body, cx, cy + 508.0f, cz - 560.0f);
      gmBossZone1Move(ctrl, kZ1Body, cx, cy + 108.0f, cz - 560.0f, 40);
      gmBossZone1ChildState(ctrl, kZ1Body, 1);
      // The waiting backdrop sees this bit and swaps to variant 1 as the body comes up.
      gmBossPartStatus(ctrl) |= kGmBossZone1Backdrop;
      break;
    case 16: {
      gsSndPlayCue(nullptr, "k2_Boss1_04", 0);
      const GM_BOSS_ZONE1_BODY_WORK* body = gmBossZone1BodyOf(ctrl);
      // From here the core follows the body's node, and later core moves come from the body.
      // Without a body, node 0 is used.
      gmBossZone1Pin(ctrl, kZ1Core, kZ1Body, body ? body->coreNode : 0);
      break;
    }
    case 17: z1pFirstArms(ctrl); break;
    case 18:
      gmBossZone1ChildState(ctrl, kZ1Arm3, 3);
      gmBossZone1ChildState(ctrl, kZ1Arm4, 3);
      break;
    case 19:
      gmBossZone1ChildState(ctrl, kZ1Pillar7, 3);
      gmBossZone1ChildState(ctrl, kZ1Pillar8, 3);
      gsSndPlayCue(nullptr, "k2_Boss1_08", 0);
      break;
    case 20:
      gmBossZone1ChildState(ctrl, kZ1Cap, 4);
      if (GM_OBJ_WORK* core = gmBossZone1Child(ctrl, kZ1Core)) core->angle[1] = 0;
      gmBossZone1ChildState(ctrl, kZ1Body, 2);
      break;
    case 21: {
      // The first phase asks for 2 hits with attack kind 0, so z1u44 leaves it through state 22.
      gmBossZone1PhaseStart(ctrl, 2, 0);
      // The distance grows with the zoom factor: a zoom of 1.5 would put the side bounds 288 to
      // either side of the centre.
      const float d = gmBossZone1Params.zoom * 192.0f;
      gmBossZone1Bounds(kGmGmkCloseSlideType, cx - d, cy + 40.0f, kGmGmkEdgeLeft, 0, 0, 0, 0);
      gmBossZone1Bounds(kGmGmkCloseSlideType, cx + d, cy + 40.0f, kGmGmkEdgeRight | kGmGmkEdgeBottom, 0, 0, 0, 0);
      gmBossZone1CameraRange(1);
      gmCameraSetZoomTarget(gmBossZone1Params.zoom, gmBossZone1Params.zoom);
      gmCameraMgr.lockMode = 1;
      break;
    }
    default: break;
  }
}
