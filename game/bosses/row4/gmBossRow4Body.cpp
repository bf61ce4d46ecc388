// Row 4's body (type 352) and core (type 353): creation with its three box
// groups, the state change, the start and the frame around the state steps,
// the wall test, the node tables, the drawing, the boxes' registration and
// the destroy. The core follows the body and places the body's boxes.
#include "framework/gsSnd.h"
#include "framework/kyTrace.h"
#include "framework/gsTask.h"
#include "framework/kyMalloc.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"

namespace gm::row4 {

namespace {

constexpr uint16_t kR4bPriority = 0x1500;
constexpr int kR4bBodyDepth = 28;
// These bits are added to the display flags at creation and leave the others as they were.
constexpr uint32_t kR4bDisp = 0x8400004;
constexpr uint32_t kR4bMoveClear = 0x80080;
constexpr uint32_t kR4bMoveSet = 0x500;
constexpr uint32_t kR4bCoreFlags = 0x12;
constexpr float kR4bBlendRate = 0.125f;
constexpr float kR4bFlashStrength = 32.0f;
constexpr int32_t kR4bEngineFade = 30;
constexpr int32_t kR4bMotionTable = 64;
constexpr int32_t kR4bMatTable = 16;
// Box strengths and resistances by box.
constexpr int16_t kR4bStrength[3] = {0, 2, 1};
constexpr int16_t kR4bResistance[3] = {-3, -1, -2};
constexpr uint32_t kR4bBox2Flags = 0x1000e0;

// Table A: node ids in the order they are added, and the slot each fills.
struct R4bNode {
  int32_t id;
  int slot;
};
constexpr R4bNode kR4bNodesA[kNodeA] = {
    {2, kN2},   {12, kN12}, {20, kN20}, {11, kN11}, {18, kN18}, {29, kN29}, {7, kN7}, {15, kN15},
    {30, kN30}, {31, kN31}, {26, kN26}, {27, kN27}, {28, kN28}, {3, kN3},   {4, kN4}, {5, kN5},
};
// Table B: the arm nodes, then 23, 24, 25 and 29.
constexpr R4bNode kR4bNodesB[kOverrideSlots] = {
    {26, kO26}, {27, kO27}, {28, kO28}, {3, kO3}, {4, kO4}, {5, kO5}, {23, kO23}, {24, kO24}, {25, kO25}, {29, kO29},
};

// Prepares the two box groups held in the boss work. The third group is the stage object's own box
// array, of which only the contact handler is set here.
void r4bBoxesInit(GM_OBJ_WORK* obj) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(obj);
  for (int g = 0; g < 2; ++g) {
    for (int i = 0; i < 3; ++i) {
      GM_HIT_BOX& box = b->group[g][i];
      box = GM_HIT_BOX{};
      box.group = 2;
      box.hitGroups = 1;
      box.attackMask = 2;
      box.guardMask = 1;
      box.strength = kR4bStrength[i];
      box.resistance = kR4bResistance[i];
      box.owner = obj;
      // Inactive until a layout enables it.
      box.flags &= ~(kGmHitHasHit | kGmHitHitNow | kGmHitActive);
    }
    // This replaces the flags of the last box as a whole. No hit layout has enable bit 2, so
    // gmBossFinalSetHitLayout keeps this box disabled.
    b->group[g][2].flags = kR4bBox2Flags;
    b->group[g][0].onDefence = gmStageObjHit;
    b->group[g][1].onAttack = gmNop;
  }
  // The first box of all three groups ends up with the same contact handler. These lines have to
  // follow the loop, which writes a handler of its own into two of them.
  b->group[0][0].onDefence = gmBossFinalOnContact;
  b->group[1][0].onDefence = gmBossFinalOnContact;
  b->so.box[0].onDefence = gmBossFinalOnContact;
  // Needs the boxes already reset, since it fills in their rectangles and enable bits.
  gmBossFinalSetHitLayout(obj, 0);
}

// Builds both node tables and the lookups from slot to entry. For example, id 12 is the second row
// of table A, so nodeIndex[kN12] becomes 1.
void r4bNodesInit(GM_OBJ_WORK* obj) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(obj);
  // -1 marks a slot without an entry. Slots stay that way if a table's capacity ends the loops
  // below early.
  for (int32_t& i : b->nodeIndex) i = -1;
  for (int32_t& i : b->overrideIndex) i = -1;
  for (int32_t& i : b->looseIndex) i = -1;
  gmBossNodeListInit(&b->nodeList, obj);
  gmBossNodeTableInit(&b->nodeA, kNodeA);
  gmBossNodeListAdd(&b->nodeList, &b->nodeA);
  for (int i = 0; i < kNodeA && i < b->nodeA.capacity; ++i) {
    b->nodeA.entries[i].node = kR4bNodesA[i].id;
    b->nodeA.count = uint16_t(i + 1);
    b->nodeIndex[kR4bNodesA[i].slot] = i;
  }
  gmBossNodeOverrideInit(&b->nodeB, kNodeB);
  for (int i = 0; i < kOverrideSlots && i < b->nodeB.capacity; ++i) {
    b->nodeB.entries[i].node = kR4bNodesB[i].id;
    b->nodeB.count = uint16_t(i + 1);
    b->overrideIndex[kR4bNodesB[i].slot] = i;
  }
  gmBossNodeHookInstall(obj);
}

