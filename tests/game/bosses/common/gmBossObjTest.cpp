// The bosses' shared object routines: the part smoke, the child release,
// the touch report and the white flash object.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/gsTask.h"
#include "framework/kyEffect.h"
#include "game/bosses/common/gmBossFlash.h"
#include "game/bosses/common/gmBossObj.h"
#include "game/bosses/common/gmFadeObject.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmStageObj.h"
#include "platform/plCallLog.h"
#include "tests/game/objects/gmStageTestFixture.h"
#include "tests/support/writers/graphics/kyeWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/media/txbWriter.h"

namespace gmtest {
namespace {

class BossObjTest : public StageDeviceTest {};

// A common bank (165 effects, the shared textures, 17 models of their own)
// whose effects emit: an emitter over a billboard group.
std::vector<uint8_t> emittingBank() {
  KybArchive a;
  for (int32_t i = 0; i < 165; ++i) {
    a.members.push_back(
        {.name = "EFF.KYE", .data = kyeWrite({kyeEmitter(0, {.rate = 1}).child(kyeBillboardGroup(3.0f))})});
  }
  const std::vector<uint8_t> bundle = kybWrite({.members = {{.name = "S.TXB", .data = txbWrite({})}}});
  a.members.push_back({.name = "SHARED.KYB", .data = bundle});
  ModelFileDesc model = modelSampleDesc();
  model.textures.reset();
  for (int32_t i = 0; i < 17; ++i) {
    a.members.push_back({.name = "OWN.QZ", .data = modelWrite(model)});
    a.members.push_back({.name = "OWN.KYB", .data = bundle});
  }
  return kybWrite(a);
}

// The live emitters of an effect.
int liveEmitters(const KY_EFFECT* e) {
  int n = 0;
  for (const KY_EFFECT_LINK* l = e ? e->firstLink : nullptr; l; l = l->next) {
    if (l->record && !(l->record->flags & KY_EMITTER_DEAD)) ++n;
  }
  return n;
}

TEST_F(BossObjTest, PartSmokeRisesAndStopsWhenTheBitClears) {
  place(4, emittingBank());
  gmEffCommonLoadStart();
  ASSERT_TRUE(until([] { return gmEffCommonLoadStep() == 1; }));
  GM_OBJ_WORK* part = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  ASSERT_NE(part, nullptr);
  GM_EFF_WORK* smoke = gmBossPartSmoke(part);
  ASSERT_NE(smoke, nullptr);
  EXPECT_EQ(gmObjGet(smoke->obj.parent), part);
  EXPECT_EQ(smoke->inst.offset.y, gmEffCommonRow(kGmBossSmokeEffect)->offset[1] + 32.0f);
  EXPECT_EQ(smoke->obj.main2, gmBossPartSmokeMain);
  EXPECT_NE(gmBossEvents(part) & kGmBossEventSmoke, 0u);
  KY_EFFECT* effect = smoke->inst.effect;
  ASSERT_NE(effect, nullptr);
  ASSERT_GT(liveEmitters(effect), 0);
  // While the bit stays set the smoke emits; clearing it stops the emission.
  gmBossPartSmokeMain(&smoke->obj);
  EXPECT_GT(liveEmitters(effect), 0);
  EXPECT_EQ(smoke->obj.flags & kGmObjKill, 0u);
  gmBossEvents(part) &= ~kGmBossEventSmoke;
  gmBossPartSmokeMain(&smoke->obj);
  EXPECT_EQ(liveEmitters(effect), 0);
  EXPECT_EQ(smoke->obj.flags & kGmObjKill, 0u);  // it stays until its motion ends
  smoke->obj.dispFlags |= kGmDispEnded;
  gmBossPartSmokeMain(&smoke->obj);
  EXPECT_NE(smoke->obj.flags & kGmObjKill, 0u);
  killObjects();
  ASSERT_TRUE(until([] { return gmEffCommonReleaseStep() == 1; }));
}

TEST_F(BossObjTest, ChildReleaseCountsDownAndUnlinks) {
  GM_OBJ_WORK* stage = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  GM_EVT_REC rec{7, 8, 60, 0, {}, 0};
  GM_STAGE_OBJ_WORK* placed = gmStageObjCreate(&rec, 0.0f, 0.0f, 0, 0x1500);
  ASSERT_TRUE(stage && placed);
  GM_OBJ_WORK* child = &placed->obj;
  child->flags |= kGmObjNoCull;
  gmBossChildCount(stage) = 2;
  child->owner = gmObjHandle(stage);
  child->task->destroy = gmBossChildRelease;
  child->flags |= kGmObjKill;
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(gmBossChildCount(stage), 1);
  EXPECT_EQ(rec.x, 7);  // the placed-object release gave the record back
  // Without an owner only the release runs.
  GM_OBJ_WORK* orphan = &gmStageObjCreate(nullptr, 0.0f, 0.0f, 0, 0x1500)->obj;
  orphan->flags |= kGmObjNoCull;
  orphan->task->destroy = gmBossChildRelease;
  orphan->flags |= kGmObjKill;
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(gmBossChildCount(stage), 1);
}

TEST_F(BossObjTest, TouchSetsTheParentsStatusBit) {
  GM_OBJ_WORK* body = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  GM_OBJ_WORK* part = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  part->parent = gmObjHandle(body);
  GM_HIT_BOX box{}, other{};
  box.owner = part;
  gmBossStatus(body) = 0x5;
  gmBossPartOnTouch(&box, &other);
  EXPECT_EQ(gmBossStatus(body), 0x10000005u);
  GM_HIT_BOX loose{};
  gmBossPartOnTouch(&loose, &other);  // no owner: nothing
  part->parent = GM_OBJ_HANDLE{};
  gmBossPartOnTouch(&box, &other);  // no parent: nothing
  EXPECT_EQ(gmBossStatus(body), 0x10000005u);
}

TEST_F(BossObjTest, WhiteFlashKillsItsFadeAndItself) {
  GM_OBJ_WORK* flash = gmBossWhiteFlash();
  ASSERT_NE(flash, nullptr);
  EXPECT_EQ(flash->dispFlags & 0x1020u, 0x1020u);
  EXPECT_NE(flash->flags & kGmObjNoCull, 0u);
  // Two objects: the flash and its first fade.
  int objects = 0;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) ++objects;
  EXPECT_EQ(objects, 2);
  const GM_OBJ_HANDLE h = gmObjHandle(flash);
  // 4 frames white, 5 held, 30 clearing, then done: gone within 45 frames,
  // with every fade object it made.
  int frames = 0;
  while (gmObjGet(h) && frames < 60) {
    frame();
    ++frames;
  }
  EXPECT_GE(frames, 40);
  EXPECT_LE(frames, 45);
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(gmObjList(), nullptr);
}

}  // namespace
}  // namespace gmtest
