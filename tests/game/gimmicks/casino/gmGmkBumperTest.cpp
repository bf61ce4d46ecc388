// The casino bumpers in the gimmick test world: hits allowed and kept in
// the record, the bounce off each face, and the group's last bumper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/casino/gmGmkBumper.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Runs single bumpers through a short, scripted contact and reads the outcome from three places:
// the object's own words and angle, the event record that outlives it, and the world's log of
// player calls, effects and cues. The fixture builds the record and spawns from it, then drops the
// lead on the bumper and takes him away again. Each check of the log needs a restart after the
// spawn, so that it holds the touch alone.
constexpr float kBumperX = 640.0f;
constexpr float kBumperY = 1150.0f;

class GmkBumperTest : public GmkWorld {
 protected:
  // Starts the world once and moves the partner to x 400, clear of the bumpers. It returns null
  // when the record's used hits leave nothing to create.
  GM_OBJ_WORK* make(uint16_t type, uint8_t hits, uint8_t group = 0, uint8_t used = 0, float x = kBumperX) {
    if (!started) begin(4);
    GmkRec r;
    r.type = type;
    r.x = x;
    r.y = kBumperY;
    r.p[0] = hits;
    r.p[1] = group;
    r.byte11 = used;
    put(1, 400.0f);
    return spawn(r);
  }
  // One contact: state 0 lets the lead be bounced again, two frames on the spot register the hit,
  // and two frames at x 400 end it, so the next touch counts as new.
  void touch(float x, float y) {
    ply[0]->state = 0;
    put(0, x, y);
    steps(2);
    put(0, 400.0f);
    steps(2);
  }
};

TEST_F(GmkBumperTest, HitsAllowedAndTheRecordsCount) {
  const struct {
    uint8_t byte6, used;
    int32_t left;  // -1: not created
  } cases[] = {{0, 0, 3}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {200, 0, 3}, {0, 1, 2}, {0, 3, -1}, {1, 1, -1}, {2, 5, -1}};
  // Byte 6 gives 1 to 3 hits as it stands, while 0 and 200 both mean 3. The used hits come off
  // that: 0 with 1 used leaves 2, and 2 with 5 used leaves none, so nothing is created.
  for (const auto& c : cases) {
    GM_OBJ_WORK* o = make(kGmGmkBumperType, c.byte6, 0, c.used);
    if (c.left < 0) {
      EXPECT_EQ(o, nullptr) << int(c.byte6) << " " << int(c.used);
      continue;
    }
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->word[2].i, c.left) << int(c.byte6) << " " << int(c.used);
    EXPECT_TRUE(o->word[1].u & 1u);
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkBumperTest, BounceOffEachFace) {
  const struct {
    const char* name;
    uint16_t type;
    float dx, dy;  // from the bumper, the player's y less 3
    const char* bounce;
    uint16_t angle;
  } cases[] = {
      {"horizontal, above", 166, 0.0f, -2.0f, "0 -6", 0x0000},
      {"horizontal, level: down", 166, 0.0f, 0.0f, "0 6", 0x8000},
      {"diagonal 1, above", 167, 0.0f, -2.0f, "-4.242 -4.242", 0xE000},
      {"diagonal 1, below", 167, 0.0f, 2.0f, "4.242 4.242", 0x6000},
      {"vertical, left", 168, -2.0f, 0.0f, "-6 0", 0xC000},
      {"vertical, level: right", 168, 0.0f, 0.0f, "6 0", 0x4000},
      {"diagonal 3, level", 169, 0.0f, 0.0f, "4.242 -4.242", 0x2000},
      {"diagonal 3, below", 169, 0.0f, 2.0f, "-4.242 4.242", 0xA000},
  };
  for (const auto& c : cases) {
    GM_OBJ_WORK* o = make(c.type, 3);
    ASSERT_NE(o, nullptr);
    const GM_OBJ_HANDLE h = gmObjHandle(o);
    restart();
    // Adding 3 undoes the offset the faces are judged by: dy -2 puts the player at 1151, which
    // still counts as above a bumper at 1150.
    touch(kBumperX + c.dx, kBumperY + c.dy + 3.0f);
    EXPECT_EQ(lines("ply catchBounce"), std::vector<std::string>{"ply catchBounce 0 " + std::string(c.bounce) + " 5 0 0"})
        << c.name;
    EXPECT_EQ(o->angle[2], c.angle) << c.name;
    EXPECT_EQ(o->word[2].i, 2) << c.name;
    EXPECT_EQ(byte11(), 1) << c.name;
    EXPECT_EQ(lines("ply addScore"), std::vector<std::string>{"ply addScore 0 10"}) << c.name;
    EXPECT_EQ(cues(), std::vector<std::string>{"Casino7"}) << c.name;
    EXPECT_EQ(lines("eff c 19").size(), 1u) << c.name;
    EXPECT_EQ(motors(0).low, 0x2000) << c.name;
    kill(h);
  }
}

TEST_F(GmkBumperTest, LastOfAGroupScores500AndUsedUpBumpersVanish) {
  GM_OBJ_WORK* a = make(kGmGmkBumperType, 1, 7, 0, kBumperX);
  GM_OBJ_WORK* b = make(kGmGmkBumperType, 2, 7, 0, kBumperX + 80.0f);
  GM_OBJ_WORK* other = make(kGmGmkBumperType, 1, 8, 0, kBumperX + 160.0f);
  const GM_OBJ_HANDLE ha = gmObjHandle(a), hb = gmObjHandle(b), ho = gmObjHandle(other);
  // The bumper of group 8 was spawned last, so b's record is the second from the end.
  GM_EVT_REC* recB = &layerRecs[layerRecs.size() - 2];
  restart();
  touch(kBumperX, kBumperY - 2.0f);
  EXPECT_EQ(lines("ply addScore"), std::vector<std::string>{"ply addScore 0 10"}) << "b still has hits";
  steps(5);
  EXPECT_EQ(gmObjGet(ha), nullptr) << "used up: gone";
  EXPECT_EQ(lines("eff c 22").size(), 1u);
  restart();
  touch(kBumperX + 80.0f, kBumperY - 2.0f);
  // The first touch leaves b one hit and scores 10. This one uses it up with a already gone, so
  // group 7 is finished and it scores 500.
  touch(kBumperX + 80.0f, kBumperY - 2.0f);
  EXPECT_EQ(lines("ply addScore"), (std::vector<std::string>{"ply addScore 0 10", "ply addScore 0 500"}));
  steps(5);
  EXPECT_EQ(gmObjGet(hb), nullptr);
  EXPECT_EQ(uint8_t(recB->last >> 8), 2) << "the record keeps the used hits";
  // A bumper of another group is untouched and keeps its hit.
  EXPECT_NE(gmObjGet(ho), nullptr);
  kill(ho);
}

}  // namespace
}  // namespace gmktest
