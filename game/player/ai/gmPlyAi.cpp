/*
 * Gives computer-steered players a controller whose pad record feeds their input hook, and carries
 * the messages the controllers act on. Leader situations and move-to requests travel as pool
 * blocks through the queue to a controller's state stack; hold and resume carry no data.
 * gmPlyAiMain steps the controllers and dispatches the queue, and gmPlyAiPadHook later hands the
 * pad to the player. The system must be open before a controller is created. Creation replaces
 * callbacks of the player, which removal puts back before it deletes the controller.
 */
#include "game/player/ai/gmPlyAi.h"

#include <cstring>

#include "framework/gsTask.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/ai/gmPlyAiStates.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/draw/gmPlyBanks.h"

namespace {

// The task and player callbacks receive no system pointer and use this instance directly, so a
// system passed to the other functions has to be this one.
GM_PLY_AI_SYS aiSys{};

constexpr uint32_t kAiEscortType = 783;
constexpr uint16_t kAiTaskPriority = 0x1010;
constexpr int kAiTaskGroup = 5;  // group mask 0x20
constexpr int32_t kAiFinalBossStage = 17;
constexpr uint16_t kAiObjKindEffect = 5;

// Index of the first used pair: with 3 controllers it is 7 and slots 7 to 9 are used; with none it
// is 10, so loops from here do not run.
int aiFirstPair(const GM_PLY_AI_SYS* sys) { return kGmAiMaxControllers - static_cast<int>(sys->count); }

void aiTaskDestroy(GS_TASK_HEAD* head) {
  // A stale pointer would keep gmPlyAiTaskCreate from making a new task after this one has ended.
  if (aiSys.task == head) aiSys.task = nullptr;
}

// Restores what gmPlyAiCreate replaced on a player that still exists.
void aiRestorePlayer(GM_PLY_WORK* p) {
  p->inputHook = gmPlyDefaultInputHook;
  if (p->obj.task) p->obj.task->destroy = gmPlyTaskDestroy;
}

// Fills the hole with the newest pair so the used slots stay together at the end. With 3 in use,
// removing slot 8 copies 7 to 8 and clears 7.
void aiRemovePair(GM_PLY_AI_SYS* sys, int i) {
  const int newest = aiFirstPair(sys);
  sys->pairs[i] = sys->pairs[newest];
  sys->pairs[newest] = GM_PLY_AI_PAIR{};
  --sys->count;
}

void aiPost(GM_PLY_WORK* player, int32_t code) {
  GM_PLY_AI_SYS* sys = &aiSys;
  GM_MESSAGE_QUEUE* q = gmMessageQueueGet();
  if (!sys->active || !q->active) return;
  // The id comes from the player's controller, so nothing is posted for a player without one.
  if (GM_PLY_AI* ai = gmPlyAiFind(sys, player)) gmMessagePost(q, GM_MESSAGE{3, ai->id, code, nullptr, nullptr});
}

// The layout record of a placed object (kinds 2 and 3 with a stage-object
// work), or null.
const GM_EVT_REC* aiPlacedRec(GM_OBJ_WORK* o) {
  // The size test comes before the cast because a smaller work has no rec field to read.
  if ((o->kind != 2 && o->kind != 3) || o->workSize < sizeof(GM_STAGE_OBJ_WORK)) return nullptr;
  return gmStageObj(o)->rec;
}

// States that gmPlyAiRecordOf does not report as airborne even when the air bit is set.
bool aiStateInGuide(int32_t s) { return (s >= 148 && s <= 150) || s == 158 || s == 29; }

}  // namespace

