#include "framework/gsTask.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyEffect.h"
#include "framework/kyEffectParticle.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEffInst.h"
#include "tests/support/writers/common/kybWriter.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmStageRes.h"
#include "platform/plDebug.h"
#include "tests/game/objects/gmStageTestFixture.h"

namespace gmtest {
namespace {

class EffTest : public StageDeviceTest {
 protected:
  // The common bank (and, for a zone, its zone bank) placed and loaded.
  void loadBanks(int32_t stage, int32_t zone = -1) {
    gmResStage = stage;
    place(4, stageEffectBank(stage >= 28 ? 113 : 165, stage >= 28 ? 5 : 17));
    gmEffCommonLoadStart();
    ASSERT_TRUE(until([] { return gmEffCommonLoadStep() == 1; }));
    ASSERT_EQ(gmEffCommonLoaded(), 1);
    if (zone < 0) return;
    place(5, stageEffectBank(gmEffZoneRows[zone]));
    gmEffStageSetup(zone);
    ASSERT_TRUE(until([] { return gmEffZoneLoadStep() == 1 && gmEffBossLoadPoll() == 1; }));
  }
  void releaseBanks() {
    killObjects();
    EXPECT_EQ(gmObjList(), nullptr);
    ASSERT_TRUE(until([] { return gmEffCommonReleaseStep() == 1 && gmEffZoneReleaseStep() == 1 && gmEffBossReleasePoll() == 1; }));
  }
  static GM_OBJ_WORK* target() {
    GM_OBJ_WORK* o = gmObjCreate(0x1000, 3, 0, sizeof(GM_OBJ_WORK));
    o->pos = GM_VEC3{10, 500, 0};
    return o;
  }
};

TEST_F(EffTest, CreateDefaults) {
  GM_EFF_WORK* e = gmEffCreate(16, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->obj.task->task->priority, 0x1A00);
  EXPECT_EQ(e->obj.task->task->userA, 1u << 3);
  EXPECT_EQ(e->obj.gravity, 0.1640625f);
  EXPECT_EQ(e->obj.fallSpeedMax, 15.0f);
  EXPECT_EQ(e->obj.kind, 5);
  EXPECT_EQ(e->obj.flags & 0x13u, 0x13u);
  EXPECT_EQ(e->obj.dispFlags & 0x100u, 0x100u);
  EXPECT_EQ(e->obj.moveFlags & 0x100u, 0x100u);
  EXPECT_GE(e->obj.workSize, sizeof(GM_EFF_WORK));
  EXPECT_EQ(e->obj.task->destroy, &gmGmkEffectDestroy);
}

TEST_F(EffTest, ModesOptionsAndOffsets) {
  GM_EFF_WORK* e = gmEffCreate(0, nullptr);
  const struct {
    int32_t mode;
    uint32_t flags;
  } modes[] = {{0, 0}, {1, 0x1}, {2, 0x3}};
  for (const auto& m : modes) {
    gmEffSetMode(e, m.mode, 0);
    EXPECT_EQ(e->inst.flags & 0x3u, m.flags);
  }
  EXPECT_EQ(e->obj.main, &gmObjKillAfterMotion);
  gmEffSetOffset(e, 1, 2, 3);
  EXPECT_EQ(e->inst.offset.x, -3.0f);
  EXPECT_EQ(e->inst.offset.y, -2.0f);
  EXPECT_EQ(e->inst.offset.z, 1.0f);
  gmEffSetMode(e, 1, 0x1 | 0x2 | 0x4 | 0x10 | 0x20 | 0x40);
  gmEffSetOffset(e, 1, 2, 3);
  EXPECT_EQ(e->inst.offset.x, 1.0f);
  EXPECT_EQ(e->inst.offset.y, -2.0f);
  EXPECT_EQ(e->obj.dispFlags & 0x400000u, 0x400000u);
  EXPECT_EQ(e->obj.flags & 0x400u, 0x400u);
  EXPECT_EQ(e->inst.flags & (0x8u | 0x10u), 0x18u);
  EXPECT_EQ(e->obj.dispFlags & 0x100u, 0u);
  EXPECT_EQ(e->obj.flags & 0x80000u, 0u);
  // The default main ends the effect once its motion has ended.
  e->obj.dispFlags |= 0x8;
  gmObjKillAfterMotion(&e->obj);
  EXPECT_NE(e->obj.flags & kGmObjKill, 0u);
}

TEST_F(EffTest, SpawnersNeedTheirBankAndARow) {
  EXPECT_EQ(gmEffSpawn(11, nullptr), nullptr);  // no bank loaded
  ASSERT_NO_FATAL_FAILURE(loadBanks(4));
  EXPECT_EQ(gmEffSpawn(165, nullptr), nullptr);
  EXPECT_EQ(gmEffSpawn(-1, nullptr), nullptr);
  EXPECT_EQ(gmEffSpawnZone(0, nullptr, 1), nullptr);  // zone bank not loaded
  GM_EFF_WORK* e = gmEffSpawn(29, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->mode, 2);
  EXPECT_EQ(e->options, 3);
  EXPECT_EQ(e->inst.offset.y, -15.0f);
  EXPECT_EQ(e->inst.effDataSlot, gmResSlot(29 + 45));
  EXPECT_NE(e->inst.effect, nullptr);
  EXPECT_EQ(e->obj.main2, &gmObjKillAfterMotion);
  // A row with a model of its own shows the bank's built model.
  GM_EFF_WORK* own = gmEffSpawn(5, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own->inst.effModel, nullptr);
  EXPECT_EQ(own->inst.effModelSlot, gmResSlot(377 + 5));
  EXPECT_EQ(own->inst.texSlot, gmResSlot(709 + 5));
  GM_EFF_WORK* f = gmEffSpawn(0, &e->obj);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->obj.main2, &gmEffFollowParent);
  EXPECT_EQ(f->inst.offset.z, 6.0f);  // option 0x1: (x, -y, z)
  ASSERT_NO_FATAL_FAILURE(releaseBanks());
}

// Every effect object ends by itself: one that plays ends with its records;
// one whose data has no node of a known kind, or whose bank entry is not
// effect data, has nothing that could end and ends after its time-out,
// whichever of the two main callbacks it runs.
TEST_F(EffTest, EveryEffectEndsByItself) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(4));
  place(2000, kybWrite({.members = {{.name = "NOT.KYE", .data = {0, 'K', 'Y', 'X', 0, 0, 0, 0}}}}));
  KY_ARCHIVE* notEffects = static_cast<KY_ARCHIVE*>(gmResSlot(2000)->data);
  ASSERT_TRUE(gmKybPrepare(notEffects, gmResSlot(2000)->size));
  const auto lives = [](GM_EFF_WORK* e) {
    const GM_OBJ_HANDLE h = gmObjHandle(&e->obj);
    int frames = 0;
    while (gmObjGet(h) && frames < 1000) {
      fullFrame();
      ++frames;
    }
    return frames;
  };
  constexpr int kOut = kGmEffIdleFrames;
  struct Case {
    const char* what;
    bool particleKinds;  // whether the bank's effects can play
    bool missing;        // the bank entry is not effect data
    bool follow;         // gmEffFollowParent, else gmObjKillAfterMotion
    int minFrames, maxFrames;
  };
  const Case cases[] = {
      {"plays its particles (life 10)", true, false, false, 9, 14},
      {"plays, following its parent", true, false, true, 9, 14},
      {"no node of a known kind", false, false, false, kOut, kOut + 3},
      {"no node of a known kind, following", false, false, true, kOut, kOut + 3},
      {"bank entry not effect data", false, true, false, kOut, kOut + 3},
      {"bank entry not effect data, following", false, true, true, kOut, kOut + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kyEffectParticleKindsSet(nullptr, 0);
    if (c.particleKinds) kyEffectParticleKindsInstall();
    GM_OBJ_WORK* parent = target();
    parent->flags |= kGmObjNoCull;
    GM_EFF_WORK* e = nullptr;
    if (c.missing) {
      e = gmEffCreate(0, parent);
      ASSERT_NE(e, nullptr);
      gmObjAttachEffect(&e->inst, &e->obj, nullptr, 0, notEffects);
      gmEffSetMode(e, 1, 1);
      EXPECT_EQ(e->inst.effect, nullptr);
    } else {
      e = gmEffSpawn(c.follow ? 0 : 29, parent);
      ASSERT_NE(e, nullptr);
      ASSERT_NE(e->inst.effect, nullptr);
    }
    e->obj.flags |= kGmObjNoCull;
    e->obj.main2 = c.follow ? gmEffFollowParent : gmObjKillAfterMotion;
    const int frames = lives(e);
    EXPECT_GE(frames, c.minFrames);
    EXPECT_LE(frames, c.maxFrames);
    parent->flags |= kGmObjKill;
  }
  kyEffectParticleKindsSet(nullptr, 0);
  ASSERT_NO_FATAL_FAILURE(releaseBanks());
}

