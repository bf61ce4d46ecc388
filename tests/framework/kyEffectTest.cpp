// Effect system: pools, creation, the step, emission, stop and collection,
// the emitter and modifier kinds, KYE relocation and the render-thread capture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "framework/kyArchive.h"
#include "framework/kyDraw.h"
#include "framework/kyEffect.h"
#include "framework/kyRand.h"
#include "platform/plRegion.h"
#include "tests/support/writers/graphics/kyeWriter.h"
#include "tests/support/writers/common/regionBytes.h"

namespace {

// A minimal particle kind for kind number 0: moves by its velocity, dies at
// its life (node 72, negative none), starts after its delay (node 76), and
// counts what it is asked to draw.
int gDrawn = 0;
// Immediate draws are counted apart, so a test can tell a drawn capture from an ordinary draw.
int gDrawnImmediate = 0;

// The delay is stored as negative time, so a delay of 10 starts at -10. The start position adds
// the node's own offset at 32 to what the emitter supplies, and the speed at 68 scales the
// direction.
void testInit(KY_EFFECT_SPAWN* sp) {
  auto* p = static_cast<KY_EFFECT_PARTICLE*>(sp->record);
  const KY_EFFECT_NODE* n = sp->node;
  p->time = -n->f(76);
  for (int i = 0; i < 3; ++i) {
    p->pos[i] = sp->position[i] + sp->origin[i] + n->f(32 + 4 * i);
    p->vel[i] = n->f(68) * sp->direction[i] + sp->baseVel[i];
  }
  p->pos[3] = 1;
}
void testUpdate(KY_EFFECT_EMITTER* g) {
  float life = g->node->f(72), h = kyEffectFrameStep();
  // The tail is an end marker rather than a particle, so the walk stops on reaching it.
  KY_EFFECT_PARTICLE* tail = g->live.tail();
  for (KY_EFFECT_PARTICLE* p = g->live.headNext; p != tail;) {
    // The next pointer is read first because killing the particle takes it out of this list.
    KY_EFFECT_PARTICLE* next = p->next;
    p->time += kyEffectTimeScale();
    // Death is tested before movement, so a particle does not move in the step that ends it. A
    // negative life skips the test altogether.
    if (life >= 0 && p->time >= life) {
      kyEffectParticleKill(g, p);
    } else {
      for (int i = 0; i < 3; ++i) p->pos[i] += p->vel[i] * h;
    }
    p = next;
  }
}
void testDraw(KY_EFFECT_EMITTER* g) { (g->immediate ? gDrawnImmediate : gDrawn) += g->liveCount; }
// The array index is the kind number, so kind 0 is the only known particle kind in these tests.
const KY_EFFECT_PARTICLE_KIND kTestKinds[] = {{testInit, testUpdate, testDraw, 80}};

// By default the particle starts at once and never dies, so live counts change only through
// emission.
KyeNode group(float life = -1, float delay = 0) { return kyeGroup(0, 48).f(72, life).f(76, delay); }

class Effect : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    ASSERT_EQ(kyDrawMemInit(0x20000, 0x100000, 0x300000), 1);
    kyDrawRingReset();
    // The kinds are installed before the effect system is initialised and before a test creates an
    // instance that needs them.
    kyEffectParticleKindsSet(kTestKinds, 1);
    kyEffectInit();
    kySrand(1);
    gDrawn = gDrawnImmediate = 0;
  }
  void TearDown() override { kyDrawMemTerm(); }

  // Relocates the block in place. Emitter records keep pointing at its nodes, so blocks holds on
  // to it for the whole test instead of freeing it with the instance.
  const KY_EFFECT_DATA* load(const std::vector<KyeNode>& roots) {
    blocks.push_back(std::make_unique<RegionBytes>(kyeWrite(roots)));
    RegionBytes& b = *blocks.back();
    EXPECT_EQ(kyDataRelocate(b.data(), b.size()), 1);
    return b.as<KY_EFFECT_DATA>();
  }
  // Walks the instance's links in order without a bounds check, so i must be below the number of
  // linked records.
  static KY_EFFECT_EMITTER* record(KY_EFFECT* e, int i) {
    KY_EFFECT_LINK* l = e->firstLink;
    while (i-- > 0) l = l->next;
    return l->record;
  }
  std::vector<std::unique_ptr<RegionBytes>> blocks;
};