namespace gm::ai_player {

CAiPlayer::CAiPlayer(int32_t index, GM_PLY_WORK* p)
    : gm::CMessageTarget(index, gmPlyAiOrderKeys[index == 1 ? 1 : 0]),
      owner(p),
      ownerHandle(gmObjHandle(&p->obj)),
      states{},
      pad{},
      counter(0),
      climbDone(0),
      moved(0),
      nearA(0),
      nearB(0),
      target{},
      targetFlag(0),
      moveToTimer(0),
      ring{},
      ringHead(0),
      ringCount(0),
      last{},
      haveLast(0),
      holdActive(0),
      holdFrames(0) {
  gmStateStackInit(&states, this);
  states.states[0] = gmPlyAiRootState();
}

CAiPlayer::~CAiPlayer() = default;

void CAiPlayer::Update() {
  if (holdActive && holdFrames != 0) --holdFrames;
  // Cleared before the states run, so a button stays down only while a state presses it again each
  // frame.
  pad = GM_PLY_RAW_INPUT{};
  gmStateStackStep(&states);
}

bool CAiPlayer::HandleMessage(const GM_MESSAGE& message) { return gmStateStackSendEvent(&states, &message); }

void CAiPlayer::PushRecord(const GM_PLY_AI_RECORD& r) {
  if (ringCount < kGmAiRingSize) ++ringCount;
  // The head steps back onto the slot to write, so the newest record is at ringHead. From an empty
  // ring with head 0 the first goes to slot 180, the next to 179. When the ring is full, that slot
  // holds the oldest record, which is overwritten.
  ringHead = ringHead == 0 ? kGmAiRingSize - 1 : ringHead - 1;
  ring[ringHead] = r;
}

const GM_PLY_AI_RECORD* CAiPlayer::Record(uint32_t k) const {
  if (k >= ringCount) return nullptr;
  // With head 179 and count 2, k = 0 gives (179 + 1) % 181 = 180, the first one pushed, and k = 1
  // gives 179, the newest.
  return &ring[(ringHead + ringCount - 1 - k) % kGmAiRingSize];
}

const GM_PLY_AI_RECORD* CAiPlayer::Oldest() const { return Record(0); }

void CAiPlayer::TakeOldest() {
  if (const GM_PLY_AI_RECORD* r = Oldest()) last = *r;
  haveLast = 1;
  // Lowering the count is enough to drop the oldest, since its slot is worked out from head and
  // count.
  if (ringCount) --ringCount;
}

uint32_t CAiPlayer::EffectiveCount() const { return ringCount == kGmAiRingSize ? kGmAiRingSize - 1 : ringCount; }

void CAiPlayer::Shift(float dx) {
  // Velocities and ride offsets are relative, so only the positions have to move.
  for (uint32_t k = 0; k < ringCount; ++k) ring[(ringHead + k) % kGmAiRingSize].pos.x += dx;
}

void CAiPlayer::ClearRing() {
  ringCount = 0;
  haveLast = 0;
  last = GM_PLY_AI_RECORD{};
}

}  // namespace gm::ai_player

GM_PLY_AI_SYS* gmPlyAiSysGet() { return &aiSys; }

void gmPlyAiSysClear(GM_PLY_AI_SYS* sys) {
  // The registry drops its pointers before the controllers are deleted below, so it does not keep
  // freed ones.
  if (GM_MSG_REGISTRY* r = gmMsgRegistryGet()) {
    r->list.clear();
    r->map.clear();
  }
  // The pairs' controllers would otherwise outlive the map that owns them,
  // and their players would keep hooks that read a freed controller.
  for (int i = aiFirstPair(sys); i < kGmAiMaxControllers; ++i) {
    GM_PLY_AI* ai = sys->pairs[i].ai;
    if (!ai) continue;
    if (GM_OBJ_WORK* obj = gmObjGet(ai->ownerHandle)) aiRestorePlayer(gmPlyWork(obj));
    delete ai;
  }
  for (GM_PLY_AI_PAIR& pair : sys->pairs) pair = GM_PLY_AI_PAIR{};
  sys->count = 0;
  if (GS_TASK_HEAD* head = sys->task) {
    sys->task = nullptr;
    kyTaskEnd(head->task);
  }
  // The queue is emptied before the pool because queued messages can point into pool blocks.
  gmMessageQueueReset(gmMessageQueueGet());
  gmMsgPoolClearAll(gmMsgPoolGet());
}

bool gmPlyAiSysIsIdle(const GM_PLY_AI_SYS* sys) {
  const GM_MSG_REGISTRY* r = gmMsgRegistryGet();
  return sys->count == 0 && !sys->task && (!r || (r->list.empty() && r->map.empty())) &&
         gmMsgPoolCountUsed(gmMsgPoolGet()) == 0 && gmMessageQueueIsIdle(gmMessageQueueGet());
}

