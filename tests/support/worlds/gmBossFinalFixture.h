// The final boss's test world: stage 17 on the boss test world
// (tests/support/worlds/gmBossWorld.h) with the final boss spawned through the type
// table, its parts (each writes the events it takes to the call log as
// "gmBossFinal <key> event <e>") reached through the controller's map, the
// two players at rest with their own steps off, live rings of the ring
// manager and a far-scenery object in the area hide list.
//
// Geometry: the players stand at x 1500 and 1476 on the floor
// (gmktest::kGmkStandY); the boss is placed 600 above them at x 1600 with
// its trigger and camera-limit bytes +10 (640 below its place), so both
// lines lie 40 below the players' feet: the intro starts as soon as player
// 1 is in state 101 or 54.
#pragma once
#include <string>
#include <vector>

#include "game/bosses/final/gmBossFinal.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/objects/gmEff.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmRand.h"
#include "platform/plCallLog.h"
#include "tests/support/writers/stages/bossArchiveWriter.h"
#include "tests/support/worlds/gmBossWorld.h"

namespace bosstest {

inline constexpr float kFinalX = 1600.0f;
inline constexpr float kFinalY = gmktest::kGmkStandY - 600.0f;
inline constexpr int8_t kFinalLineByte = 10;  // x 64 = 640 below the boss

// The final boss's data as stage 17's boss archive: 34 models (the body,
// model 0, with its nodes 1 and 54 placed and nodes up to 60; the core,
// model 17, with node 2 placed; the others plain: figure 16, shield 18,
// segments 1-3, overlays 7-15, debris 19-28, rims 29, 31, 33), and the
// banks the stage binds: entry 2 the segments' looks (slot 1937, nine
// animations of 30 frames), 3 the figure's motions (1933), 4 the core's
// (1934), 5 the body's (1935), 6 the rims' look (1938), 7 the body's
// material animation (102 frames, so that it passes frames 40 and 101) and
// the shield's (1939), 8 slot 1936.
inline std::vector<uint8_t> finalBossArchive() {
  std::vector<std::vector<uint8_t>> models;
  for (int i = 0; i < 34; ++i) {
    if (i == 0) {
      models.push_back(bossModelFile(61, {{.id = 1, .parent = -1, .at = {0, 40, 0}},
                                          {.id = 54, .parent = -1, .at = {0, 20, 0}}}));
    } else if (i == 17) {
      models.push_back(bossModelFile(3, {{.id = 2, .parent = -1, .at = {0, 10, 0}}}));
    } else {
      models.push_back(bossModelFile(3));
    }
  }
  return bossArchive(bossModelArchive(models),
                     {bossTexAnimBank(std::vector<float>(9, 30.0f)), bossMotionBank(std::vector<float>(11, 60.0f)),
                      bossMotionBank({30.0f, 30.0f}), bossMotionBank(std::vector<float>(8, 60.0f)),
                      bossTexAnimBank({20.0f}), bossTexAnimBank({102.0f, 30.0f}), bossMotionBank({30.0f})});
}

class FinalWorld : public BossWorld {
 public:
  // The machine is some seventy objects (two bosses about 140): the pool of
  // the program, 512 tasks, as a busy stage needs.
  void SetUp() override {
    savedPool_ = uitest::gHarnessPoolTasks;
    uitest::gHarnessPoolTasks = 512;
    BossWorld::SetUp();
  }
  void TearDown() override {
    gmOnlinePlay = 0;
    for (GM_OBJ_HANDLE& p : gmMapFarStage.parts) p = {};
    gmMapFarStage.visPriority = 0;
    gmMapFarStage.hidden = 0;
    BossWorld::TearDown();
    uitest::gHarnessPoolTasks = savedPool_;
  }

  // Stage 17 started, the players placed, the recorders restarted.
  // withData: stage 17's boss archive is finalBossArchive().
  void startStage(bool online = false, bool withData = false) {
    gmOnlinePlay = online ? 1 : 0;
    if (withData) {
      bossStage(17, finalBossArchive());
    } else {
      bossStage(17);
    }
    put(0, 1500.0f);
    put(1, 1476.0f);
    for (GM_OBJ_HANDLE& p : gmMapFarStage.parts) p = {};
    gmMapFarStage.visPriority = 0;
    gmMapFarStage.hidden = 0;
    restartRecorders();
  }

