// The Mereon: hidden until the lead player comes near, the fade, the type-4
// shot and vanish, the type-5 drop and run form, and its environment draw
// command on the recording device.
#include <gtest/gtest.h>

#include "framework/kyDraw.h"
#include "framework/kyScreenCopy.h"
#include "game/enemies/gmEneMereon.h"
#include "game/manager/base/gmGameGlobals.h"
#include "graphics/qxCamera.h"
#include "graphics/qxDevice.h"
#include "graphics/qxShaderSelect.h"
#include "game/objects/gmDraw.h"
#include "tests/support/worlds/gmEneRunner.h"
#include "tests/support/harness/screenCopyFixture.h"

namespace enetest {
namespace {

class EneMereonTest : public EneRunTest {
 protected:
  // Both model sets from the stage's slots, as the kind's own load makes
  // them, with motion clips of the given lengths.
  void loadSets(const std::vector<float>& clips) {
    kindClips(kGmEneMereonMotionSlot, clips);
    place(kGmEneMereonModelSlot, stageModelArchive({0, 0}));
    gmEneMereonLoad();
    for (int i = 0; i < 400 && gmModelSetBuild() != 1; ++i) fullFrame();
    ASSERT_NE(gmEneMereonModels(0), nullptr);
    ASSERT_NE(gmEneMereonModels(1), nullptr);
  }
  void TearDown() override {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) o->flags |= kGmObjKill;
    for (int i = 0; i < 10; ++i) fullFrame();
    gmEneMereonRelease();
    uitest::screenCopyFree(fullFrame);
    EneRunTest::TearDown();
  }
  // The lead player's third box centred dx from the Mereon's search box.
  void playerAt(GM_OBJ_WORK* o, float dx) {
    gmHitBoxInit(&ply[0]->box[2], -8, -8, 8, 8);
    apply({0, 0, o->pos.x + dx, o->pos.y - 16.0f});
  }
  float alpha(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_MEREON*>(o)->alpha; }
};

TEST_F(EneMereonTest, RevealsWithinItsReachAndFadesIn) {
  ASSERT_NO_FATAL_FAILURE(loadSets({10, 10, 10, 10, 10, 10}));
  struct Case {
    uint16_t type;
    float reach, fade;
    const char* next;
  } cases[] = {{kGmEneMereonType, 96, 30, "MereonShoot"}, {kGmEneMereonRunnerType, 192, 15, "MereonDrop"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    GM_OBJ_WORK* o = gmEvtSpawnObj(c.type, 500, 500, 0, evtRec(0).param, 0);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->model, nullptr);
    EXPECT_TRUE(o->dispFlags & kGmDispHidden);
    EXPECT_TRUE(o->flags & kGmObjDefeated);
    EXPECT_EQ(gmStageObj(o)->stageFlags & 0x8000, c.type == kGmEneMereonType ? 0x8000u : 0u);
    playerAt(o, c.reach + 0.5f);
    frame();
    EXPECT_STREQ(gmEneStateName(o), "MereonWait");
    playerAt(o, c.reach);
    frame();
    EXPECT_STREQ(gmEneStateName(o), "MereonFadeIn");
    EXPECT_FALSE(o->dispFlags & kGmDispHidden);
    EXPECT_FLOAT_EQ(alpha(o), 0.1f);
    frame();
    EXPECT_FLOAT_EQ(alpha(o), 0.1f + 0.9f / c.fade);
    for (int i = 2; i < c.fade; ++i) frame();
    EXPECT_STREQ(gmEneStateName(o), "MereonFadeIn");
    EXPECT_TRUE(o->flags & kGmObjDefeated);  // not to be hit before it has faded in
    frame();
    EXPECT_STREQ(gmEneStateName(o), c.next);
    EXPECT_FLOAT_EQ(alpha(o), 1.0f);
    EXPECT_FALSE(o->flags & kGmObjDefeated);
    o->flags |= kGmObjKill;
    frame();
  }
}

TEST_F(EneMereonTest, TheShooterVanishesWithoutDyingAndComesBack) {
  ASSERT_NO_FATAL_FAILURE(loadSets({10, 10, 10, 10, 10, 10}));
  EneRow row{"shooter", kGmEneMereonType, evtRec(kGmEneMereonType)};
  row.placed = true;
  row.rec.x = 7;
  GM_OBJ_WORK* o = spawn(row);
  ASSERT_NE(o, nullptr);
  const GM_OBJ_HANDLE h = gmObjHandle(o);
  playerAt(o, 40);  // right of it: it faces the player and shoots to +x
  frame();
  for (int i = 0; i < 30; ++i) frame();
  ASSERT_STREQ(gmEneStateName(o), "MereonShoot");
  const int before = [] {
    int n = 0;
    for (GM_OBJ_WORK* i = gmObjList(); i; i = i->next) ++n;
    return n;
  }();
  o->dispFlags |= kGmDispEnded;
  frame();
  GM_OBJ_WORK* shot = nullptr;
  int after = 0;
  for (GM_OBJ_WORK* i = gmObjList(); i; i = i->next) {
    ++after;
    shot = i;
  }
  ASSERT_EQ(after, before + 1);
  EXPECT_EQ(shot->speed.x, 2.0f);
  EXPECT_EQ(shot->pos.x - shot->speed.x, o->pos.x + 24.0f);  // it has made its first move
  EXPECT_EQ(shot->pos.y, o->pos.y - 12.0f);
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_STREQ(gmEneStateName(o), "MereonFadeOut");
  for (int i = 0; i < 29; ++i) frame();
  EXPECT_NEAR(alpha(o), 1.0f / 30.0f, 1e-5f);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(gmObjGet(h), nullptr);
  EXPECT_EQ(placedRec.x, 7);  // the record is given back: it returns when scrolled back
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&placedRec)[11], 0);
}