void gmPlyAiSysShutdown(GM_PLY_AI_SYS* sys) {
  GM_MESSAGE_QUEUE* q = gmMessageQueueGet();
  gmMessageQueueReset(q);
  // Clearing works on the registry, queue and pool, so it has to come before they are closed.
  if (!gmPlyAiSysIsIdle(sys)) gmPlyAiSysClear(sys);
  gmMessageQueueClose(q);
  gmMsgPoolClose(gmMsgPoolGet());
  if (GM_MSG_REGISTRY* r = gmMsgRegistryGet()) {
    r->active = 0;
    gmMsgRegistryDestroy(r);
  }
  sys->active = 0;
}

void gmPlyAiSysReset(GM_PLY_AI_SYS* sys) {
  gmMessageQueueReset(gmMessageQueueGet());
  // An active system that is idle stays open, and gmPlyAiSysOpen then returns without creating a
  // second registry.
  if (sys->active && !gmPlyAiSysIsIdle(sys)) gmPlyAiSysShutdown(sys);
}

void gmPlyAiSysOpen(GM_PLY_AI_SYS* sys) {
  if (sys->active) return;
  sys->active = 1;
  gmMsgRegistryCreate();
  gmMsgRegistryGet()->active = 1;
  gmMsgPoolOpen(gmMsgPoolGet());
  GM_MESSAGE_QUEUE* q = gmMessageQueueGet();
  q->active = 1;
  gmMessageQueueReset(q);
}

void gmPlyAiTaskCreate(GM_PLY_AI_SYS* sys) {
  if (sys->task) return;
  sys->task = gsTaskCreate("AI_PLAYER_UPDAT", kAiTaskGroup, gmPlyAiMain, aiTaskDestroy, 0, 0, kAiTaskPriority, 4);
}

void gmPlyAiMain(GS_TASK_HEAD*) {
  // While paused nothing is flipped, stepped or delivered, and the pads keep their last values.
  if (gmObjSys.sysFlags & kGmSysPaused) return;
  GM_MESSAGE_QUEUE* q = gmMessageQueueGet();
  gmMessageFlip(q);
  if (GM_MSG_REGISTRY* r = gmMsgRegistryGet(); r && r->active) {
    // Stepping precedes the dispatch, so what a message changes in the states is first stepped in
    // the next frame. An Update must not remove its own controller, as that would take its entry
    // out of the list being walked.
    for (gm::CMessageTarget* t : r->list) t->Update();
  }
  gmMessageDispatch(q);
  uint32_t flags = 0;
  float shift = 0.0f;
  gmPlyHookScrollShift(&flags, &shift);
  // The stored tracks follow a shift to lower x: a shift of -100 turns 500 into 400. Zero and
  // positive shifts are ignored, as is one with flag 0x4.
  if ((flags & 0x1) && !(flags & 0x4) && shift < 0.0f) {
    for (int i = aiFirstPair(&aiSys); i < kGmAiMaxControllers; ++i) {
      if (aiSys.pairs[i].ai) aiSys.pairs[i].ai->Shift(shift);
    }
  }
}

GM_PLY_AI* gmPlyAiFind(const GM_PLY_AI_SYS* sys, const GM_PLY_WORK* player) {
  if (!player) return nullptr;
  for (int i = aiFirstPair(sys); i < kGmAiMaxControllers; ++i) {
    if (sys->pairs[i].player == player) return sys->pairs[i].ai;
  }
  return nullptr;
}

GM_PLY_AI* gmPlyAiCreate(int32_t index, GM_PLY_WORK* player, GM_PLY_AI_SYS* sys) {
  if (!sys->active || !player) return nullptr;
  // A second controller would never be stepped (the registry refuses its id)
  // and a second escort would post every message twice.
  if (GM_PLY_AI* ai = gmPlyAiFind(sys, player)) return ai;
  // With 10 pairs the first used slot is 0, and the write below would land on index -1.
  if (sys->count >= static_cast<uint32_t>(kGmAiMaxControllers)) return nullptr;
  auto* ai = new GM_PLY_AI(index, player);
  sys->pairs[aiFirstPair(sys) - 1] = GM_PLY_AI_PAIR{player, ai};
  ++sys->count;
  gmMsgRegistryAdd(gmMsgRegistryGet(), ai);
  const uint8_t params[4] = {0, 0, 0, 0};
  if (GM_OBJ_WORK* escort = gmEvtSpawnObj(kAiEscortType, player->obj.pos.x, player->obj.pos.y, 0, params, 0)) {
    escort->parent = gmObjHandle(&player->obj);
  }
  player->inputHook = gmPlyAiPadHook;
  if (player->obj.task) player->obj.task->destroy = gmPlyAiPlayerEndHook;
  return ai;
}

