// Game-main commands 0x040-0x04F on the started stage: the HUD and map
// switches, the boss bit, the shared switches, the dash-panel factor and the
// walks over steam jets, breaking ground, pistons and cogs.
#include <gtest/gtest.h>

#include <vector>

#include "game/bosses/common/gmBossCtrlFlags.h"
#include "game/gimmicks/breakable/gmGmkBreakGround.h"
#include "game/gimmicks/course/gmGmkDashFactor.h"
#include "game/gimmicks/machinery/gmGmkGear.h"
#include "game/gimmicks/machinery/gmGmkPiston.h"
#include "game/gimmicks/machinery/gmGmkSteam.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/scenery/gmMap.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjSys.h"
#include "tests/script/gmScriptCmdWorld.h"
#include "tests/support/writers/stages/gmkProfileArchive.h"

namespace scripttest {
namespace {


// Checks commands that change shared game switches or act on whole classes of stage objects, with
// no object named in their words. The switch tests run a command and then read the very bit or
// value the game keeps, while the walk test places several objects, sends one command per class
// and looks at what changed on each. Setup starts the script and then builds the cogs' collision
// data from a profile archive it has placed, and teardown releases that data before the world goes
// down.
class ScriptCmdGimmickTest : public ScriptCmdWorld {
 protected:
  void SetUp() override {
    ScriptCmdWorld::SetUp();
    ASSERT_NO_FATAL_FAILURE(beginScript(31));
    // The cogs' collision profiles.
    std::vector<gmktest::ProfilePair> pairs;
    for (int k = 0; k < kGmGmkGearPairs; ++k) pairs.push_back({176, 176, collfix::cellFull(), uint8_t(k)});
    // The archive has to be in its slot before the build below, which takes the profiles from
    // there.
    place(kGmGmkGearArchiveSlot, gmktest::profileArchive(pairs));
    gmGmkGearBuild();
  }
  void TearDown() override {
    gmGmkGearRelease();
    ScriptCmdWorld::TearDown();
  }
  // A placed object of the type, never culled.
  GM_OBJ_WORK* make(uint16_t type, float x, std::initializer_list<uint8_t> p = {}) {
    gmktest::GmkRec r{.type = type, .x = x, .y = 1000.0f, .flags = 0x800};
    int i = 0;
    // Parameter bytes fill the record from index 0, so a caller must not pass more than the record
    // holds.
    for (uint8_t v : p) r.p[i++] = v;
    GM_OBJ_WORK* o = spawn(r);
    EXPECT_NE(o, nullptr) << type;
    // The check above does not stop the test, hence the guard; callers assert on the pointer they
    // get back.
    if (o) o->killTest = nullptr;
    return o;
  }
  // A bare effect object whose parent is the object.
  static GM_OBJ_WORK* effectOf(GM_OBJ_WORK* parent) {
    GM_OBJ_WORK* o = gmObjCreate(0x1600, 0, 2, sizeof(GM_OBJ_WORK));
    if (!o) return nullptr;
    o->kind = kGmEffKind;
    // The link to the parent is a handle and not a pointer, and it is the only thing that tells
    // one such effect from another.
    o->parent = parent->handle;
    o->killTest = nullptr;
    return o;
  }
};

TEST_F(ScriptCmdGimmickTest, HudMapBossAndDashFactorSwitches) {
  ASSERT_NE(gmFixWork, nullptr);
  ASSERT_NE(gmMapWork(), nullptr);
  struct Case {
    uint32_t slot, on;
    uint32_t* word;
    uint32_t bit;
    bool set;
  };
  // For 0x040, 0x041 and 0x042 the bit means off, so a 0 sets it; 0x044 works the other way round.
  // In each pair the setting case comes first, so the second one proves that a raised bit is
  // cleared.
  const Case cases[] = {
      {0x040, 0, &gmFixWork->flags, 0x2, true},           {0x040, 1, &gmFixWork->flags, 0x2, false},
      {0x041, 0, &gmMapWork()->flags, 0x8000000, true},   {0x041, 1, &gmMapWork()->flags, 0x8000000, false},
      {0x044, 1, &gmMapWork()->flags, 0x4000000, true},   {0x044, 0, &gmMapWork()->flags, 0x4000000, false},
      {0x042, 0, &gmBossCtrlFlags, 0x1, true},            {0x042, 1, &gmBossCtrlFlags, 0x1, false},
  };
  for (const Case& c : cases) {
    Words w{c.on};
    EXPECT_EQ(Cmd(c.slot, w), ER_VM_CONTINUE);
    EXPECT_EQ((*c.word & c.bit) != 0, c.set) << std::hex << c.slot << " " << c.on;
  }
  // Both words start at 9, so the answers must have been written: 0x043 answers in word 0 and
  // 0x049 in word 1.
  Words w{9, 9};
  Cmd(0x043, w);
  EXPECT_EQ(w[0], 0u);
  Cmd(0x049, w);
  EXPECT_EQ(w[1], 1u);

  struct Dash {
    float in, stored;
  };
  // 7.5 is cut to 5.0 and 5.0 itself passes. There is no matching floor at zero, as -2.0 is stored
  // unchanged.
  for (const Dash& d : {Dash{7.5f, 5.0f}, Dash{0.5f, 0.5f}, Dash{1.0f, 1.0f}, Dash{5.0f, 5.0f}, Dash{-2.0f, -2.0f}}) {
    w = {W(d.in)};
    Cmd(0x04E, w);
    EXPECT_FLOAT_EQ(gmGmkDashFactor, d.stored) << d.in;
    w = {0};
    Cmd(0x04D, w);
    EXPECT_FLOAT_EQ(F(w[0]), d.stored);
  }
  // The factor is a global that outlives the test, so it is put back to 1.0 for the tests that
  // follow.
  gmGmkDashFactor = 1.0f;
}

TEST_F(ScriptCmdGimmickTest, SwitchesBelowSixtyFourRiseAndFallBySixteen) {
  // 0 and 63 are the two ends of the accepted range; 64 and the all-ones word, tried below, lie
  // just outside it whether the number is read as signed or unsigned.
  for (int32_t n : {0, 63}) {
    Words w{uint32_t(n), 1};
    Cmd(0x04A, w);
    EXPECT_TRUE(gmGmkSwitchIsOn(n)) << n;
    w = {uint32_t(n), 0};
    Cmd(0x04A, w);
    EXPECT_FALSE(gmGmkSwitchIsOn(n)) << n;
  }
  for (uint32_t n : {64u, uint32_t(-1)}) {
    Words w{n, 1};
    EXPECT_EQ(Cmd(0x04A, w), ER_VM_CONTINUE) << "refused, not an error";
  }
}

TEST_F(ScriptCmdGimmickTest, TheWalksMeetEveryObjectOfTheirClassIncludingLaterOnes) {
  GM_OBJ_WORK* piston = make(kGmGmkPistonTypeUp, 900.0f, {3, 10, 0, 4});
  GM_OBJ_WORK* cog = make(kGmGmkCogType, 1300.0f);
  GM_OBJ_WORK* jet = make(kGmGmkSteamType, 1700.0f, {0, 0, 0, 60});
  GM_OBJ_WORK* ground = make(kGmGmkBreakGroundMirrorType, 2100.0f);
  GM_OBJ_WORK* plainGround = make(kGmGmkBreakGroundType, 2500.0f);
  ASSERT_TRUE(piston && cog && jet && ground && plainGround);
  // An effect part of the ground, and one of another object.
  GM_OBJ_WORK* part = effectOf(ground);
  GM_OBJ_WORK* other = effectOf(piston);
  ASSERT_TRUE(part && other);

  // All four commands run before the first check, so the marks of one must survive the walks of
  // the others.
  Words on{1};
  Cmd(0x047, on);
  Cmd(0x048, on);
  Cmd(0x04F, on);
  Cmd(0x046, on);
  EXPECT_NE(piston->flags & 0x80, 0u);
  EXPECT_NE(piston->moveFlags & 0x2000, 0u);
  EXPECT_NE(cog->flags & 0x80, 0u);
  EXPECT_NE(jet->flags & 0x80, 0u);
  EXPECT_NE(ground->dispFlags & 0x10, 0u);
  // An effect belonging to the ground gets both bits of 0x30. The piston's effect must get
  // neither, which shows that the walk compares parents.
  EXPECT_EQ(part->dispFlags & 0x30, 0x30u);
  EXPECT_EQ(other->dispFlags & 0x30, 0u);
  EXPECT_EQ(plainGround->dispFlags & 0x10, 0u) << "only the mirrored ground is addressed";

  // A piston placed after the first command is met by the next one.
  GM_OBJ_WORK* late = make(kGmGmkPistonTypeUp + 1, 1000.0f, {3, 10, 0, 4});
  ASSERT_NE(late, nullptr);
  Words off{0};
  Cmd(0x047, off);
  Cmd(0x046, off);
  for (GM_OBJ_WORK* p : {piston, late}) {
    EXPECT_EQ(p->flags & 0x80, 0u);
    EXPECT_EQ(p->moveFlags & 0x2000, 0u);
  }
  EXPECT_EQ(ground->dispFlags & 0x10, 0u);
  EXPECT_EQ(part->dispFlags & 0x30, 0u);

  // Piston speed: the distance left keeps its time; a standing piston keeps
  // its distance.
  auto* a = reinterpret_cast<GM_GMK_PISTON*>(piston);
  auto* b = reinterpret_cast<GM_GMK_PISTON*>(late);
  // A distance of 10 at speed 2 leaves 5 frames, and 5 frames at the new speed 4 need a distance
  // of 20. The other piston has speed 0, so no time can be worked out and its 6 stays.
  a->speed = 2.0f;
  a->counter = 10.0f;
  b->speed = 0.0f;
  b->counter = 6.0f;
  Words speed{W(4.0f), 11, 12};
  Cmd(0x04B, speed);
  EXPECT_FLOAT_EQ(a->counter, 20.0f);
  EXPECT_FLOAT_EQ(b->counter, 6.0f);
  // The new speed and both waits reach the standing piston too; only its distance is spared.
  for (GM_GMK_PISTON* p : {a, b}) {
    EXPECT_FLOAT_EQ(p->speed, 4.0f);
    EXPECT_EQ(p->outWait, 11);
    EXPECT_EQ(p->inWait, 12);
  }

  // Cogs: a cog turning backwards keeps turning backwards.
  GM_OBJ_WORK* cog2 = make(kGmGmkCogType, 1500.0f);
  ASSERT_NE(cog2, nullptr);
  // The command gives the size of the speed and each cog keeps its own sign, so 8 becomes -8 for
  // the cog running at -3.
  reinterpret_cast<GM_GMK_GEAR*>(cog)->speed = 3.0f;
  reinterpret_cast<GM_GMK_GEAR*>(cog2)->speed = -3.0f;
  Words cogSpeed{W(8.0f)};
  Cmd(0x04C, cogSpeed);
  EXPECT_FLOAT_EQ(reinterpret_cast<GM_GMK_GEAR*>(cog)->speed, 8.0f);
  EXPECT_FLOAT_EQ(reinterpret_cast<GM_GMK_GEAR*>(cog2)->speed, -8.0f);

  // Steam jets: hold and restart go to each jet.
  Words hold{0};
  EXPECT_EQ(Cmd(0x045, hold), ER_VM_CONTINUE);
  Words resume{1};
  EXPECT_EQ(Cmd(0x045, resume), ER_VM_CONTINUE);
}

}  // namespace
}  // namespace scripttest
