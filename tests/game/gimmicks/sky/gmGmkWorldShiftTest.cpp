// The world-shift trigger (261) in the gimmick world: what moves (players,
// enemies, effects, the camera) and what stays (gimmicks), the empty shift,
// and one shift per contact.
#include <gtest/gtest.h>

#include "game/gimmicks/sky/gmGmkWorldShift.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjSys.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

GmkRec shiftRec(int8_t dx, int8_t dy, uint8_t halfW, uint8_t halfH, float x = 1000.0f) {
  GmkRec r{.type = kGmGmkWorldShiftType, .x = x};
  r.p[0] = uint8_t(dx);
  r.p[1] = uint8_t(dy);
  r.p[2] = halfW;
  r.p[3] = halfH;
  return r;
}

class GmkWorldShiftTest : public GmkWorld {};

TEST_F(GmkWorldShiftTest, MovesTheSceneButNotTheGimmicks) {
  begin(12);
  GM_OBJ_WORK* trig = spawn(shiftRec(2, -1, 1, 1, 3000.0f));
  ASSERT_NE(trig, nullptr);
  GM_OBJ_WORK* gimmick = spawn(shiftRec(0, 0, 1, 1, 2000.0f));
  GM_EFF_WORK* eff = gmEffCreate(sizeof(GM_EFF_WORK), nullptr);
  GM_EFF_WORK* enemy = gmEffCreate(sizeof(GM_EFF_WORK), nullptr);
  ASSERT_TRUE(gimmick && eff && enemy);
  eff->obj.pos = GM_VEC3{700.0f, 1000.0f, 0.0f};
  enemy->obj.kind = kGmObjKindEnemy;
  enemy->obj.pos = GM_VEC3{800.0f, 1000.0f, 0.0f};
  GM_CAMERA* cam = gmCameraGet(0);
  ASSERT_NE(cam, nullptr);
  const GM_VEC3 p0 = ply[0]->obj.pos, p1 = ply[1]->obj.pos, g = gimmick->pos;
  const float camX = cam->base.x;
  gmGmkWorldShift(128.0f, -64.0f);
  EXPECT_EQ(ply[0]->obj.pos.x, p0.x + 128.0f);
  EXPECT_EQ(ply[0]->obj.pos.y, p0.y - 64.0f);
  EXPECT_EQ(ply[1]->obj.pos.x, p1.x + 128.0f);
  EXPECT_EQ(enemy->obj.pos.x, 928.0f);
  EXPECT_EQ(eff->obj.pos.y, 936.0f);
  EXPECT_EQ(gimmick->pos.x, g.x);
  EXPECT_EQ(gimmick->pos.y, g.y);
  // The camera moves with them (its height is held to the stage's bounds).
  EXPECT_EQ(cam->base.x, camX + 128.0f);
  EXPECT_EQ(cam->viewCentre.x, camX + 128.0f);
  // An empty shift moves nothing.
  gmGmkWorldShift(0.0f, 0.0f);
  EXPECT_EQ(ply[0]->obj.pos.x, p0.x + 128.0f);
  EXPECT_EQ(cam->base.x, camX + 128.0f);
  eff->obj.flags |= kGmObjKill;
  enemy->obj.flags |= kGmObjKill;
}

TEST_F(GmkWorldShiftTest, OneShiftPerContact) {
  begin(4);  // no start message holds the objects back
  // A box far wider than the shift: the lead stays inside it after moving.
  GM_OBJ_WORK* trig = spawn(shiftRec(1, 0, 20, 4, 1000.0f));
  ASSERT_NE(trig, nullptr);
  put(0, 1000.0f);
  put(1, 200.0f);
  const float x0 = ply[0]->obj.pos.x;
  steps(6);
  EXPECT_EQ(ply[0]->obj.pos.x, x0 + 64.0f);
  EXPECT_EQ(trig->word[0].u & kGmGmkWorldShiftTouched, 0u);
}

}  // namespace
}  // namespace gmktest
