// The stage environment object and its light areas: the weight of a point
// (edges, fades, peaks), tints, light colours and directions summed over
// areas, the slots and their refusals, the area pool with its retry, and
// the passes over the object list.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/gimmicks/scenery/gmGmkEnv.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmModel.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

GM_GMK_ENV_AREA areaOf(uint32_t kind, float l, float t, float r, float b, uint32_t edges = 0, float fade = 32.0f) {
  GM_GMK_ENV_AREA a{};
  a.used = 1;
  a.kind = kind;
  a.left = l, a.top = t, a.right = r, a.bottom = b;
  a.edges = edges;
  a.fade = fade;
  return a;
}

TEST(GmkEnvWeightTest, EdgesFadesAndPeaks) {
  struct Case {
    const char* name;
    GM_GMK_ENV_AREA a;
    float x, y, w;
  };
  const GM_GMK_ENV_AREA wide = areaOf(kGmGmkEnvTintFade, -100, -100, 100, 100);
  const GM_GMK_ENV_AREA narrow = areaOf(kGmGmkEnvTintFade, -20, -100, 20, 100);
  const GM_GMK_ENV_AREA peak = areaOf(kGmGmkEnvTintPeak, -40, -20, 80, 20);
  const Case cases[] = {
      {"on the right edge: inside", wide, 100, 0, 0.0f},
      {"just outside", wide, 100.5f, 0, 0.0f},
      {"middle of a wide area: full", wide, 0, 0, 1.0f},
      {"fading on one side", wide, 84, 0, 0.5f},
      {"fading on both axes: product", wide, 84, -84, 0.25f},
      {"one axis full: the smaller", wide, 50, 84, 0.5f},
      {"narrower than two fades: never full", narrow, 1, 0, 19.0f / 32.0f},
      {"all edges held: full at the edge",
       areaOf(kGmGmkEnvTintFade, -100, -100, 100, 100, 0xf), 99, -99, 1.0f},
      {"wider fade", areaOf(kGmGmkEnvTintFade, -100, -100, 100, 100, 0, 64.0f), 84, 0, 0.25f},
      {"peak at the origin", peak, 0, 0, 1.0f},
      {"peak: left half", peak, -20, 0, 0.5f},
      {"peak: right and down", peak, 40, 10, 0.25f},
  };
  for (const Case& c : cases) EXPECT_NEAR(gmGmkEnvAreaWeight(c.a, c.x, c.y), c.w, 1e-5f) << c.name;
}

class GmkEnvTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    begin(4);
  }
  GM_OBJ_WORK* place(uint16_t type, uint16_t flags = 0, float x = 1000.0f, float y = kGmkStandY, int8_t l = -32,
                     int8_t t = -32, uint8_t w = 32, uint8_t h = 32) {
    GmkRec r;
    r.type = type;
    r.x = x;
    r.y = y;
    r.flags = flags;
    r.p[0] = uint8_t(l);
    r.p[1] = uint8_t(t);
    r.p[2] = w;
    r.p[3] = h;
    return spawn(r);
  }
  GM_GMK_ENV* env() {
    if (!gmGmkEnvLive()) place(kGmGmkEnvType);
    return gmGmkEnvLive();
  }
};

