// Boss3's body: creation, its frame around the state machine, the motion
// rows of the body and the part, the hits it takes, the player bounce, the
// route move, and its eased moves, turns and slot pick.
#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyMalloc.h"
#include "game/bosses/boss3/gmBoss3.h"
#include "game/bosses/common/gmBossEase.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossNodeOverride.h"
#include "game/bosses/common/gmBossObj.h"
#include "game/bosses/common/gmBossUpCalls.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmPadVib.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

namespace {

// Runs the body once a frame in a fixed order: the two hit timers, the state's sub-step, the
// requests left in the status word, then the flash and the yaw. A hit takes a hit point from the
// stage object and sets request bits; the frame function acts on them after the sub-step, so a
// defeat never replaces a sub-step while it runs. A start function holds all this back until the
// stage object reports the pair as linked. Moves and turns are planned in one eased record, which
// the states then step frame by frame.
constexpr uint16_t kB3bPriority = 0x1500;
constexpr uint32_t kB3bDisp = 0x1u | 0x4u | 0x400000u | 0x8000000u;
constexpr uint32_t kB3bMoveSet = 0xF210;
constexpr int32_t kB3bBoxLockout = 10;
constexpr int32_t kB3bDamageFrames = 120;
constexpr uint16_t kB3bHitRumble = 0x2000;
constexpr float kB3bHitRumbleFrames = 30.0f;
constexpr float kB3bFlashStrength = 32.0f;
constexpr float kB3bKnockFrames = 25.0f;
constexpr int32_t kB3bMotionTable = 0x40;
constexpr int32_t kB3bMatTable = 0x10;

// A counted hit rumbles player 1's pad only over a weaker rumble, and then
// leaves the running strength just below its own, so that the next hit's
// rumble is taken again.
void b3bHitRumble() {
  if (!gmPadVibWork) return;
  GM_PAD_VIB& r = gmPadVibWork->rec[0];
  if (r.priority >= int32_t(kB3bHitRumble)) return;
  const GM_PAD_VIB_REQUEST q{kGmPadVibConstant, kB3bHitRumbleFrames, 0.0f, 0.0f, 0.0f, kB3bHitRumble, kB3bHitRumble, 0};
  // The stored priority is lowered only when the start was accepted. It then reads 0x1FFF, which
  // passes the test above on the next hit, where 0x2000 would not.
  if (gmPadVibStart(0, q)) r.priority = kB3bHitRumble - 1;
}

void b3bMain(GM_OBJ_WORK* obj) {
  GM_BOSS3_WORK* b = gmBoss3Body(obj);
  uint32_t& st = gmBossStatus(obj);
  // A hit sets the lockout to 10: ten calls count it down and the eleventh switches the hurt box
  // on again. At 0 the flag is cleared each frame, so code that disables the box must set the
  // lockout as well.
  if (b->boxLockout == 0) {
    b->so.box[0].flags &= ~kGmHitDisabled;
  } else {
    --b->boxLockout;
  }
  // This timer runs longer than the lockout. Between the two the body can be hit and bounces the
  // player again, but gmBoss3BodyDamage takes no hit point while the damaged bit stands.
  if (b->damageTimer == 0) {
    st &= ~kGmBoss3Damaged;
  } else {
    --b->damageTimer;
  }
  // The sub-step runs before the requests are read, so a jet it asks for is spawned in the same
  // frame.
  if (b->step) b->step(obj);
  // A request made while a jet lives stays pending instead of spawning a second one. State 2 asks
  // again for the jet that state 1 lit, and its leave function clears both bits.
  if ((st & kGmBoss3JetReq) && !(st & kGmBoss3JetAlive)) {
    st = (st & ~kGmBoss3JetReq) | kGmBoss3JetAlive;
    gmBoss3Jet(obj);
  }
  // A defeat drops a flash still waiting, so the part gets no hurt request from it. The return
  // also skips the flash update and the yaw copy for this frame.
  if (st & kGmBoss3ReqDefeat) {
    st &= ~(kGmBoss3ReqDefeat | kGmBoss3ReqFlash);
    gmBoss3SetState(obj, 5);
    return;
  }
  if (st & kGmBoss3ReqFlash) {
    // The flash request is turned into the hurt bit, which the part's own frame function reads and
    // clears.
    st = (st & ~kGmBoss3ReqFlash) | kGmBoss3Hurt;
    gmObjFlashStart(&b->flash, obj, kB3bFlashStrength);
  }
  gmObjFlashUpdate(&b->flash, obj);
  obj->angle[1] = b->yaw;
}

void b3bStart(GM_OBJ_WORK* obj) {
  GM_OBJ_WORK* stage = gmBoss3StageOf(obj);
  // The first state plays motions on both objects through motionObj, so the start waits until the
  // pair is linked and tries again next frame.
  if (!stage || !(gmBossEvents(stage) & kGmBoss3Linked)) return;
  GM_BOSS3_WORK* b = gmBoss3Body(obj);
  gmBossNodeListInit(&b->nodeList, obj);
  gmBossNodeTableInit(&b->nodeTable, 1);
  gmBossNodeListAdd(&b->nodeList, &b->nodeTable);
  // The entry stays -1 when the node table got no memory. gmBoss3NodeEntry passes that on, and the
  // part and the effects then skip their placement.
  b->nodeEntry = -1;
  if (b->nodeTable.entries && b->nodeTable.capacity >= 1) {
    b->nodeTable.entries[0].node = kGmBoss3Node;
    b->nodeTable.count = 1;
    b->nodeEntry = 0;
  }
  obj->main2 = b3bMain;
  gmBoss3SetState(obj, gmBoss3FinalZone() ? 3 : 1);
}

}  // namespace

