// Steam pipes in the gimmick test world: the entrance that swallows the lead
// and shoots him along after 60 frames, the exit that throws him out and
// gets its solid back, and the corners' quarter turn with its latch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/machinery/gmGmkPipe.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kPipeX = 1000.0f;
// The pipe sits 100 above standing height, so the tests hand kPipeY to put() to bring a player
// into its box.
constexpr float kPipeY = kGmkStandY - 100.0f;

GmkRec pipeRec(uint16_t type, uint16_t flags = 0) {
  GmkRec r;
  r.type = type;
  r.x = kPipeX;
  r.y = kPipeY;
  r.flags = flags | 0x800;  // never culled: the players stand elsewhere
  return r;
}

class GmkPipeTest : public GmkWorld {};

TEST_F(GmkPipeTest, EntranceSwallowsTheLeadAndShootsHimAlong) {
  // Both kinds run in a world of their own, from begin() to end(), so the cue list checked at the
  // bottom covers a single entrance from swallow to launch.
  for (uint16_t type : {uint16_t(202), uint16_t(203)}) {
    SCOPED_TRACE(type);
    begin(31);
    GM_OBJ_WORK* o = spawn(pipeRec(type));
    ASSERT_NE(o, nullptr);
    // The offset has the sign of the launch: 202 takes the lead at +24 and shoots him at +15, 203
    // takes him at -24 and shoots him at -15.
    const float side = type == 202 ? 24.0f : -24.0f;  // inside the kind's box
    put(1, kPipeX + side, kPipeY);  // the partner passes through
    steps(3);
    EXPECT_TRUE(lines("ply pipeEnter").empty());
    // The partner leaves the box first, so the one pipeEnter line expected below must come from
    // slot 0.
    put(1, 576.0f);
    put(0, kPipeX + side, kPipeY);
    steps(3);
    EXPECT_EQ(lines("ply pipeEnter"), std::vector<std::string>{"ply pipeEnter 0"});
    EXPECT_FLOAT_EQ(ply[0]->obj.pos.x, kPipeX) << "held at the pipe";
    EXPECT_EQ(gmGmkWork<GM_GMK_PIPE>(o)->busy, 1);
    steps(60);
    const std::string launch = type == 202 ? "ply setLaunchSpeed 0 15 0" : "ply setLaunchSpeed 0 -15 0";
    EXPECT_EQ(lines("ply setLaunchSpeed"), std::vector<std::string>{launch});
    // Masking and comparing with the full 0x86 demands all three bits; a plain non-zero test would
    // pass with one of them.
    EXPECT_EQ(ply[0]->extra & 0x86u, 0x86u);
    EXPECT_EQ(cues(), (std::vector<std::string>{"PipeIn", "PipeMoving"}));
    ply[0]->extra &= ~0x86u;
    settlePlayers();
    end();
  }
}

TEST_F(GmkPipeTest, ExitThrowsTheLeadOutAndTakesItsSolidBack) {
  struct Case {
    uint16_t flags;
    float dx;  // the player inside the exit's box
    const char* line;
    bool solid;
  };
  // Flag 0x1 mirrors the exit, box side and throw alike: +32 with 15 becomes -32 with -15. Flag
  // 0x2 leaves the throw as it is but gives the exit no solid, so there is none to restore either.
  const Case cases[] = {
      {0, 64.0f - 32.0f, "ply pipeExit 0 15", true},
      {0x1, -64.0f + 32.0f, "ply pipeExit 0 -15", true},
      {0x2, 64.0f - 32.0f, "ply pipeExit 0 15", false},
  };
  begin(31);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // The cases share one world, so the log starts afresh here; otherwise the exact one-line
    // checks would also count the throw before.
    restart();
    GM_OBJ_WORK* o = spawn(pipeRec(216, c.flags));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(gmStageObj(o)->solid.owner != nullptr, c.solid);
    put(0, kPipeX + c.dx, kPipeY);
    steps(3);
    EXPECT_TRUE(lines("ply pipeExit").empty()) << "only a player inside a pipe";
    // State 129 is what the exit takes for a player inside a pipe; the same position did nothing
    // without it.
    ply[0]->state = 129;
    steps(4);
    EXPECT_EQ(lines("ply pipeExit"), std::vector<std::string>{c.line});
    EXPECT_EQ(cues(), std::vector<std::string>{"PipeOut"});
    EXPECT_EQ(lines("eff c 98").size(), 1u);
    EXPECT_EQ(gmStageObj(o)->solid.owner, nullptr) << "no solid while throwing";
    // The lead leaves both the state and the box, so the exit can run out its rest without a
    // second throw.
    ply[0]->state = 0;
    put(0, 600.0f);
    steps(10);
    EXPECT_EQ(gmStageObj(o)->solid.owner != nullptr, c.solid) << "back after the rest";
    EXPECT_EQ(gmGmkWork<GM_GMK_PIPE>(o)->busy, 0);
    kill(gmObjHandle(o));
  }
  settlePlayers();
}

