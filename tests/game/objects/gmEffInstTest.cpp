// Effect and layout-animation instances: loading from archive entries, the
// effect's end, facing and time step, layout looping and the level stack,
// readiness while textures load, shared texture lists and the effect server.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "framework/kyEffect.h"
#include "framework/kyEffectParticle.h"
#include "framework/kyHeap_local.h"
#include "framework/kyModel.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmResTable.h"
#include "tests/support/harness/erResourceHarness.h"
#include "tests/support/worlds/gmTestObject.h"
#include "tests/support/writers/graphics/kyaWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/kyeWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/media/txbWriter.h"
#include "ui/dmLayout.h"

namespace gmtest {
namespace {

// These are positions in the archive that SetUp writes, so the member order there and these values
// have to change together.
enum : int32_t { kEffectEntry = 0, kNotEffectEntry = 1, kLayoutEntry = 2 };

// One object on one track whose only segment starts at frame 0 and lasts 5. The second channel
// moves the position's x from 0 to 50 over those frames. The looping test counts its draws against
// this length.
std::vector<uint8_t> layoutFile() {
  KyaSegment s{.anchor = 0, .length = 5};
  s.transform = KyaBlock{.flags = 0,
                         .channels = {KyaChannel{.length = 0, .keys = {}},
                                      KyaChannel{.length = 5,
                                                 .keys = {{.frame = 0, .kind = 1, .value = kyaPos(0, 0, 1)},
                                                          {.frame = 5, .kind = 0, .value = kyaPos(50, 0, 1)}}}}};
  KyaFile f;
  f.tracks = {s};
  f.objects = {{.track = 0}};
  return kyaWrite(f);
}

class EffInstTest : public uitest::ResourceHarness {
 protected:
  // The handlers, pools and object system are set up before the archive is prepared. The archive
  // carries one entry for each of the three cases: a playable effect, bytes that are not effect
  // data, and a layout.
  void SetUp() override {
    ResourceHarness::SetUp();
    kyModelRequestsInstall();
    kyEffectParticleKindsInstall();
    kyDataRelocateRegister("KYA", dmLayoutRelocate);
    // The looping test fills the level stack with just two pushes, so a larger stack here would
    // leave that test checking a stack that still has room.
    dmLayoutPoolsCreate(16, 16, 16, 3);
    testServicesInstall();
    gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
    gmDrawStateReset();
    kyEffectInit();
    // The life of 2 is short on purpose: the effect has to end well within the 20 draws of the
    // test that waits for its end.
    const std::vector<uint8_t> effect = kyeWrite({kyeEmitter(0, {.life = 2, .rate = 1}).child(kyeBillboardGroup(1))});
    // The archive pointer refers into these bytes, so the block is kept in the fixture until
    // TearDown clears it.
    blocks.push_back(std::make_unique<RegionBytes>(kybWrite({.members = {{.name = "FX.KYE", .data = effect},
                                                                         {.name = "NOT.KYE", .data = {0, 'K', 'Y', 'X', 0, 0, 0, 0}},
                                                                         {.name = "LAYOUT.KYA", .data = layoutFile()}}})));
    archive = blocks.back()->as<KY_ARCHIVE>();
    ASSERT_TRUE(gmKybPrepare(archive, blocks.back()->size()));
    obj = {};
  }
  // The order runs from users to storage: effects and layout first, then the objects, the handlers
  // and the pools, and last the bytes that the loaded data points into.
  void TearDown() override {
    // obj is a plain member and was not made by gmObjCreate, so killing the system's objects does
    // not reach its effect and it is released by hand.
    if (obj.effect && obj.effect->effect) kyEffectRelease(obj.effect->effect);
    kyEffectCollect();
    if (kya.layout) dmLayoutDestroy(kya.layout);
    gmObjSysKillAll();
    // The object system's task goes away only as frames run; the bound of 20 keeps a failed
    // shutdown from hanging the run.
    for (int i = 0; i < 20 && gmObjSysTask(); ++i) frame();
    gmObjServicesSet({});
    kyDrawHandlerSet(nullptr);
    kyDrawSortedHandlerSet(nullptr);
    dmLayoutPoolsFree();
    blocks.clear();
    ResourceHarness::TearDown();
  }
  // Draws inst at the origin. disp works both ways: it carries display flags such as held or
  // mirrored in, and the ended flag out.
  void drawEffect(uint32_t* disp, const uint16_t* angles = nullptr) {
    const GM_VEC3 pos{0.0f, 0.0f, 0.0f};
    gmEffInstDraw(angles, &inst, &pos, nullptr, disp);
  }

