/*
 * Holds the shared boss routines that act through an object's free words, flags and callbacks.
 * Smoke, children and touched parts reach their part, owner or parent through handles, looked up
 * at each use, and do without it when it is gone. The knock-back runs in two steps on the player,
 * rebound first and push second, because the push sets speeds and a spring bit that the rebound
 * step may clear. The state switch runs leave and enter routines around the change of state.
 */
#include "game/bosses/common/gmBossObj.h"

#include "framework/gsTask.h"
#include "framework/kyTrace.h"
#include "game/bosses/common/gmBossFlash.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

// eff must stay the first member: the object's pointer is cast straight to this struct.
struct BossWhiteFlashWork {
  GM_EFF_WORK eff;
  GM_BOSS_WHITEOUT whiteout;
};

// Display bits of the bosses' service objects: 0x1000 (held while the object
// system pauses) and hidden.
constexpr uint32_t kWhiteFlashDisp = kGmDispFrozen | kGmDispHidden;

void bossWhiteFlashMain(GM_OBJ_WORK* obj) {
  auto* w = reinterpret_cast<BossWhiteFlashWork*>(obj);
  if (!gmBossWhiteoutStep(&w->whiteout)) return;
  // The fade has to be looked up before the whiteout is cleared, since its handle is stored there.
  if (GM_OBJ_WORK* fade = gmObjGet(w->whiteout.fade)) fade->flags |= kGmObjKillNext;
  w->whiteout = GM_BOSS_WHITEOUT{};
  obj->flags |= kGmObjKill;
}

}  // namespace

GM_EFF_WORK* gmBossPartSmoke(GM_OBJ_WORK* obj) {
  GM_EFF_WORK* smoke = gmEffSpawn(kGmBossSmokeEffect, obj);
  if (!smoke) return nullptr;
  smoke->inst.offset.y += kGmBossSmokeRise;
  // The bit is set only once a smoke exists; clearing it later is what stops the emission.
  gmBossEvents(obj) |= kGmBossEventSmoke;
  smoke->obj.main2 = gmBossPartSmokeMain;
  return smoke;
}

void gmBossPartSmokeMain(GM_OBJ_WORK* eff) {
  GM_OBJ_WORK* part = gmObjGet(eff->parent);
  if (!part || !(gmBossEvents(part) & kGmBossEventSmoke)) gmObjEffectStop(eff);
  gmObjKillAfterMotion(eff);
}

void gmBossChildRelease(GS_TASK_HEAD* head) {
  auto* obj = static_cast<GM_OBJ_WORK*>(head->extra);
  // The count drops only if the handle still yields an owner, so a child may outlive it.
  if (GM_OBJ_WORK* owner = gmObjGet(obj->owner)) --gmBossChildCount(owner);
  obj->owner = GM_OBJ_HANDLE{};
  gmStageObjRelease(head);
}

void gmBossPartOnTouch(GM_HIT_BOX* box, GM_HIT_BOX*) {
  GM_OBJ_WORK* parent = box && box->owner ? gmObjGet(box->owner->parent) : nullptr;
  if (parent) gmBossStatus(parent) |= kGmBossStatusTouched;
}

GM_OBJ_WORK* gmBossWhiteFlash() {
  GM_EFF_WORK* e = gmEffCreate(sizeof(BossWhiteFlashWork), nullptr);
  if (!e) return nullptr;
  GM_OBJ_WORK* obj = &e->obj;
  obj->dispFlags |= kWhiteFlashDisp;
  obj->flags |= kGmObjNoCull;
  obj->main = bossWhiteFlashMain;
  gmBossWhiteoutStart(&reinterpret_cast<BossWhiteFlashWork*>(obj)->whiteout);
  return obj;
}

GM_PLY_WORK* gmBossGetOtherPlayer(const GM_PLY_WORK* player) { return gmPlyOtherPlayer(player); }

void gmBossKnockBackStart(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  gmPlyRebound(&o);
  if (p->springTimer == 0.0f) p->status &= ~kGmPlyStSpring;
  o.word[2].i = 0;  // the landing word
  // Clears bits 0x2, 0x4 and 0x8 and sets 0x80 and 0x1: 0x106 becomes 0x181.
  p->status = (p->status & ~0xEu) | 0x81u;
  p->stateFunc = gmPlyFallCallback(p);
  o.groundSpeed = 0.0f;
}

void gmBossKnockBack(const GM_OBJ_WORK* body, GM_PLY_WORK* p, float across, float up, float frames) {
  gmBossKnockBackStart(p);
  gmBossKnockBackPush(body, p, across, up, frames);
}

void gmBossKnockBackPush(const GM_OBJ_WORK* body, GM_PLY_WORK* p, float across, float up, float frames) {
  GM_OBJ_WORK& o = p->obj;
  const float travel = o.pos.x - o.prevPos.x;
  // Pushes against the last movement: from x 100 to 105 with across 3 gives -3. A player who stood
  // still also goes left.
  o.speed.x = travel >= 0.0f ? -across : across;
  o.speed.y = body->pos.y < o.pos.y ? up : -up;
  p->status |= kGmPlyStSpring;
  p->springTimer = frames;
}

void gmBossStateSwitch(GM_OBJ_WORK* body, int32_t* state, int32_t* prev, int32_t n, const GM_BOSS_STATE_TABLES& t) {
  if (!body || n < 0 || n >= t.count) return;
  // The leave routine still sees the old state and the enter routine the new one. Switching to the
  // current state runs both again, and a start value of -1 just skips the leave.
  const int32_t from = *state;
  if (from >= 0 && from < t.count && t.leave[from]) t.leave[from](body);
  *prev = from;
  *state = n;
  kyTrace("%s state %d -> %d", t.boss, int(from), int(n));
  if (t.enter[n]) t.enter[n](body);
}