TEST_F(Effect, PoolsHoldTheirSizesAndRefuseBeyond) {
  // One emitter feeding seven groups: eight records, eight links per instance.
  KyeNode em = kyeEmitter(0, {.limit = -1});
  // The emitter and its seven groups make eight records, and 128 such instances fill 1024 links
  // exactly.
  for (int i = 0; i < 7; ++i) em.child(group());
  const KY_EFFECT_DATA* eight = load({em});
  // 127 instances take 1016 links and leave eight, one too few for the next data block.
  for (int i = 0; i < 127; ++i) ASSERT_NE(kyEffectCreate(eight, 0, 0), nullptr);
  // Nine records no longer fit the 1024 links (1016 taken): refused whole.
  KyeNode em9 = em;
  em9.child(group());
  EXPECT_EQ(kyEffectCreate(load({em9}), 0, 0), nullptr);
  // The count is unchanged, so the refused creation left no links behind.
  EXPECT_EQ(kyEffectPoolStats().links, 1016);
  ASSERT_NE(kyEffectCreate(eight, 0, 0), nullptr);
  KY_EFFECT_POOL_STATS s = kyEffectPoolStats();
  EXPECT_EQ(s.instances, 128);
  EXPECT_EQ(s.links, 1024);
  EXPECT_EQ(s.emitters, 1024);
  // The limit of -1 emits nothing; the one particle per instance belongs to the top-level emitter
  // itself.
  EXPECT_EQ(s.particles, 128);
  const KY_EFFECT_DATA* one = load({group()});
  EXPECT_EQ(kyEffectCreate(one, 0, 0), nullptr);  // 129th instance

  // Particles: fill to 2560 and keep stepping; new particles are dropped.
  kyEffectInit();
  const KY_EFFECT_DATA* flood = load({kyeEmitter(0, {.limit = 100000, .rate = 500}).child(group())});
  KY_EFFECT* e = kyEffectCreate(flood, 0, 0);
  // Eight steps at 500 ask for 4000 particles, well past the pool's 2560.
  for (int i = 0; i < 8; ++i) kyEffectUpdate(e);
  EXPECT_EQ(kyEffectPoolStats().particles, 2560);
  // One of the 2560 is the emitter's own particle, which leaves 2559 for its group.
  EXPECT_EQ(record(e, 0)->children.headNext->liveCount, 2559);
}

TEST_F(Effect, EmissionRatesPerStep) {
  struct Case {
    float rate;
    int perStep[4];
  } cases[] = {{0.5f, {0, 1, 0, 1}}, {2.5f, {2, 3, 2, 3}}, {1.0f, {1, 1, 1, 1}}};
  for (const Case& c : cases) {
    kyEffectInit();
    KY_EFFECT* e = kyEffectCreate(load({kyeEmitter(0, {.limit = 1000, .rate = c.rate}).child(group())}), 0, 0);
    KY_EFFECT_EMITTER* g = record(e, 0)->children.headNext;
    int before = 0;
    for (int step = 0; step < 4; ++step) {
      kyEffectUpdate(e);
      // These particles never die, so the growth of the live count is exactly what the step
      // emitted.
      EXPECT_EQ(g->liveCount - before, c.perStep[step]) << "rate " << c.rate << " step " << step;
      before = g->liveCount;
    }
  }
}

TEST_F(Effect, LimitDropsEmissionsAndMinusOneEmitsNothing) {
  KY_EFFECT* e = kyEffectCreate(load({kyeEmitter(0, {.limit = 3, .rate = 2}).child(group())}), 0, 0);
  KY_EFFECT* none = kyEffectCreate(load({kyeEmitter(0, {.limit = -1, .rate = 2}).child(group())}), 0, 0);
  // Both instances get the same five steps. At a rate of 2 that is ten ticks, of which the limit
  // of 3 lets three through.
  for (int i = 0; i < 5; ++i) kyEffectUpdate(e), kyEffectUpdate(none);
  EXPECT_EQ(record(e, 0)->children.headNext->liveCount, 3);
  EXPECT_EQ(record(e, 0)->children.headNext->count, 10);  // ticks counted even when blocked
  EXPECT_EQ(record(none, 0)->children.headNext->liveCount, 0);
}