GM_OBJ_WORK* gmBoss3BodyCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS3_WORK), kB3bPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* obj = &so->obj;
  GM_BOSS3_WORK* b = gmBoss3Body(obj);
  if (gmBoss3Models) {
    gmObjAttachModel(&b->modelBuf, obj, &gmBoss3Models[0]);
    gmModelLoadMotion(nullptr, obj->model, 0, 1, gmResSlot(kGmBoss3BodyMotionSlot), nullptr, 0, kB3bMotionTable,
                      kB3bMatTable);
  }
  // This count is not the fight's. The hit points that damage lowers are in the stage object and
  // are read through gmBoss3HitPoints.
  so->hitPoints = 1;
  GM_HIT_BOX& hurt = so->box[0];
  gmHitBoxSet(&hurt, -28, -28, 28, 24, hurt.zMin, hurt.zMax);
  hurt.flags |= kGmHitActive | kGmHitOnce;
  hurt.onDefence = gmBoss3BodyOnHit;
  GM_HIT_BOX& touch = so->box[1];
  gmHitBoxSet(&touch, -8, -8, 8, 8, touch.zMin, touch.zMax);
  touch.flags |= kGmHitActive | kGmHitOnce;
  GM_HIT_BOX& third = so->box[2];
  gmHitBoxSet(&third, -24, -24, 24, 24, third.zMin, third.zMax);
  third.group = 2;
  third.hitGroups = 5;
  third.flags = (third.flags & ~kGmHitActive) | kGmHitOnce;
  obj->pos.z = gmDepthLayer(0);
  obj->dispFlags |= kB3bDisp;
  obj->flags |= kGmObjNoCull;
  // The move set contains 0x2000, the bit that keeps the move callback from running. The body
  // therefore holds still until state 1 or state 3 clears it.
  obj->moveFlags = (obj->moveFlags & ~kGmMoveGravity) | kB3bMoveSet;
  if (obj->model) obj->model->blendStep = 0.125f;
  // -1 matches no row, so the first row asked for is not mistaken for one already playing.
  b->motionRow = -1;
  b->nodeEntry = -1;
  obj->main2 = b3bStart;
  obj->draw = gmGmkDefaultDraw;
  // This callback scales the route speeds; state 3 replaces it with the plain gmObjMove.
  obj->move = gmBoss3BodyMove;
  obj->task->destroy = gmBoss3BodyRelease;
  // State 0 has null enter and leave entries, so the first real state has nothing to undo.
  b->state = b->prevState = 0;
  return obj;
}

