// The enemies' extended effects in play: a stage loaded by the real loader,
// its enemies placed from the layout's object layer, the players standing or
// moving on pad input. The shots, blasts and breaths are effect objects of
// the extra bank; with the table's neutral rows they have no visual, and
// still travel, hurt and end.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "framework/kyTask.h"
#include "game/gimmicks/course/gmGmkPlayerStart.h"
#include "game/enemies/gmEne.h"
#include "game/enemies/gmEneAzara.h"
#include "game/enemies/gmEneDawson.h"
#include "game/enemies/gmEneKokekko.h"
#include "game/enemies/gmEneScara.h"
#include "game/gimmicks/wiring/gmGmkTypes.h"
#include "game/manager/scenery/gmMapPieces.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjTypeTable.h"
#include "tests/game/player/gmPlyStageFixture.h"
#include "tests/support/writers/stages/evtLayerWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"

namespace gmtest {
namespace {

constexpr int kEffFloorY = 704;
constexpr float kEffStandY = float(kEffFloorY - 14);

struct EffPlaced {
  uint16_t type;
  int x, y;
  uint16_t flags = 0;
  std::vector<uint8_t> param = {0, 0, 0, 0};
};

class EneEffStageTest : public PlyStageTest {
 protected:
  void SetUp() override {
    // The program's task pool: the players' start puts the camera where the
    // run is, and everything in view there is made as the stage starts.
    savedPool_ = uitest::gHarnessPoolTasks;
    uitest::gHarnessPoolTasks = 512;
    PlyStageTest::SetUp();
    gmMapStageClientInstall();
    gmEvtStageClientInstall();
    gmEneTypesRegister();
    gmGmkTypesRegister();
  }
  void TearDown() override {
    if (started) stageEnd();
    gmStageClientsReset();
    gmObjTypeReset();
    PlyStageTest::TearDown();
    uitest::gHarnessPoolTasks = savedPool_;
  }
  uint32_t savedPool_ = 0;

  // The stage's files: a floor at kEffFloorY under the whole map, the
  // objects in object layer 1, every model archive with four models and
  // each given motion slot's archive with clips of the given lengths; then
  // the game start with the players standing at x.
  // slotFiles: further enemy archives by resource slot, in place of the
  // plain ones.
  void start(int32_t stage, const std::vector<EffPlaced>& placed, const std::map<int32_t, std::vector<float>>& clips,
             float x, const std::map<int32_t, std::vector<uint8_t>>& slotFiles = {}) {
    const uint16_t chars[2] = {0, 1};
    GM_LOAD_LIST parts[kGmLoadParts];
    gmLoadListOrder(stage, chars, 1, false, parts);
    std::string layout, attrs;
    std::map<int32_t, std::string> slotPath;
    for (const GM_LOAD_LIST& l : parts) {
      for (int32_t i = 0; i < l.count; ++i) {
        const GM_LOAD_DESC& d = l.desc[i];
        if (d.onLoaded == gmLoadOnMap && d.param == 0) layout = d.path;
        if (d.onLoaded == gmLoadOnMap && d.param == 3) attrs = d.path;
        if (d.onLoaded == gmLoadOnEnemyModel) slotPath[d.param] = d.path;
      }
    }
    ASSERT_FALSE(layout.empty() || attrs.empty());
    collfix::Map m(40, 20);
    const uint16_t solid = collfix::blockRef(m.add(collfix::blockFull()));
    for (int layer = 0; layer < 2; ++layer) m.fill(layer, 0, kEffFloorY / 64, 39, 19, solid);
    EvtLayerDesc objects{.w = 10, .h = 5};
    // The player start, where the players are put (stand height plus the
    // stage's lift).
    const int32_t sx = int32_t(x), sy = int32_t(kEffStandY + gmGmkPlayerStartLift(stage));
    objects.blocks[uint32_t(sx / 256 + (sy / 256) * 10)].push_back(
        evtObjEntry(uint8_t(sx % 256), uint8_t(sy % 256), kGmGmkPlayerStartType, kGmEvtPlayerStartActive));
    for (const EffPlaced& p : placed) {
      objects.blocks[uint32_t(p.x / 256 + (p.y / 256) * 10)].push_back(
          evtObjEntry(uint8_t(p.x % 256), uint8_t(p.y % 256), p.type, p.flags, p.param));
    }
    collfix::LayoutDesc d;
    d.placement[1] = evtLayerWrite(objects);
    StageFixtureOptions o;
    o.files[layout] = collfix::layoutArchive(m, d);
    o.files[attrs] = collfix::attrArchive(m);
    o.modelFlags = {0, 0, 0, 0};
    for (const auto& [slot, lengths] : clips) {
      ASSERT_TRUE(slotPath.count(slot)) << slot;
      KybArchive motions;
      for (size_t i = 0; i < lengths.size(); ++i) {
        motions.members.push_back({.name = "CLIP" + std::to_string(i),
                                   .data = modelWrite({.chunks = {motionChunk(MotionDesc{.start = 0, .end = lengths[i]})}})});
      }
      o.files[slotPath[slot]] = kybWrite(motions);
    }
    for (const auto& [slot, bytes] : slotFiles) {
      ASSERT_TRUE(slotPath.count(slot)) << slot;
      o.files[slotPath[slot]] = bytes;
    }
    kyPadInit(kyPads, kKyPadCount);
    gmStageNo = stage;
    gmCampaignValue[0] = 0;
    gmCampaignValue[1] = 1;
    gmStartValue[0] = 0;
    gmStartValue[1] = 1;
    gmPlyStartPosition = GM_VEC3{x, kEffStandY, 0.0f};
    stageFixtureWrite(data.root, stageLoadPaths(stage, 0, 1), o);
    gmGameStart();
    started = true;
    ASSERT_TRUE(runUntilStarted());
  }
  void end() {
    stageEnd();
    started = false;
  }