TEST_F(Effect, EvenCircleAnglesFollowTheCount) {
  KyeNode circle = kyeEmitter(3, {.limit = 4, .rate = 1, .b = 10}, 3);
  KY_EFFECT* e = kyEffectCreate(load({circle.child(group())}), 0, 0);
  KY_EFFECT_EMITTER* g = record(e, 0)->children.headNext;
  // A quarter of the 16-bit circle is 65535 / 4 = 16383 in integers. Emissions take 1, 2 and 3
  // times that, and the fourth is back at 0.
  const int expected[] = {16383, 32766, 49149, 0};
  for (int i = 0; i < 4; ++i) {
    kyEffectUpdate(e);
    ASSERT_EQ(g->liveCount, i + 1);
    // New particles are appended, so the one before the end marker is the latest.
    KY_EFFECT_PARTICLE* p = g->live.tailPrev;
    double a = std::atan2(p->pos[0], p->pos[2]) * 65536.0 / (2 * M_PI);
    // The arctangent is negative for the second half of the circle; the mask folds it back, so
    // -16387 becomes 49149.
    int angle = static_cast<int>(std::lround(a)) & 0xFFFF;
    EXPECT_NEAR(angle, expected[i], 1) << "emission " << i;
    EXPECT_NEAR(std::hypot(p->pos[0], p->pos[2]), 10.0, 1e-3);
  }
}

TEST_F(Effect, StartDelayOfTenGoesLiveOnStepEleven) {
  KY_EFFECT* e = kyEffectCreate(load({group(-1, 10)}), 0, 0);
  KY_EFFECT_EMITTER* g = record(e, 0);
  for (int step = 1; step <= 11; ++step) {
    kyEffectUpdate(e);
    // Drawing on every step adds up the live counts, so a final total of 1 shows that the waiting
    // particle was not drawn in the first ten.
    kyEffectDraw(e, nullptr, 1);
    EXPECT_EQ(g->liveCount, step == 11 ? 1 : 0) << "step " << step;
  }
  EXPECT_EQ(gDrawn, 1);
}

TEST_F(Effect, EmitterDelayAndLife) {
  KY_EFFECT* e = kyEffectCreate(load({kyeEmitter(0, {.life = 60, .delay = 30, .rate = 1}).child(group())}), 0, 0);
  KY_EFFECT_EMITTER* g = record(e, 0)->children.headNext;
  for (int i = 0; i < 30; ++i) kyEffectUpdate(e);
  EXPECT_EQ(g->liveCount, 0);
  kyEffectUpdate(e);
  EXPECT_EQ(g->liveCount, 1);
  // This brings the total to 89 steps, one short of the delay of 30 plus the life of 60.
  for (int i = 31; i < 89; ++i) kyEffectUpdate(e);
  EXPECT_EQ(e->recordCount, 2);
  kyEffectUpdate(e);  // time reaches 60: the emitter ends, its group stops
  // The group's record stays because its particles have no end of life; only the emitter's record
  // is gone.
  EXPECT_EQ(e->recordCount, 1);
}

TEST_F(Effect, StopLetsParticlesFinishThenCollectFrees) {
  KY_EFFECT* e = kyEffectCreate(load({kyeEmitter(0, {.rate = 1}).child(group(5))}), 0, 0);
  for (int i = 0; i < 3; ++i) kyEffectUpdate(e);
  kyEffectStop(e);
  int steps = 0;
  while (e->recordCount > 0 && steps < 20) kyEffectUpdate(e), ++steps;
  // A finished instance shows -1, which sets it apart from one that merely has no records and
  // shows 0.
  EXPECT_EQ(e->recordCount, -1);
  EXPECT_EQ(steps, 5);  // the youngest particle (age 1) lives four more steps, then the group dies
  // The records went back during the steps; the instance itself is only freed by the collection.
  kyEffectCollect();
  KY_EFFECT_POOL_STATS s = kyEffectPoolStats();
  EXPECT_EQ(s.instances + s.links + s.emitters + s.particles, 0);

  KY_EFFECT* r = kyEffectCreate(load({kyeEmitter(0, {.rate = 3}).child(group())}), 0, 0);
  for (int i = 0; i < 3; ++i) kyEffectUpdate(r);
  // These particles never die, so stopping would not end the instance. A release followed by a
  // collection returns everything regardless.
  kyEffectRelease(r);
  kyEffectCollect();
  s = kyEffectPoolStats();
  EXPECT_EQ(s.instances + s.links + s.emitters + s.particles, 0);
  EXPECT_EQ(kyEffectFirst(), nullptr);
}

