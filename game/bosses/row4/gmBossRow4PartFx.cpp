// Row 4's effects for its other objects (the arms, the boarding figure, the
// turret): hit flashes, trails, glows and jets that watch a flag word of
// their owner, bursts, bullets and small flashes. An owner's flag word is
// passed as a pointer into its own work and read only while the owner lives.
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"

namespace gm::row4 {

namespace {

constexpr uint16_t kR4pAttack[2] = {0x0000, 0x0006};
constexpr uint16_t kR4pGuard[2] = {0xFFFB, 0xFFFB};
constexpr uint16_t kR4pQuarter = 0x3FFF;
constexpr uint16_t kR4pHalf = 0x7FFF;
constexpr int32_t kR4pCueFade = 30;

// A watcher: keeps an effect on its owner (at an offset, or at a node of a
// node table) while a bit of the owner's flag word is set; then stops it
// once and goes with it. With its own cue player, it fades the cue out at
// the effect's end.
struct R4pWatch {
  GM_EFF_WORK eff;
  GM_OBJ_HANDLE owner;
  GM_OBJ_HANDLE fx;
  const uint32_t* word;
  uint32_t bit;
  const GM_BOSS_NODE_TABLE* table;  // in the owner's work; -1 entry: none
  int32_t entry;
  GM_VEC3 offset;
  int32_t stopped;
  GS_SND_CUE* cue;
};

bool r4pOn(R4pWatch* w, GM_OBJ_WORK* owner) { return owner && (!w->word || (*w->word & w->bit)); }

void r4pPlace(R4pWatch* w, GM_OBJ_WORK* owner, GM_OBJ_WORK* fx) {
  GM_VEC3 at = owner->pos;
  if (w->table && w->entry >= 0 && !gmBossNodePos(w->table, w->entry, &at)) at = owner->pos;
  fx->pos = GM_VEC3{at.x + w->offset.x, at.y - w->offset.y, at.z + w->offset.z};
}

void r4pWatchMain(GM_OBJ_WORK* o) {
  auto* w = reinterpret_cast<R4pWatch*>(o);
  GM_OBJ_WORK* fx = gmObjGet(w->fx);
  if (!fx || (fx->dispFlags & kGmDispEnded)) {
    if (fx) fx->flags |= kGmObjKill;
    if (w->cue && gmGmkCueBusy(w->cue)) gsSndStopCue(w->cue, kR4pCueFade);
    o->flags |= kGmObjKillNext;
    o->main2 = nullptr;
    return;
  }
  GM_OBJ_WORK* owner = gmObjGet(w->owner);
  if (!r4pOn(w, owner)) {
    if (!w->stopped) gmObjEffectStop(fx);
    w->stopped = 1;
    return;
  }
  if (!w->stopped) r4pPlace(w, owner, fx);
}

void r4pWatchDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    auto* w = reinterpret_cast<R4pWatch*>(o);
    if (w->cue) gsSndCueFree(w->cue);
    w->cue = nullptr;
  }
  gmGmkEffectDestroy(head);
}

GM_OBJ_WORK* r4pWatch(GM_EFF_WORK* fx, GM_OBJ_WORK* owner, const uint32_t* word, uint32_t bit, const GM_VEC3& offset,
                      const GM_BOSS_NODE_TABLE* table = nullptr, int32_t entry = -1) {
  if (!fx) return nullptr;
  GM_EFF_WORK* e = gmEffCreate(sizeof(R4pWatch), nullptr);
  if (!e) return &fx->obj;
  auto* w = reinterpret_cast<R4pWatch*>(e);
  e->obj.flags |= kGmObjNoCull;
  e->obj.dispFlags |= kGmDispHidden;
  e->obj.main2 = r4pWatchMain;
  e->obj.task->destroy = r4pWatchDestroy;
  fx->obj.main2 = nullptr;  // the watcher ends it
  fx->obj.flags |= kGmObjNoCull;
  w->owner = gmObjHandle(owner);
  w->fx = gmObjHandle(&fx->obj);
  w->word = word;
  w->bit = bit;
  w->table = table;
  w->entry = entry;
  w->offset = offset;
  r4pPlace(w, owner, &fx->obj);
  return &fx->obj;
}

R4pWatch* r4pWatchOf(GM_OBJ_WORK* fx) {
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (o->main2 != r4pWatchMain) continue;
    auto* w = reinterpret_cast<R4pWatch*>(o);
    if (gmObjGet(w->fx) == fx) return w;
  }
  return nullptr;
}

bool r4pInView(const GM_OBJ_WORK* o) {
  const GM_CAMERA* cam = gmCameraGet(0);
  if (!cam) return true;
  const float halfW = float(gmObjSys.viewW) / 2.0f, halfH = float(gmObjSys.viewH) / 2.0f;
  // The vertical margin is half the view's height.
  return std::fabs(o->pos.x - cam->base.x) <= halfW && std::fabs(o->pos.y - cam->base.y) <= halfH + halfH;
}

// --- the bullet ---

struct R4pBullet {
  GM_EFF_WORK eff;
};

// The bullet flies until its effect ends (one with nothing to play at the
// effects' idle time-out) instead of crossing the arena armed.
void r4pBulletMain(GM_OBJ_WORK* o) {
  if (o->dispFlags & kGmDispEnded) {
    o->flags |= kGmObjKill;
    return;
  }
  // Outside the scroll bounds it may be culled, not deleted at once.
  const GM_MAP_COLL& b = gmCameraBounds();
  if (o->pos.x < float(b.left) || o->pos.x > float(b.right) || o->pos.y < float(b.top) ||
      o->pos.y > float(b.bottom))
    o->flags &= ~kGmObjNoCull;
}

}  // namespace

