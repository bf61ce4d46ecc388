// Online camera-direction areas: switched off offline and from stage 28,
// the manager's choice between the two players' areas as a table, and the
// published mode following the players in and out of areas.
#include <gtest/gtest.h>

#include "game/gimmicks/course/gmGmkNetCam.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmGameGlobals.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kCamAreaX = 1000.0f, kCamAreaY = 1100.0f;

class GmkNetCamTest : public GmkWorld {
 protected:
  void TearDown() override {
    gmOnlinePlay = 0;
    GmkWorld::TearDown();
  }
  GM_OBJ_WORK* place(uint16_t type, uint16_t flags, float x = kCamAreaX, float y = kCamAreaY) {
    GmkRec r;
    r.type = type;
    r.x = x;
    r.y = y;
    r.flags = flags;
    r.p[0] = uint8_t(-32);
    r.p[1] = uint8_t(-64);
    r.p[2] = 64;
    r.p[3] = 128;
    return spawn(r);
  }
  // A record naming area `a` as the player entered it at frame `entry`.
  static GM_GMK_NET_CAM_REC recOf(GM_OBJ_WORK* a, int32_t entry) {
    const GM_GMK_NET_CAM_AREA* w = gmGmkWork<GM_GMK_NET_CAM_AREA>(a);
    return {a->handle, w->kind, w->mode, w->group, w->priority, w->order, w->flags, entry};
  }
};

TEST_F(GmkNetCamTest, OfflineOrFromStage28NothingAndTheRecordSwitchedOff) {
  struct Case {
    int stage;
    int32_t online;
  };
  for (const Case& c : {Case{4, 0}, Case{28, 1}}) {
    SCOPED_TRACE(c.stage);
    begin(c.stage);
    gmOnlinePlay = c.online;
    for (uint16_t type : {uint16_t(kGmGmkNetCamMgrType), uint16_t(661), uint16_t(718)}) {
      EXPECT_EQ(place(type, 0), nullptr) << type;
      EXPECT_EQ(lastRec().x, 255) << type;
    }
    end();
  }
}