// An extra effect is made whenever a stage runs and its id is in range,
// without its bank's data too: then it has no visual but keeps the row's
// mode, options and callbacks and all its caller gives it. Any other call
// makes nothing and says so in one line.
TEST_F(EffTest, ExtraEffectsAreMadeWithoutTheirData) {
  GM_OBJ_WORK* parent = target();
  GM_EFF_WORK* e = gmEffSpawnExt(kGmEffExtRows - 1, parent);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->obj.kind, kGmEffKind);
  EXPECT_EQ(gmObjGet(e->obj.parent), parent);
  EXPECT_EQ(e->mode, 1);
  EXPECT_EQ(e->options, 1);
  EXPECT_EQ(e->obj.main, &gmObjKillAfterMotion);
  EXPECT_EQ(e->obj.main2, &gmObjKillAfterMotion);
  EXPECT_EQ(e->inst.effect, nullptr);
  EXPECT_TRUE(gmEffNothingToPlay(&e->obj));
  for (int32_t id : {-1, kGmEffExtRows}) {
    plDebugCaptureBegin();
    EXPECT_EQ(gmEffSpawnExt(id, parent), nullptr);
    const std::string said = plDebugCaptureEnd();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("gmEffSpawnExt"), std::string::npos) << said;
  }
  killObjects();
}