void gmPlyAiRemove(GM_PLY_AI_SYS* sys, GM_PLY_WORK* player) {
  for (int i = aiFirstPair(sys); i < kGmAiMaxControllers; ++i) {
    if (sys->pairs[i].player != player) continue;
    GM_PLY_AI* ai = sys->pairs[i].ai;
    aiRestorePlayer(player);
    // Hooks and registry entry go before the delete, so neither the player nor the registry can
    // reach a freed controller.
    gmMsgRegistryRemove(gmMsgRegistryGet(), ai);
    aiRemovePair(sys, i);
    delete ai;
    // The loop cannot go on, since the removal has moved pairs and changed the count.
    return;
  }
}

void gmPlyAiPlayerEndHook(GS_TASK_HEAD* head) {
  auto* obj = static_cast<GM_OBJ_WORK*>(head->extra);
  // Comes before gmPlyTaskDestroy because the removal still writes to the player's work.
  if (aiSys.active && obj) gmPlyAiRemove(&aiSys, gmPlyWork(obj));
  gmPlyTaskDestroy(head);
}

void gmPlyAiPadRotate(GM_PLY_RAW_INPUT* out, const GM_PLY_RAW_INPUT& in) {
  auto swap = [](uint16_t w) {
    // Keeps everything above the low four bits, then sets the opposite of each direction: 0x14
    // becomes 0x18.
    uint16_t r = w & static_cast<uint16_t>(~0xFu);
    if (w & 1) r |= 2;
    if (w & 2) r |= 1;
    if (w & 4) r |= 8;
    if (w & 8) r |= 4;
    return r;
  };
  *out = in;
  out->buttons = swap(in.buttons);
  out->dirBits = swap(in.dirBits);
  out->stickX = static_cast<int16_t>(-in.stickX);
  out->stickY = static_cast<int16_t>(-in.stickY);
}

void gmPlyAiPadHook(GM_PLY_RAW_INPUT* raw, GM_PLY_WORK* p, int32_t) {
  *raw = GM_PLY_RAW_INPUT{};
  // Without the task no new pads are computed, so the player gets the neutral record rather than
  // an old one.
  if (!aiSys.task) return;
  if (const GM_PLY_AI* ai = gmPlyAiFind(&aiSys, p)) *raw = ai->pad;
  // gmPlyAiRecordOf stores a flipped leader's pad already rotated, and this rotates the result
  // back: a flipped leader's 4 is recorded as 8, and an 8 for a flipped partner leaves here as 4.
  if (p->slot <= 1 && gmPlyHookGravityFlipped(p->slot)) {
    const GM_PLY_RAW_INPUT in = *raw;
    gmPlyAiPadRotate(raw, in);
  }
  // Comes after the rotation, so it strips the left that the player will really read, and only
  // while the push status is set.
  if (gmPlyAiNoLeftStage() && (p->status & kGmPlyStPush)) {
    raw->buttons &= static_cast<uint16_t>(~4u);
    raw->dirBits &= static_cast<uint16_t>(~4u);
    if (raw->stickX < 0) raw->stickX = 0;
  }
}

void gmPlyAiHold(GM_PLY_WORK* player) { aiPost(player, kGmMsgHold); }
void gmPlyAiResume(GM_PLY_WORK* player) { aiPost(player, kGmMsgResume); }

void gmPlyAiMoveTo(GM_PLY_WORK* player, const GM_VEC3& point, uint8_t flag) {
  if (!player) return;
  GM_PLY_AI* ai = gmPlyAiFind(&aiSys, player);
  int32_t id;
  // An existing controller's id wins; otherwise kind 0 maps to id 1 and kind 1 to id 0, and other
  // kinds are ignored.
  if (ai) id = ai->id;
  else if (player->kind == 0) id = 1;
  else if (player->kind == 1) id = 0;
  else return;
  if (!ai && aiSys.active) gmPlyAiCreate(id, player, &aiSys);
  GM_MSG_POOL* pool = gmMsgPoolGet();
  auto* block = static_cast<uint8_t*>(gmMsgPoolAlloc(pool, 16));
  if (!block) return;
  // The block holds x at byte 0, y at 4, z at 8 and the flag at 12; whoever reads the message
  // depends on these offsets.
  std::memcpy(block, &point.x, 4);
  std::memcpy(block + 4, &point.y, 4);
  std::memcpy(block + 8, &point.z, 4);
  block[12] = flag;
  // Once posted, the block belongs to the message, which carries its release function; after a
  // failed post it is still owned here.
  if (!gmPlyAiPostPooled(block, 3, id, kGmMsgMoveTo)) gmMsgPoolFree(pool, block);
}

