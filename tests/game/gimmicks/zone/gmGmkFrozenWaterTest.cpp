// The frozen water in the gimmick test world on its water stage, with a
// water model of radius 37.5 (R = 120, so scale x 120 is the ball's world
// radius): one ball per group and the group's x, the strike through the hit
// pass, the rise's hold by flags, growing and freezing, the push back to the
// rim, the spokes and the hold on the surface, the glints and the shine, the
// respawn frozen, the draw only with the stage water, and the water
// material's textures and uniforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/enemies/gmEneAzara.h"
#include "game/gimmicks/zone/gmGmkFrozenWater.h"
#include "graphics/qxDevice.h"
#include "graphics/qxMaterialCallback.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxShaderSelect.h"
#include "tests/graphics/qxTestDevice.h"
#include "tests/support/worlds/gmGmkWorld.h"
#include "tests/support/worlds/gmTestAttacker.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"

namespace gmktest {
namespace {

constexpr int kFrozenStage = 6;
constexpr float kFrozenX = 700.0f;
constexpr float kFrozenY = 1100.0f;
constexpr float kFrozenR = 120.0f;

using FW = GM_GMK_FROZEN_WATER;

class GmkFrozenWaterTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    begin(kFrozenStage);
    gmEneAzaraSlotsReset();
    radius(kFrozenR);
  }
  void TearDown() override {
    gmEneAzaraSlotsReset();
    GmkWorld::TearDown();
  }
  // The water model's radius for balls made from now on (R / 3.2).
  void radius(float r) {
    if (!set) set = modelSet(kGmGmkFrozenWaterModelSlot, 2, {40.0f}, kGmGmkFrozenWaterMotionSlot);
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set[0].modelObj, nullptr);
    set[0].modelObj->sphereRadius = r / 3.2f;
  }
  FW* make(uint16_t flags = 0, uint8_t size = 64, float x = kFrozenX, uint8_t byte11 = 0) {
    restart();
    GmkRec r;
    r.type = kGmEneFrozenWaterType;
    r.x = x;
    r.y = kFrozenY;
    r.flags = flags;
    r.p[2] = size;
    r.byte11 = byte11;
    GM_OBJ_WORK* o = spawn(r);
    return o ? gmGmkWork<FW>(o) : nullptr;
  }
  static GM_OBJ_WORK* obj(FW* w) { return &w->so.obj; }
  // Strikes the ball through its body box's defence, as a hit would.
  static void strike(FW* w) {
    GM_HIT_BOX other{};
    GM_HIT_BOX& body = w->so.box[0];
    ASSERT_NE(body.onDefence, nullptr);
    body.onDefence(&body, &other);
  }
  // Steps until the ball has frozen (its record marked); returns the frames
  // taken, -1 when it never froze.
  int untilFrozen(int limit) {
    for (int f = 1; f <= limit; ++f) {
      step();
      if (byte11() == 1) return f;
    }
    return -1;
  }
  // A player's box touching the third box's defence.
  void touchThird(FW* w, int slot) {
    GM_HIT_BOX other{};
    other.owner = &ply[slot]->obj;
    GM_HIT_BOX& b = w->so.box[2];
    ASSERT_NE(b.onDefence, nullptr);
    b.onDefence(&b, &other);
  }
  int count(const std::string& line) {
    const std::vector<std::string> l = lines(line);
    return int(std::count(l.begin(), l.end(), line));
  }
  GM_MODEL* set = nullptr;
};

TEST_F(GmkFrozenWaterTest, OneBallPerGroupAndItsXIsTheGroupsTarget) {
  FW* a = make(0x30);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(gmEneAzaraSlots[3].targetX, kFrozenX);
  // A second record of the group makes nothing and stays free.
  EXPECT_EQ(make(0x30, 64, 1500.0f), nullptr);
  EXPECT_TRUE(recordBack());
  // Another group is not blocked.
  FW* b = make(0x40, 64, 1500.0f);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(gmEneAzaraSlots[4].targetX, 1500.0f);
  kill(gmObjHandle(obj(a)));
  EXPECT_EQ(gmEneAzaraSlots[3].targetX, 0.0f);
  EXPECT_EQ(gmEneAzaraSlots[4].targetX, 1500.0f);
  kill(gmObjHandle(obj(b)));
  EXPECT_EQ(gmEneAzaraSlots[4].targetX, 0.0f);
}