  // A model archive of four models whose node `node` sits at the root.
  static std::vector<uint8_t> modelsWithNode(int16_t node) {
    ModelFileDesc d = modelSampleDesc();
    d.textures.reset();
    while (int16_t(d.object->nodes.size()) <= node) d.object->nodes.push_back({.parent = 0});
    modelLinkTree(d.object->nodes);
    KybArchive a;
    for (int i = 0; i < 4; ++i) a.members.push_back({.name = "M" + std::to_string(i) + ".QZ", .data = modelWrite(d)});
    return kybWrite(a);
  }

  // The live effect objects with an active attack box.
  static std::vector<GM_OBJ_WORK*> armedEffects() {
    std::vector<GM_OBJ_WORK*> out;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      if (o->kind != kGmEffKind || !o->boxes || o->boxCount < 2) continue;
      if ((o->boxes[1].flags & kGmHitActive) && o->boxes[1].attackMask) out.push_back(o);
    }
    return out;
  }
  static int liveEffects() {
    int n = 0;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) n += o->kind == kGmEffKind;
    return n;
  }

  bool started = false;
};

// A turret's shot leaves it, travels along the floor and hurts the lead
// standing still in its line; nothing else reaches the lead.
TEST_F(EneEffStageTest, ShotsTravelAndHurtAPlayerInTheirLine) {
  struct Case {
    const char* name;
    int32_t stage;
    EffPlaced enemy;
    int32_t motionSlot;
    std::vector<float> clips;
    float leadX;
  } cases[] = {
      // Facing left, firing every 40 frames after 4.
      {"Kokekko", 12, {kGmEneKokekkoType, 1400, int(kEffStandY), 0, {10, 1, 0, 0}}, kGmEneKokekkoMotionSlot,
       {10, 10, 10, 10, 10, 10}, 1240.0f},
      // Stand-alone, facing right: arms and fires at a player in its search box.
      {"Dawson", 12, {kGmEneDawsonType, 1400, int(kEffStandY), 0x3}, kGmEneDawsonMotionSlot,
       std::vector<float>(16, 10.0f), 1490.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(start(c.stage, {c.enemy}, {{c.motionSlot, c.clips}}, c.leadX));
    GM_PLY_WORK* p0 = nullptr;
    GM_PLY_WORK* p1 = nullptr;
    ASSERT_TRUE(bothPlayers(p0, p1));
    gmRingCount = 10;
    GM_OBJ_HANDLE shot{};
    float shotStartX = 0.0f, shotLastX = 0.0f;
    bool hurt = false;
    for (int f = 0; f < 600 && !hurt; ++f) {
      padFrame(PlPadState{});
      if (!gmObjGet(shot)) {
        const std::vector<GM_OBJ_WORK*> armed = armedEffects();
        if (!armed.empty()) {
          shot = gmObjHandle(armed[0]);
          shotStartX = shotLastX = armed[0]->pos.x;
        }
      } else {
        shotLastX = gmObjGet(shot)->pos.x;
      }
      hurt = p0->state == 22;
    }
    EXPECT_TRUE(gmObjGet(shot) || shotLastX != 0.0f) << "no shot was made";
    EXPECT_GT(std::abs(shotLastX - shotStartX), 16.0f) << "the shot did not travel";
    EXPECT_TRUE(hurt) << "the lead was not hurt";
    end();
  }
}

// A Scara let out of its nest with no run time blinks and blows up where it
// stands: the blast hurts for its 30 frames, takes part in no hit after
// them, and then ends.
TEST_F(EneEffStageTest, ScaraBlastHurtsForItsThirtyFrames) {
  ASSERT_NO_FATAL_FAILURE(start(8, {{kGmEneScaraNestType, 1500, int(kEffStandY), 0, {0, 0, 0, 0}}},
                                {{kGmEneScaraMotionSlot, {10, 10, 20, 20, 10, 10, 30, 30, 20}}}, 1470.0f));
  GM_PLY_WORK* p0 = nullptr;
  GM_PLY_WORK* p1 = nullptr;
  ASSERT_TRUE(bothPlayers(p0, p1));
  gmRingCount = 10;
  GM_OBJ_HANDLE blast{};
  int armedFrames = 0, framesAfter = 0;
  bool hurtWhileArmed = false, seen = false;
  for (int f = 0; f < 1500 && framesAfter < 400; ++f) {
    PlPadState pad{};
    if (!seen && f % 60 < 8) pad.buttons = 0x8;  // steps toward the nest until it opens
    padFrame(pad);
    if (!seen) {
      for (GM_OBJ_WORK* e : armedEffects()) {
        if (e->boxes[1].attackMask == 6 && !gmObjGet(e->parent)) {
          blast = gmObjHandle(e);
          seen = true;
        }
      }
    }
    GM_OBJ_WORK* b = gmObjGet(blast);
    if (b && !(b->flags & kGmObjDefeated)) {
      ++armedFrames;
      hurtWhileArmed |= p0->state == 22 || p1->state == 22;
    } else if (seen) {
      ++framesAfter;
    }
    if (seen && !b) break;
  }
  ASSERT_TRUE(seen) << "no blast was made";
  EXPECT_EQ(armedFrames, 30);
  EXPECT_TRUE(hurtWhileArmed);
  EXPECT_EQ(gmObjGet(blast), nullptr) << "the blast did not end";
  end();
}

// The lead walks into the trigger of slot 1; the Azara of that slot,
// hovering beside the frozen water of the slot, breathes on it where it is.
// The breath hurts no player (the lead stands in it), arms when the Azara
// sets its bit again, strikes the water, which wells up, and then ends.
TEST_F(EneEffStageTest, AzaraBreathArmsStrikesTheWaterAndEnds) {
  constexpr uint16_t kSlot1 = 0x10;
  ASSERT_NO_FATAL_FAILURE(start(6,
                                {{kGmEneAzaraTriggerType, 1400, int(kEffStandY), kSlot1, {0, uint8_t(-64), 48, 96}},
                                 {kGmEneAzaraType, 1480, int(kEffStandY) - 60, kSlot1, {0, 0, 0, 0}},
                                 {kGmEneFrozenWaterType, 1460, int(kEffStandY), kSlot1, {0, 0, 40, 0}}},
                                {{kGmEneAzaraMotionSlot, {10, 10, 20, 20, 10, 10, 60, 60}}}, 1240.0f,
                                {{kGmEneAzaraMotionSlot - 2, modelsWithNode(26)}}));
  GM_PLY_WORK* p0 = nullptr;
  GM_PLY_WORK* p1 = nullptr;
  ASSERT_TRUE(bothPlayers(p0, p1));
  gmRingCount = 10;
  GM_OBJ_HANDLE breath{};
  GM_OBJ_HANDLE water{};
  const GM_EVT_REC* waterRec = nullptr;
  int madeAt = -1, armedAt = -1, endedAt = -1, struckAt = -1;
  float leadX = 0.0f;
  bool hurt = false;
  for (int f = 0; f < 900 && endedAt < 0; ++f) {
    PlPadState pad{};
    if (madeAt < 0 && p0->obj.pos.x < 1420.0f) pad.buttons = 0x8;  // right, into the trigger
    padFrame(pad);
    GM_OBJ_WORK* a = gmObjGet(gmEneAzaraSlots[1].azara);
    if (!waterRec) {
      for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
        if (o->kind == kGmObjKindOther && gmStageObj(o)->rec && gmStageObj(o)->rec->type == kGmEneFrozenWaterType) {
          water = gmObjHandle(o);
          waterRec = gmStageObj(o)->rec;
        }
      }
    }
    if (madeAt < 0 && a) {
      for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
        if (o->kind == kGmEffKind && o->parent == gmObjHandle(a) && o->word[0].u == kGmEneAzaraStopBreath) {
          breath = gmObjHandle(o);
          madeAt = f;
        }
      }
    }
    GM_OBJ_WORK* b = gmObjGet(breath);
    if (b && armedAt < 0 && (b->boxes[1].attackMask & 0x4)) armedAt = f;
    if (madeAt >= 0 && !b) endedAt = f;
    if (gmObjGet(water) && struckAt < 0 && gmObjGet(water)->main2) struckAt = f;
    if (b && armedAt == f) leadX = p0->obj.pos.x;
    hurt |= p0->state == 22 && (madeAt < 0 || endedAt < 0);
  }
  ASSERT_GE(madeAt, 0) << "no breath was made";
  EXPECT_GE(armedAt - madeAt, 30) << "armed before the Azara set its bit";
  ASSERT_GE(armedAt, 0) << "the breath was never armed";
  EXPECT_GE(endedAt, armedAt) << "the breath did not end";
  ASSERT_NE(waterRec, nullptr) << "no frozen water was placed";
  EXPECT_GE(struckAt, armedAt) << "the water was struck by the armed breath only";
  EXPECT_FALSE(hurt) << "the breath hurt the lead";
  EXPECT_NEAR(leadX, 1460.0f, 44.0f) << "the lead was not under the breath";
  // The struck water wells up and freezes into a ball (its record's frozen
  // marker, byte 11).
  const auto frozen = [&] { return reinterpret_cast<const uint8_t*>(waterRec)[11] == 1; };
  for (int f = 0; f < 400 && !frozen(); ++f) padFrame(PlPadState{});
  EXPECT_TRUE(frozen()) << "the water did not freeze";
  end();
}