bool gmPlyAiIsMovingTo(GM_PLY_WORK* player) {
  const GM_PLY_AI* ai = gmPlyAiFind(&aiSys, player);
  if (!ai) return false;
  // depth is the index of the top state, hence the <=. The whole stack is searched because other
  // states may lie above the move-to state. A request still in the queue does not count.
  for (int i = 0; i <= ai->states.depth && i < kGmStateStackSize; ++i) {
    if (ai->states.states[i] == gmPlyAiMoveToState()) return true;
  }
  return false;
}

bool gmPlyAiPostPooled(void* data, uint32_t mode, int32_t id, int32_t code) {
  if (!gmMsgPoolOwns(gmMsgPoolGet(), data)) return false;
  GM_MESSAGE_QUEUE* q = gmMessageQueueGet();
  if (!q->active) return false;
  return gmMessagePost(q, GM_MESSAGE{mode, id, code, data, gmMsgPoolRelease});
}

bool gmPlyAiIsSlopeStall(const GM_PLY_WORK* p) {
  const uint32_t mf = p->obj.moveFlags;
  if (!(mf & 0x1) || !(mf & kGmMoveGroundSpeed) || (mf & 0x10)) return false;
  const uint16_t w = p->obj.slopeDeadZone;
  const uint16_t z = p->obj.angle[2];
  // One unsigned compare covers both sides of zero, passing over angles from -w up to just below
  // w. With w = 0x1000, z = 0xF800 gives 0x0800 < 0x2000 and is too flat, while z = 0x1000 gives
  // 0x2000 and counts as steep.
  if (static_cast<uint16_t>(z + w) < static_cast<uint16_t>(2 * w)) return false;
  float s = 0.0f, c = 0.0f;
  qxSinCosAngle(z, &s, &c);
  const float f = s * p->obj.slopeAccelWith;
  if (gmPlyFacingLeft(p)) return p->obj.groundSpeed > 0.0f && f > 0.0f;
  return p->obj.groundSpeed <= 0.0f && f < 0.0f;
}

bool gmPlyAiNoLeftStage() { return gmStageNo == 7 || gmStageNo == 16; }

void gmPlyAiRecordOf(GM_PLY_WORK* leader, GM_PLY_AI_RECORD* out) {
  GM_PLY_AI_RECORD r{};
  const GM_OBJ_WORK& o = leader->obj;
  GM_PLY_RAW_INPUT pad = leader->raw;
  if (leader->slot <= 1 && gmPlyHookGravityFlipped(leader->slot)) gmPlyAiPadRotate(&pad, leader->raw);
  r.buttons = pad.buttons;
  r.dirBits = pad.dirBits;
  r.stickX = pad.stickX;
  r.stickY = pad.stickY;
  r.pos = o.pos;
  if ((o.moveFlags & kGmMoveGroundSpeed) && !(o.moveFlags & kGmMoveNoGroundXY)) {
    float s = 0.0f, c = 0.0f;
    qxSinCosAngle(static_cast<uint16_t>(o.angle[2] + o.moveAngle), &s, &c);
    r.vel = GM_VEC3{c * o.groundSpeed, s * o.groundSpeed, 0.0f};
  } else {
    r.vel = o.speed;
  }
  r.groundSpeed = o.groundSpeed;
  r.velChange = o.accel;
  // The record keeps a layout record or part code instead of the object's pointer, since the
  // object may be gone at replay. Any other ridden object leaves rideKind at 0 but still sets the
  // riding flag.
  if (GM_OBJ_WORK* ride = gmObjGet(o.rideOn)) {
    if (const GM_EVT_REC* rec = aiPlacedRec(ride)) {
      r.rideKind = kGmAiRidePlaced;
      r.rideRef.rec = rec;
    } else if (gmStageNo == kAiFinalBossStage && ride->kind == kAiObjKindEffect && ride->owner) {
      r.rideKind = kGmAiRideBossPart;
      r.rideRef.code = ride->owner.id;
      r.rideRotation = gmPlyHookBossFinalPartCode(ride);
    }
    r.rideOffset = GM_VEC3{o.pos.x - ride->pos.x, o.pos.y - ride->pos.y, o.pos.z - ride->pos.z};
    r.rideVel = ride->speed;
    r.flags |= kGmAiRecRiding;
  }
  r.tiltX = o.angle[0];
  r.tiltY = o.angle[1];
  r.tiltZ = o.angle[2];
  r.gravity = o.moveAngle;
  const int32_t s = leader->state;
  const bool air = (o.moveFlags & 0x10) != 0;
  if (gmPlyFacingLeft(leader)) r.flags |= kGmAiRecLeft;
  // In a guide state with the air bit set, neither the air nor the ground flag is set.
  if (air && !aiStateInGuide(s)) r.flags |= kGmAiRecAir;
  if ((o.moveFlags & 0x1) && !air) r.flags |= kGmAiRecGround;
  if ((s == 19 || s == 20 || s == 21) && air && !(leader->status & 0x80)) r.flags |= kGmAiRecAirAttack;
  if (s == 11) r.flags |= kGmAiRecDashCharge;
  if (s == 12) r.flags |= kGmAiRecDashHold;
  if (s == 10) r.flags |= kGmAiRecRoll;
  if (s >= 3 && s <= 5) r.flags |= kGmAiRecLookUp;
  if (s >= 6 && s <= 8) r.flags |= kGmAiRecCrouch;
  if (gmPlyAiIsSlopeStall(leader)) r.flags |= kGmAiRecSlopeStall;
  if (s >= 148 && s <= 150) r.flags |= kGmAiRecGuideA;
  if (s == 158) r.flags |= kGmAiRecGuideB;
  *out = r;
}