TEST_F(GmkFrozenWaterTest, ABallAtXZeroBlocksNothingAndFreesNothing) {
  FW* zero = make(0x50, 64, 0.0f);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(gmEneAzaraSlots[5].targetX, 0.0f);
  FW* other = make(0x50, 64, 1200.0f);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(gmEneAzaraSlots[5].targetX, 1200.0f);
  // The x = 0 ball going does not give away the other ball's entry.
  kill(gmObjHandle(obj(zero)));
  EXPECT_EQ(gmEneAzaraSlots[5].targetX, 1200.0f);
  EXPECT_EQ(make(0x50, 64, 1400.0f), nullptr);
  kill(gmObjHandle(obj(other)));
}

TEST_F(GmkFrozenWaterTest, AWaterModelWithoutRadiusMakesNoBallAndLeavesTheGroupFree) {
  radius(0.0f);
  EXPECT_EQ(make(0x20), nullptr);
  EXPECT_TRUE(recordBack());
  EXPECT_EQ(gmEneAzaraSlots[2].targetX, 0.0f);
  // With a radius again the same group takes a ball.
  radius(kFrozenR);
  FW* w = make(0x20);
  ASSERT_NE(w, nullptr);
  kill(gmObjHandle(obj(w)));
}

TEST_F(GmkFrozenWaterTest, CreatedSmallAndWaitingWithItsBoxesAndSolids) {
  FW* w = make(0x1, 64);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = obj(w);
  EXPECT_EQ(o->scale.x, 0.0f);
  EXPECT_EQ(o->scale.y, 0.0f);
  EXPECT_EQ(o->main2, nullptr);
  EXPECT_FLOAT_EQ(w->target, 64.0f / kFrozenR);
  EXPECT_FLOAT_EQ(w->growStep, 54.0f / (30.0f * kFrozenR));
  EXPECT_EQ(w->hold, 110.0f);
  const GM_HIT_BOX& body = w->so.box[0];
  EXPECT_EQ(body.xMin, -120);
  EXPECT_EQ(body.yMax, 120);
  EXPECT_TRUE(body.flags & kGmHitActive);
  EXPECT_EQ(body.guardMask, 0xFFFB);
  EXPECT_EQ(body.group, 0);
  EXPECT_EQ(body.hitGroups, 0x4);
  EXPECT_FALSE(w->so.box[1].flags & kGmHitActive);
  EXPECT_FALSE(w->so.box[2].flags & kGmHitActive);
  // D = 64: the body solid 2 x int(64 sin 0xD00) by 2 x int(64 cos 0xD00),
  // the spokes 64 long; all off.
  const GM_SOLID& main = w->so.solid;
  EXPECT_EQ(main.width, 2 * int(64.0f * qxSinAngle(0xD00)));
  EXPECT_EQ(main.height, 2 * int(64.0f * qxCosAngle(0xD00)));
  EXPECT_EQ(main.boxLeft, -(main.width / 2));
  EXPECT_TRUE(main.flags & kGmSolidDisabled);
  for (const GM_SOLID& s : w->spoke) {
    EXPECT_EQ(s.width, 64);
    EXPECT_EQ(s.boxTop, -12);
    EXPECT_EQ(s.flags, kGmSolidTurned | kGmSolidDisabled);
  }
  // Nothing happens until struck.
  steps(30);
  EXPECT_EQ(o->scale.x, 0.0f);
  EXPECT_TRUE(cues().empty());
  kill(gmObjHandle(o));
}