TEST(EffWithoutStage, ExtraEffectsNeedARunningStage) {
  ASSERT_EQ(gmObjSysTask(), nullptr);
  plDebugCaptureBegin();
  EXPECT_EQ(gmEffSpawnExt(0, nullptr), nullptr);
  const std::string said = plDebugCaptureEnd();
  EXPECT_NE(said.find("no stage is running"), std::string::npos) << said;
}

// An effect with nothing to play counts game frames, not drawn ones: held
// and never drawn, it still ends after its time-out. Its motion counts as
// ended from then on, for the default callbacks and for a caller's step that
// waits on that end; steps of a caller's own that never end it hold it while its parent lives,
// and one left without a parent ends after the last bound. A stopped one has
// ended at once.
TEST_F(EffTest, EffectsWithNothingToPlayEndInGameFrames) {
  enum Steps { kDefault, kBeside, kWaitsOnEnd, kOwn };
  struct Case {
    const char* what;
    bool held, hidden;
    Steps steps;
    bool parent;
    int minFrames, maxFrames;  // maxFrames 0: still there after minFrames
  };
  const int idle = kGmEffIdleFrames, orphan = kGmEffOrphanFrames;
  const Case cases[] = {
      {"held", true, false, kDefault, false, idle, idle + 3},
      {"hidden, never drawn", false, true, kDefault, false, idle, idle + 3},
      {"a caller's step beside the default end", false, false, kBeside, true, idle, idle + 3},
      {"a caller's step that waits on the end", false, false, kWaitsOnEnd, true, idle, idle + 3},
      {"a caller's own steps, with its parent", false, false, kOwn, true, orphan + 10, 0},
      {"a caller's own steps, no parent", false, false, kOwn, false, orphan, orphan + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GM_OBJ_WORK* parent = target();
    parent->flags |= kGmObjNoCull;
    GM_OBJ_WORK* with = c.parent ? parent : nullptr;
    GM_EFF_WORK* e = gmEffSpawnExt(0, with);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(gmEffNothingToPlay(&e->obj));
    e->obj.flags |= kGmObjNoCull;
    if (c.held) e->obj.dispFlags |= kGmDispHeld;
    if (c.hidden) e->obj.dispFlags |= kGmDispHidden;
    const GM_OBJ_FUNC step = [](GM_OBJ_WORK* o) { o->word[0].i += 1; };
    if (c.steps == kBeside || c.steps == kOwn) e->obj.main2 = step;
    if (c.steps == kOwn) e->obj.main = step;
    if (c.steps == kWaitsOnEnd)
      e->obj.main = [](GM_OBJ_WORK* o) {
        if (o->dispFlags & kGmDispEnded) o->flags |= kGmObjKill;
      };
    const GM_OBJ_HANDLE h = gmObjHandle(&e->obj);
    const int limit = c.maxFrames ? c.maxFrames + 5 : c.minFrames;
    int frames = 0;
    while (gmObjGet(h) && frames < limit) {
      fullFrame();
      ++frames;
    }
    if (c.maxFrames) {
      EXPECT_GE(frames, c.minFrames);
      EXPECT_LE(frames, c.maxFrames);
    } else {
      EXPECT_NE(gmObjGet(h), nullptr);
    }
    killObjects();
  }
  GM_EFF_WORK* e = gmEffSpawnExt(0, nullptr);
  ASSERT_NE(e, nullptr);
  gmObjEffectStop(&e->obj);
  EXPECT_NE(e->obj.dispFlags & kGmDispEnded, 0u);
  killObjects();
}

TEST_F(EffTest, DefeatEffectByWater) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(4, 0));
  GM_OBJ_WORK* o = target();
  GM_EFF_WORK* e = gmEffSpawnDefeat(o, 0, 0);  // no water
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->inst.effDataSlot, gmResSlot(11 + 45));
  gmStageWaterLevel = 600;  // above the water
  e = gmEffSpawnDefeat(o, 0, 0);
  EXPECT_EQ(e->inst.effDataSlot, gmResSlot(11 + 45));
  gmStageWaterLevel = 100;  // under it: zone 0's row 29
  e = gmEffSpawnDefeat(o, 0, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->inst.effDataSlot, gmResSlot(877 + 29));
  EXPECT_EQ(e->obj.pos.x, 10.0f);
  ASSERT_NO_FATAL_FAILURE(releaseBanks());
}

