// The shadow block's size, depth and place from its record, and the lifting
// blocks: made only in the final zone and the earlier campaign's second
// stage, raised by the lead passing or by boss code, lowered by boss code,
// pushing the lead toward the middle of the camera bounds while they rise.
#include <gtest/gtest.h>

#include "game/gimmicks/machinery/gmGmkLiftBlock.h"
#include "game/objects/gmMapColl.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// The rest position that blockRec gives each lifting block. The end heights are measured from
// kLiftBlockY: 64 less for a raised block, 64 more for a lowered one.
constexpr float kLiftBlockX = 1000.0f;
constexpr float kLiftBlockY = kGmkStandY + 40.0f;

GmkRec blockRec(uint16_t type) {
  GmkRec r;
  r.type = type;
  r.x = kLiftBlockX;
  r.y = kLiftBlockY;
  return r;
}

TEST(GmkShadowBlockTest, SidesAndDepthByRecord) {
  struct Side {
    uint8_t b;
    int32_t side;
  };
  // A record byte gives twice its value, up to 254 giving 508. The two ends are special: 0 means
  // 64, and 255 means 512 rather than 510.
  for (const Side& c : {Side{0, 64}, Side{1, 2}, Side{100, 200}, Side{254, 508}, Side{255, 512}})
    EXPECT_EQ(gmGmkShadowBlockSide(c.b), c.side) << int(c.b);
  struct Depth {
    uint16_t flags;
    int32_t m, l;
  };
  // With 0x1 set, l is 32 and m grows: 0x4 gives 96 and wins over 0x2, which gives 64. With 0x1
  // clear, m stays 32, 0x2 changes nothing, and 0x4 only turns l from 0 to -32.
  for (const Depth& c : {Depth{0x5, 96, 32}, Depth{0x7, 96, 32}, Depth{0x3, 64, 32}, Depth{0x1, 32, 32},
                         Depth{0x4, 32, -32}, Depth{0x6, 32, -32}, Depth{0x0, 32, 0}, Depth{0x2, 32, 0}}) {
    int32_t m = 0, l = 0;
    gmGmkShadowBlockDepth(c.flags, &m, &l);
    EXPECT_EQ(m, c.m) << c.flags;
    EXPECT_EQ(l, c.l) << c.flags;
  }
}

class GmkLiftBlockTest : public GmkWorld {
 protected:
  void TearDown() override {
    // Players are settled before the base teardown, the same order as settlePlayers and end in the
    // stage loop below.
    if (started) settlePlayers();
    GmkWorld::TearDown();
  }
};

TEST_F(GmkLiftBlockTest, ShadowBlockPlacedAndScaledFromItsRecord) {
  begin();
  GmkRec r;
  r.type = kGmGmkShadowBlockType;
  r.x = kLiftBlockX;
  r.y = 1000.0f;
  r.flags = 0x3;
  // The offset bytes are signed and doubled: -8 is stored as 248 but must move the block by -16,
  // and 4 moves it by 8.
  r.p[0] = uint8_t(-8);
  r.p[1] = 4;
  r.p[2] = 0;
  r.p[3] = 100;
  GM_OBJ_WORK* o = spawn(r);
  ASSERT_NE(o, nullptr);
  // The position is the block's centre, so half of each side is added: byte 0 gives side 64 and
  // adds 32, byte 100 gives side 200 and adds 100.
  EXPECT_FLOAT_EQ(o->pos.x, kLiftBlockX - 16.0f + 32.0f);
  EXPECT_FLOAT_EQ(o->pos.y, 1000.0f + 8.0f + 100.0f);
  // Flags 0x3 give m 64 and l 32, so z is l less half of m, which is 0.
  EXPECT_FLOAT_EQ(o->pos.z, 32.0f - 32.0f);
  EXPECT_FLOAT_EQ(o->scale.x, 1.0f);
  EXPECT_FLOAT_EQ(o->scale.y, 200.0f / 64.0f);
  // Depth is scaled against 32, not 64 as the sides are: 64 / 32 = 2.
  EXPECT_FLOAT_EQ(o->scale.z, 2.0f);
}

TEST_F(GmkLiftBlockTest, MadeOnlyInTheFinalZoneAndTheCampaignsSecondStage) {
  struct Case {
    int stage;
    bool made;
  };
  for (const Case& c : {Case{4, false}, Case{16, true}, Case{27, true}, Case{29, true}, Case{30, false}}) {
    SCOPED_TRACE(c.stage);
    begin(c.stage);
    for (uint16_t type : {kGmGmkLiftBlockRiseType, kGmGmkLiftBlockSinkType}) {
      GM_OBJ_WORK* o = spawn(blockRec(type));
      EXPECT_EQ(o != nullptr, c.made) << type;
      if (!o) {
        EXPECT_TRUE(recordBack());
      } else {
        EXPECT_EQ((o->dispFlags & kGmDispHidden) != 0, type == kGmGmkLiftBlockRiseType);
        // word[1] holds the target height as an integer, already set at spawn.
        EXPECT_FLOAT_EQ(float(o->word[1].i), type == kGmGmkLiftBlockRiseType ? kLiftBlockY - 64.0f : kLiftBlockY + 64.0f);
      }
    }
    settlePlayers();
    end();
  }
}

