// The effect pool: its nodes and free ring, the kinds' data and textures as
// the build list loads them from the effect file, the per-frame step, the
// draws and the effect key counter.
#include <gtest/gtest.h>

#include "framework/kyEffect.h"
#include "framework/kyEffectParticle.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/draw/ssEffect.h"
#include "tests/special_stage/ssDrawCapture.h"
#include "tests/special_stage/ssTestFixture.h"
#include "tests/support/writers/special_stage/ssHudKitWriter.h"

namespace {

class SsEffect : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    kyEffectParticleKindsInstall();
  }
  void TearDown() override {
    SsFrame::TearDown();
    kyEffectReset();
  }
  // The kit with the effect file; `missing` entries stored without data.
  bool buildWithEffects(const std::set<int32_t>& missing = {}) {
    SsKitOptions options;
    options.members[kSsFileEffect] = ssEffectFileMembers(missing);
    ssKitWrite(cwd.path(), 0, 1, options);
    return build();
  }
  static std::vector<SS_EFFECT_NODE*> ring() {
    const SS_EFFECT_POOL* pool = ssEffectPoolInst;
    std::vector<SS_EFFECT_NODE*> nodes;
    for (int32_t i = 0; i < pool->capacity; ++i) nodes.push_back(pool->ring[(pool->writePos + i) % pool->capacity]);
    return nodes;
  }
  static bool ringInNodeOrder() {
    const SS_EFFECT_POOL* pool = ssEffectPoolInst;
    if (pool->live != 0 || pool->readPos != pool->writePos) return false;
    for (int32_t i = 0; i < pool->capacity; ++i) {
      if (pool->ring[i] != &pool->nodes[i]) return false;
    }
    return true;
  }
};

int32_t gEndCalls = 0;
int32_t endAtOnce(float*, void*) {
  ++gEndCalls;
  return 1;
}
int32_t endWhenFlagged(float*, void* user) {
  return *static_cast<int32_t*>(user);
}

// Through the build list: every kind has its entry's data, the textures of
// entry 1 are loaded; the release ends every node and leaves the ring full
// and in node order, and the take-down frees the pool.
TEST_F(SsEffect, TheBuildListLoadsTheKindsAndTexturesAndTheReleaseEmptiesThePool) {
  ASSERT_TRUE(buildWithEffects());
  SS_EFFECT_POOL* pool = ssEffectPoolInst;
  ASSERT_NE(pool, nullptr);
  for (int32_t kind = 0; kind < kSsEffectKinds; ++kind) EXPECT_NE(pool->data[kind], nullptr) << kind;
  EXPECT_EQ(aoTexListIsLoaded(&pool->tex), 1);
  const float at[3] = {1, 2, 3};
  for (int32_t kind = 0; kind < kSsEffectKinds; ++kind) ssEffectSpawn(at, kind, nullptr, nullptr);
  for (int i = 0; i < 5; ++i) ssEffectSpawnLocal(at, 4, nullptr, nullptr);
  EXPECT_EQ(pool->live, kSsEffectKinds + 5);
  ssEffectPoolUpdate();
  ssEffectPoolUpdate();
  ASSERT_EQ(pool->live, kSsEffectKinds + 5);
  ssReadyRelease();
  ASSERT_TRUE(frameUntil([] { return ssReadyReleaseInst == nullptr; }));
  EXPECT_EQ(ssEffectPoolInst, nullptr);
  EXPECT_EQ(kyEffectPoolStats().instances, 0);
}

TEST_F(SsEffect, TheReleaseLeavesTheFreeRingFullAndInNodeOrder) {
  ASSERT_TRUE(buildWithEffects());
  const float at[3] = {};
  int32_t flags[10] = {};
  for (int i = 0; i < 10; ++i) ssEffectSpawn(at, 0, endWhenFlagged, &flags[i]);
  // Nodes go back out of order.
  flags[7] = flags[2] = flags[5] = 1;
  ssEffectPoolUpdate();
  EXPECT_EQ(ssEffectPoolInst->live, 7);
  EXPECT_EQ(ssEffectPoolInst->highWater, 10);
  ssEffectPoolRelease();
  EXPECT_TRUE(ringInNodeOrder());
  EXPECT_EQ(ssEffectPoolInst->first, nullptr);
  ASSERT_TRUE(frameUntil([] { return ssEffectPoolIsReleased() != 0; }));
  EXPECT_EQ(kyEffectPoolStats().instances, 0);
}