// Every enemy kind placed along a stage, the lead running back and forth
// and jumping for 10 000 frames (hits cost rings, never the run): effects
// come and go, their number in the last stretch is no more than at the
// busiest second of the first half, and the task pool never fills.
TEST_F(EneEffStageTest, ALongRunWithEveryKindPilesNoEffectsUp) {
  std::vector<EffPlaced> placed;
  std::vector<uint16_t> types;
  for (uint16_t t = 0; t <= 15; ++t) types.push_back(t);
  for (uint16_t t = 330; t <= 334; ++t) types.push_back(t);
  for (uint16_t t = 380; t <= 402; ++t) types.push_back(t);
  for (uint16_t t : {628, 637, 640}) types.push_back(t);
  for (uint16_t t = 730; t <= 736; ++t) types.push_back(t);
  for (size_t i = 0; i < types.size(); ++i) {
    placed.push_back({types[i], int(560 + (i * 1480) / types.size()), int(kEffStandY) - int(i % 3) * 40,
                      uint16_t(i & 1), {4, 1, 2, 2}});
  }
  ASSERT_NO_FATAL_FAILURE(start(12, placed, {{kGmEneKokekkoMotionSlot, std::vector<float>(6, 10.0f)},
                                            {kGmEneDawsonMotionSlot, std::vector<float>(16, 10.0f)}},
                                1200.0f));
  constexpr int kFrames = 10000;
  constexpr int kSecond = 60;
  std::vector<int> perSecond(kFrames / kSecond + 1, 0);
  int32_t poolPeak = 0;
  for (int f = 0; f < kFrames; ++f) {
    PlPadState pad{};
    if ((f / 120) % 2 == 0) pad.buttons = 0x8;  // right
    if ((f / 120) % 2 == 1) pad.leftX = -30000;
    if (f % 90 == 10) pad.buttons |= 0x1000;  // jump
    gmRingCount = std::max<int32_t>(gmRingCount, 20);
    for (int k = 0; k < 2; ++k) {
      GM_PLY_WORK* p = gmPlyOfSlot(k);
      if (p && (p->obj.pos.y > float(kEffFloorY) || (p->obj.flags & kGmObjDefeated))) revive(p, 1200.0f, 600.0f);
    }
    padFrame(pad);
    int& n = perSecond[size_t(f / kSecond)];
    n = std::max(n, liveEffects());
    poolPeak = std::max(poolPeak, kyDefaultTaskManager->inUse);
    ASSERT_LT(kyDefaultTaskManager->inUse, int32_t(kyDefaultTaskManager->count)) << "frame " << f;
  }
  const int half = kFrames / 2 / kSecond;
  const int busiestFirstHalf = *std::max_element(perSecond.begin(), perSecond.begin() + half);
  const int lastStretch = *std::max_element(perSecond.end() - 1000 / kSecond, perSecond.end());
  EXPECT_GT(busiestFirstHalf, 0) << "no effect was made";
  EXPECT_LE(lastStretch, busiestFirstHalf);
  EXPECT_LE(liveEffects(), busiestFirstHalf);
  RecordProperty("pool_peak", poolPeak);
  end();
}

}  // namespace
}  // namespace gmtest