  // The boss spawned through the type table, as the placement spawns it.
  gm::boss::CFinalBoss* spawn(float x = kFinalX, float y = kFinalY, int8_t camByte = kFinalLineByte,
                              int8_t trigByte = kFinalLineByte) {
    const uint8_t param[4] = {uint8_t(camByte), uint8_t(trigByte), 0, 0};
    return gmBossFinalOf(gmEvtSpawnObj(kGmBossFinalType, x, y, 0, param, 0));
  }

  // A far-scenery object in the area hide list.
  GM_OBJ_WORK* farObject() {
    GM_OBJ_WORK* far = gmObjGet(farObj_);
    if (!far) far = &gmEffCreate(sizeof(GM_EFF_WORK), nullptr)->obj;
    farObj_ = gmObjHandle(far);
    far->flags |= kGmObjNoCull;
    far->dispFlags &= ~kGmDispHidden;
    gmMapFarStage.parts[0] = farObj_;
    return far;
  }

  // A live ring of the ring manager at (x, y).
  static GM_RING* liveRing(float x, float y) { return gmRingAdd(nullptr, x, y, 0.0f); }

  // The events the parts were posted, in order ("<key> <e>").
  static std::vector<std::string> partEvents() {
    std::vector<std::string> out;
    const std::string prefix = "gmBossFinal ";
    for (const std::string& l : plCallLogSnapshot()) {
      if (l.rfind(prefix, 0) != 0) continue;
      const std::string rest = l.substr(prefix.size());
      const std::string::size_type at = rest.find(" event ");
      if (at == std::string::npos) continue;
      out.push_back(rest.substr(0, at) + " " + rest.substr(at + 7));
    }
    return out;
  }
  static int logCount(const std::string& prefix) {
    int n = 0;
    for (const std::string& l : plCallLogSnapshot())
      if (l.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  static bool posted(int key, int e) {
    const std::string want = std::to_string(key) + " " + std::to_string(e);
    for (const std::string& s : partEvents())
      if (s == want) return true;
    return false;
  }
  // The events posted so far delivered now (the parts take them in their
  // own step of the frame otherwise).
  static void deliver(gm::boss::CFinalBoss* b) {
    for (int k = 1; k <= 6; ++k)
      if (gm::boss::CFinalPart* p = b->FindPart(k)) p->DeliverEvents();
  }
  // The shield has just been raised: shown, its fade at its start.
  static bool shieldRaised(gm::boss::CFinalBoss* b) {
    const gm::boss::CFinalCore* c = b->Core();
    return c && c->shieldAlpha == -2.0f && !(c->shield.drawFlags & 0x20u);
  }
  static void clearLog() {
    plCallLogEnd();
    plCallLogBegin();
  }

  // A ring's record of a player this frame, as the ring computes it.
  static void ringSees(gm::boss::CFinalRing* ring, int slot, float dist, uint16_t angle = 0) {
    ring->playerDist[slot] = dist;
    ring->playerAngle[slot] = angle;
  }
  // Every ring far from both players.
  static void ringsAway(gm::boss::CFinalBoss* b) {
    for (int k = 4; k <= 6; ++k)
      if (gm::boss::CFinalRing* r = b->Ring(k)) {
        ringSees(r, 0, 5000.0f);
        ringSees(r, 1, 5000.0f);
      }
  }

  // Ticks until the boss's sequence reaches `row` (or its phase changes to
  // `phase` when given).
  bool untilRow(gm::boss::CFinalBoss* b, int row, int maxFrames = 2000) {
    return runUntil([&] { return b->row == row; }, maxFrames, "row " + std::to_string(row));
  }
  bool untilPhase(gm::boss::CFinalBoss* b, int phase, int maxFrames = 2000) {
    return runUntil([&] { return b->phase == phase; }, maxFrames, "phase " + std::to_string(phase));
  }

 private:
  GM_OBJ_HANDLE farObj_{};
  uint32_t savedPool_ = 256;
};

}  // namespace bosstest
