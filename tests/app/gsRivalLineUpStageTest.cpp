// The rival fights' opening line-up at the narrow view (zoom 1.0), played
// from the stage start by pad input alone (tests/app/gsBossStageRun.h). The
// players are lined up at places measured from the left of the widest view;
// at the narrow view the scroll's left bound lies further right, and a
// player held there must still count as lined up, so that the rival comes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/bosses/rival/gmBossRivalFight.h"
#include "game/bosses/rival/gmBossChase.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/gimmicks/course/gmGmkPlayerStart.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/app/gsBossStageFixture.h"
#include "tests/app/gsBossStageRun.h"
#include "tests/support/writers/stages/bossArchiveWriter.h"

namespace {

constexpr int kLuFloorRow = 14;
constexpr int32_t kLuFloorY = kLuFloorRow * 64;

BossStagePlace luSection(int32_t x, uint8_t number, uint8_t width) {
  return {.type = uint16_t(kGmGmkScrollSectionType), .x = x, .y = kLuFloorY - 32, .param = {number, 0, width, 0}};
}

// A flat floor under the objects, no zoom box: the stage plays at the view
// it starts with.
BossStageMap luMap(int32_t width, std::vector<BossStagePlace> objects) {
  BossStageMap m;
  m.w = width;
  m.solids.push_back({0, kLuFloorRow, m.w - 1, m.h - 1});
  m.objects = std::move(objects);
  return m;
}

// The zone 2 chase: the start, the scroll's controller and the fight's, the
// intro's section and the first phase's.
BossStageMap luChaseMap() {
  return luMap(330, {
                        {.type = kGmGmkPlayerStartType, .x = 8000, .y = kLuFloorY, .flags = 0x8000},
                        {.type = uint16_t(kGmGmkScrollCtrlType), .x = 8050, .y = kLuFloorY - 32},
                        {.type = kGmBossChaseType, .x = 8100, .y = kLuFloorY},
                        luSection(8200, 0, 20),
                        luSection(9480, 1, 20),
                        luSection(11100, 2, 100),
                    });
}

std::vector<uint8_t> luChaseArchive() {
  std::vector<BossNodeDesc> nodes;
  for (int16_t id = 2; id <= 10; ++id) nodes.push_back({.id = id, .parent = 0, .at = {float(id), 4.0f, 0.0f}});
  return bossArchive(bossModelArchive({bossModelFile(11, nodes)}), {});
}

// The final zone's encounter: the start, the scroll's controller and the
// encounter's, the intro's section and the fight's.
BossStageMap luDuelMap() {
  return luMap(100, {
                        {.type = kGmGmkPlayerStartType, .x = 700, .y = kLuFloorY, .flags = 0x8000},
                        {.type = uint16_t(kGmGmkScrollCtrlType), .x = 750, .y = kLuFloorY - 32},
                        {.type = uint16_t(kGmRaceCtrlFightType), .x = 800, .y = kLuFloorY},
                        luSection(900, 0, 20),
                        luSection(2180, 1, 40),
                    });
}

std::vector<uint8_t> luDuelArchive() {
  return bossArchive(bossModelArchive({bossModelFile(4), bossModelFile(4), bossModelFile(16)}),
                     {bossMotionBank({20, 30, 20, 30}), bossMotionBank({30}), bossMotionBank({30, 40, 20, 10, 30}),
                      bossTexAnimBank({16}), bossTexAnimBank({16})});
}

// The rival within the scroll's bounds, where a player sees it.
bool luInView(const GM_PLY_WORK* r) {
  const GM_MAP_COLL& b = gmCameraBounds();
  return r && !(r->obj.dispFlags & kGmDispHidden) && r->obj.pos.x > float(b.left) &&
         r->obj.pos.x < float(b.right);
}

std::string luTrace() {
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  const float left = gmScrollOriginX();
  char b[200];
  std::snprintf(b, sizeof b, "zoom %.2f lead +%.0f state %d | bound left +%.0f | chase %d race %d",
                double(gmCameraMgr.zoom), double(p->obj.pos.x - left), int(p->state), double(float(gmCameraBounds().left) - left),
                gmBossChaseWork() ? int(gmBossChaseWork()->loop.state) : -1,
                gmRaceCtrl ? int(gmRaceCtrl->firstAction) : -1);
  return b;
}

class LineUpRun : public BossStageRun {
 protected:
  void SetUp() override {
    BossStageRun::SetUp();
    gBossTrace = luTrace;
    // Right held throughout, as a player runs along with the scroll.
    gBossPlay = [](BossPad& pad, GM_PLY_WORK*) { pad.hold(kPlPadRight); };
  }
};

// Each fight at the narrow view: the zoom stays 1.0, the players are held
// by the scroll's left bound right of their places, and still the fight
// goes on past its line-up and the rival comes into view. (Before the mend
// the zone 2 fight stayed in its first state, the final zone's in its first
// row, for ever.)
TEST_F(LineUpRun, AtTheNarrowViewThePlayersHeldByTheScrollsBoundAreLinedUpAndTheRivalComes) {
  struct Case {
    int stage;
    BossStageMap map;
    std::vector<uint8_t> archive;
    int32_t (*step)();  // the fight's state or row; -1 before it exists
    int32_t firstStep;
    bool (*rivalIn)();
  };
  const Case cases[] = {
      {7, luChaseMap(), luChaseArchive(),
       [] { return gmBossChaseWork() ? gmBossChaseWork()->loop.state : -1; }, 1,
       [] { return gmBossChaseWork() && gmBossChaseWork()->loop.state >= 8 && luInView(gmBossRivalFightRival()); }},
      {16, luDuelMap(), luDuelArchive(), [] { return gmRaceCtrl ? gmRaceCtrl->firstAction : -1; }, 1,
       [] { return gmRaceCtrl && gmRaceCtrl->firstAction >= 3 && luInView(gmRaceRival()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage));
    bossStageWrite(cwd.path(), c.stage, c.map, c.archive);
    static const Case* now = nullptr;
    now = &c;
    gBossWatch = [] {
      static int32_t last = -1;
      const int32_t s = now->step();
      if (gmCameraMgr.zoom != 1.0f) bossRecordOnce("the view zoomed");
      if (last == now->firstStep && s > last) bossRecordOnce("lined up");
      last = s;
      if (now->rivalIn()) bossRecordOnce("the rival in view");
    };
    ASSERT_EQ(run(c.stage, "the rival in view", 600, 6000), 0) << events() << output;
    const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                           "scene 6 gmGameStart (from 1, exit code 5)",
                                           "stage " + std::to_string(c.stage) + " start", "lined up",
                                           "the rival in view"};
    EXPECT_EQ(milestones(), want) << events() << output;
  }
}

}  // namespace