// The third argument is the order key and the list is sorted upwards by it. The instance with key
// 4 comes first although it was made last, and the two with key 5 stay in the order of their
// creation.
TEST_F(Effect, EqualOrderKeysKeepCreationOrder) {
  const KY_EFFECT_DATA* d = load({group()});
  KY_EFFECT* a = kyEffectCreate(d, 1, 5);
  KY_EFFECT* b = kyEffectCreate(d, 2, 5);
  KY_EFFECT* c = kyEffectCreate(d, 3, 4);
  KY_EFFECT* f = kyEffectFirst();
  EXPECT_EQ(f, c);
  EXPECT_EQ(f->next, a);
  EXPECT_EQ(f->next->next, b);
}

TEST_F(Effect, OnlyModifiersGiveAnIdleInstance) {
  KY_EFFECT* e = kyEffectCreate(load({kyeModifier(0, {})}), 0, 0);
  ASSERT_NE(e, nullptr);
  // Modifiers take no record of their own. The count stays at 0 through an update and does not
  // turn to -1, so the instance is not taken for finished.
  EXPECT_EQ(e->recordCount, 0);
  kyEffectUpdate(e);
  EXPECT_EQ(e->recordCount, 0);
}

TEST_F(Effect, EmitterKindsShapeTheirEmissions) {
  // Each kind emits 200 particles; they must sit on the kind's shape.
  kyEffectSetTimeStep(1.0f, 1000000);  // particles barely move in a step
  struct Case {
    int kind;
    uint32_t flags;
    KyeEmitterParams p;
  } cases[] = {
      {0, 0, {.distMin = 2, .distRange = 1, .limit = 1000, .rate = 200}},
      {1, 0, {.distMin = 5, .distRange = 0, .limit = 1000, .rate = 200, .a = 30}},
      {2, 0, {.limit = 1000, .rate = 200, .a = 4, .b = 2}},
      {2, 1, {.limit = 1000, .rate = 200, .a = 4, .b = 2}},
      {3, 1, {.limit = 1000, .rate = 200, .b = 3}},
  };
  for (const Case& c : cases) {
    kyEffectInit();
    kyEffectSetTimeStep(1.0f, 1000000);
    KY_EFFECT* e = kyEffectCreate(load({kyeEmitter(c.kind, c.p, c.flags).child(group())}), 0, 0);
    kyEffectUpdate(e);
    KY_EFFECT_EMITTER* g = record(e, 0)->children.headNext;
    // The rate of 200 is emitted whole in the single step, which gives the shape checks a full
    // sample.
    ASSERT_EQ(g->liveCount, 200) << "kind " << c.kind;
    for (KY_EFFECT_PARTICLE* p = g->live.headNext; p != g->live.tail(); p = p->next) {
      float x = p->pos[0], y = p->pos[1], z = p->pos[2], r = std::sqrt(x * x + y * y + z * z);
      switch (c.kind) {
        // The distance runs from distMin to distMin plus distRange, here 2 to 3.
        case 0: EXPECT_TRUE(r >= 1.999f && r <= 3.001f) << r; break;
        case 1:
          EXPECT_NEAR(r, 5.0f, 1e-3f);
          // The width of 30 is the largest angle from the y axis, so the height over the distance
          // is at least cos 30°.
          EXPECT_GE(y / r, std::cos(30 * M_PI / 180) - 1e-3);
          break;
        case 2:
          EXPECT_NEAR(y, 0.0f, 1e-5f);
          // The sides a = 4 and b = 2 are full lengths centred on the emitter, so x stays within 2
          // and z within 1.
          EXPECT_LE(std::fabs(x), 2.0001f);
          EXPECT_LE(std::fabs(z), 1.0001f);
          // Flag 1 restricts the rectangle to its outline, so at least one coordinate must lie on
          // an edge.
          if (c.flags) {
            EXPECT_TRUE(std::fabs(std::fabs(x) - 2) < 1e-4f || std::fabs(std::fabs(z) - 1) < 1e-4f);
          }
          break;
        case 3: EXPECT_NEAR(std::hypot(x, z), 3.0f, 1e-3f); break;
      }
    }
  }
}

// Cone widths and angles from the file reach the 16-bit angle form defined:
// NaN is angle 0 and a width beyond the 32-bit range the range's end, so a
// cone of either emits straight up its axis.
TEST_F(Effect, ConeWidthsOfNaNOrBeyondRangeEmitAlongTheAxis) {
  kyEffectSetTimeStep(1.0f, 1000000);
  for (float width : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f}) {
    kyEffectInit();
    kyEffectSetTimeStep(1.0f, 1000000);
    // The same value also goes into aSpeed, so both angle inputs pass through the conversion.
    KyeNode cone = kyeEmitter(1, {.distMin = 5, .limit = 1000, .rate = 20, .a = width, .aSpeed = width});
    KY_EFFECT* e = kyEffectCreate(load({cone.child(group())}), 0, 0);
    kyEffectUpdate(e);
    KY_EFFECT_EMITTER* g = record(e, 0)->children.headNext;
    ASSERT_EQ(g->liveCount, 20) << width;
    // A height equal to the full distance of 5 leaves nothing for x and z, so the particle is on
    // the axis.
    for (KY_EFFECT_PARTICLE* p = g->live.headNext; p != g->live.tail(); p = p->next)
      EXPECT_NEAR(p->pos[1], 5.0f, 1e-3f) << width;
  }
}

