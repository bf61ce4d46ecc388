/*
 * Drives the particle kind functions directly, without effect instances. Node bytes are laid out
 * by hand, a particle is born from them, stepped with a fixed frame and checked through its body.
 * For drawing, particles are chained by their next pointers, the draw call records commands, and
 * replay runs the list through executors that copy batches and model draws into two global
 * vectors. Those vectors are emptied in SetUp, so a test that replays more than once has to clear
 * them itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyEffectParticle.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRand.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "platform/plRegion.h"

namespace {

// Node bytes of one particle group: kind word, flags and parameters at their
// offsets; frames written from `framesAt`.
struct Node {
  std::vector<uint8_t> b;
  // Everything not set stays zero. The kind word at offset 2 is 0x200 plus the kind, so kind 3 is
  // stored as 0x203.
  explicit Node(int kind, uint32_t flags, uint32_t size = 400) : b(size, 0) {
    uint16_t k = uint16_t(0x200 + kind);
    std::memcpy(&b[2], &k, 2);
    std::memcpy(&b[4], &flags, 4);
  }
  // The setters chain and do not check bounds: offset plus value size must stay within the size
  // given at construction. They copy bytes because the vector holds plain uint8_t.
  Node& f(int off, float v) {
    std::memcpy(&b[off], &v, 4);
    return *this;
  }
  Node& i(int off, int32_t v) {
    std::memcpy(&b[off], &v, 4);
    return *this;
  }
  Node& i16(int off, int16_t v) {
    std::memcpy(&b[off], &v, 2);
    return *this;
  }
  Node& rgba(int off, uint8_t r, uint8_t g, uint8_t bl, uint8_t a) {
    uint8_t c[4] = {r, g, bl, a};
    std::memcpy(&b[off], c, 4);
    return *this;
  }
  // A frame takes 20 bytes: the duration, then left, top, right and bottom. Frame 2 of a table at
  // 164 therefore starts at 204.
  Node& frame(int at, int index, float duration, float l, float t, float r, float bt) {
    int o = at + 20 * index;
    return f(o, duration).f(o + 4, l).f(o + 8, t).f(o + 12, r).f(o + 16, bt);
  }
  // The view borrows the vector's storage, so the Node must outlive it. Later edits through the
  // setters show up in views taken afterwards and before alike.
  KY_PARTICLE_NODE view() const { return {b.data(), uint32_t(b.size())}; }
};

// Offsets per kind: life, width start/end, colour start/end, blend, tex, rect, count, frames.
struct Off {
  // An end value sits 4 bytes after its start value. A size of -1 marks a kind that has no such
  // field, and quadNode then skips it.
  int life, size, w, h, col, blend, tex, rect, count, frames;
};
// Rows are indexed by kind. Kind 3 has its fields 16 bytes later than kind 0, as with life at 88
// instead of 72.
const Off kOff[4] = {{72, 80, 88, 96, 116, 124, 130, 132, 160, 164},
                     {72, 80, 88, 96, 116, 124, 130, 132, 160, 164},
                     {72, -1, 88, 96, 104, 120, 126, 128, 156, 160},
                     {88, 96, 104, 112, 120, 128, 134, 136, 164, 168}};

const float kP[4] = {1.0f, 2.0f, 3.0f, 1.0f};
const float kZ[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const float kDir[4] = {0.0f, 0.0f, 1.0f, 0.0f};

// The fade is in 256ths: 256 keeps the colour's alpha and 128 halves it. A refused birth fails the
// test but still returns the zeroed particle.
KY_EFFECT_PARTICLE born(int kind, const Node& n, int32_t fade = 256) {
  KY_EFFECT_PARTICLE p{};
  EXPECT_EQ(kyParticleBirth(kind, &p, n.view(), {kZ, kZ, kP, kDir, fade}), 1);
  return p;
}

// One step advances time by one frame and moves by 1/60 of the velocity, so a speed of 60 travels
// exactly 1 unit. The last value is the fade, here full.
const KY_PARTICLE_STEP kStep{1.0f, 1.0f / 60.0f, 1.0f, 256};

std::vector<KY_PRIM_BATCH> gBatches;
std::vector<KY_MODEL_DRAW> gModels;

class EffectParticleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    ASSERT_EQ(kyMatrixStacksInit(), 1);
    ASSERT_EQ(kyDrawMemInit(0x4000, 0x40000, 0x10000), 1);
    kyDrawRingReset();
    gBatches.clear();
    gModels.clear();
    kyDrawExecutorSet(KY_EXEC_PRIM_3D, [](const KY_DRAW_CMD* c, uint32_t, uint32_t) {
      gBatches.push_back(*static_cast<const KY_PRIM_BATCH*>(c->data));
    });
    kyDrawExecutorSet(KY_EXEC_MODEL_TINTED, [](const KY_DRAW_CMD* c, uint32_t, uint32_t) {
      gModels.push_back(*static_cast<const KY_MODEL_DRAW*>(c->data));
    });
    // Indices 0, 5, 10 and 15 are the diagonal, which makes this the identity matrix.
    for (int k = 0; k < 16; ++k) view.m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
  }
  void TearDown() override {
    kyDrawExecutorSet(KY_EXEC_PRIM_3D, nullptr);
    kyDrawExecutorSet(KY_EXEC_MODEL_TINTED, nullptr);
    kyDrawMemTerm();
    kyMatrixStacksTerm();
  }
  // Closes the list and runs its commands of `key` through the capturing executors.
  void replay(uint32_t key) {
    // Swapping closes the list being recorded and acquiring makes it available; execution before
    // either would have nothing to run.
    kyDrawListSwap();
    ASSERT_GE(kyDrawListAcquire(), 0);
    kyDrawExecute(key, 0, 0);
  }
  // The result points at the fixture's own view and eye, so it is only good while the fixture
  // lives. The model stays null except for the model kind.
  KY_PARTICLE_DRAW drawArgs(QX_OBJECT* model = nullptr) {
    return {&view, eye, nullptr, 0x1000000, 0, 0, 0, model, 0x1000000};
  }
  KY_MATRIX view;
  float eye[4] = {0.0f, 0.0f, 10.0f, 1.0f};
};

// A textured group of the quad kinds: size 1, width 2, height 3, colour
// (255, 128, 64, 200) to (55, 128, 64, 100), life 30, speed 60 along z.
Node quadNode(int kind, uint32_t flags) {
  const Off& o = kOff[kind];
  // Kind 3 keeps its speed 16 bytes later than the others, after the rotation set below.
  int speed = kind == 3 ? 84 : 68;
  Node n(kind, flags | kKyPnTextured | kKyPnFixedRect);
  n.f(speed, 60.0f).f(o.life, 30.0f).f(o.w, 2.0f).f(o.w + 4, 2.0f).f(o.h, 3.0f).f(o.h + 4, 3.0f);
  if (o.size >= 0) n.f(o.size, 1.0f);
  // Kind 2 has a length instead of a size, 4 at both ends of its life, and a second colour pair at
  // 112 and 116 beside the one at 104.
  if (kind == 2) n.f(80, 4.0f).f(84, 4.0f).rgba(112, 255, 128, 64, 200).rgba(116, 55, 128, 64, 100);
  if (kind == 3) n.f(60, 1.0f);  // identity rotation
  n.rgba(o.col, 255, 128, 64, 200).rgba(o.col + 4, 55, 128, 64, 100).i16(o.tex, 7);
  n.f(o.rect, 0.25f).f(o.rect + 4, 0.5f).f(o.rect + 8, 0.75f).f(o.rect + 12, 1.0f);
  return n;
}

TEST_F(EffectParticleTest, QuadKindsAreBornSteppedAndDrawnInOneBatch) {
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    kySrand(1);
    Node n = quadNode(kind, 0);
    // Two particles from the same node let the draw below show that a chain ends up in a single
    // batch.
    KY_EFFECT_PARTICLE a = born(kind, n, 128), b = born(kind, n, 128);
    // This refers into the particle itself, so later checks through s see the values after the
    // step.
    const KY_PARTICLE_BODY& s = *kyParticleBody(&a);
    EXPECT_EQ(a.time, 0.0f);
    EXPECT_EQ(a.vel[2], 60.0f);
    EXPECT_EQ(s.color[3], 100);  // 200 × 128 >> 8
    // Kind 3 keeps its texture rectangle in rect; the others hold it in lead.
    const float* rect = kind == 3 ? s.rect : s.lead;
    EXPECT_EQ(rect[0], 0.25f);
    EXPECT_EQ(rect[3], 1.0f);

    EXPECT_EQ(kyParticleStep(kind, &a, n.view(), kStep), 0);
    EXPECT_EQ(kyParticleStep(kind, &b, n.view(), kStep), 0);
    // The particle started at z 3 and moved 60 / 60 = 1.
    EXPECT_FLOAT_EQ(a.pos[2], 4.0f);
    // t = 1/30: red 255 → 55 lerped in integers: (255·256 − 200·8) >> 8.
    EXPECT_EQ(s.color[0], (255 * 256 - 200 * int(256.0f / 30.0f)) >> 8);
    // The factor is 256 / 30 cut to 8, so alpha is (51200 - 800) >> 8 = 196. The step's own fade
    // of 256 applies here, not the 128 given at birth.
    EXPECT_EQ(s.color[3], uint8_t(((200 * 256 - 100 * int(256.0f / 30.0f)) >> 8) * 256 >> 8));

    // The draw call follows next, so the chain must be linked and ended before it.
    a.next = &b;
    b.next = nullptr;
    ASSERT_EQ(kyParticleDraw(kind, &a, 2, n.view(), drawArgs()), 1);
    replay(0x1000000);
    ASSERT_EQ(gBatches.size(), 1u);
    const KY_PRIM_BATCH& batch = gBatches[0];
    EXPECT_EQ(batch.kind, 4);
    // Each quad is two triangles of three vertices, so two particles give 12.
    EXPECT_EQ(batch.count, 12);
    EXPECT_EQ(batch.primType, 0);
    EXPECT_EQ(batch.texIndex, 7);
    const auto* v = static_cast<const float*>(batch.vertices);
    // The fourth float slot of a vertex holds packed colour bits, not a number, so it is copied
    // out as an integer. Red is in the top byte.
    uint32_t colour;
    std::memcpy(&colour, v + 3, 4);
    EXPECT_EQ(colour >> 24, s.color[0]);
    EXPECT_EQ(v[4], 0.25f);  // TL: (left, top)
    EXPECT_EQ(v[5], 0.5f);
    if (kind == 0 || kind == 3) {  // TL = c − X + Y with the identity view
      EXPECT_FLOAT_EQ(v[0], 1.0f - 2.0f);
      EXPECT_FLOAT_EQ(v[1], 2.0f + 3.0f);
      EXPECT_FLOAT_EQ(v[2], 4.0f);
    }
    // The centre is at z 4 and the length is 4, so the far end lies at 8. That far end is also
    // what gives this kind a depth of 10 - 8 = 2 instead of 6.
    if (kind == 2) {  // TL = F − n × far width, F one length along the motion
      EXPECT_FLOAT_EQ(v[2], 8.0f);
    }
    // Textured groups sort by |c.z − e.z| of the last particle.
    EXPECT_FLOAT_EQ(batch.depth, kind == 2 ? 2.0f : 6.0f);
    // SetUp runs once for all four kinds, so without this the next kind would find two batches.
    gBatches.clear();
  }
}

TEST_F(EffectParticleTest, ParticlesDieInTheirLastStepOrNeverWithANegativeLife) {
  Node n = quadNode(0, 0);
  KY_EFFECT_PARTICLE p = born(0, n);
  int steps = 0;
  while (!kyParticleStep(0, &p, n.view(), kStep) && steps < 100) ++steps;
  // The loop counts only the steps survived, 29 of them; the step that reports death is the
  // thirtieth.
  EXPECT_EQ(steps + 1, 30);
  n.f(72, -1.0f);
  KY_EFFECT_PARTICLE q = born(0, n);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(kyParticleStep(0, &q, n.view(), kStep), 0);
  // With no end of life there is nothing to blend towards: red stays at its start value of 255 and
  // does not move to 55.
  EXPECT_EQ(kyParticleBody(&q)->width, 2.0f);
  EXPECT_EQ(kyParticleBody(&q)->color[0], 255);
}

TEST_F(EffectParticleTest, ModelParticlesDrawTintedOncePerParticle) {
  Node n(4, kKyPnBlend);
  n.f(60, 1.0f).f(120, -1.0f).i(148, 162);
  n.f(80, 2.0f).f(84, 2.0f).f(88, 2.0f).f(96, 2.0f).f(100, 2.0f).f(104, 2.0f);
  n.rgba(140, 255, 0, 0, 255).rgba(144, 255, 0, 0, 255).f(152, -0.5f);
  KY_EFFECT_PARTICLE a = born(4, n), b = born(4, n);
  // Only the first particle is stepped, so only its texture offset has scrolled.
  EXPECT_EQ(kyParticleStep(4, &a, n.view(), kStep), 0);
  a.next = &b;
  EXPECT_EQ(kyParticleDraw(4, &a, 2, n.view(), drawArgs()), 0);  // no model: nothing
  // A made-up address: the draw may carry the pointer into its command but must not read through
  // it.
  auto* model = reinterpret_cast<QX_OBJECT*>(0x1000);
  ASSERT_EQ(kyParticleDraw(4, &a, 2, n.view(), drawArgs(model)), 1);
  replay(0x1000000);
  // Models give one command per particle, unlike quads, which share a batch.
  ASSERT_EQ(gModels.size(), 2u);
  EXPECT_EQ(gModels[0].object, model);
  EXPECT_EQ(gModels[0].flagsA, 0x10B00400u);
  EXPECT_EQ(gModels[0].tinted.extra, 1u);  // additive preset
  EXPECT_FLOAT_EQ(gModels[0].tinted.r, 255 * 0.003921569f);
  // One step scrolls by -0.5 / 60, about -0.0083, which wraps to about 0.9917.
  EXPECT_FLOAT_EQ(gModels[0].tinted.texOffset[0], 1.0f - 0.5f / 60.0f);  // wrapped into [0, 1)
  EXPECT_EQ(gModels[0].tinted.position[0], 2.0f);
}

// Values 162 and 674 share their factors and differ only in the equation. The unlisted value 7
// still turns blending on but leaves factors and equation at zero, and without the blend flag the
// value 50 is ignored.
TEST_F(EffectParticleTest, BlendValuesReachTheBatch) {
  struct Case {
    uint32_t flags;
    int32_t value;
    int32_t blend;
    uint32_t src, dst, op;
  } cases[] = {{kKyPnBlend, 50, 1, 0x302, 0x303, 0x8006},
               {kKyPnBlend, 162, 1, 0x302, 1, 0x8006},
               {kKyPnBlend, 674, 1, 0x302, 1, 0x800B},
               {kKyPnBlend, 7, 1, 0, 0, 0},
               {0, 50, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    Node n = quadNode(0, c.flags | kKyPnAlphaTest | kKyPnNoDepthWrite);
    n.i(124, c.value);
    KY_EFFECT_PARTICLE p = born(0, n);
    ASSERT_EQ(kyParticleDraw(0, &p, 1, n.view(), drawArgs()), 1);
  }
  // One replay covers all five draws, and the checks rely on batches arriving in the order they
  // were drawn.
  replay(0x1000000);
  ASSERT_EQ(gBatches.size(), 5u);
  for (size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(gBatches[k].blend, cases[k].blend);
    EXPECT_EQ(gBatches[k].srcFactor, cases[k].src);
    EXPECT_EQ(gBatches[k].dstFactor, cases[k].dst);
    EXPECT_EQ(gBatches[k].equation, cases[k].op);
    EXPECT_EQ(gBatches[k].alphaTest, 1);
    EXPECT_EQ(gBatches[k].noDepthWrite, 1);
    EXPECT_EQ(gBatches[k].depthTest, 0);
  }
}

// Three frames of duration 2 are written whatever count says, so a test can store a count that
// disagrees with the node. The size must reach at least 164 + 60 = 224. Each frame's left edge
// equals its index, which lets lead[0] identify the frame shown.
Node animNode(uint32_t flags, int32_t count, uint32_t size = 400) {
  Node n(0, flags | kKyPnTextured | kKyPnAnimate, size);
  n.f(72, -1.0f).i(160, count);
  for (int k = 0; k < 3; ++k) n.frame(164, k, 2.0f, float(k), 0.0f, float(k) + 1.0f, 1.0f);
  return n;
}

TEST_F(EffectParticleTest, ThreeFrameAnimationHoldsOrLoopsFromTheSixthStep) {
  // With a duration of 2 the frame changes on steps 2, 4 and 6. On step 6 the last frame runs out
  // and is either held or followed by frame 0.
  const int held[7] = {0, 1, 1, 2, 2, 2, 2};
  const int looped[7] = {0, 1, 1, 2, 2, 0, 0};
  for (int loop = 0; loop < 2; ++loop) {
    Node n = animNode(loop ? uint32_t(kKyPnLoop) : 0u, 3);
    KY_EFFECT_PARTICLE p = born(0, n);
    for (int step = 0; step < 7; ++step) {
      kyParticleStep(0, &p, n.view(), kStep);
      int want = loop ? looped[step] : held[step];
      EXPECT_EQ(kyParticleBody(&p)->frameIndex, want) << "step " << step + 1 << " loop " << loop;
      EXPECT_EQ(kyParticleBody(&p)->lead[0], float(want));
    }
    // The held flag marks an animation that has stopped on its last frame; a looping one must not
    // get it.
    EXPECT_EQ((p.flags & KY_PARTICLE_ANIM_HELD) != 0, loop == 0);
  }
}

TEST_F(EffectParticleTest, FrameCountsOutsideTheNodeAreBounded) {
  kySrand(7);
  // A count of 0 or less is no animation: the fixed rectangle, else the unit one.
  for (int32_t count : {0, -5}) {
    Node fixed = animNode(kKyPnFixedRect | kKyPnRandomFrame, count);
    fixed.f(132, 0.1f).f(136, 0.2f).f(140, 0.3f).f(144, 0.4f);
    KY_EFFECT_PARTICLE p = born(0, fixed);
    kyParticleStep(0, &p, fixed.view(), kStep);
    EXPECT_EQ(kyParticleBody(&p)->lead[0], 0.1f);
    EXPECT_EQ(kyParticleBody(&p)->lead[3], 0.4f);
    // Without the fixed rectangle flag the fallback is the whole texture, so right and bottom are
    // 1.
    Node plain = animNode(kKyPnRandomFrame, count);
    KY_EFFECT_PARTICLE q = born(0, plain);
    kyParticleStep(0, &q, plain.view(), kStep);
    EXPECT_EQ(kyParticleBody(&q)->lead[2], 1.0f);
    EXPECT_EQ(kyParticleBody(&q)->lead[3], 1.0f);
  }
  // A huge count reads only the frames inside the node: 164 + 3 × 20 bytes.
  Node big = animNode(kKyPnLoop | kKyPnRandomFrame, 0x7FFFFFFF, 164 + 60);
  // The node has 60 bytes left after offset 164, room for three frames of 20, so the stored count
  // is cut to 3.
  EXPECT_EQ(kyParticleFrameCount(0, big.view()), 3);
  for (int k = 0; k < 50; ++k) {
    KY_EFFECT_PARTICLE p = born(0, big);
    // Nine steps at two per frame pass the wrap from whichever frame the birth picked.
    for (int s = 0; s < 9; ++s) kyParticleStep(0, &p, big.view(), kStep);
    ASSERT_LT(kyParticleBody(&p)->frameIndex, 3);
  }
  // A random first frame of 150 never starts beyond 99.
  Node many = animNode(kKyPnRandomFrame, 150, 164 + 150 * 20);
  // This node really holds all 150 frames, so the limit of 99 comes from the random choice and not
  // from the node's size.
  for (int k = 0; k < 300; ++k) {
    KY_EFFECT_PARTICLE p = born(0, many);
    ASSERT_LE(kyParticleBody(&p)->frameIndex, 99);
  }
}

TEST_F(EffectParticleTest, FlippedScrollMovesTheRectangleBackwards) {
  Node n = quadNode(0, kKyPnFlipH | kKyPnScroll);
  n.f(148, 1.0f);
  KY_EFFECT_PARTICLE p = born(0, n);
  EXPECT_TRUE(p.flags & KY_PARTICLE_FLIP_H);
  // The flip swaps left and right, so the rectangle starts at 0.75 instead of 0.25 and the scroll
  // then runs downwards.
  EXPECT_EQ(kyParticleBody(&p)->lead[0], 0.75f);
  kyParticleStep(0, &p, n.view(), kStep);
  EXPECT_FLOAT_EQ(kyParticleBody(&p)->lead[0], 0.75f - 1.0f / 60.0f);
}

// A colour factor far outside 0..1 (a delay of 1e10 frames over a life of
// 1e-30) or NaN reaches the integer blend defined: NaN holds the start
// colour, a huge factor wraps as the 32-bit blend sum did, nothing overflows.
TEST_F(EffectParticleTest, ColourFactorsOutsideTheLifeStayDefined) {
  const uint8_t a[4] = {10, 200, 0, 255}, b[4] = {20, 100, 255, 0};
  uint8_t out[4];
  kyEffectLerpColor(out, a, b, 0.5f);
  EXPECT_EQ(out[0], 15);
  EXPECT_EQ(out[1], 150);
  kyEffectLerpColor(out, a, b, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(std::memcmp(out, a, 4), 0);
  // 10·256 + 10·INT32_MAX, modulo 2^32, bits 8-15.
  kyEffectLerpColor(out, a, b, 1e9f);
  // The sum 2560 + 10 · (2^31 - 1) leaves 2550 modulo 2^32, and 2550 >> 8 is 9.
  EXPECT_EQ(out[0], 9);
  kyEffectLerpColor(out, a, b, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(out[0], 10);  // 10·256 + 10·INT32_MIN wraps back to 10·256

  Node n = quadNode(0, 0);
  // The delay divided by the life is 1e40, beyond the float range. The particle is still waiting,
  // so the step must not report a death.
  n.f(72, 1e-30f).f(76, 1e10f);  // life, delay
  KY_EFFECT_PARTICLE p = born(0, n);
  EXPECT_EQ(kyParticleStep(0, &p, n.view(), kStep), 0);
  EXPECT_EQ(kyParticleBody(&p)->color[1], 128);  // 128 to 128 whatever the factor
}

// The kinds run from 0 to 4, so 5, -1 and 9 lie outside. For a step 0 is also the answer for a
// living particle, and the untouched position shows that the birth wrote nothing.
TEST_F(EffectParticleTest, UnknownKindsDoNothing) {
  Node n = quadNode(0, 0);
  KY_EFFECT_PARTICLE p{};
  EXPECT_EQ(kyParticleBirth(5, &p, n.view(), {kZ, kZ, kP, kDir, 256}), 0);
  EXPECT_EQ(kyParticleStep(-1, &p, n.view(), kStep), 0);
  EXPECT_EQ(kyParticleDraw(9, &p, 1, n.view(), drawArgs()), 0);
  EXPECT_EQ(p.pos[0], 0.0f);
}

}  // namespace

namespace {

TEST_F(EffectParticleTest, AFollowUpOfTheSameKindTakesOverFlipsAndSpin) {
  Node n(1, kKyPnRandomSpin | kKyPnRandomFlipH | kKyPnFixedRect);
  n.f(132, 0.0f).f(136, 0.0f).f(140, 1.0f).f(144, 1.0f).f(112, 2.0f);
  KY_EFFECT_PARTICLE dying{}, child{};
  // The flags are set by hand because only they matter; this particle never goes through a birth.
  dying.flags = KY_PARTICLE_FLIP_H | KY_PARTICLE_SPIN_REVERSED;
  kySrand(3);
  // Birth picks flip and spin at random, so it is repeated until neither is set. Any flag seen
  // afterwards must then come from the take-over.
  do {  // a child that came out neither flipped nor reversed
    child = born(1, n);
  } while (child.flags != 0);
  kyParticleTakeOver(&child, n.view(), &dying, n.view());
  EXPECT_EQ(child.flags, uint32_t(KY_PARTICLE_FLIP_H | KY_PARTICLE_SPIN_REVERSED));
  // Taking over the flip also swaps the rectangle's edges, turning left 0 and right 1 into 1 and
  // 0.
  EXPECT_EQ(kyParticleBody(&child)->lead[0], 1.0f);
  EXPECT_EQ(kyParticleBody(&child)->lead[2], 0.0f);
  EXPECT_EQ(kyParticleBody(&child)->spinSpeed, 2.0f);  // the speed keeps its sign
  // Another kind takes nothing over.
  KY_EFFECT_PARTICLE other = born(0, quadNode(0, 0));
  kyParticleTakeOver(&other, quadNode(0, 0).view(), &dying, n.view());
  EXPECT_EQ(other.flags, 0u);
}

}  // namespace
