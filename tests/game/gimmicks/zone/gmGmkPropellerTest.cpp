// The propeller (576) in the gimmick world: strength and turning speed from
// the layout, the hum that fades with the lead's distance, which players
// its air column takes, and who is taken along.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/zone/gmGmkPropeller.h"
#include "game/objects/gmHitBox.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kPropX = 1000.0f, kPropY = 1100.0f;

class GmkPropellerTest : public GmkWorld {
 protected:
  void TearDown() override {
    if (started) settlePlayers();
    GmkWorld::TearDown();
  }
  // A column from x -64 to 64 and y -256 to 0 unless given.
  GM_OBJ_WORK* propeller(uint16_t flags = 0, int8_t p6 = -32, int8_t p7 = -128, uint8_t p8 = 64, uint8_t p9 = 128,
                         float y = kPropY) {
    GmkRec r{.type = kGmGmkPropellerType, .x = kPropX, .y = y, .flags = flags};
    r.p[0] = uint8_t(p6);
    r.p[1] = uint8_t(p7);
    r.p[2] = p8;
    r.p[3] = p9;
    return spawn(r);
  }
  void airborne(int slot, float x, float y) {
    put(slot, x, y);
    ply[slot]->obj.moveFlags &= ~kGmMoveGround;
  }
  // The column's contact with player `slot`, as the hit pass makes it:
  // the accept first, the lift when it passes.
  bool touch(GM_OBJ_WORK* prop, int slot) {
    GM_HIT_BOX* own = &gmStageObj(prop)->box[2];
    GM_HIT_BOX* other = &ply[slot]->box[kGmPlyBoxTouch];
    other->owner = &ply[slot]->obj;
    if (!gmGmkPropellerAccept(own, other)) return false;
    gmGmkPropellerLift(own, other);
    return true;
  }
};

TEST_F(GmkPropellerTest, LayoutSetsColumnStrengthAndSpeed) {
  begin(14);
  modelSet(kGmGmkPropellerModelSlot, 1, {60.0f}, kGmGmkPropellerMotionSlot);
  struct Case {
    uint16_t flags;
    uint8_t p9;
    int32_t strength;
    float direction, speed;
  };
  const Case cases[] = {
      {0x00, 0, 25, 1.0f, 1.0f},     {0x08, 32, 30, 1.0f, 1.0f},  {0x10, 64, 40, 1.0f, 1.0f},
      {0x18, 128, 50, 1.0f, 2.0f},   {0x19, 160, 50, -1.0f, 2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    GM_OBJ_WORK* o = propeller(c.flags, -20, -10, 40, c.p9);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->word[2].i, c.strength);
    EXPECT_EQ(o->word[1].f, c.direction);
    ASSERT_NE(o->model, nullptr);
    EXPECT_EQ(o->model->motionSpeed[0], c.speed);
    const GM_HIT_BOX& b = gmStageObj(o)->box[2];
    EXPECT_EQ((std::vector<int16_t>{b.xMin, b.yMin, b.xMax, b.yMax}),
              (std::vector<int16_t>{-40, -20, 40, int16_t(2 * (-10 + c.p9))}));
    kill(gmObjHandle(o));
  }
  EXPECT_EQ(cues(), std::vector<std::string>(5, "Propeller01"));
}

TEST_F(GmkPropellerTest, HumFadesWithTheLeadsDistance) {
  begin(14);
  GM_OBJ_WORK* o = propeller();
  ASSERT_NE(o, nullptr);
  const float earY = kPropY - 50.0f;
  const std::pair<GM_VEC3, float> cases[] = {
      {{kPropX, earY, o->pos.z}, 1.0f},
      {{kPropX + 192.0f, earY, o->pos.z}, 0.5f},
      {{kPropX, earY - 384.0f, o->pos.z}, 0.0f},
      {{kPropX + 1000.0f, earY, o->pos.z}, 0.0f},
  };
  for (const auto& [at, v] : cases) EXPECT_FLOAT_EQ(gmGmkPropellerVolumeAt(o, at), v);
  // Each frame the cue player takes the lead's volume.
  airborne(0, kPropX + 96.0f, earY);
  ply[0]->obj.pos.z = o->pos.z;
  step();
  ASSERT_NE(o->cue, nullptr);
  EXPECT_FLOAT_EQ(o->cue->fade.volume, 0.75f);
}