TEST_F(GmkEnvTest, SlotsWithoutAndWithTheObject) {
  float out[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(gmGmkEnvGetSlot(out, 3), 0);
  EXPECT_EQ(std::vector<float>(out, out + 6), (std::vector<float>{0, 0, 0, 1, 0, 0}));
  float rgba[4];
  EXPECT_EQ(gmGmkEnvColourAt(&ply[0]->obj.pos, rgba), 0);  // the ring draw skips the tint
  EXPECT_EQ(gmGmkEnvSetSlotColor(3, 1, 1, 1), 0);

  GM_GMK_ENV* e = env();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->so.obj.flags & 0x32u, 0x32u);  // runs while paused, never culled
  EXPECT_EQ(gmGmkEnvSetSlotColor(5, 0.25f, 0.5f, 0.75f), 1);
  EXPECT_EQ(gmGmkEnvSetSlotLevels(5, 2.0f, 3.0f), 1);
  EXPECT_EQ(gmGmkEnvGetSlot(out, 5), 1);
  EXPECT_EQ(std::vector<float>(out, out + 6), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 2.0f, 3.0f}));
  // A script slot outside 0..31 is refused: the default record, no write.
  for (int32_t n : {-1, 32, 1000}) {
    EXPECT_EQ(gmGmkEnvGetSlot(out, n), 0) << n;
    EXPECT_EQ(out[3], 1.0f);
    EXPECT_EQ(gmGmkEnvSetSlotColor(n, 1, 1, 1), 0) << n;
    EXPECT_EQ(gmGmkEnvSetSlotLevels(n, 1, 1), 0) << n;
  }
  EXPECT_EQ(gmGmkEnvColourAt(&ply[0]->obj.pos, rgba), 1);
  EXPECT_EQ(std::vector<float>(rgba, rgba + 4), (std::vector<float>{1, 1, 1, 1}));  // outside every area
}

TEST_F(GmkEnvTest, CampaignSlotsAreBlack) {
  end();
  begin(28);
  GM_GMK_ENV* e = env();
  ASSERT_NE(e, nullptr);
  for (const GM_GMK_ENV_SLOT& s : e->slot)
    EXPECT_EQ(std::vector<float>(s.v, s.v + 6), (std::vector<float>{0, 0, 0, 1, 0, 0}));
  // A tint area there darkens fully.
  place(476, 0x78);  // all edges held
  float rgba[4];
  GM_VEC3 at{1000.0f, kGmkStandY, 0.0f};
  gmGmkEnvTint(e, at, rgba);
  EXPECT_EQ(std::vector<float>(rgba, rgba + 4), (std::vector<float>{0, 0, 0, 1}));
}

TEST_F(GmkEnvTest, AreasTakeRecordsBySlotAndSumTheirEffects) {
  GM_GMK_ENV* e = env();
  gmGmkEnvSetSlotColor(2, 0.5f, 0.5f, 0.5f);
  // Two full-weight tint areas of colour 0.5 on slot 2: darkening 1, tint 0.
  GM_OBJ_WORK* a = place(476, 0x78 | 2);
  GM_OBJ_WORK* b = place(477, 2, 1000.0f, kGmkStandY, -32, -32, 32, 32);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(__builtin_popcount(e->inUse), 2);
  const GM_GMK_ENV_AREA& ra = e->area[gmGmkWork<GM_GMK_ENV_AREA_OBJ>(a)->record];
  EXPECT_EQ(ra.slot, 2u);
  EXPECT_EQ(ra.edges, 0xfu);
  EXPECT_FLOAT_EQ(ra.left, -64.0f);
  EXPECT_FLOAT_EQ(ra.right, 0.0f);
  GM_VEC3 at{1000.0f, kGmkStandY, 0.0f};
  float rgba[4];
  gmGmkEnvTint(e, at, rgba);
  EXPECT_EQ(std::vector<float>(rgba, rgba + 4), (std::vector<float>{0, 0, 0, 1}));

  // Light colours: slot base 8; index by type.
  gmGmkEnvSetSlotColor(9, 0.25f, 0.5f, 1.0f);
  place(544, 0x78 | 1);  // multiplicative, light index 1, slot 9
  place(545, 0x78 | 1);  // additive, light index 0
  float mul[2][4], add[2][4];
  gmGmkEnvLightColors(e, at, mul, add);
  EXPECT_FLOAT_EQ(mul[0][0], 1.0f);
  EXPECT_FLOAT_EQ(mul[1][0], 0.25f);
  EXPECT_FLOAT_EQ(mul[1][2], 1.0f);
  EXPECT_FLOAT_EQ(add[0][1], 0.5f);
  EXPECT_FLOAT_EQ(add[1][1], 0.0f);

  // Directional: at the reference depth dz is +1, or -1 with layout flag 0x80.
  gmGmkEnvSetSlotColor(16, 1.0f, 0.5f, 0.0f);
  GM_OBJ_WORK* d = place(554, 0);  // reference depth -64
  float colour[4], dir[3];
  GM_VEC3 deep{1000.0f, kGmkStandY, -64.0f};
  gmGmkEnvAreaDirection(e, deep, colour, dir);
  EXPECT_FLOAT_EQ(colour[1], 0.5f);
  EXPECT_FLOAT_EQ(dir[2], 1.0f);
  kill(d->handle);
  place(554, 0x80);
  gmGmkEnvAreaDirection(e, deep, colour, dir);
  EXPECT_FLOAT_EQ(dir[2], -1.0f);
  // Outside every directional area: straight up.
  GM_VEC3 far{3000.0f, kGmkStandY, 0.0f};
  gmGmkEnvAreaDirection(e, far, colour, dir);
  EXPECT_EQ(std::vector<float>(dir, dir + 3), (std::vector<float>{0, 1, 0}));
}