TEST_F(Effect, ModifierKindsMoveOneParticle) {
  // One top-level particle at (1, 0, 0) at rest, one modifier, one step with
  // h = 1/60 (the test kind moves by velocity before the modifiers run).
  const float h = 1.0f / 60.0f;
  struct Case {
    int kind;
    KyeModifierParams m;
    float pos[3], vel[3];
  } cases[] = {
      {0, {.vector = {0, 1, 0, 0}, .strength = 60}, {1, 0.5f * h * 60 * h, 0}, {0, h * 60, 0}},
      {1, {.vector = {0, 0, 2, 0}, .strength = 3}, {1, 0, 2 * 3 * h}, {0, 0, 0}},
      {2, {.vector = {0, 0, 0, 1}, .strength = 6, .exponent = 0}, {1 + 6 * h, 0, 0}, {0, 0, 0}},
      {3, {.vector = {0, 0, 0, 1}, .strength = 0, .exponent = 1, .axisZ = 0}, {1, 0, 0}, {-h, 0, -h}},
      {4, {.vector = {0, 0, 0, 1}, .strength = 60}, {1 + 0.5f * h * 60 * h, 0, 0}, {h * 60, 0, 0}},
  };
  for (const Case& c : cases) {
    kyEffectInit();
    KyeNode g = group();
    // The test kind adds the offset at 32 to its start position, which puts the particle at x 1 so
    // that the radial kinds have a direction to work with.
    g.f(32, 1.0f);
    KY_EFFECT* e = kyEffectCreate(load({g.child(kyeModifier(c.kind, c.m))}), 0, 0);
    kyEffectUpdate(e);
    KY_EFFECT_PARTICLE* p = record(e, 0)->live.headNext;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(p->pos[i], c.pos[i], 1e-5f) << "kind " << c.kind << " axis " << i;
      EXPECT_NEAR(p->vel[i], c.vel[i], 1e-5f) << "kind " << c.kind << " axis " << i;
    }
  }
  // Kind 5: jitter within ±k·h/2 per axis scaled by the vector, seeded.
  kyEffectInit();
  // With a strength of 60 the half width is 60 / 60 / 2 = 0.5, scaled by 1 on x, 2 on y and 0 on
  // z. That is why z must be exactly 0.
  KY_EFFECT* e = kyEffectCreate(load({group().child(kyeModifier(5, {.vector = {1, 2, 0, 0}, .strength = 60}))}), 0, 0);
  kyEffectUpdate(e);
  KY_EFFECT_PARTICLE* p = record(e, 0)->live.headNext;
  EXPECT_LE(std::fabs(p->pos[0]), 0.5f);
  EXPECT_LE(std::fabs(p->pos[1]), 1.0f);
  EXPECT_NE(p->pos[0], 0.0f);
  EXPECT_EQ(p->pos[2], 0.0f);
}

TEST_F(Effect, UnknownClassesAndKindsTakeNoPart) {
  KyeNode odd;
  odd.kind = 0x0705;
  KyeNode em = kyeEmitter(0, {.rate = 1});
  // Both groups hang under the emitter. Kind 7 is not in the table, so only the second one becomes
  // a child.
  em.child(kyeGroup(7, 48)).child(group());
  KyeNode badEmitter = kyeEmitter(0, {});
  badEmitter.kind = 0x109;
  KY_EFFECT* e = kyEffectCreate(load({odd, badEmitter, kyeGroup(6, 48), em}), 0, 0);
  ASSERT_NE(e, nullptr);
  // An unknown node is skipped without refusing the whole block, and its known siblings still get
  // their records.
  EXPECT_EQ(e->recordCount, 2);  // the known emitter and its known group
  kyEffectUpdate(e);
  EXPECT_EQ(record(e, 0)->childCount, 1);
}

