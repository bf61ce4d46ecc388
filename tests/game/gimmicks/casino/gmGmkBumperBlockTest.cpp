// The casino bumper blocks: the face edges, the bounce rules, and touches in
// the gimmick test world (once per playing of the cue, who is bounced).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/casino/gmGmkBumperBlock.h"
#include "game/objects/gmEvtLayer.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Checks the bumper blocks in two layers: first the pure rules, which decide whether a point is on
// the bouncing side of a face and what speed it leaves with, then real touches in the world. A
// touch that passes the face test bounces the player each time, while sound and effects wait until
// the block's cue player is free. That cue player belongs to the block and lives as long as it
// does, so the tests watch its state and its release as well.
constexpr float kBlockX = 640.0f;
constexpr float kBlockY = 1100.0f;

// The block's centre is put at (100, 50), so a test that forgot to subtract it would fail. The
// face's edge is not straight: for kind 0 a point 20 below the centre is inside in the middle, but
// at 40 to the side even 17 is outside. Kinds 8 and 9 accept points however far away.
TEST(GmkBumperBlockRulesTest, FaceEdges) {
  const struct {
    int32_t kind;
    float x, y;
    int inside;
  } cases[] = {
      {0, 0.0f, 0.0f, 1},     {0, 0.0f, 20.0f, 1},   {0, 0.0f, 29.0f, 0},  {0, 40.0f, 15.5f, 1},
      {0, 40.0f, 17.0f, 0},   {0, -40.0f, 17.0f, 0}, {1, 40.0f, -13.0f, 1}, {1, 40.0f, -14.0f, 0},
      {1, 0.0f, -29.0f, 0},   {2, 13.0f, 40.0f, 1},  {2, 14.0f, 40.0f, 0},  {3, -13.0f, -40.0f, 1},
      {3, -14.0f, -40.0f, 0}, {4, 38.0f, 38.0f, 1},  {4, 40.0f, 40.0f, 0},  {5, 38.0f, -38.0f, 1},
      {5, 40.0f, -40.0f, 0},  {6, -38.0f, 38.0f, 1}, {6, -40.0f, 40.0f, 0}, {7, -38.0f, -38.0f, 1},
      {7, -40.0f, -40.0f, 0}, {8, 500.0f, 500.0f, 1}, {9, -500.0f, 0.0f, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gmGmkBumperBlockFaceTest(100.0f + c.x, 50.0f + c.y, c.kind, 100.0f, 50.0f), c.inside)
        << c.kind << " (" << c.x << ", " << c.y << ")";
  }
}

// Off the middle of a face the player's own speed along it is doubled and turned to the side he is
// on: 1 at dx = -20 gives -2, and 0 gives 3. Past the end he is pushed along instead and keeps his
// other speed within limits, so 9 becomes 6. The hold is 15 frames for a push to the side and 5
// when it has a vertical part. The short bars switch sides at -8, not at 0.
TEST(GmkBumperBlockRulesTest, BounceSpeedsAndHoldFrames) {
  const struct {
    const char* name;
    int32_t kind;
    float dx, dy, vx, vy;
    float outVx, outVy;
    int32_t n;
  } cases[] = {
      {"face down: straight off", 0, 0, 10, 0, 0, 0, 6, 5},
      {"face down, left part", 0, -20, 10, 1, 0, -2, 6, 5},
      {"face down, right part", 0, 20, 10, 2, 0, 4, 6, 5},
      {"beyond the end: along, own y kept", 0, 60, 10, 0, -3, 4, -3, 15},
      {"beyond the end, own y clamped", 0, -60, 10, 0, 9, -4, 6, 15},
      {"face up's end is 48", 1, 50, -10, 0, 0, 4, 0, 15},
      {"face up", 1, 40, -10, 0, 2, 3, -6, 5},
      {"face right", 2, 10, 0, 0, 0, 4, 0, 15},
      {"face right, above", 2, 10, -20, 0, 1, 4, -2, 15},
      {"face right beyond the top", 2, 10, -50, 3, 0, 3, -6, 5},
      {"face left", 3, -10, 20, 0, 0, -4, 3, 15},
      {"corner 4", 4, 20, 20, 9, 9, 4, 5, 5},
      {"corner 7", 7, -20, -20, 0, 0, -4, -5, 5},
      {"short bar lying, under", 8, 0, -8, 0, 0, 0, 6, 5},
      {"short bar lying, over", 8, 0, -9, 0, 0, 0, -6, 5},
      {"short bar lying, beyond", 8, -25, 0, 0, 0, -4, 0, 15},
      {"short bar standing, right", 9, -8, 0, 0, 0, 4, 0, 15},
      {"short bar standing, left", 9, -9, 12, 0, 0, -4, 3, 15},
      {"short bar standing, below", 9, 0, 25, 7, 0, 4, 6, 5},
  };
  for (const auto& c : cases) {
    // The function reads the incoming speed and writes the outgoing one through the same pointers,
    // so each case works on copies.
    float vx = c.vx, vy = c.vy;
    EXPECT_EQ(gmGmkBumperBlockBounce(c.kind, c.dx, c.dy, &vx, &vy), c.n) << c.name;
    EXPECT_FLOAT_EQ(vx, c.outVx) << c.name;
    EXPECT_FLOAT_EQ(vy, c.outVy) << c.name;
  }
}

