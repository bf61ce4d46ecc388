// A two-part sample fight for the boss test world's own tests: an arena
// group (type 755) that spawns a body (756, model 0, its node 9 in its node
// table) and a cap (757, model 1) pinned to the body's node 9. Each hit on
// the body's box takes one of three hits, scatters an effect and puts the
// body in its hurt state (motion 1, a flash, 40 frames without damage) until
// the motion ends; the last one raises the trophy event and releases the
// arena.
#pragma once
#include <cstdint>
#include <vector>

#include "game/bosses/common/gmBossArena.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/gmBossUpCalls.h"
#include "game/bosses/common/parts/gmBossPart.h"
#include "game/bosses/common/parts/gmBossPartFx.h"
#include "game/bosses/common/parts/gmBossPartHit.h"
#include "game/objects/gmObjTypeTable.h"
#include "tests/support/writers/stages/bossArchiveWriter.h"
#include "tests/support/worlds/gmBossWorld.h"

namespace bosstest {

inline constexpr uint16_t kSampleArenaType = 755;
inline constexpr uint16_t kSampleBodyType = 756;
inline constexpr uint16_t kSampleCapType = 757;
inline constexpr int32_t kSampleBodyNode = 9;
inline constexpr int32_t kSampleHits = 3;
inline constexpr int32_t kSampleHurtFrames = 20;
inline constexpr int32_t kSampleNoDamage = 40;
inline constexpr int32_t kSampleScatterEffect = 82;

struct SampleArena {
  GM_BOSS_ARENA_GROUP group;
  int32_t hitsLeft;
  int32_t shown;
};

// Stage 11's boss archive: the body (node 9 40 above the root) and the cap;
// motion row 0 (entry 2) idle 60 frames and hurt 20; texture rows of 16.
inline std::vector<uint8_t> sampleArchive() {
  const std::vector<uint8_t> models = bossModelArchive(
      {bossModelFile(12, {{.id = kSampleBodyNode, .parent = 0, .at = {0, 40, 0}}}), bossModelFile(3)});
  std::vector<std::vector<uint8_t>> entries;
  entries.push_back(bossMotionBank({60, float(kSampleHurtFrames)}));  // 2
  for (int i = 3; i <= 5; ++i) entries.push_back(bossMotionBank({30}));
  for (int i = 6; i <= 9; ++i) entries.push_back(bossTexAnimBank({16}));
  entries.push_back(bossMotionBank({30}));  // 10
  return bossArchive(models, entries);
}

inline void sampleIdleEnter(GM_OBJ_WORK* o) {
  gmBossSetMotion(0, o, 1, 0);
  gmBossPartStatus(o) &= ~kGmBossPartDone;
  gmBossWork(o)->update = nullptr;
}
inline void sampleHurtUpdate(GM_OBJ_WORK* o) {
  if (gmBossIsMotionDone(o)) gmBossPartStatus(o) |= kGmBossPartDone;
}
inline void sampleHurtEnter(GM_OBJ_WORK* o) {
  GM_BOSS_WORK* w = gmBossWork(o);
  gmBossSetMotion(1, o, 0, 0);
  gmBossPartStatus(o) &= ~kGmBossPartDone;
  w->update = sampleHurtUpdate;
  gmBossPartStartFlash(o, 1.0f);
  w->stateBits |= kGmBossPartNoDamage;
  w->noDamageTimer = kSampleNoDamage;
}
inline const GM_OBJ_FUNC kSampleBodyEnter[] = {sampleIdleEnter, sampleHurtEnter};
inline const GM_OBJ_FUNC kSampleBodyLeave[] = {gmObjNop, nullptr};

inline GM_OBJ_WORK* samplePartCreate(GM_EVT_REC* rec, float x, float y, int32_t model) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS_WORK), 0x1500);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  o->flags |= kGmObjNoCull;
  GM_BOSS_WORK* w = gmBossWork(o);
  if (GM_MODEL* src = BossWorld::bossModel(model)) gmObjAttachModel(&w->modelBuf, o, src);
  gmBossPartInit(gmZoneBossPartUpdateCb, gmZoneBossPartDrawCb, o, gmBossPartDestroyCb);
  return o;
}