TEST_F(GmkNetCamTest, TheChoiceBetweenThePlayersAreas) {
  begin();
  gmOnlinePlay = 1;
  gmCameraMgr.limitMode = 0;  // x axis, no edge lock
  // Direction areas: (type, flags) -> mode type - 661, group, priority.
  GM_OBJ_WORK* dirA = place(662, 0);                       // mode 1, group 0
  GM_OBJ_WORK* dirB = place(661, 0);                       // mode 0, group 0
  GM_OBJ_WORK* dirG1 = place(661, 0x10);                   // mode 0, group 1, priority 0
  GM_OBJ_WORK* dirAlone = place(663, 0x1);                 // mode 2, alone-only
  GM_OBJ_WORK* dirG1P1 = place(664, 0x10 | 0x40);          // mode 3, group 1, priority 1
  GM_OBJ_WORK* dirG1P2 = place(665, 0x10 | 0x80);          // mode 4, group 1, priority 2
  GM_OBJ_WORK* dirG2Left = place(666, 0x20, 500.0f);       // mode 5, group 2
  GM_OBJ_WORK* dirG1Right = place(667, 0x10, 1500.0f);     // mode 6, group 1
  GM_OBJ_WORK* ord4 = place(712, 4 << 3);                  // mode 1, order 4
  GM_OBJ_WORK* ord6 = place(716, 6 << 3);                  // mode 5, order 6
  GM_OBJ_WORK* ord4b = place(713, 4 << 3);                 // mode 2, order 4
  GM_OBJ_WORK* ordNone = place(717, 31 << 3);              // mode 6, order 31
  GM_OBJ_WORK* none = nullptr;
  struct Case {
    const char* name;
    GM_OBJ_WORK* a0;
    int32_t e0;
    GM_OBJ_WORK* a1;
    int32_t e1;
    int32_t chosen, lead;
  };
  const Case cases[] = {
      {"nobody in an area", none, 0, none, 0, -1, -1},
      {"one player in a direction area", none, 0, dirA, 3, 1, -1},
      {"alone-only area, one player", dirAlone, 0, none, 0, -1, -1},
      {"alone-only area, both players", dirAlone, 0, dirAlone, 2, 0, -1},
      {"both in one area", dirA, 5, dirA, 1, 0, -1},
      {"order alone leads", none, 0, ord4, 0, 1, 1},
      {"order 31 alone never leads", ordNone, 0, none, 0, -1, -1},
      {"orders 4 and 6", ord4, 0, ord6, 9, 1, 1},
      {"orders 6 and 4", ord6, 9, ord4, 0, 0, 0},
      {"equal orders, equal modes", ord4, 7, ord4, 1, 0, -1},
      {"equal orders, other modes: the earlier", ord4, 7, ord4b, 1, 1, 1},
      {"order over direction", dirA, 0, ord4, 0, 1, 1},
      {"order 31 gives way to direction", ordNone, 0, dirA, 0, 1, -1},
      {"one alone-only of two", dirA, 0, dirAlone, 0, -1, -1},
      {"both group 0: the earlier", dirA, 4, dirB, 2, 1, -1},
      {"both group 0, same entry: the first", dirA, 4, dirB, 4, 0, -1},
      {"group 0 wins", dirG1P1, 0, dirA, 9, 1, -1},
      {"same group: higher priority", dirG1P1, 0, dirG1P2, 0, 1, -1},
      {"same group, same priority: the first", dirG1Right, 0, dirG1, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_GMK_NET_CAM_REC r[2];
    r[0] = c.a0 ? recOf(c.a0, c.e0) : GM_GMK_NET_CAM_REC{{}, 0, -1, 0, 0, 0, 0, -1};
    r[1] = c.a1 ? recOf(c.a1, c.e1) : GM_GMK_NET_CAM_REC{{}, 0, -1, 0, 0, 0, 0, -1};
    int32_t lead = 7;
    EXPECT_EQ(gmGmkNetCamChoose(r, &lead), c.chosen);
    EXPECT_EQ(lead, c.lead);
  }
  // Groups differ: the one further along the camera's axis, the edge lock
  // telling which way is further.
  for (int32_t mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    gmCameraMgr.limitMode = mode;
    const bool onX = gmCameraLockAxisTest() != 0;
    const bool e = (onX ? gmCameraEdgeLockX() : gmCameraEdgeLockY()) != 0;
    GM_GMK_NET_CAM_REC r[2] = {recOf(dirG2Left, 0), recOf(dirG1Right, 0)};
    int32_t lead = 7;
    // Along y the two lie level: the first keeps it either way.
    const int32_t want = !onX ? 0 : (e ? 0 : 1);
    EXPECT_EQ(gmGmkNetCamChoose(r, &lead), want) << onX << e;
    std::swap(r[0], r[1]);
    EXPECT_EQ(gmGmkNetCamChoose(r, &lead), !onX ? 0 : (e ? 1 : 0)) << onX << e;
    EXPECT_EQ(lead, -1);
  }
}

TEST_F(GmkNetCamTest, ThePublishedModeFollowsThePlayersInAndOut) {
  begin();
  gmOnlinePlay = 1;
  put(0, 600.0f);
  put(1, 560.0f);
  GM_OBJ_WORK* mgr = place(kGmGmkNetCamMgrType, 3);
  ASSERT_NE(mgr, nullptr);
  EXPECT_EQ(gmCameraMgr.limitMode, 3);
  GM_OBJ_WORK* area = place(668, 0, kCamAreaX, kGmkStandY);  // mode 7
  ASSERT_NE(area, nullptr);
  steps(2);
  EXPECT_EQ(gmCameraMgr.limitMode, 3);
  put(0, kCamAreaX);
  steps(3);
  EXPECT_EQ(gmCameraMgr.limitMode, 7);
  EXPECT_EQ(gmCameraLeadSlot, -1);
  const GM_GMK_NET_CAM_MGR* m = gmGmkNetCamMgr();
  EXPECT_EQ(m->rec[0].mode, 7);
  EXPECT_NE(m->rec[0].flags & kGmGmkNetCamChosen, 0);
  EXPECT_GT(m->frames, 0);
  // Out of every area: the default from the next frame on.
  put(0, 600.0f);
  steps(3);
  EXPECT_EQ(gmCameraMgr.limitMode, 3);
  EXPECT_EQ(m->rec[0].mode, -1);
  EXPECT_EQ(m->frames, 0);
  // An area that goes takes its records with it.
  put(1, kCamAreaX);
  steps(3);
  EXPECT_EQ(gmCameraMgr.limitMode, 7);
  kill(gmObjHandle(area));
  EXPECT_EQ(m->rec[1].mode, -1);
  step();
  EXPECT_EQ(gmCameraMgr.limitMode, 3);
  kill(gmObjHandle(mgr));
  EXPECT_EQ(gmGmkNetCamMgr(), nullptr);
}

}  // namespace
}  // namespace gmktest