// The fixed spawners: which effect each makes and where it stands.
TEST_F(EffTest, FixedSpawnersPlaceTheirEffect) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(4));
  const float savedDepth = gmStageObjectDepth;
  gmStageObjectDepth = -37.0f;
  GM_OBJ_WORK* o = target();  // at (10, 500, 0)
  o->flags |= kGmObjNoPause;
  struct Case {
    const char* name;
    GM_EFF_WORK* (*spawn)(GM_OBJ_WORK*);
    int32_t id;
    GM_VEC3 pos;
    bool noPause;  // the object's flag 0x20 copied
  };
  const Case cases[] = {
      {"53 at a point", [](GM_OBJ_WORK*) { return gmEffSpawn53At(-4.0f, 7.0f); }, 53, {-4, 7, -37}, false},
      {"53 at a point and depth", [](GM_OBJ_WORK*) { return gmEffSpawn53AtXYZ(-4.0f, 7.0f, 9.0f); }, 53, {-4, 7, 9},
       false},
      {"41 on an object", [](GM_OBJ_WORK* on) { return gmEffSpawn41On(on, 3.0f, -6.0f); }, 41, {13, 494, -37}, true},
      {"the defeat, dry", [](GM_OBJ_WORK* on) { return gmEffSpawnDefeat(on, -2.0f, 8.0f); }, 11, {8, 508, -37},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_EFF_WORK* e = c.spawn(o);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->inst.effDataSlot, gmResSlot(c.id + 45));
    EXPECT_EQ(e->obj.pos.x, c.pos.x);
    EXPECT_EQ(e->obj.pos.y, c.pos.y);
    EXPECT_EQ(e->obj.pos.z, c.pos.z);
    EXPECT_EQ(gmObjGet(e->obj.parent), nullptr) << "left where it was made";
    EXPECT_EQ((e->obj.flags & kGmObjNoPause) != 0, c.noPause);
  }
  // 80 follows the object, 16 nearer than asked (its row takes offsets as
  // (x, -y, z)).
  GM_EFF_WORK* e = gmEffSpawnOn80(o, 3.0f, 4.0f, 5.0f);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->inst.effDataSlot, gmResSlot(80 + 45));
  EXPECT_EQ(gmObjGet(e->obj.parent), o);
  EXPECT_EQ(e->inst.offset.x, 3.0f);
  EXPECT_EQ(e->inst.offset.y, -4.0f);
  EXPECT_EQ(e->inst.offset.z, 21.0f);
  gmStageObjectDepth = savedDepth;
  ASSERT_NO_FATAL_FAILURE(releaseBanks());
}