inline GM_OBJ_WORK* sampleBodyCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_OBJ_WORK* o = samplePartCreate(rec, x, y, 0);
  if (!o) return nullptr;
  GM_BOSS_WORK* w = gmBossWork(o);
  const int32_t nodes[] = {kSampleBodyNode};
  gmBossPartAddNodeTable(o, nullptr, nodes, 1);
  gmBossAttachMotion(0, o);
  w->states = GM_BOSS_PART_STATES{kSampleBodyEnter, kSampleBodyLeave, 2, -1};
  GM_HIT_BOX& b = w->so.box[0];
  gmHitBoxSet(&b, -32, -32, 32, 32, -64, 64);
  b.flags |= kGmHitActive;
  b.onDefence = gmBossPartOnDamage;
  w->so.hitPoints = 1;
  gmStageObjSetHitSide(&w->so, 0);
  return o;
}

inline GM_OBJ_WORK* sampleCapCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_OBJ_WORK* o = samplePartCreate(rec, x, y, 1);
  if (o) gmStageObj(o)->box[0].flags &= ~kGmHitActive;
  return o;
}

inline void sampleArenaStep(GM_OBJ_WORK* o) {
  auto* a = reinterpret_cast<SampleArena*>(o);
  GM_OBJ_WORK* body = gmObjGet(a->group.children[0]);
  GM_OBJ_WORK* cap = gmObjGet(a->group.children[1]);
  GM_BOSS_WORK* b = gmBossPartOf(body);
  if (!b) return;
  if (!a->shown) {
    for (GM_OBJ_WORK* part : {body, cap}) {
      if (!part) continue;
      part->flags &= ~kGmObjNoMain2;
      part->dispFlags &= ~kGmDispHidden;
    }
    if (GM_BOSS_WORK* c = gmBossPartOf(cap)) {
      cap->parent = gmObjHandle(body);
      c->stateBits |= kGmBossPartPinned;
      c->parentNode = 0;
    }
    gmBossPartSetState(body, 0);
    a->shown = 1;
    return;
  }
  if (b->eventBits & kGmBossEventDamage) {
    b->eventBits &= ~kGmBossEventDamage;
    const GM_VEC3 size{64.0f, 64.0f, 0.0f};
    gmBossSpawnEffectScatter(&body->pos, &size, kSampleScatterEffect);
    if (--a->hitsLeft == 0) {
      gmBossTrophyEvent(kGmBossTrophyBeaten);
      a->group.flags |= kGmBossArenaRelease;
      return;
    }
    gmBossPartSetState(body, 1);
  } else if (b->states.current == 1 && (gmBossPartStatus(body) & kGmBossPartDone)) {
    gmBossPartSetState(body, 0);
  }
}

inline const GM_BOSS_SPAWN_ENTRY kSampleChildren[] = {
    {kSampleBodyType, 0.0f, 0.0f, 0.0f, 0},
    {kSampleCapType, 0.0f, -64.0f, 0.0f, 1},
};

inline GM_OBJ_WORK* sampleArenaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(SampleArena), 0x1500);
  if (!so) return nullptr;
  auto* a = reinterpret_cast<SampleArena*>(so);
  a->group.spawnList = kSampleChildren;
  a->group.spawnCount = 2;
  a->group.step = sampleArenaStep;
  a->hitsLeft = kSampleHits;
  so->obj.main2 = gmBossArenaSpawnChildren;
  return &so->obj;
}

// The sample's three rows, over whatever the bosses registered there.
inline void sampleTypesRegister() {
  const GM_OBJ_TYPE_REG rows[] = {{kSampleArenaType, sampleArenaCreate, 0},
                                  {kSampleBodyType, sampleBodyCreate, 0},
                                  {kSampleCapType, sampleCapCreate, 0}};
  gmObjTypeRegister(kGmObjFamilyBoss, rows, 3);
}

}  // namespace bosstest