TEST_F(GmkPipeTest, CornerTurnsACentreCrossingOnce) {
  struct Case {
    const char* what;
    uint16_t type;
    float px, py, vx, vy;  // after this frame's move
    bool turns;
    float x, y, sx, sy;
  };
  // The overshoot is carried round the corner. In the first row the lead moved 15 left, from 10
  // right of the centre to 5 past it; the turn puts him on the centre's x, 5 further down, with
  // the 15 now pointing down.
  const Case cases[] = {
      {"212 (right, bottom): from the right, down", 212, kPipeX - 5, kPipeY, -15, 0, true, kPipeX, kPipeY + 5, 0, 15},
      {"213 (left, bottom): from the left, down", 213, kPipeX + 5, kPipeY, 15, 0, true, kPipeX, kPipeY + 5, 0, 15},
      {"214 (left, top): from above, to the left", 214, kPipeX, kPipeY + 3, 0, 15, true, kPipeX - 3, kPipeY, -15, 0},
      {"215 (right, top): from below, to the right", 215, kPipeX, kPipeY - 3, 0, -15, false, kPipeX, kPipeY - 3, 0, -15},
      {"212: not yet at the centre", 212, kPipeX + 5, kPipeY, -15, 0, false, kPipeX + 5, kPipeY, -15, 0},
      {"212: at rest on the centre", 212, kPipeX, kPipeY, 0, 0, false, kPipeX, kPipeY, 0, 0},
  };
  begin(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    GM_OBJ_WORK* o = spawn(pipeRec(c.type));
    ASSERT_NE(o, nullptr);
    step();  // the first step picks the corner test
    ply[0]->state = 129;
    GM_OBJ_WORK& po = ply[0]->obj;
    // Position and speed are set as if the move were already done; step() does not move the lead
    // by this speed, as the rows without a turn show by ending where they began.
    put(0, c.px, c.py);
    po.speed = GM_VEC3{c.vx, c.vy, 0.0f};
    step();
    EXPECT_FLOAT_EQ(po.pos.x, c.x);
    EXPECT_FLOAT_EQ(po.pos.y, c.y);
    EXPECT_FLOAT_EQ(po.speed.x, c.sx);
    EXPECT_FLOAT_EQ(po.speed.y, c.sy);
    EXPECT_EQ(cues().size(), c.turns ? 1u : 0u);
    if (c.turns) {
      // Latched while inside the square; leaving it clears the latch.
      put(0, c.px, c.py);
      po.speed = GM_VEC3{c.vx, c.vy, 0.0f};
      // The same crossing is staged again without leaving the square, so a cue count still at 1
      // shows the latch held.
      step();
      EXPECT_EQ(cues().size(), 1u);
      put(0, 600.0f);
      step();
      EXPECT_EQ(o->word[0].i, 0);
    }
    // The next case spawns its corner at the same spot in the same world, so state, speed and
    // place are reset and this corner is removed first.
    ply[0]->state = 0;
    po.speed = GM_VEC3{};
    put(0, 600.0f);
    kill(gmObjHandle(o));
  }
  settlePlayers();
}

}  // namespace
}  // namespace gmktest