// Only an attack of bit 0x4 (the Azara's breath) strikes the water; a
// player's plain attack (bit 0x2) does not.
TEST_F(GmkFrozenWaterTest, StruckOnlyByAnAttackOfBit4) {
  for (uint16_t mask : {uint16_t(0x2), uint16_t(0x4)}) {
    SCOPED_TRACE(mask);
    FW* w = make(0x60);
    ASSERT_NE(w, nullptr);
    gmtest::TestAttacker* a = gmtest::testAttackerCreate();
    ASSERT_NE(a, nullptr);
    a->obj.pos = obj(w)->pos;
    a->box.attackMask = mask;
    a->box.hitGroups = 0x1;
    a->armed = 3;
    steps(4);
    EXPECT_EQ(obj(w)->main2 != nullptr, mask == 0x4);
    EXPECT_EQ(obj(w)->scale.x > 0.0f, mask == 0x4);
    a->obj.flags |= kGmObjKill;
    kill(gmObjHandle(obj(w)));
  }
}

// The rise: 10 units in 10 frames, the first drop on its second frame, then
// the cue after T - 29 frames in all.
TEST_F(GmkFrozenWaterTest, TheRiseHoldsByFlags) {
  struct Case {
    uint16_t flags;
    int rise;
  };
  for (const Case& c : {Case{0x1, 111}, Case{0x3, 111}, Case{0x2, 31}, Case{0x0, 71}}) {
    SCOPED_TRACE(c.flags);
    FW* w = make(c.flags);
    ASSERT_NE(w, nullptr);
    GM_OBJ_WORK* o = obj(w);
    strike(w);
    EXPECT_TRUE(w->so.box[1].flags & kGmHitActive);
    EXPECT_EQ(w->so.box[0].guardMask, 0xFFFD);
    EXPECT_EQ(w->so.box[0].onDefence, nullptr);
    step();
    EXPECT_FLOAT_EQ(o->scale.x, 1.0f / kFrozenR);
    EXPECT_EQ(count("eff z 60"), 0);
    step();
    EXPECT_EQ(count("eff z 60"), 1);
    steps(8);
    EXPECT_FLOAT_EQ(o->scale.x, 10.0f / kFrozenR);
    steps(c.rise - 11);
    EXPECT_TRUE(cues().empty());
    EXPECT_FALSE(w->so.box[2].flags & kGmHitActive);
    step();
    EXPECT_EQ(cues(), std::vector<std::string>{"FrzWater01"});
    EXPECT_TRUE(w->so.box[2].flags & kGmHitActive);
    EXPECT_EQ(count("eff z 60"), 1);
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkFrozenWaterTest, SizeTenStaysWaterAtTenUnits) {
  FW* w = make(0x2, 10);
  ASSERT_NE(w, nullptr);
  strike(w);
  EXPECT_EQ(untilFrozen(200), -1);
  EXPECT_FLOAT_EQ(obj(w)->scale.x, 10.0f / kFrozenR);
  EXPECT_TRUE(w->so.solid.flags & kGmSolidDisabled);
  kill(gmObjHandle(obj(w)));
}

TEST_F(GmkFrozenWaterTest, GrowsThenFreezesWithSolidsShineAndGlints) {
  FW* w = make(0x2, 64);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = obj(w);
  strike(w);
  steps(31);
  ASSERT_EQ(cues(), std::vector<std::string>{"FrzWater01"});
  // About 30 frames of growth at (64 - 10) / 30 units a frame.
  const int grow = untilFrozen(40);
  EXPECT_GE(grow, 30);
  EXPECT_LE(grow, 32);
  EXPECT_FLOAT_EQ(o->scale.x, 64.0f / kFrozenR);
  EXPECT_FLOAT_EQ(o->scale.y, 64.0f / kFrozenR);
  EXPECT_FALSE(w->so.box[0].flags & kGmHitActive);
  EXPECT_FALSE(w->so.box[1].flags & kGmHitActive);
  const GM_HIT_BOX& third = w->so.box[2];
  EXPECT_TRUE(third.flags & kGmHitActive);
  EXPECT_EQ(third.accept, nullptr);
  EXPECT_EQ(third.xMin, -144);
  EXPECT_EQ(third.yMax, 144);
  EXPECT_FALSE(w->so.solid.flags & kGmSolidDisabled);
  for (const GM_SOLID& s : w->spoke) EXPECT_FALSE(s.flags & kGmSolidDisabled);
  EXPECT_FLOAT_EQ(w->shine, 0.25f);
  // A glint on the first frozen frame and every 61 after; the shine reaches
  // 1 in 15 frames and stays there.
  restart();
  step();
  EXPECT_EQ(count("eff z 61"), 1);
  EXPECT_FLOAT_EQ(w->shine, 0.3f);
  steps(15);
  EXPECT_EQ(w->shine, 1.0f);
  steps(45);
  EXPECT_EQ(count("eff z 61"), 1);
  step();
  EXPECT_EQ(count("eff z 61"), 2);
  // The solids take part every frame now.
  EXPECT_NE(o->collide, nullptr);
  kill(gmObjHandle(o));
}

TEST_F(GmkFrozenWaterTest, ARecordMarkedFrozenComesBackFrozen) {
  FW* w = make(0x10, 64, kFrozenX, 1);
  ASSERT_NE(w, nullptr);
  EXPECT_FLOAT_EQ(obj(w)->scale.x, 64.0f / kFrozenR);
  EXPECT_FALSE(w->so.solid.flags & kGmSolidDisabled);
  EXPECT_FALSE(w->so.box[0].flags & kGmHitActive);
  EXPECT_NE(w->so.box[2].onDefence, nullptr);
  // Culled and offered again, it is still frozen.
  kill(gmObjHandle(obj(w)));
  EXPECT_EQ(byte11(), 1);
  GM_OBJ_WORK* again = respawn();
  ASSERT_NE(again, nullptr);
  EXPECT_FLOAT_EQ(again->scale.x, 64.0f / kFrozenR);
  kill(gmObjHandle(again));
}

// While water, a player inside the ball is put back on its rim along the
// line from the centre.
TEST_F(GmkFrozenWaterTest, WaterPushesAPlayerBackToTheRim) {
  FW* w = make(0x2, 64);
  ASSERT_NE(w, nullptr);
  strike(w);
  steps(31);
  ASSERT_EQ(obj(w)->scale.x, 10.0f / kFrozenR);  // the rim 10 from the centre
  put(0, kFrozenX + 3.0f, kFrozenY + 4.0f);
  ply[0]->obj.rideDisp = GM_VEC3{};
  touchThird(w, 0);
  EXPECT_NEAR(ply[0]->obj.rideDisp.x, 3.0f, 0.01f);
  EXPECT_NEAR(ply[0]->obj.rideDisp.y, 4.0f, 0.01f);
  ply[0]->obj.rideDisp = GM_VEC3{};
  put(0, 600.0f);
  kill(gmObjHandle(obj(w)));
}

// Frozen: the spoke of the player's slot turns toward him; below the centre
// he is held on the surface (x moved to the surface point), level with the
// centre or above only the spoke turns.
TEST_F(GmkFrozenWaterTest, SpokesFollowTheirPlayersAndHoldThemOnTheSurface) {
  FW* w = make(0x10, 64, kFrozenX, 1);
  ASSERT_NE(w, nullptr);
  const float r = 64.0f + 16.0f;
  struct Case {
    int slot;
    float dx, dy;
    bool held;
  };
  for (const Case& c : {Case{1, 30.0f, 40.0f, true}, Case{0, -30.0f, 40.0f, true}, Case{1, 50.0f, 0.0f, false},
                        Case{0, 30.0f, -40.0f, false}, Case{1, 60.0f, 60.0f, false}}) {
    SCOPED_TRACE(std::to_string(c.dx) + " " + std::to_string(c.dy));
    put(c.slot, kFrozenX + c.dx, kFrozenY + c.dy);
    ply[c.slot]->obj.rideDisp = GM_VEC3{};
    const uint16_t other = w->spoke[1 - c.slot].baseAngle;
    touchThird(w, c.slot);
    const uint16_t a = uint16_t(gmGmkAtan2Angle(c.dy, c.dx));
    EXPECT_EQ(w->spoke[c.slot].baseAngle, a);
    EXPECT_EQ(w->spoke[1 - c.slot].baseAngle, other);
    const float want = c.held ? kFrozenX + qxCosAngle(a) * r - (kFrozenX + c.dx) : 0.0f;
    EXPECT_NEAR(ply[c.slot]->obj.rideDisp.x, want, 0.01f);
    EXPECT_EQ(ply[c.slot]->obj.rideDisp.y, 0.0f);
    ply[c.slot]->obj.rideDisp = GM_VEC3{};
  }
  put(0, 600.0f);
  put(1, 576.0f);
  kill(gmObjHandle(obj(w)));
}

TEST_F(GmkFrozenWaterTest, InRangeOfPlayersAndAzarasWithinTheScaledBox) {
  FW* w = make(0x2, 64);
  ASSERT_NE(w, nullptr);
  strike(w);
  steps(31);  // radius 10
  GM_HIT_BOX& own = w->so.box[0];
  ASSERT_NE(own.accept, nullptr);
  GM_EVT_REC& azaraRec = keptRec();
  azaraRec.type = kGmEneAzaraType;
  GM_EVT_REC& otherRec = keptRec();
  otherRec.type = 391;
  GM_STAGE_OBJ_WORK azara{}, enemy{};
  azara.obj.kind = enemy.obj.kind = kGmObjKindEnemy;
  azara.rec = &azaraRec;
  enemy.rec = &otherRec;
  struct Case {
    GM_OBJ_WORK* o;
    float dx;
    int accepted;
  };
  for (const Case& c : {Case{&ply[0]->obj, 9.9f, 1}, Case{&ply[0]->obj, 10.5f, 0}, Case{&azara.obj, -9.0f, 1},
                        Case{&azara.obj, -11.0f, 0}, Case{&enemy.obj, 0.0f, 0}}) {
    c.o->pos = GM_VEC3{kFrozenX + c.dx, kFrozenY, 0.0f};
    GM_HIT_BOX other{};
    other.owner = c.o;
    EXPECT_EQ(own.accept(&own, &other), c.accepted) << c.dx;
  }
  GM_HIT_BOX none{};
  EXPECT_EQ(own.accept(&own, &none), 0);
  put(0, 600.0f);
  kill(gmObjHandle(obj(w)));
}

// Drawn only while the stage water exists and its model set is built; half
// frozen, the water at 1 - shine and the ice at shine. A model's opacity as
// drawn is what its draw leaves in colorMulPrev.
TEST_F(GmkFrozenWaterTest, DrawnOnlyWithTheStageWaterFadingWaterIntoIce) {
  FW* w = make(0x2, 64, kFrozenX, 1);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = obj(w);
  ASSERT_NE(o->model, nullptr);
  ASSERT_NE(w->ice.modelObj, nullptr);
  ASSERT_NE(gmWater.surface, nullptr);
  // The opacities drawn in one frame at shine 0.25 held still (-1: not drawn).
  auto drawn = [&] {
    w->shine = 0.25f;
    o->word[1].f = 0.0f;
    w->model.colorMulPrev[3] = -1.0f;
    w->ice.colorMulPrev[3] = -1.0f;
    step();
    return std::vector<float>{w->model.colorMulPrev[3], w->ice.colorMulPrev[3]};
  };
  // No water set built: nothing is drawn.
  EXPECT_EQ(drawn(), (std::vector<float>{-1.0f, -1.0f}));
  ASSERT_NE(modelSet(kGmWaterSurfaceSlot, 3), nullptr);
  EXPECT_EQ(drawn(), (std::vector<float>{0.75f, 0.25f}));
  // Nor without the water's surface record.
  GM_WATER_SURFACE* kept = gmWater.surface;
  gmWater.surface = nullptr;
  EXPECT_EQ(drawn(), (std::vector<float>{-1.0f, -1.0f}));
  gmWater.surface = kept;
  kill(gmObjHandle(o));
}

class FrozenWaterMaterialTest : public QxDeviceTest {
 protected:
  void SetUp() override {
    QxDeviceTest::SetUp();
    qxMaterialResetCache();
    qxSetMaterialCallback(nullptr);
    RecordObjectDesc d;
    d.nodes = {{.matrix = 0}};
    d.materials = {{.entryFlags = 0x20000000, .userProfile = 6},
                   {.entryFlags = 0x20000000, .userProfile = 5},
                   {.entryFlags = 0x10000000, .userProfile = 6}};
    d.vertexLists = {{}};
    d.primLists = {{}};
    d.subobjects = {{.passBits = 0x201}};
    block = std::make_unique<ModelRecordBlock>(d);
  }
  void TearDown() override {
    block.reset();
    QxDeviceTest::TearDown();
  }
  void run(int material, const GM_GMK_FROZEN_WATER_DRAW* data) {
    QX_DRAW_CONTEXT c{};
    c.object = block->object();
    c.material = c.prevMaterial = material;
    c.materialEntry = c.object->materials.get() + material;
    EXPECT_NE(gmGmkFrozenWaterMaterial(&c, const_cast<GM_GMK_FROZEN_WATER_DRAW*>(data)), 0);
  }
  std::unique_ptr<ModelRecordBlock> block;
};

TEST_F(FrozenWaterMaterialTest, TheWaterMaterialTakesTheWaterTextureAndTheScalePair) {
  GM_GMK_FROZEN_WATER_DRAW d{};
  d.pair[0] = 0.25f;
  d.pair[1] = 0.5f;
  PlTexture* texture = makeTexture();
  d.texture = texture;
  for (int r = 0; r < 4; ++r) d.consts.c[r][0] = float(r + 1);
  // Other materials, or no data: the water's slots are left alone.
  qxSetUserUniform(4, 9.0f, 9.0f, 9.0f, 9.0f);
  run(1, &d);
  run(2, &d);
  run(0, nullptr);
  EXPECT_EQ(qxGetUserUniform(4)[0], 9.0f);
  run(0, &d);
  const QX_TEXTURE_SLOT* slot = qxGetGlobalTexture(1);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->texture, d.texture);
  EXPECT_EQ(slot->sampler.value[PL_SAMP_ADDRESSU - 1], PL_TADDRESS_CLAMP);
  EXPECT_EQ(slot->sampler.value[PL_SAMP_ADDRESSV - 1], PL_TADDRESS_CLAMP);
  EXPECT_EQ(slot->sampler.value[PL_SAMP_ADDRESSW - 1], PL_TADDRESS_CLAMP);
  EXPECT_EQ(slot->sampler.value[PL_SAMP_MAGFILTER - 1], PL_TEXF_LINEAR);
  EXPECT_EQ(slot->sampler.value[PL_SAMP_MINFILTER - 1], PL_TEXF_LINEAR);
  EXPECT_EQ(slot->sampler.value[PL_SAMP_MIPFILTER - 1], PL_TEXF_NONE);
  const float* u4 = qxGetUserUniform(4);
  EXPECT_EQ(u4[0], 0.25f);
  EXPECT_EQ(u4[1], 0.5f);
  EXPECT_EQ(u4[2], 0.0f);
  EXPECT_EQ(u4[3], 0.0f);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(qxGetUserUniform(uint32_t(r))[0], float(r + 1));
  qxGlobalTexturesReset();
  plRelease(texture);
}

}  // namespace
}  // namespace gmktest