void gmBoss3BodyRelease(GS_TASK_HEAD* head) {
  auto* obj = static_cast<GM_OBJ_WORK*>(head->extra);
  if (obj) {
    GM_BOSS3_WORK* b = gmBoss3Body(obj);
    // The node table is given up first, while the body's work is still at hand, and the entry is
    // reset so that a later lookup gives -1.
    gmBossNodesRelease(obj, &b->nodeTable, nullptr);
    b->nodeEntry = -1;
  }
  gmBossChildRelease(head);
}

int32_t gmBoss3NodeEntry(GM_OBJ_WORK* body) {
  if (!body) return -1;
  const GM_BOSS3_WORK* b = gmBoss3Body(body);
  return b->nodeTable.entries && b->nodeEntry >= 0 && b->nodeEntry < b->nodeTable.count ? b->nodeEntry : -1;
}

void gmBoss3SetState(GM_OBJ_WORK* body, int32_t n) {
  if (!body) return;
  GM_BOSS3_WORK* b = gmBoss3Body(body);
  // Each enter function installs its state's first sub-step, which b3bMain runs from the next
  // frame on.
  gmBossStateSwitch(body, &b->state, &b->prevState, n, {"boss 3", kGmBoss3States, gmBoss3StateEnter, gmBoss3StateLeave});
}

void gmBoss3BodySetMotionRow(GM_OBJ_WORK* body, int32_t row, int force) {
  if (!body || row < 0 || row >= kGmBoss3MotionRows) return;
  GM_BOSS3_WORK* b = gmBoss3Body(body);
  // Asking for the row that already plays does not restart it unless forced.
  if (!force && row == b->motionRow) return;
  b->motionRow = row;
  for (int i = 0; i < 2; ++i) {
    GM_OBJ_WORK* o = gmObjGet(b->motionObj[i]);
    if (!o) continue;
    // A reacting part is left alone, but the row was recorded above, so gmBoss3PartResume can join
    // it when the reaction ends.
    if (i == 1 && (gmBossEvents(o) & kGmBoss3PartReacting)) continue;
    gmBossPlayRowHalf(&gmBoss3Motions[row].half[i], o);
  }
}

void gmBoss3BodyDamage(GM_OBJ_WORK* body) {
  uint32_t& st = gmBossStatus(body);
  if (st & kGmBoss3Damaged) return;
  if (GM_OBJ_WORK* stage = gmBoss3StageOf(body)) {
    int32_t& hp = gmBoss3Stage(stage)->hitPoints;
    hp -= 1;
    if (hp <= 0) {
      // Only a request is made here, because this runs from the hit callback; b3bMain makes the
      // switch to state 5.
      st |= kGmBoss3ReqDefeat;
      gmBossTrophyEvent(kGmBossTrophyBeaten);
    } else {
      st |= kGmBoss3ReqFlash;
    }
  }
  gsSndPlayCue(nullptr, "Boss0_01", 0);
  if (GM_EFF_WORK* e = gmEffSpawnBoss(0, body)) e->obj.pos.z = body->pos.z + 32.0f;
  b3bHitRumble();
  st |= kGmBoss3Damaged;
  gmBoss3Body(body)->damageTimer = kB3bDamageFrames;
}

void gmBoss3BodyOnHit(GM_HIT_BOX* box, GM_HIT_BOX* other) {
  GM_OBJ_WORK* body = box ? box->owner : nullptr;
  GM_OBJ_WORK* hitter = other ? other->owner : nullptr;
  if (!body || !hitter || hitter->kind != kGmObjKindPlayer) return;
  // The bounce comes before the damage test, so a player is thrown off even by a hit that does not
  // count.
  gmBoss3PlayerBounce(hitter, body);
  GM_BOSS3_WORK* b = gmBoss3Body(body);
  b->so.box[0].flags |= kGmHitDisabled;
  b->boxLockout = kB3bBoxLockout;
  gmBoss3BodyDamage(body);
}