// Under water (the point 48 above the object's y + dy lies below the level)
// the zones 0, 1 and 8 have a defeat effect of their own; every other zone,
// and a point at the level, the common 11.
TEST_F(EffTest, DefeatEffectUnderWaterByZone) {
  struct Case {
    int32_t zone, level;
    float dy;
    int32_t slot;
  };
  const Case cases[] = {
      {1, 452, 0, 45 + 11},             // 500 - 48 = 452: at the level, dry
      {1, 451, 0, 877 + 85 + 21},       // one below it
      {1, 452, 1, 877 + 85 + 21},       // moved down by dy
      {8, 300, 0, 877 + 285 + 1},
      {2, 300, 0, 45 + 11},             // no effect of its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zone " << c.zone << " level " << c.level << " dy " << c.dy);
    ASSERT_NO_FATAL_FAILURE(loadBanks(4, c.zone));
    gmStageWaterLevel = c.level;
    GM_EFF_WORK* e = gmEffSpawnDefeat(target(), 0.0f, c.dy);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->inst.effDataSlot, gmResSlot(c.slot));
    EXPECT_EQ(e->obj.pos.y, 500.0f + c.dy);
    gmStageWaterLevel = kGmNoWater;
    ASSERT_NO_FATAL_FAILURE(releaseBanks());
  }
}

TEST_F(EffTest, ZoneSlotColumns) {
  const struct {
    int32_t zone, index, slot;
  } cases[] = {{0, 29, 906}, {1, 21, 877 + 85 + 21}, {8, 1, 877 + 285 + 1}, {9, 3, 877 + 339 + 3}};
  for (const auto& c : cases) EXPECT_EQ(gmEffZoneDataSlot(c.zone, c.index), c.slot);
  EXPECT_NE(gmEffZoneRow(0, 85), nullptr);
  EXPECT_EQ(gmEffZoneRow(0, 86), nullptr);
  EXPECT_EQ(gmEffZoneRow(9, 4), nullptr);
}

TEST_F(EffTest, LoadStepWaitsForTheRequestsInFlight) {
  gmResStage = 4;
  place(4, stageEffectBank(165));
  while (kyRenderRequestsPending() < 400) kyRenderRequest(17, nullptr, 0);
  gmEffCommonLoadStart();
  EXPECT_EQ(gmEffCommonLoadStep(), 0);
  EXPECT_EQ(gmEffCommonLoadStep(), 0);
  EXPECT_EQ(gmEffCommonLoaded(), 0);
  fullFrame();
  ASSERT_TRUE(until([] { return gmEffCommonLoadStep() == 1; }));
  EXPECT_EQ(gmEffCommonLoaded(), 1);
  ASSERT_NO_FATAL_FAILURE(releaseBanks());
}

TEST_F(EffTest, HitMasks) {
  GM_OBJ_WORK* o = target();
  const uint16_t attack[2] = {0x11, 0x22}, guard[2] = {0x33, 0x44};
  gmObjSetHitMasks(o, attack, guard, 0x5);
  ASSERT_EQ(o->boxCount, 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(o->boxes[i].group, 2);
    EXPECT_EQ(o->boxes[i].hitGroups, 0x5);
    EXPECT_EQ(o->boxes[i].strength, 2);
    EXPECT_EQ(o->boxes[i].resistance, 1);
    EXPECT_EQ(o->boxes[i].owner, o);
    EXPECT_EQ(o->boxes[i].attackMask, attack[i]);
    EXPECT_EQ(o->boxes[i].guardMask, guard[i]);
    EXPECT_EQ(o->boxes[i].flags & 0x4u, 0u);
  }
  EXPECT_NE(o->boxes[0].onDefence, nullptr);
  EXPECT_NE(o->boxes[1].onAttack, nullptr);
  EXPECT_EQ(o->boxes[0].onAttack, nullptr);
}

TEST_F(EffTest, WaterLine) {
  const GM_VEC3 p{5, 0, 0};
  gmResStage = 4;
  EXPECT_EQ(gmEffWaterLine(&p), nullptr);  // no water
  gmStageWaterLevel = 100;
  gmResStage = 28;
  EXPECT_EQ(gmEffWaterLine(&p), nullptr);
  gmResStage = 4;
  GM_EFF_WORK* e = gmEffWaterLine(&p);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->obj.pos.y, 100.0f);
  EXPECT_EQ(e->obj.timer, 360.0f);
}

}  // namespace
}  // namespace gmtest