void gmPlyAiPostLeader(GM_PLY_WORK* leader, int32_t id) {
  if (!leader) return;
  GM_MSG_POOL* pool = gmMsgPoolGet();
  void* block = gmMsgPoolAlloc(pool, sizeof(GM_PLY_AI_RECORD));
  if (!block) return;
  gmPlyAiRecordOf(leader, static_cast<GM_PLY_AI_RECORD*>(block));
  if (!gmPlyAiPostPooled(block, 2, id, kGmMsgLeader)) gmMsgPoolFree(pool, block);
}

GM_VEC3 gmPlyAiRecordPos(const GM_PLY_AI_RECORD& r) {
  if (r.rideKind == kGmAiRidePlaced && (r.flags & kGmAiRecRiding)) {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      // The stored rec is not null for this ride kind, so objects without a record cannot match.
      // With an offset of (0, -20) and the object now at (300, 200), the leader is placed at (300,
      // 180).
      if (aiPlacedRec(o) == r.rideRef.rec) {
        return GM_VEC3{o->pos.x + r.rideOffset.x, o->pos.y + r.rideOffset.y, o->pos.z + r.rideOffset.z};
      }
    }
    return r.pos;
  }
  if (r.rideKind == kGmAiRideBossPart) {
    GM_OBJ_WORK* part = gmPlyHookBossFinalPartObject(r.rideRef.code);
    if (!part) return r.pos;
    // The 16-bit cast makes the turn wrap: from 0xFF00 at recording to 0x0100 now is a turn of
    // 0x0200. The offset is rotated by it in x and y, while z is only added.
    const uint16_t turn = static_cast<uint16_t>(gmPlyHookBossFinalPartCode(part) - r.rideRotation);
    float x = r.rideOffset.x, y = r.rideOffset.y;
    gmRotate2D(&x, &y, turn);
    return GM_VEC3{part->pos.x + x, part->pos.y + y, part->pos.z + r.rideOffset.z};
  }
  return r.pos;
}

uint16_t gmPlyAiRecordGravity(const GM_PLY_AI_RECORD& r) {
  if (r.rideKind != kGmAiRideBossPart) return r.gravity;
  GM_OBJ_WORK* part = gmPlyHookBossFinalPartObject(r.rideRef.code);
  const uint16_t now = part ? gmPlyHookBossFinalPartCode(part) : 0;
  // Gravity turns with the part: 0x1000 recorded at rotation 0x0100 becomes 0x1200 when the part
  // is at 0x0300.
  return static_cast<uint16_t>(r.gravity + now - r.rideRotation);
}