TEST_F(GmkLiftBlockTest, RisesOnceTheLeadHasPassedSixteenFramesAtFourWithOneEffect) {
  begin(16);
  put(0, 600.0f);
  GM_OBJ_WORK* o = spawn(blockRec(kGmGmkLiftBlockRiseType));
  ASSERT_NE(o, nullptr);
  // One unit short of the trigger: the block still waits at 63 past its x and starts at 64.
  put(0, kLiftBlockX + 63.0f);
  steps(3);
  EXPECT_EQ(o->main2, gmGmkLiftBlockWait);
  EXPECT_FLOAT_EQ(o->pos.y, kLiftBlockY);
  put(0, kLiftBlockX + 64.0f);
  restart();
  step();
  EXPECT_EQ(o->main2, gmGmkLiftBlockRising);
  EXPECT_EQ(o->dispFlags & kGmDispHidden, 0u);
  // Starts at 1 because the step that triggered the rise counts too. The limit of 40 ends the loop
  // if the block never stops.
  int frames = 1;
  for (; frames < 40 && o->main2; ++frames) step();
  EXPECT_EQ(frames, 17);  // 16 frames of movement, then the stop
  EXPECT_FLOAT_EQ(o->pos.y, kLiftBlockY - 64.0f);
  EXPECT_EQ(o->speed.y, 0.0f);
  EXPECT_EQ(lines("eff c 47"), (std::vector<std::string>{"eff c 47"}));
  // A second raise (a boss's) does nothing.
  gmGmkLiftBlockRaise(o);
  EXPECT_EQ(o->main2, nullptr);
  steps(2);
  EXPECT_FLOAT_EQ(o->pos.y, kLiftBlockY - 64.0f);
}

TEST_F(GmkLiftBlockTest, RisingBlockShovesTheLeadTowardTheMiddleOfTheBounds) {
  begin(16);
  GM_GMK_PLY e = gmkRecordingPly();
  e.launch = [](GM_PLY_WORK* p, float vx, float vy, int m) {
    gmkPlyLine("launch", p, gmkFmt(vx) + " " + gmkFmt(vy) + " " + std::to_string(m));
  };
  gmGmkPlySet(e);
  const int32_t mid = gmCameraBounds().left + (gmCameraBounds().right - gmCameraBounds().left) / 2;
  struct Case {
    const char* what;
    float x;
    bool ground;
    float push;
    const char* launch;
  };
  const Case cases[] = {
      {"grounded left of the middle", float(mid) - 10.0f, true, 4.0f, nullptr},
      {"grounded right of the middle", float(mid) + 10.0f, true, -4.0f, nullptr},
      {"airborne", float(mid), false, 0.0f, "ply launch 0 1 0 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GmkRec r = blockRec(kGmGmkLiftBlockRiseType);
    // The lead is 8 left of the block in each case, so the sign of the push can come only from the
    // middle of the bounds.
    r.x = c.x + 8.0f;
    GM_OBJ_WORK* o = spawn(r);
    ASSERT_NE(o, nullptr);
    o->main2 = nullptr;  // raised by a boss, not by the lead passing
    gmGmkLiftBlockRaise(o);
    step();  // under way: less than 64 from its target
    put(0, c.x, kLiftBlockY - 20.0f);
    if (c.ground) {
      ply[0]->obj.moveFlags |= kGmMoveGround;
    } else {
      ply[0]->obj.moveFlags &= ~kGmMoveGround;
    }
    // Cleared so that disp holds the push of the single direct call below.
    ply[0]->obj.disp = GM_VEC3{};
    restart();
    gmGmkLiftBlockRising(o);
    EXPECT_FLOAT_EQ(ply[0]->obj.disp.x, c.push);
    if (c.launch) {
      // After the player index 0, the launch line reads vx 1, vy 0 and m 1. The launch must come
      // before the switch to state 17.
      EXPECT_EQ(lines("ply"), (std::vector<std::string>{c.launch, "ply switchState 0 17"}));
    } else {
      EXPECT_EQ(lines("ply"), std::vector<std::string>{});
    }
    // Removed so that this block cannot push the lead in the next case.
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkLiftBlockTest, LoweredBlockSinksOutOfSight) {
  begin(29);
  GM_OBJ_WORK* o = spawn(blockRec(kGmGmkLiftBlockSinkType));
  ASSERT_NE(o, nullptr);
  // Left alone, this type keeps its height; only the call to lower it starts the movement.
  steps(5);
  EXPECT_FLOAT_EQ(o->pos.y, kLiftBlockY);
  gmGmkLiftBlockLower(o);
  for (int i = 0; i < 40 && o->main2; ++i) step();
  EXPECT_FLOAT_EQ(o->pos.y, kLiftBlockY + 64.0f);
  EXPECT_NE(o->dispFlags & kGmDispHidden, 0u);
  // Outside the final zone: no effect.
  EXPECT_EQ(lines("eff c 47"), std::vector<std::string>{});
  gmGmkLiftBlockLower(o);
  EXPECT_EQ(o->main2, nullptr);
}

}  // namespace
}  // namespace gmktest