void gmBoss3PlayerBounce(GM_OBJ_WORK* player, const GM_OBJ_WORK* body) {
  if (!player || !body || player->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* p = gmPlyWork(player);
  gmBossKnockBackStart(p);
  // A homing attack's rebound (state 20) throws the player clear; any other
  // touch only nudges it.
  const bool rebound = p->state == 20;
  gmBossKnockBackPush(body, p, rebound ? 3.0f : 0.5f, rebound ? 3.0f : 0.3f, kB3bKnockFrames);
}

void gmBoss3BodyMove(GM_OBJ_WORK* body) {
  const GM_VEC3 keep = body->speed;
  // Each hit taken adds 0.2: with 3 hit points left the factor is 5 * 0.2 + 1 = 2.0, and 4.0 when
  // doubled below. y grows downward, so a larger y means below the player.
  float f = float(8 - gmBoss3HitPoints(body)) * 0.2f + 1.0f;
  if (GM_PLY_WORK* p1 = gmPlyOfSlot(0)) {
    const GM_VEC3& at = p1->obj.pos;
    const bool toward = (body->speed.x > 0.0f && at.x > body->pos.x) || (body->speed.x < 0.0f && at.x < body->pos.x);
    if (body->pos.y > at.y && toward) f *= 2.0f;
  }
  body->speed.x *= f;
  body->speed.y *= f;
  gmObjMove(body);
  // Without the restore the factor would multiply into the stored speed again on each frame.
  body->speed.x = keep.x;
  body->speed.y = keep.y;
}

void gmBoss3MoveStart(GM_OBJ_WORK* body, float x, float y, float frames) {
  gmBossEasedMoveStart(&gmBoss3Body(body)->eased, body->pos, x, y, frames);
}
float gmBoss3MoveStep(GM_OBJ_WORK* body) { return gmBossEasedMoveStep(&gmBoss3Body(body)->eased, &body->pos); }
void gmBoss3TurnStart(GM_OBJ_WORK* body, uint16_t target, float frames, int increasing) {
  GM_BOSS3_WORK* b = gmBoss3Body(body);
  // The turn starts from the work's yaw, not the object's angle, which b3bMain overwrites from it.
  gmBossEasedTurnStart(&b->eased, b->yaw, target, frames, increasing);
}
float gmBoss3TurnStep(GM_OBJ_WORK* body) {
  GM_BOSS3_WORK* b = gmBoss3Body(body);
  return gmBossEasedTurnStep(&b->eased, &b->yaw);
}

int gmBoss3PlanSlotMove(int32_t which, GM_OBJ_WORK* body, int32_t slot, float speed) {
  if (!body || which < 0 || which > 1 || slot < 0 || slot >= kGmBoss3Slots || speed <= 0.0f) return 0;
  const int32_t off = gmBoss3SlotOffsets[slot][which];
  if (off == 0) return 0;
  // The length of the move follows from the distance: an offset of -120 at 1.6 a frame takes 75
  // frames.
  gmBoss3MoveStart(body, body->pos.x + float(off), body->pos.y, float(std::abs(off)) / speed);
  return 1;
}

int gmBoss3MoveAgainstFacing(const GM_OBJ_WORK* body) {
  const GM_BOSS3_WORK* b = gmBoss3Body(const_cast<GM_OBJ_WORK*>(body));
  const bool left = (body->dispFlags & kGmDispMirrorX) != 0;
  const GM_BOSS_EASED_MOVE& m = b->eased;
  // Compares the planned start and target, so a move must be planned first. A move with no x
  // distance counts as not against the facing.
  return (!left && m.moveTarget[0] < m.moveStart[0]) || (left && m.moveTarget[0] > m.moveStart[0]);
}

int32_t gmBoss3PickSlot(GM_OBJ_WORK* body) {
  const int32_t r = int32_t(gmRand() % 100u);
  // The cycle may pick once more in the frame the last hit is served (the
  // sub-step runs before the defeat request): 0 hit points read as 1.
  const int32_t hp = std::clamp(gmBoss3HitPoints(body), 1, 8);
  // With 6 hit points the index is (6 - 1) / 2 = 2, the row 30, 30, 10, 20, 10, 0, 0. A draw of 65
  // passes the sums 30 and 60 and stops at 70, giving slot 2. A slot of weight 0 cannot be picked,
  // since it does not raise the sum.
  const int32_t* w = gmBoss3SlotWeights[(hp - 1) / 2];
  int32_t sum = 0;
  for (int32_t s = 0; s < kGmBoss3Slots; ++s) {
    sum += w[s];
    if (sum > r) return s;
  }
  // Each weight row sums to 100 and the draw is at most 99, so the loop finds a slot before this
  // point.
  return 0;
}