  std::vector<std::unique_ptr<RegionBytes>> blocks;
  KY_ARCHIVE* archive = nullptr;
  GM_OBJ_WORK obj{};
  GM_EFF_INST inst{};
  GM_KYA_INST kya{};
};

TEST_F(EffInstTest, DataThatIsNotEffectDataDrawsNothing) {
  // The attach still links the instance to the object when the entry is unusable; only the effect
  // and its data stay null, and drawing must cope with that.
  gmObjAttachEffect(&inst, &obj, nullptr, kNotEffectEntry, archive);
  EXPECT_EQ(obj.effect, &inst);
  EXPECT_EQ(inst.effect, nullptr);
  EXPECT_EQ(inst.effData, nullptr);
  const uint32_t before = kyDrawRingState().commandCount;
  uint32_t disp = 0;
  drawEffect(&disp);
  EXPECT_EQ(kyDrawRingState().commandCount, before);
}

TEST_F(EffInstTest, AnEndedEffectIsDroppedOnceAndTheInstanceStays) {
  // With no instance passed in, the attach allocates one and marks the object as its owner.
  gmObjAttachEffect(nullptr, &obj, nullptr, kEffectEntry, archive);
  ASSERT_NE(obj.effect, nullptr);
  EXPECT_NE(obj.flags & kGmObjOwnsEffect, 0u);
  GM_EFF_INST* e = obj.effect;
  ASSERT_NE(e->effect, nullptr);
  EXPECT_EQ(e->timeScale, 1.0f);
  int ends = 0;
  for (int i = 0; i < 20; ++i) {
    // Cleared for each draw, so an ended flag counted below was raised by that very draw and not
    // left over from the one before.
    uint32_t disp = 0;
    const GM_VEC3 pos{};
    gmEffInstDraw(nullptr, e, &pos, nullptr, &disp);
    if (disp & kGmDispEnded) ++ends;
  }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(e->effect, nullptr);
  EXPECT_EQ(obj.effect, e);
  // The effect server frees what ended.
  GS_TASK_HEAD* server = gmEffServerCreate(20);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->task->priority, 0x5000);
  frame();
  EXPECT_EQ(kyEffectPoolStats().instances, 0);
  kyTaskEnd(server->task);
  // The instance holds the slot and data pointers, so the data goes back before the instance is
  // freed. obj.effect is then cleared because TearDown would otherwise read freed memory.
  gmResGiveBack(e->effDataSlot, e->effData, true);
  kyHeapFree(e);
  obj.effect = nullptr;
}

TEST_F(EffInstTest, TheEffectFacesByTheQuarterTurnLessOne) {
  gmEffInstLoad(kEffectEntry, archive, &inst, nullptr);
  ASSERT_NE(inst.effect, nullptr);
  inst.flags = kGmEffWorld;
  // A quarter turn is 0x4000, so facing normally gives 0x3FFF. Mirroring adds half a turn: 0x3FFF
  // + 0x8000 = 0xBFFF. The facing-Z flag keeps the angle but turns about z instead of y.
  struct Case {
    uint32_t instFlags, disp;
    float x, y, z;
    QX_ANGLE turn;
  } cases[] = {{kGmEffWorld, 0, 0, 1, 0, 0x3FFF},
               {kGmEffWorld, kGmDispMirrorX, 0, 1, 0, 0xBFFF},
               {kGmEffWorld | kGmEffFacingZ, 0, 0, 0, 1, 0x3FFF}};
  for (const Case& c : cases) {
    inst.flags = c.instFlags;
    uint32_t disp = c.disp | kGmDispFrozen;
    drawEffect(&disp);
    QX_QUATERNION want;
    qxQuatFromAxisAngle(&want, c.x, c.y, c.z, c.turn);
    EXPECT_NEAR(inst.effect->rot[0], want.x, 1e-6f);
    EXPECT_NEAR(inst.effect->rot[1], want.y, 1e-6f);
    EXPECT_NEAR(inst.effect->rot[2], want.z, 1e-6f);
    EXPECT_NEAR(inst.effect->rot[3], want.w, 1e-6f);
  }
}

TEST_F(EffInstTest, EffectTimeFollowsItsScaleAndStopsWhileHeld) {
  gmEffInstLoad(kEffectEntry, archive, &inst, nullptr);
  ASSERT_NE(inst.effect, nullptr);
  kyEffectSetTimeStep(1.0f, 60);
  inst.timeScale = 0.25f;
  // The step is the object system's time step times the instance's scale: 2.0 * 0.25 = 0.5. The
  // held draw further down must add nothing to it.
  gmObjSys.timeStep = 2.0f;
  const KY_EFFECT_PARTICLE* state = inst.effect->firstLink->record->state;
  ASSERT_NE(state, nullptr);
  const float t0 = state->time;
  uint32_t disp = 0;
  drawEffect(&disp);
  EXPECT_FLOAT_EQ(state->time - t0, 0.5f);
  EXPECT_EQ(kyEffectTimeScale(), 1.0f);  // restored
  disp = kGmDispHeld;
  drawEffect(&disp);
  EXPECT_FLOAT_EQ(state->time - t0, 0.5f);
  // gmObjSys is global, so the step is put back.
  gmObjSys.timeStep = 1.0f;
}

TEST_F(EffInstTest, SharedTextureListsAreReleasedAtTheLastReference) {
  RegionBytes texArchive(kybWrite({.members = {{.name = "T.TXB", .data = txbWrite({.textures = {{.name = "A.DDS"}}})}}}));
  ASSERT_TRUE(gmKybPrepare(texArchive.as<KY_ARCHIVE>(), texArchive.size()));
  ASSERT_NE(gmResTableCreate(4), nullptr);
  GM_RES_SLOT* slot = gmResSlot(0);
  void* storage = nullptr;
  EXPECT_GE(gmResLoadTexList(slot, texArchive.as<KY_ARCHIVE>(), &storage), 0);
  ASSERT_NE(storage, nullptr);
  // The second load only raises the count: it returns -1, as there is no new request to wait for,
  // and hands out no storage.
  EXPECT_EQ(gmResLoadTexList(slot, texArchive.as<KY_ARCHIVE>(), &storage), -1);  // a reference more
  EXPECT_EQ(storage, nullptr);
  EXPECT_EQ(slot->refs & kGmResCountMask, 2);
  // Two instances stand for the two references counted above. Releasing the first only lowers the
  // count and returns -1; releasing the second returns a handle, and the poll stays 0 until that
  // release has gone through.
  GM_EFF_INST a{}, b{};
  for (GM_EFF_INST* i : {&a, &b}) {
    i->texList = static_cast<QX_TEXLIST*>(slot->data);
    i->texSlot = slot;
    i->texHandle = -1;
  }
  frame();
  EXPECT_EQ(gmEffInstTexRelease(&a), -1);
  EXPECT_EQ(slot->refs & kGmResCountMask, 1);
  EXPECT_EQ(a.texList, nullptr);
  EXPECT_GE(gmEffInstTexRelease(&b), 0);
  EXPECT_EQ(gmEffInstPoll(&b), 0);
  EXPECT_EQ(slot->data, nullptr);
  for (int i = 0; i < 4 && !gmEffInstPoll(&b); ++i) frame();
  EXPECT_EQ(gmEffInstPoll(&b), 1);
  EXPECT_EQ(b.texList, nullptr);
  EXPECT_EQ(b.texHandle, -1);
}

TEST_F(EffInstTest, TheEffectModelIsSharedAndReleasedAtTheLastReference) {
  RegionBytes file(modelWrite(modelSampleDesc()));
  ASSERT_NE(gmResTableCreate(4), nullptr);
  GM_RES_SLOT* slot = gmResSlot(1);
  gmObjAttachEffect(&inst, &obj, nullptr, kEffectEntry, archive);
  inst.effModelFile = file.data();
  EXPECT_EQ(gmResLoadEffModel(slot, file.data()), -1);  // size unknown: refused
  gmEffInstSetModel(&obj, slot, file.size());
  ASSERT_NE(inst.effModel, nullptr);
  EXPECT_EQ(inst.effModelSlot, slot);
  // This -1 means something else than the refusal above, where the size was missing; the reference
  // count of 2 tells them apart.
  EXPECT_EQ(gmResLoadEffModel(slot, file.data(), file.size()), -1);  // a reference more
  EXPECT_EQ(slot->refs & kGmResCountMask, 2);
  frame();
  // The copy carries the same slot and model, so it acts as the holder of the second reference.
  GM_EFF_INST other = inst;
  EXPECT_EQ(gmEffInstModelRelease(&other), -1);
  EXPECT_EQ(slot->refs & kGmResCountMask, 1);
  EXPECT_GE(gmEffInstModelRelease(&inst), 0);
  EXPECT_EQ(slot->data, nullptr);
  for (int i = 0; i < 4 && !gmEffInstModelReleaseDone(&inst); ++i) frame();
  EXPECT_EQ(inst.effModel, nullptr);
  EXPECT_EQ(inst.modelHandle, -1);
  // file is destroyed when the test body ends, before TearDown runs, so the fixture's instance
  // must not keep pointing to it.
  inst.effModelFile = nullptr;
}

TEST_F(EffInstTest, AKilledObjectGivesItsEffectBack) {
  gmObjDrawServicesInstall();
  // Taken after the services are installed and before the object exists, so the comparison at the
  // end covers the object, its instance and the effect.
  const int32_t heapBefore = kyHeapBlocksInUse();
  GM_OBJ_WORK* o = gmObjCreate(0x2000, 4, 0, sizeof(GM_OBJ_WORK));
  ASSERT_NE(o, nullptr);
  o->flags |= kGmObjNoCull;
  o->draw = gmObjDraw;
  gmObjAttachEffect(nullptr, o, nullptr, kEffectEntry, archive);
  ASSERT_NE(o->effect, nullptr);
  ASSERT_NE(o->effect->effect, nullptr);
  frame();
  o->flags |= kGmObjKill;
  for (int i = 0; i < 4; ++i) frame();
  kyEffectCollect();
  EXPECT_EQ(kyEffectPoolStats().instances, 0);
  EXPECT_EQ(kyHeapBlocksInUse(), heapBefore);
}

TEST_F(EffInstTest, ALoopingLayoutRestartsAndAFullStackIsNotPopped) {
  gmKyaInstInit(archive, &kya, kLayoutEntry, nullptr, 0, 0);
  ASSERT_NE(kya.layout, nullptr);
  EXPECT_EQ(gmKyaInstPoll(&kya), 1);
  EXPECT_EQ(kya.colorA[0], 255);
  EXPECT_EQ(kya.speed, 1.0f);
  int ends = 0;
  // Five draws at speed 1 cover the layout's length of 5: the end is reported once and the
  // instance's time wraps to 0. The layout's own time follows on the next draw.
  for (int i = 0; i < 5; ++i) {
    uint32_t disp = kGmDispLoop;
    gmKyaInstDraw(nullptr, nullptr, &kya, nullptr, &disp);
    if (disp & kGmDispEnded) ++ends;
  }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(kya.time, 0.0f);
  uint32_t disp = kGmDispLoop;
  gmKyaInstDraw(nullptr, nullptr, &kya, nullptr, &disp);
  EXPECT_EQ(kya.layout->time, 0.0f);  // set back to the start
  // A full level stack: nothing is pushed, so nothing of the caller's is popped.
  dmLayoutPushMatrix();
  dmLayoutPushMatrix();
  const int32_t depth = dmLayoutPoolsInfo().levelDepth;
  gmKyaInstDraw(nullptr, nullptr, &kya, nullptr, &disp);
  EXPECT_EQ(dmLayoutPoolsInfo().levelDepth, depth);
  dmLayoutPopMatrix();
  dmLayoutPopMatrix();
  // Without an entry there is no layout data.
  GM_KYA_INST none{};
  // The archive has only entries 0 to 2, so 9 finds nothing.
  gmKyaInstInit(archive, &none, 9, nullptr, 0, 0);
  EXPECT_EQ(none.flags & kGmKyaHasData, 0u);
  EXPECT_EQ(gmKyaInstPoll(&none), 0);
}

TEST_F(EffInstTest, LoadingTexturesKeepTheLayoutUnready) {
  GM_KYA_INST k{};
  gmKyaInstInit(nullptr, &k, 0, nullptr, 0, 0);
  // The flag is set by hand; no texture load is running.
  k.flags |= kGmKyaTexLoading;
  EXPECT_EQ(gmKyaInstPoll(&k), 0);
}

}  // namespace
}  // namespace gmtest