class GmkBumperBlockTest : public GmkWorld {
 protected:
  // The stage is started only once per test; a later call just starts a new recording and spawns
  // another block.
  GM_OBJ_WORK* make(uint16_t type, uint16_t flags = 0) {
    if (!started) begin(4);
    restart();
    GmkRec r;
    r.type = type;
    r.x = kBlockX;
    r.y = kBlockY;
    r.flags = flags;
    put(1, 400.0f);
    return spawn(r);
  }
  // Counts whole lines that are equal, not lines that contain the text.
  static int count(const std::vector<std::string>& v, const std::string& s) {
    return int(std::count(v.begin(), v.end(), s));
  }
};

TEST_F(GmkBumperBlockTest, TouchesBounceEveryTimeButSoundOncePerCue) {
  GM_OBJ_WORK* o = make(151, 0x1);  // a long bar facing up
  ASSERT_NE(o, nullptr);
  // Taken after the spawn, so it includes the block's own cue player; that is why the count must
  // be one lower after the kill.
  const int baseCues = cuePlayersInUse();
  // The cue plays on while the player stays on the face.
  plAudioScriptCue("Casino6", {kPlPlayerPreparing, kPlPlayerPlaying});
  ply[0]->state = 0;
  put(0, kBlockX, kBlockY - 10.0f);
  steps(3);
  const auto bounces = lines("ply catchBounce");
  // Three frames on the face must bounce at least twice while the cue, both effects and the rumble
  // belong to the first touch.
  ASSERT_GE(bounces.size(), 2u);
  EXPECT_EQ(bounces[0], "ply catchBounce 0 0 -6 5 1 0");
  EXPECT_EQ(count(cues(), "Casino6"), 1);
  EXPECT_EQ(lines("eff c 19").size(), 1u);
  EXPECT_EQ(lines("eff c 20").size(), 1u);
  EXPECT_EQ(motors(0).low, 0x2000);
  // From behind, outside the face: nothing at all.
  restart();
  // An upward face ignores a player 20 below its centre, although he is within the block's reach.
  put(0, kBlockX, kBlockY + 20.0f);
  steps(3);
  EXPECT_TRUE(lines("ply catchBounce").empty());
  // A player held by a stopper is ignored.
  put(0, kBlockX, kBlockY - 10.0f);
  // Same place as the bounce above, so only the player's state can be what stops it.
  ply[0]->state = 112;
  steps(3);
  EXPECT_TRUE(lines("ply catchBounce").empty());
  ply[0]->state = 0;
  put(0, 400.0f);
  kill(gmObjHandle(o));
  EXPECT_EQ(cuePlayersInUse(), baseCues - 1) << "the block's own cue player is freed";
}

// An enemy sounds the block only as type 338 with bit 0x1 in its first word; type 300 with the bit
// and 338 without it do nothing. An object of the other kind needs neither.
TEST_F(GmkBumperBlockTest, EnemiesOnlyThePinballWithItsBit) {
  GM_OBJ_WORK* o = make(158);
  ASSERT_NE(o, nullptr);
  const struct {
    uint16_t kind, type;
    uint32_t word0;
    int sounds;
  } cases[] = {{kGmObjKindEnemy, 338, 1, 1}, {kGmObjKindEnemy, 338, 0, 0}, {kGmObjKindEnemy, 300, 1, 0},
               {kGmObjKindOther, 12, 0, 1}};
  for (const auto& c : cases) {
    GM_EVT_REC& rec = keptRec();
    rec.type = c.type;
    // A bare object on the stack that never enters the world; the handler gets at it only through
    // the box's owner.
    GM_STAGE_OBJ_WORK other{};
    other.obj.kind = c.kind;
    other.rec = &rec;
    other.obj.word[0].u = c.word0;
    other.obj.pos = GM_VEC3{kBlockX, kBlockY, 0.0f};
    GM_HIT_BOX box{};
    box.owner = &other.obj;
    GM_GMK_BUMPER_BLOCK* w = gmGmkWork<GM_GMK_BUMPER_BLOCK>(o);
    // Each case gets a fresh cue player, as one still playing from the case before would silence
    // this one. The old one is released first so that none is lost.
    gmGmkCueRelease(&w->cue);
    w->cue = gsSndCueAlloc();
    restart();
    gmGmkBumperBlockHit(&w->so.box[2], &box);
    EXPECT_EQ(count(cues(), "Casino6"), c.sounds) << c.kind << " " << c.type << " " << c.word0;
  }
  kill(gmObjHandle(o));
}

}  // namespace
}  // namespace gmktest
