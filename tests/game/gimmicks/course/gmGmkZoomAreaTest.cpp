// Camera zoom areas: the zoom from the record, slots by type and flag,
// lines crossed inward with the player's square, a player inside at spawn
// pending, both players needed in online co-op, the two-player camera's
// ranges only, the reset, the one-shot box and the one record.
#include <gtest/gtest.h>

#include "game/gimmicks/course/gmGmkZoomArea.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmGameGlobals.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kZoneX = 1000.0f, kZoneY = 1100.0f;

// Areas are spawned at (kZoneX, kZoneY) and the players moved around them; the outcome is read
// from the camera manager or from the zoom record that the areas share.
class GmkZoomAreaTest : public GmkWorld {
 protected:
  void TearDown() override {
    gmOnlinePlay = 0;
    GmkWorld::TearDown();
  }
  GM_OBJ_WORK* area(uint16_t type, uint16_t flags, int8_t b6 = 0, int8_t b7 = 0, uint8_t b8 = 0, uint8_t b9 = 0) {
    GmkRec r;
    r.type = type;
    r.x = kZoneX;
    r.y = kZoneY;
    r.flags = flags;
    r.p[0] = uint8_t(b6);
    r.p[1] = uint8_t(b7);
    r.p[2] = b8;
    r.p[3] = b9;
    return spawn(r);
  }
  // A step of 0.1 differs from the 0.05 that applying a zoom writes, so a test can tell whether
  // the step was touched.
  static void cameraAtRest() {
    gmCameraMgr.flags &= ~(kGmCamMgrRange | kGmCamMgrRangeFollows | kGmCamMgrTwoPlayer);
    gmCameraMgr.zoomTarget = 1.0f;
    gmCameraMgr.zoomStep = 0.1f;
  }
  // The range bit serves as the sign of an applied zoom: applying sets it and a reset clears it.
  static bool applied() { return (gmCameraMgr.flags & kGmCamMgrRange) != 0; }
  void far() {
    put(0, 600.0f);
    put(1, 576.0f);
  }
};

TEST(GmkZoomValueTest, ZoomFromTheRecordWithinOneToOneAndAHalf) {
  struct Case {
    uint16_t flags;
    float zoom;
  };
  // Each count in the low four bits adds 0.05: 4 gives 1.2 and 10 gives 1.5. 15 would give 1.75
  // and is held at 1.5. 0x8F gives the same, as 0x80 does not count towards the zoom.
  for (const Case& c : {Case{0, 1.0f}, Case{4, 1.2f}, Case{10, 1.5f}, Case{15, 1.5f}, Case{0x8F, 1.5f}})
    EXPECT_FLOAT_EQ(gmGmkZoomAreaZoom(c.flags), c.zoom) << c.flags;
}

TEST_F(GmkZoomAreaTest, SlotsAndKindsByTypeAndFlag) {
  struct Case {
    uint16_t type, flags;
    int32_t slot;
    uint32_t kind;
  };
  begin();
  far();
  // Types 577 to 581 take slots 0 to 4, or 5 with flag 0x80. Resets, type 582, add their low three
  // bits to 6, so 5 gives 11; with 0x80 they go to 11 as well, which is why 0x82 is not in slot 8.
  for (const Case& c : {Case{577, 0, 0, kGmGmkZoomBox}, Case{578, 0, 1, kGmGmkZoomLeft}, Case{579, 0, 2, kGmGmkZoomTop},
                        Case{580, 0x40, 3, kGmGmkZoomRight}, Case{581, 0, 4, kGmGmkZoomBottom},
                        Case{579, 0x80, 5, kGmGmkZoomTop}, Case{582, 0, 6, kGmGmkZoomBox},
                        Case{582, 1, 7, kGmGmkZoomLeft}, Case{582, 4, 10, kGmGmkZoomBottom},
                        Case{582, 5, 11, kGmGmkZoomBox}, Case{582, 0x82, 11, kGmGmkZoomTop}}) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.flags));
    GM_OBJ_WORK* o = area(c.type, c.flags);
    ASSERT_NE(o, nullptr);
    const GM_GMK_ZOOM_AREA* w = gmGmkWork<GM_GMK_ZOOM_AREA>(o);
    EXPECT_EQ(w->slot, c.slot);
    const int side = w->side;  // the work goes with the object
    EXPECT_EQ(side, (c.flags & 0x40) ? 1 : 0);
    // Bit 0x1 stands beside the kind bit in every case here, as play is offline; online 0x2 joins
    // it.
    EXPECT_EQ(o->word[0].u, 0x1u | c.kind);
    ASSERT_NE(gmGmkZoomMgr(), nullptr);
    EXPECT_EQ(gmGmkZoomMgr()->slot[c.slot][side].count, 1);
    kill(gmObjHandle(o));
    // The count falls with the area, while the record itself stays for the next one.
    EXPECT_EQ(gmGmkZoomMgr()->slot[c.slot][side].count, 0);
  }
  // Kinds 6 and 7 of a reset address no slot: nothing is made.
  EXPECT_EQ(area(582, 6), nullptr);
  EXPECT_EQ(area(582, 7), nullptr);
}