TEST_F(EneMereonTest, TheRunnerTakesItsRunFormAndLeavesSteepSlopes) {
  ASSERT_NO_FATAL_FAILURE(loadSets({10, 10, 10, 10, 10, 10}));
  GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneMereonRunnerType, 500, 500, 0, evtRec(0).param, 0);
  ASSERT_NE(o, nullptr);
  playerAt(o, 100);  // left of the player: it turns about on the drop
  for (int i = 0; i < 17; ++i) frame();
  ASSERT_STREQ(gmEneStateName(o), "MereonDrop");
  EXPECT_TRUE(o->moveFlags & kGmMoveGravity);
  EXPECT_FALSE(o->moveFlags & kGmMoveNoMap);
  for (int i = 0; i < 8; ++i) frame();
  EXPECT_EQ(o->angle[1], 0x8000);
  // Landed with the drop clip over: a frame's countdown, then the run form.
  o->moveFlags = (o->moveFlags & ~kGmMoveGravity) | kGmMoveNoMap | kGmMoveGround;
  o->speed.y = 0;
  o->dispFlags |= kGmDispEnded;
  frame();
  frame();
  ASSERT_STREQ(gmEneStateName(o), "MereonRun");
  int32_t n = 0;
  EXPECT_EQ(o->model->modelObj, gmEneMereonModels(1, &n)[0].modelObj);
  EXPECT_EQ(gmEneMotion(o), 5);
  EXPECT_EQ(o->angle[1], 0);
  EXPECT_FALSE(gmEneFacesLeft(o));
  EXPECT_EQ(o->groundSpeed, 2.0f);
  EXPECT_TRUE(o->moveFlags & kGmMoveGroundSpeed);
  // A slope over 45 degrees: straight on without the map, the z angle back
  // by 1024 a frame, then four frames before it takes the ground again.
  o->moveFlags |= kGmMoveNoMap;
  o->angle[2] = 0x2001 + 1024;
  frame();
  EXPECT_EQ(o->speed.x, 2.0f);
  EXPECT_FALSE(o->moveFlags & kGmMoveGroundSpeed);
  EXPECT_TRUE(o->moveFlags & kGmMoveNoMap);
  frame();
  EXPECT_EQ(o->angle[2], 0x2001);
  for (int i = 0; i < 9; ++i) frame();
  EXPECT_EQ(o->angle[2], 0);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_FALSE(o->moveFlags & kGmMoveGroundSpeed);
  frame();
  EXPECT_TRUE(o->moveFlags & kGmMoveGroundSpeed);
  EXPECT_EQ(o->speed.x, 0.0f);
  // A slope of exactly 45 degrees is kept.
  o->angle[2] = 0x2000;
  frame();
  EXPECT_TRUE(o->moveFlags & kGmMoveGroundSpeed);
}

TEST_F(EneMereonTest, SeeThroughDrawBindsTheEnvironmentToSlot0WithTheProjectionRows) {
  ASSERT_NO_FATAL_FAILURE(loadSets({10, 10, 10, 10, 10, 10}));
  GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneMereonType, 500, 500, 0, evtRec(0).param, 0);
  ASSERT_NE(o, nullptr);
  // No screen copy: no environment texture, nothing bound, the rows still set.
  qxGlobalTexturesReset();
  qxSetUserUniform(0, 9, 9, 9, 9);
  fullFrame();
  kyDrawExecute(9, 0, 0);
  EXPECT_EQ(qxGetGlobalTexture(0)->texture, nullptr);
  EXPECT_FLOAT_EQ(qxGetUserUniform(0)[0], qxGetProjection()->m[0]);
  EXPECT_FLOAT_EQ(qxGetUserUniform(3)[3], qxGetProjection()->m[15]);
  // With the copy, the texture recorded for the stage is bound to slot 0.
  ASSERT_NO_FATAL_FAILURE(uitest::screenCopyMake(64, 64, fullFrame));
  gmStageNo = 4;
  qxGlobalTexturesReset();
  fullFrame();
  kyDrawExecute(9, 0, 0);
  const QX_TEXTURE_SLOT* s = qxGetGlobalTexture(0);
  EXPECT_EQ(s->texture, kyScreenCopyOther()->texture[0]);
  // Without the see-through flag: no command.
  o->model->drawFlagsB &= ~0x4000000u;
  qxGlobalTexturesReset();
  qxSetUserUniform(0, 9, 9, 9, 9);
  fullFrame();
  kyDrawExecute(9, 0, 0);
  EXPECT_EQ(qxGetGlobalTexture(0)->texture, nullptr);
  EXPECT_FLOAT_EQ(qxGetUserUniform(0)[0], 9.0f);
}

}  // namespace
}  // namespace enetest