TEST_F(Effect, CorruptDataIsRefusedUnchanged) {
  std::vector<uint8_t> good = kyeWrite({kyeEmitter(0, {}).child(group()), group()});
  // The header's root offset is at 12. Within a node the child link is at 20, the sibling link at
  // 24 and the data offset at 28, and the cases patch these fields one at a time.
  const uint32_t root = 48, child = root + 116;
  struct Case {
    const char* what;
    uint32_t at, value;
  } cases[] = {
      {"root past the end", 12, 100000},
      {"child past the end", root + 20, static_cast<uint32_t>(good.size()) - 8},
      {"sibling loops to itself", child + 24, child},
      {"child loops to its parent", child + 20, root},
      {"data past the end", root + 28, 1u << 30},
      {"misaligned node", 12, 50},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    std::memcpy(bad.data() + c.at, &c.value, 4);
    RegionBytes b(bad);
    EXPECT_EQ(kyDataRelocate(b.data(), b.size()), -1) << c.what;
    // A refused block must be byte for byte as it came, so links may not be rewritten before the
    // whole tree has been checked.
    EXPECT_EQ(std::memcmp(b.data(), bad.data(), bad.size()), 0) << c.what;
    EXPECT_EQ(kyEffectCreate(b.as<KY_EFFECT_DATA>(), 0, 0), nullptr) << c.what;
  }
  // A known kind cut short, and nesting beyond the limit.
  std::vector<uint8_t> shortNode = kyeWrite({kyeEmitter(0, {})});
  // Four bytes fewer leave the emitter's parameters incomplete, although its kind is known.
  shortNode.resize(shortNode.size() - 4);
  RegionBytes s(shortNode);
  EXPECT_EQ(kyDataRelocate(s.data(), s.size()), -1);
  KyeNode deep = group();
  // Each pass wraps the tree in another modifier, so the group ends up one level below the
  // permitted depth.
  for (int i = 0; i < kKyeMaxDepth; ++i) deep = kyeModifier(0, {}).child(deep);
  RegionBytes d(kyeWrite({deep}));
  EXPECT_EQ(kyDataRelocate(d.data(), d.size()), -1);
  // Stored at an odd address (an archive member can be): node records could
  // not be read in place.
  std::vector<uint8_t> shifted(good.size() + 1, 0);
  std::memcpy(shifted.data() + 1, good.data(), good.size());
  RegionBytes o(shifted);
  EXPECT_EQ(kyDataRelocate(o.data() + 1, o.size() - 1), -1);
  EXPECT_EQ(std::memcmp(o.data() + 1, good.data(), good.size()), 0);
  EXPECT_EQ(kyEffectCreate(reinterpret_cast<const KY_EFFECT_DATA*>(o.data() + 1), 0, 0), nullptr);
  // A file arriving already marked is not trusted.
  std::vector<uint8_t> marked = good;
  // The first byte alone makes the block look relocated, although kyDataRelocate never ran on it;
  // creation must still refuse it.
  marked[0] = '!';
  RegionBytes m(marked);
  EXPECT_EQ(kyEffectCreate(m.as<KY_EFFECT_DATA>(), 0, 0), nullptr);
  // Not even with its foreseeable load position as the seal.
  const uint32_t pos = plRegionPos(m.data());
  std::memcpy(m.data() + 4, &pos, 4);
  EXPECT_EQ(kyEffectCreate(m.as<KY_EFFECT_DATA>(), 0, 0), nullptr);
}

TEST_F(Effect, DrawNowDrawsTheCaptureNotTheLiveInstance) {
  KY_EFFECT* e = kyEffectCreate(load({kyeEmitter(0, {.rate = 2}).child(group())}), 0, 0);
  kyEffectUpdate(e);
  // The capture is taken while the instance exists and has to carry all that drawing needs, since
  // the instance is freed before it is used.
  KY_EFFECT_CAPTURE* cap = kyEffectCapture(e);
  ASSERT_NE(cap, nullptr);
  kyEffectRelease(e);
  kyEffectCollect();  // the instance and its records are gone
  kyEffectDrawNow(cap, nullptr, 0, 0);
  // The rate of 2 over one step gave two particles, and both are drawn from the capture.
  EXPECT_EQ(gDrawnImmediate, 2);
  kyEffectEnable(0);
  // While effects are disabled, drawing the same capture adds nothing to the count.
  kyEffectDrawNow(cap, nullptr, 0, 0);
  EXPECT_EQ(gDrawnImmediate, 2);
  // The switch is not reset in SetUp, so it is turned back on here for the tests that follow.
  kyEffectEnable(1);
}

}  // namespace