void r4bNodesRelease(GM_OBJ_WORK* obj) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(obj);
  gmBossNodesRelease(obj, &b->nodeA, &b->nodeB);
}

// Acts only when the wanted and the running bit differ, so the sound and the engine are started or
// stopped once per change. A hit layout sets the wanted bit, and this routine alone changes the
// running one.
void r4bEngine(GM_OBJ_WORK* obj) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(obj);
  if ((b->flags & kBfEngineWanted) && !(b->flags & kBfEngineOn)) {
    gsSndPlayCue(b->cue, "FinalBoss11", 0);
    gmBossFinalEngineStart(obj);
    b->flags |= kBfEngineOn;
  } else if (!(b->flags & kBfEngineWanted) && (b->flags & kBfEngineOn)) {
    if (b->cue && gmGmkCueBusy(b->cue)) gsSndStopCue(b->cue, kR4bEngineFade);
    gmBossFinalEngineStop(obj);
    b->flags &= ~kBfEngineOn;
  }
}

// The frame of the body once it is linked. The timers run first, then one of killing blow, wall
// reaction or state step, then the flash and the engine, so that a layout chosen by the step
// reaches the engine in the same frame.
void r4bMain(GM_OBJ_WORK* obj) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(obj);
  // gmBossFinalDamage sets this to 120. It is counted down to 0 first, and the call after that
  // forgets the hit.
  if (b->recentHit == 0) {
    b->flags &= ~kBfHitOnce;
  } else {
    --b->recentHit;
  }
  gmBossFinalHitLockout(obj);
  // Results 0 and 1 are the wall reactions. The action timer stands still during them, so turning
  // at a wall does not shorten the walk.
  if (b->result != 0 && b->result != 1 && b->actionTimer != 0) --b->actionTimer;
  // While kBfNoSteps is set the step still runs, but the wall test is left out and a killing blow
  // stays pending.
  if (!(b->flags & kBfNoSteps)) {
    if (b->flags & kBfKillingBlow) {
      // The flash request is dropped along with the blow because the flash is started right here;
      // otherwise it would be started again below.
      b->flags &= ~(kBfKillingBlow | kBfFlashNow);
      gmObjFlashStart(&b->flash, obj, kR4bFlashStrength);
      gmBossFinalChangeState(obj, 11, 0);
    } else if (gmBossFinalCheckWall(obj)) {
      gsSndPlayCue(nullptr, "FinalBoss12", 0);
    } else if (b->step) {
      b->step(obj);
    }
  } else if (b->step) {
    b->step(obj);
  }
  if (b->flags & kBfFlashNow) {
    b->flags &= ~kBfFlashNow;
    gmObjFlashStart(&b->flash, obj, kR4bFlashStrength);
  }
  gmObjFlashUpdate(&b->flash, obj);
  r4bEngine(obj);
}

// Holds the body until the fight is linked, then builds the node tables, spawns the arms and hands
// over to r4bMain with state 1, action 1.
void r4bWait(GM_OBJ_WORK* obj) {
  if (!(gmBossFinalFightFlags(obj) & kFfLinked)) return;
  r4bNodesInit(obj);
  // The two attached arms: side 0, then side 1.
  for (int32_t side = 0; side < 2; ++side) gmBossFinalArmAttach(gmBossFinalArmSpawn(obj, side));
  obj->main2 = r4bMain;
  gmBossFinalChangeState(obj, 1, 1);
}