TEST_F(SsEffect, TheSixtyFifthSpawnDoesNothingAndAFreedNodeIsReused) {
  ASSERT_TRUE(buildWithEffects());
  SS_EFFECT_POOL* pool = ssEffectPoolInst;
  const float at[3] = {};
  int32_t end[kSsEffectCapacity] = {};
  for (int i = 0; i < kSsEffectCapacity; ++i) ssEffectSpawn(at, i % kSsEffectKinds, endWhenFlagged, &end[i]);
  ASSERT_EQ(pool->live, kSsEffectCapacity);
  const int instances = kyEffectPoolStats().instances;
  ssEffectSpawn(at, 0, nullptr, nullptr);
  EXPECT_EQ(pool->live, kSsEffectCapacity);
  EXPECT_EQ(kyEffectPoolStats().instances, instances);
  // Node 17 ends; the next spawn gets it back.
  SS_EFFECT_NODE* freed = nullptr;
  for (SS_EFFECT_NODE* n = pool->first; n; n = n->next) {
    if (n->user == &end[17]) freed = n;
  }
  ASSERT_NE(freed, nullptr);
  end[17] = 1;
  ssEffectPoolUpdate();
  EXPECT_EQ(pool->live, kSsEffectCapacity - 1);
  EXPECT_EQ(freed->instance, nullptr);  // zeroed
  const float there[3] = {5, 6, 7};
  ssEffectSpawn(there, 3, nullptr, nullptr);
  EXPECT_EQ(pool->last, freed);
  EXPECT_EQ(freed->pos[0], 5.0f);
  EXPECT_NE(freed->instance, nullptr);
}

// An end test true at once: the node goes before its instance moved or
// stepped, and the instance is collected in the same update.
TEST_F(SsEffect, AnEndTestTrueAtOnceRemovesTheEffectBeforeItMoves) {
  ASSERT_TRUE(buildWithEffects());
  const float at[3] = {10, 20, 30};
  gEndCalls = 0;
  ssEffectSpawn(at, 0, endAtOnce, nullptr);
  KY_EFFECT* instance = ssEffectPoolInst->first->instance;
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->isNew, 1);
  EXPECT_EQ(instance->pos[0], 0.0f);
  const int before = kyEffectPoolStats().instances;
  ssEffectPoolUpdate();
  EXPECT_EQ(gEndCalls, 1);
  EXPECT_EQ(ssEffectPoolInst->live, 0);
  EXPECT_EQ(kyEffectPoolStats().instances, before - 1);
}

// A kind whose entry the file lacks has no data; spawning it does nothing.
// The others still play.
TEST_F(SsEffect, AKindWithoutItsEntryHasNoDataAndSpawnsNothing) {
  ASSERT_TRUE(buildWithEffects({9, 1}));  // kind 0's entry and the textures
  SS_EFFECT_POOL* pool = ssEffectPoolInst;
  EXPECT_EQ(pool->data[0], nullptr);
  EXPECT_NE(pool->data[1], nullptr);
  EXPECT_EQ(pool->tex.texList, nullptr);  // the build did not wait for it
  const float at[3] = {};
  ssEffectSpawn(at, 0, nullptr, nullptr);
  ssEffectSpawn(at, 14, nullptr, nullptr);
  ssEffectSpawn(at, -1, nullptr, nullptr);
  EXPECT_EQ(pool->live, 0);
  ssEffectSpawn(at, 1, nullptr, nullptr);
  EXPECT_EQ(pool->live, 1);
}

TEST_F(SsEffect, TheKeyCounterHandsOutSixtyFourOnAndStopsAt128) {
  ssEffectKeyReset();
  for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(ssEffectKeyNext(), 64 + i);
  EXPECT_EQ(ssEffectKeyNext(), 128u);
  EXPECT_EQ(ssEffectKeyNext(), 128u);
  ssEffectKeyReset();
  EXPECT_EQ(ssEffectKeyNext(), 64u);
}

// Normal nodes draw on key 24; each local node takes the next counter key,
// and a camera record on it: the camera moved by minus the node's position.
TEST_F(SsEffect, NormalNodesDrawOnKey24AndLocalNodesOnTheirOwnKeyAfterACamera) {
  ASSERT_TRUE(buildWithEffects());
  ssCameraInst->camera.position = {100, 50, 10};
  ssCameraInst->camera.target = {100, 50, 200};
  ssCameraInst->camera.up = {0, 1, 0};
  ssCameraInst->camera.fov = 0x2000;
  const float a[3] = {1, 2, 3};
  const float b[3] = {40, 0, 0};
  ssEffectSpawn(a, 0, nullptr, nullptr);
  ssEffectSpawnLocal(b, 0, nullptr, nullptr);
  ssEffectSpawnLocal(a, 0, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) ssEffectPoolUpdate();
  ssEffectKeyReset();
  ssEffectKeyNext();  // a key the ring effects took first
  ssEffectPoolDraw();
  const SS_EFFECT_NODE* second = ssEffectPoolInst->first->next;
  EXPECT_EQ(ssEffectPoolInst->first->instance->quadKey, kSsEffectKey);
  EXPECT_EQ(second->instance->quadKey, 65u);
  EXPECT_EQ(second->next->instance->quadKey, 66u);
  const auto cameras = sstest::recordsOf<SS_DRAW_CAMERA>(sstest::recordedOn(65), kSsDrawCamera);
  ASSERT_EQ(cameras.size(), 1u);
  QX_CAMERA moved = ssCameraInst->camera;
  moved.position = {60, 50, 10};
  moved.target = {60, 50, 200};
  QX_MATRIX want;
  qxCameraViewUp(&want, &moved);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(cameras[0]->view.m[i], want.m[i]) << i;
  EXPECT_EQ(cameras[0]->fov, 0x2000);
}

}  // namespace