TEST_F(GmkZoomAreaTest, ALeftLineCrossedInwardWithinItsSpanAppliesTheZoom) {
  struct Case {
    const char* name;
    float y;
    bool zoomed;
  };
  // The line at x 1000 from y 1100 - 20 to 1100 + 40.
  for (const Case& c : {Case{"in the span", kZoneY, true}, Case{"square overlaps the end", kZoneY + 55.0f, true},
                        Case{"below the span", kZoneY + 57.0f, false}}) {
    SCOPED_TRACE(c.name);
    if (!started) begin();
    far();
    cameraAtRest();
    // Set outside the line before the area spawns, so the player is not taken as already inside.
    // The span ends at 1140: his square still reaches it from 1155 but no longer from 1157.
    put(0, kZoneX - 20.0f, c.y);
    GM_OBJ_WORK* o = area(578, 10, 0, -20, 0, 60);
    steps(2);
    EXPECT_FALSE(applied());
    put(0, kZoneX, c.y);  // onto the line counts as crossed
    steps(2);
    EXPECT_EQ(applied(), c.zoomed);
    if (c.zoomed) {
      EXPECT_FLOAT_EQ(gmCameraMgr.rangeTargetUpper, 1.5f);
    }
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkZoomAreaTest, APlayerInsideAtSpawnIsPendingUntilItLeavesAndComesBack) {
  begin();
  far();
  cameraAtRest();
  // The order matters: he has to be inside already when the area spawns, or he would count as
  // entering it.
  put(0, kZoneX + 10.0f, kZoneY + 10.0f);
  GM_OBJ_WORK* o = area(577, 6, 0, 0, 40, 40);
  ASSERT_NE(o, nullptr);
  const GM_GMK_ZOOM_AREA* w = gmGmkWork<GM_GMK_ZOOM_AREA>(o);
  EXPECT_EQ(gmGmkZoomMgr()->slot[0][0].flags, kGmGmkZoomPending1);
  steps(3);
  EXPECT_FALSE(applied());
  // The box ends at 1040, so 1100 is clear of it and the pending bit can go.
  put(0, kZoneX + 100.0f, kZoneY + 10.0f);
  steps(2);
  EXPECT_EQ(gmGmkZoomMgr()->slot[w->slot][0].flags, 0u);
  put(0, kZoneX + 10.0f, kZoneY + 10.0f);
  steps(2);
  EXPECT_TRUE(applied());
  // Flags of 6 give 1 + 6 * 0.05 = 1.3.
  EXPECT_FLOAT_EQ(gmCameraMgr.rangeTargetUpper, 1.3f);
  // Entered becomes pending once applied.
  EXPECT_EQ(gmGmkZoomMgr()->slot[0][0].flags, kGmGmkZoomPending1 | kGmGmkZoomApplied);
  kill(gmObjHandle(o));
}

TEST_F(GmkZoomAreaTest, OnlineCoopWaitsForBothUnlessExcusedOrFlagged) {
  struct Case {
    const char* name;
    uint16_t flags;
    int32_t otherState;
    bool carried;
    bool zoomed;
  };
  for (const Case& c : {Case{"both needed", 6, 0, false, false}, Case{"flag 0x10", 6 | 0x10, 0, false, true},
                        Case{"other carried", 6, 0, true, true}, Case{"other in state 33", 6, 33, false, true}}) {
    SCOPED_TRACE(c.name);
    if (!started) begin();
    gmOnlinePlay = 1;
    far();
    cameraAtRest();
    // Far off to the left, so a zoom in the first half can come only from the flag or from the
    // partner being excused.
    put(1, 200.0f);
    ply[1]->state = c.otherState;
    if (c.carried) ply[1]->status |= kGmPlyStCarried;
    GM_OBJ_WORK* o = area(577, c.flags, 0, 0, 40, 40);
    // Both player bits are set in all four cases, so neither flag 0x10 nor the partner's state
    // changes what the area stores at spawn.
    EXPECT_EQ(o->word[0].u & 0x3u, 0x3u);
    put(0, kZoneX + 10.0f, kZoneY + 10.0f);
    steps(2);
    EXPECT_EQ(applied(), c.zoomed);
    // The other player comes in too.
    ply[1]->state = 0;
    // The excuses are dropped first, so the second half has both players really inside.
    ply[1]->status &= ~kGmPlyStCarried;
    put(1, kZoneX + 20.0f, kZoneY + 10.0f);
    steps(2);
    EXPECT_TRUE(applied());
    kill(gmObjHandle(o));
    gmOnlinePlay = 0;
  }
}

TEST_F(GmkZoomAreaTest, TheTwoPlayerCameraChangesOnlyTheRanges) {
  begin();
  for (bool two : {false, true}) {
    SCOPED_TRACE(two);
    cameraAtRest();
    // Neither 1.0 nor 1.4, so the ranges can be seen to start from the current zoom and not from
    // the rest value or the target.
    gmCameraMgr.zoom = 1.1f;
    if (two) gmCameraMgr.flags |= kGmCamMgrTwoPlayer;
    gmGmkZoomApply(1.4f);
    EXPECT_TRUE(applied());
    EXPECT_FLOAT_EQ(gmCameraMgr.rangeUpper, 1.1f);
    EXPECT_FLOAT_EQ(gmCameraMgr.rangeLower, 1.1f);
    EXPECT_FLOAT_EQ(gmCameraMgr.rangeTargetUpper, 1.4f);
    // With the two-player camera the target and the step keep their rest values; otherwise the
    // target jumps to 1.4 and the step becomes 0.05.
    EXPECT_FLOAT_EQ(gmCameraMgr.zoomTarget, two ? 1.0f : 1.4f);
    EXPECT_FLOAT_EQ(gmCameraMgr.zoomStep, two ? 0.1f : 0.05f);
    gmGmkZoomReset();
    EXPECT_FALSE(applied());
    EXPECT_FLOAT_EQ(gmCameraMgr.zoomTarget, 1.0f);
    // The reset does not bring the step back: after a single-player zoom it remains 0.05.
    EXPECT_FLOAT_EQ(gmCameraMgr.zoomStep, two ? 0.1f : 0.05f);
  }
  cameraAtRest();
}

TEST_F(GmkZoomAreaTest, AResetBoxPutsTheZoomBack) {
  begin();
  far();
  cameraAtRest();
  // Applied by hand, so there is a zoom to take back without needing a second area.
  gmGmkZoomApply(1.4f);
  GM_OBJ_WORK* o = area(582, 0, 0, 0, 40, 40);
  put(0, kZoneX + 10.0f, kZoneY + 10.0f);
  steps(2);
  EXPECT_FALSE(applied());
  kill(gmObjHandle(o));
}

TEST_F(GmkZoomAreaTest, TheOneShotBoxLooksOnceAndGoesForGood) {
  struct Case {
    const char* name;
    uint8_t size;
    float dx;
    bool zoomed;
  };
  // Bytes 6 to 9 all 0: x and y within 64.
  for (const Case& c : {Case{"bare, inside", 0, 60.0f, true}, Case{"bare, outside", 0, 70.0f, false},
                        Case{"sized, inside", 100, 90.0f, true}}) {
    SCOPED_TRACE(c.name);
    if (!started) begin();
    far();
    cameraAtRest();
    // Inside before the spawn, which would leave an ordinary box pending; the one-shot box, flag
    // 0x8000, applies its zoom all the same. Bare, 60 is within the 64 and 70 is not; with a size
    // of 100, 90 is inside.
    put(0, kZoneX + c.dx, kZoneY + 5.0f);
    GM_OBJ_WORK* o = area(577, 0x8000 | 10, 0, 0, c.size, c.size);
    // The object removes itself within the steps whether it zoomed or not, so it is looked up by
    // handle afterwards.
    const GM_OBJ_HANDLE h = gmObjHandle(o);
    steps(3);
    EXPECT_EQ(applied(), c.zoomed);
    EXPECT_EQ(gmObjGet(h), nullptr);
    EXPECT_FALSE(recordBack());
  }
}

TEST_F(GmkZoomAreaTest, OneRecordForTheStage) {
  begin();
  far();
  GM_OBJ_WORK* a = area(577, 0);
  GM_GMK_ZOOM_MGR* m = gmGmkZoomMgr();
  ASSERT_NE(m, nullptr);
  GM_OBJ_WORK* b = area(578, 0);
  EXPECT_EQ(gmGmkZoomMgr(), m);
  int records = 0;
  // Walks the objects of the record's type, each search going on from the last find, so a second
  // record would be counted even if gmGmkZoomMgr() did not return it.
  for (GM_OBJ_WORK* o = gmGmkFind(kGmObjKindOther, kGmGmkZoomMgrType); o;
       o = gmGmkFind(kGmObjKindOther, kGmGmkZoomMgrType, o))
    ++records;
  EXPECT_EQ(records, 1);
  kill(gmObjHandle(a));
  kill(gmObjHandle(b));
  // The areas go first, as they are counted in the record. Once it is killed, the lookup has to
  // give null and not the old pointer.
  kill(gmObjHandle(&m->so.obj));
  EXPECT_EQ(gmGmkZoomMgr(), nullptr);
}

}  // namespace
}  // namespace gmktest