void r4bDraw(GM_OBJ_WORK* obj) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(obj);
  // The overrides of table B have to be in the model before it is drawn.
  gmBossNodeTableToModel(&b->nodeB, obj);
  gmObjDraw(obj);
  // r4bCoreFollow measures the node positions against this stored position and not against pos,
  // which may have moved since the draw.
  b->drawnPos = obj->pos;
  b->drawnPos2 = obj->pos;
}

// Registers the six boxes of the two groups for this frame's hit pass. Last frame's hit marks are
// cleared first, and a box that finds the list full is left out for the frame.
void r4bCollide(GM_OBJ_WORK* obj) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(obj);
  for (auto& group : b->group) {
    for (GM_HIT_BOX& box : group) {
      if ((obj->flags & (kGmObjKill | kGmObjKillNext | kGmObjDefeated)) || !(gmObjSys.sysFlags & kGmSysHitPass))
        continue;
      box.flags &= ~(kGmHitWasHit | kGmHitHasHit | kGmHitHitNow | kGmHitTouched);
      box.owner = obj;
      if ((box.flags & kGmHitActive) && box.group < kGmHitGroups && gmHitListFilled() < kGmHitListMax)
        gmHitBoxRegister(&box);
    }
  }
}

// The node tables and the cue belong to the body and are given back before the stage object itself
// is released.
void r4bDestroy(GS_TASK_HEAD* head) {
  if (auto* obj = static_cast<GM_OBJ_WORK*>(head->extra)) {
    GM_BOSS_FINAL_WORK* b = gmBossFinalBody(obj);
    r4bNodesRelease(obj);
    if (b->cue) gsSndCueFree(b->cue);
    b->cue = nullptr;
  }
  gmStageObjRelease(head);
}

// --- the wall reaction ---

void r4bWallDone(GM_OBJ_WORK* obj) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(obj);
  gmBossFinalChangeState(obj, b->result == 0 ? 4 : 3, b->action);
}

void r4bWallWait(GM_OBJ_WORK* obj) {
  if ((obj->moveFlags & kGmMoveGround) && gmBossFinalMotionEnded(obj)) r4bWallDone(obj);
}

// --- the core ---

void r4bCoreFollow(GM_OBJ_WORK* core) {
  GM_OBJ_WORK* body = gmObjGet(core->parent);
  if (!body) return;
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  const GM_VEC3 none{};
  if (b->nodeIndex[kN2] >= 0) {
    // The core rides the body's centre node.
    gmBossNodeOffsetPos(core, &b->nodeA, b->nodeIndex[kN2], &none, &none);
  }
  for (GM_HIT_BOX& box : b->so.box) {
    // The stage object's boxes are registered relative to the body but have to lie on the core:
    // with the body at x 500 and the core at 520 the offset is 20.
    box.offset[0] = core->pos.x - body->pos.x;
    box.offset[1] = core->pos.y - body->pos.y;
    box.offset[2] = 0.0f;
  }
  const int slots[2] = {kN11, kN18};
  for (int g = 0; g < 2; ++g) {
    GM_VEC3 at{};
    // If the node has no position the group keeps its last offsets.
    if (!gmBossNodePos(&b->nodeA, b->nodeIndex[slots[g]], &at)) continue;
    for (GM_HIT_BOX& box : b->group[g]) {
      box.offset[0] = at.x - b->drawnPos.x;
      box.offset[1] = at.y - b->drawnPos.y;
      box.offset[2] = at.z - b->drawnPos.z;
    }
  }
  GM_STAGE_OBJ_WORK* so = gmStageObj(core);
  // The body carries the no-target flag from its creation. The core's flag follows kBfNoTarget in
  // both directions.
  so->stageFlags = (b->flags & kBfNoTarget) ? (so->stageFlags | kNoTargetStageFlag)
                                            : (so->stageFlags & ~kNoTargetStageFlag);
}

void r4bCoreMain(GM_OBJ_WORK* core) {
  // The core is created with a full boss work, so this reads the core's own hook and not the
  // body's.
  if (GM_OBJ_FUNC hook = gmBossFinalBody(core)->stepHook) hook(core);
}

void r4bCoreWait(GM_OBJ_WORK* core) {
  GM_OBJ_WORK* body = gmObjGet(core->parent);
  if (!body || !(gmBossFinalFightFlags(body) & kFfLinked)) return;
  core->main2 = r4bCoreMain;
  gmBossFinalBody(core)->stepHook = r4bCoreFollow;
}

}  // namespace