TEST_F(GmkPropellerTest, ColumnTakesAirbornePlayersButNotIntoALowerColumn) {
  begin(14);
  GM_OBJ_WORK* high = propeller(0, -32, -128, 64, 128, kPropY - 200.0f);  // top at kPropY - 456
  GM_OBJ_WORK* low = propeller();                                          // top at kPropY - 256
  GM_OBJ_WORK* lowAny = propeller(kGmGmkPropellerAnyHeight | kGmGmkPropellerCentre);
  ASSERT_TRUE(high && low && lowAny);
  ply[1]->mode = 0;
  // On the ground: not taken.
  put(0, kPropX, kPropY - 20.0f);
  ply[0]->obj.moveFlags |= kGmMoveGround;
  EXPECT_FALSE(touch(low, 0));
  // In the air: rides the higher column.
  airborne(0, kPropX, kPropY - 20.0f);
  restart();
  EXPECT_TRUE(touch(high, 0));
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply propellerRide 0 644 936 1064 1 25 0"});
  EXPECT_EQ(ply[0]->state, 144);
  // Held by it: it does not take the rider again, nor does a lower column
  // without the any-height flag; one with it does (drawn to the centre).
  EXPECT_FALSE(touch(high, 0));
  EXPECT_FALSE(touch(low, 0));
  restart();
  EXPECT_TRUE(touch(lowAny, 0));
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply propellerRide 0 844 936 1064 1 25 1"});
  // From the lower column the higher one takes the rider back.
  EXPECT_TRUE(touch(high, 0));
}

TEST_F(GmkPropellerTest, PartnersTakenAlongOrMarked) {
  struct Case {
    const char* name;
    int stage;
    int slot;  // the player touching
    uint32_t mode0, mode1;
    std::vector<std::string> rides;
    uint32_t markOnOther;
  };
  const Case cases[] = {
      {"lead alone", 14, 0, 0, 0, {"ply propellerRide 0"}, 0},
      {"both flagged: the partner rides at the lead's x", 14, 0, 0x4, 0x4,
       {"ply propellerRide 1", "ply propellerRide 0"}, 0},
      {"partner flagged but linked: not taken", 14, 0, 0x4, 0x404, {"ply propellerRide 0"}, 0},
      {"partner touching takes the lead", 14, 1, 0x4, 0x4, {"ply propellerRide 0", "ply propellerRide 1"}, 0},
      {"linked toucher only marks the other", 14, 1, 0, 0x400, {}, 0x40000},
      {"stage 28: the lead takes nobody", 28, 0, 0x4, 0x4, {"ply propellerRide 0"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!started || gmStageNo != c.stage) {
      if (started) end();
      begin(c.stage);
    }
    GM_OBJ_WORK* o = propeller();
    ASSERT_NE(o, nullptr);
    for (int s = 0; s < 2; ++s)
      if (ply[s]) {
        airborne(s, kPropX - 40.0f + 80.0f * float(s), kPropY - 20.0f);
        ply[s]->holder = {};
        ply[s]->state = 0;
      }
    ply[0]->mode = c.mode0;
    if (ply[1]) ply[1]->mode = c.mode1;
    restart();
    EXPECT_TRUE(touch(o, c.slot));
    std::vector<std::string> rides;
    for (const std::string& l : lines("ply propellerRide")) rides.push_back(l.substr(0, 19));
    EXPECT_EQ(rides, c.rides);
    if (c.rides.size() == 2) {
      EXPECT_EQ(ply[0]->obj.pos.x, ply[1]->obj.pos.x);
    }
    const int other = c.slot == 0 ? 1 : 0;
    if (ply[other]) {
      EXPECT_EQ(ply[other]->mode & 0x40000u, c.markOnOther);
    }
    for (int s = 0; s < 2; ++s)
      if (ply[s]) ply[s]->mode = 0;
    kill(gmObjHandle(o));
  }
}

}  // namespace
}  // namespace gmktest