TEST_F(GmkEnvTest, PoolOfThirtyTwoAndRetries) {
  // An area made before the object waits, then takes a record.
  GM_OBJ_WORK* early = place(476);
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(gmGmkWork<GM_GMK_ENV_AREA_OBJ>(early)->record, -1);
  GM_GMK_ENV* e = env();
  step();
  EXPECT_GE(gmGmkWork<GM_GMK_ENV_AREA_OBJ>(early)->record, 0);
  std::vector<GM_OBJ_HANDLE> areas;
  for (int i = 1; i < 32; ++i) areas.push_back(place(476, 0, 1000.0f + float(i))->handle);
  EXPECT_EQ(e->inUse, 0xffffffffu);
  GM_OBJ_WORK* late = place(478);
  auto* lateArea = gmGmkWork<GM_GMK_ENV_AREA_OBJ>(late);
  steps(2);
  EXPECT_EQ(lateArea->record, -1);
  kill(areas[4]);  // a record frees: the waiting area takes it
  steps(1);
  EXPECT_EQ(lateArea->record, 5);
  // 478 tints like 476 but scripts cannot make it follow; 476 can.
  EXPECT_EQ(gmGmkEnvIsArea(late), 0);
  EXPECT_EQ(gmGmkEnvIsArea(early), 1);
  gmGmkEnvAreaFollowOn(early);
  early->pos.x += 40.0f;
  steps(1);
  EXPECT_FLOAT_EQ(e->area[gmGmkWork<GM_GMK_ENV_AREA_OBJ>(early)->record].origin[0], early->pos.x);
}

TEST_F(GmkEnvTest, PassesColourTheModelsThatAsk) {
  GM_GMK_ENV* e = env();
  gmGmkEnvSetSlotColor(1, 0.5f, 0.5f, 0.5f);
  place(476, 0x78 | 1, ply[1]->obj.pos.x, ply[1]->obj.pos.y, -64, -64, 128, 128);
  GM_OBJ_WORK& p = ply[1]->obj;
  ASSERT_NE(p.model, nullptr);
  ASSERT_TRUE((p.envFlags & 0x80) && (p.model->flags & 0x10));
  step();  // the area takes its place in the pool
  // One run of the passes, as the object's step does each frame.
  gmModelColorNextFrame(p.model);
  e->so.obj.main2(&e->so.obj);
  EXPECT_FLOAT_EQ(p.model->colorMul[0], 0.5f);
  EXPECT_FLOAT_EQ(p.model->colorMul[3], 1.0f);
  // The directional pass leaves its light straight up outside its areas.
  EXPECT_FLOAT_EQ(p.model->rampParam[1], 1.0f);
}

}  // namespace
}  // namespace gmktest