GM_OBJ_WORK* gmBossFinalBodyCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS_FINAL_WORK), kR4bPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* obj = &so->obj;
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(obj);
  obj->moveFlags &= ~kGmMoveNoMap;
  obj->pos.z = gmDepthLayer(kR4bBodyDepth);
  obj->mapBox[0] = -32;
  obj->mapBox[1] = -128;
  obj->mapBox[2] = 32;
  obj->mapBox[3] = -2;
  // The height at creation is kept as the ground. The boarding figure compares its fall with it.
  b->groundY = y;
  // The hits of the fight are not counted here but in the stage work, by gmBossFinalDamage.
  so->hitPoints = 1;
  // No row has this number, so the first call of gmBossFinalSetMotion is not skipped as a repeat.
  b->motionRow = -1;
  r4bBoxesInit(obj);
  if (GM_MODEL* models = gmBossFinalModels(); models && gmBossFinalModelCount() > 1) {
    gmObjAttachModel(&b->modelBuf, obj, &models[1]);
    gmModelLoadMotion(nullptr, obj->model, 0, 1, gmResSlot(kBodyMotionSlot), nullptr, 0, kR4bMotionTable,
                      kR4bMatTable);
    obj->model->blendStep = kR4bBlendRate;
  }
  obj->flags |= kGmObjNoCull;
  obj->dispFlags |= kR4bDisp;
  so->stageFlags |= kNoTargetStageFlag;
  obj->moveFlags = (obj->moveFlags & ~kR4bMoveClear) | kR4bMoveSet;
  obj->main2 = r4bWait;
  // This runs state 0's enter routine, so the boxes, the motion row and the model are set up
  // before it.
  gmBossFinalChangeState(obj, 0, 0);
  obj->draw = r4bDraw;
  obj->collide = r4bCollide;
  obj->task->destroy = r4bDestroy;
  b->cue = gsSndCueAlloc();
  return obj;
}

GM_OBJ_WORK* gmBossFinalCoreCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS_FINAL_WORK), kR4bPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* obj = &so->obj;
  obj->moveFlags |= kGmMoveNoMap;
  obj->flags |= kR4bCoreFlags;
  obj->dispFlags &= ~kGmDispHidden;
  obj->main2 = r4bCoreWait;
  return obj;
}

// Runs the old state's leave routine, records the new values and calls enter last, so that enter
// finds its own state and action in place. An index out of range changes nothing. Entering the
// current state again runs both routines too, as when action 13 follows action 12, both in state
// 6.
void gmBossFinalChangeState(GM_OBJ_WORK* body, int32_t state, int32_t action) {
  if (!body || state < 0 || state >= kStates) return;
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (b->state >= 0 && b->state < kStates && gmBossFinalLeaveTable[b->state]) gmBossFinalLeaveTable[b->state](body);
  if (state != b->state) kyTrace("row 4 boss state %d -> %d", int(b->state), int(state));
  b->prevState = b->state;
  b->state = state;
  b->result = -1;
  b->action = action;
  if (gmBossFinalStateTable[state].enter) gmBossFinalStateTable[state].enter(body);
}

// Returns 1 when a reaction has started. State 3 reacts to move flag 0x4 and state 4 to 0x8; a
// result other than -1 means a reaction is already running and blocks another.
int gmBossFinalCheckWall(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (b->result != -1) return 0;
  int32_t reaction = -1;
  if (b->state == gmBossFinalReactions[0].state && (body->moveFlags & 0x4)) reaction = 0;
  if (b->state == gmBossFinalReactions[1].state && (body->moveFlags & 0x8)) reaction = 1;
  if (reaction < 0) return 0;
  // The result is stored before the call because gmBossFinalWallStop picks its motion row by it.
  b->result = reaction;
  gmBossFinalReactions[reaction].handler(body);
  return 1;
}

void gmBossFinalWallStop(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  gmBossFinalSetMotion(b->result == 0 ? 18 : 19, body, 0);
  b->step = r4bWallWait;
}

GM_OBJ_WORK* gmBossFinalCoreOf(GM_OBJ_WORK* body) { return body ? gmObjGet(gmBossFinalBody(body)->core) : nullptr; }

// Takes a slot, not a node id, and returns false without writing to out when the body is null or
// the slot is out of range.
bool gmBossFinalNodePos(GM_OBJ_WORK* body, int slot, GM_VEC3* out) {
  if (!body || slot < 0 || slot >= kNodeA) return false;
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  return gmBossNodePos(&b->nodeA, b->nodeIndex[slot], out);
}

bool gmBossFinalMotionEnded(const GM_OBJ_WORK* body) { return body && (body->dispFlags & kGmDispEnded); }

}  // namespace gm::row4
