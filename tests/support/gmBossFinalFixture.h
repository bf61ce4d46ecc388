// The final boss's test world: stage 17 on the boss test world
// (tests/support/gmBossWorld.h) with the final boss spawned through the type
// table, its parts (stand-ins that write each event to the call log as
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
#include "game/manager/gmMapFar.h"
#include "game/objects/gmEff.h"
#include "game/manager/gmRing.h"
#include "game/manager/gmSysStandIn.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmRand.h"
#include "platform/plCallLog.h"
#include "tests/support/gmBossWorld.h"

namespace bosstest {

inline constexpr float kFinalX = 1600.0f;
inline constexpr float kFinalY = gmktest::kGmkStandY - 600.0f;
inline constexpr int8_t kFinalLineByte = 10;  // x 64 = 640 below the boss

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
  void startStage(bool online = false) {
    gmOnlinePlay = online ? 1 : 0;
    bossStage(17);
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