GM_OBJ_WORK* gmBossFinalArmHitFx(GM_OBJ_WORK* obj, int32_t n) {
  if (!obj || n < 0 || 11 + n >= kEffects || !r4pInView(obj)) return nullptr;
  GM_EFF_WORK* e = gmBossFinalEffect(11 + n, nullptr, 0);
  if (!e) return nullptr;
  e->obj.pos = GM_VEC3{obj->pos.x, obj->pos.y - 32.0f, obj->pos.z + 64.0f};
  return &e->obj;
}

GM_OBJ_WORK* gmBossFinalArmNodeFx(GM_OBJ_WORK* arm, const GM_BOSS_NODE_TABLE* table, int32_t entry) {
  GM_EFF_WORK* e = gmBossFinalEffect(26, nullptr, 0);
  if (!e) return nullptr;
  GM_VEC3 at = arm ? arm->pos : GM_VEC3{};
  if (table) gmBossNodePos(table, entry, &at);
  e->obj.pos = GM_VEC3{at.x, at.y, at.z + 16.0f};
  return &e->obj;
}

GM_OBJ_WORK* gmBossFinalArmTrail(GM_OBJ_WORK* body, int32_t side) {
  if (!body) return nullptr;
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  return r4pWatch(gmBossFinalEffect(24, nullptr, 0), body, nullptr, 0, GM_VEC3{0, 0, 16.0f}, &b->nodeA,
                  b->nodeIndex[side ? kN5 : kN28]);
}

GM_OBJ_WORK* gmBossFinalArmGlow(GM_OBJ_WORK* arm, const uint32_t* flags, uint32_t bit, const GM_BOSS_NODE_TABLE* table,
                                int32_t entry, int turned) {
  GM_EFF_WORK* e = gmBossFinalEffect(25, nullptr, 0);
  if (e && turned) e->inst.angle[1] = kR4pHalf;
  return r4pWatch(e, arm, flags, bit, GM_VEC3{0, 0, 8.0f}, table, entry);
}

GM_OBJ_WORK* gmBossFinalArmJet(GM_OBJ_WORK* arm, const uint32_t* flags, uint32_t bit) {
  GM_OBJ_WORK* fx = r4pWatch(gmBossFinalEffect(23, nullptr, 0), arm, flags, bit, GM_VEC3{0, 0, 64.0f});
  if (R4pWatch* w = fx ? r4pWatchOf(fx) : nullptr) {
    w->cue = gsSndCueAlloc();
    gsSndPlayCue(w->cue, "FinalBoss11", 0);
  }
  return fx;
}

GM_OBJ_WORK* gmBossFinalBurst(const GM_VEC3& at, uint16_t yaw) {
  gsSndPlayCue(nullptr, "FinalBoss14", 0);
  GM_EFF_WORK* e = gmEffSpawn(17, nullptr);
  if (!e) return nullptr;
  e->obj.pos = at;
  e->inst.angle[1] = yaw;
  e->inst.angle[2] = uint16_t(e->inst.angle[2] + kR4pQuarter);
  return &e->obj;
}

GM_OBJ_WORK* gmBossFinalBullet(const GM_VEC3& at, float speed, uint16_t angle) {
  GM_EFF_WORK* e = gmEffSpawn(18, nullptr);
  if (!e) return nullptr;
  GM_OBJ_WORK* o = &e->obj;
  o->pos = GM_VEC3{at.x, at.y, at.z + 64.0f};
  const float a = float(angle) * 6.28318531f / 65536.0f;
  o->speed = GM_VEC3{std::cos(a) * speed, std::sin(a) * speed, 0.0f};
  o->flags = (o->flags | kGmObjNoCull) & ~kGmObjDefeated;
  gmObjSetHitMasks(o, kR4pAttack, kR4pGuard, 1);
  if (o->boxes && o->boxCount >= 2) {
    GM_HIT_BOX& box = o->boxes[1];
    gmHitBoxSet(&box, -8, -8, 8, 8, box.zMin, box.zMax);
    box.flags |= kGmHitActive;
  }
  o->main2 = r4pBulletMain;
  return o;
}

GM_OBJ_WORK* gmBossFinalHitFx(const GM_VEC3& at) {
  GM_EFF_WORK* e = gmEffSpawn(8, nullptr);
  if (!e) return nullptr;
  e->obj.pos = at;
  return &e->obj;
}

GM_OBJ_WORK* gmBossFinalGroundFx(GM_OBJ_WORK* parent, float groundY) {
  if (!parent) return nullptr;
  GM_EFF_WORK* e = gmEffSpawn(51, nullptr);
  if (!e) return nullptr;
  e->obj.pos = GM_VEC3{parent->pos.x, groundY, parent->pos.z + 32.0f};
  e->inst.angle[1] = kR4pHalf;
  return &e->obj;
}

GM_OBJ_WORK* gmBossFinalParentFx(GM_OBJ_WORK* parent, const uint32_t* flags, uint32_t bit) {
  return r4pWatch(gmEffSpawnBoss(3, nullptr), parent, flags, bit, GM_VEC3{});
}

GM_OBJ_WORK* gmBossFinalGlowFx(GM_OBJ_WORK* parent, const uint32_t* flags, uint32_t bit) {
  return r4pWatch(gmEffSpawn(99, nullptr), parent, flags, bit, GM_VEC3{0, 56.0f, -8.0f});
}

}  // namespace gm::row4
