// Game-main commands 0x0F0-0x127 on the started stage: counting placed
// objects, the script's pause and the manager's keep-running flag, the
// environment slots and a following area, the post effect's switch, the
// staff roll in a script's order (with the front end's slots and without),
// the message box's life, and the stage start message.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/scenery/gmGmkEnv.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/screens/gmStartMsg.h"
#include "game/manager/base/gmTrophyInputs.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "script/erScriptHooks.h"
#include "script/game/gmScriptCmdSystem.h"
#include "script/gmScriptManager.h"
#include "tests/script/gmScriptCmdWorld.h"
#include "ui/dmMsgBox.h"

namespace scripttest {
namespace {

using namespace gm::script;

// Every test starts on beginScript's default stage. The tests change globals that outlive the
// fixture, so TearDown undoes them even when a fatal assertion has left a test midway.
class ScriptCmdSystemTest : public ScriptCmdWorld {
 protected:
  void SetUp() override {
    ScriptCmdWorld::SetUp();
    // An ASSERT inside beginScript returns only from beginScript; the wrapper makes SetUp stop
    // too, and gtest then skips the test body.
    ASSERT_NO_FATAL_FAILURE(beginScript());
  }
  void TearDown() override {
    // Cleared before the base TearDown, whose stopScript still releases the service and steps
    // frames with whatever hooks are installed.
    erScriptSetHooks(ER_SCRIPT_HOOKS{});
    gmDemoPlay = 0;
    while (gmObjSys.pauseDepth > 0 && gmObjSys.pauseOwners[gmObjSys.pauseDepth - 1] == 9) gmObjPausePop(9);
    ScriptCmdWorld::TearDown();
  }
  // A placed object of a kind and layout type.
  GM_OBJ_WORK* placed(uint16_t kind, uint16_t type) {
    recs.push_back(GM_EVT_REC{});
    recs.back().type = type;
    // The kind is written after creation, so a test can pair any kind with any type. Null when the
    // object could not be created.
    GM_STAGE_OBJ_WORK* so = gmStageObjCreate(&recs.back(), 0.0f, 0.0f, sizeof(GM_STAGE_OBJ_WORK), 0x1500);
    if (so) so->obj.kind = kind;
    return so ? &so->obj : nullptr;
  }
  // Takes the words by value, so the caller's stay as they were. Cmd pads them to 12, which makes
  // w[0] valid even for the empty default. Passing a value such as 7 or 77 in word 0 shows that
  // the command really wrote its answer there.
  uint32_t ask(uint32_t n, Words w = {}) {
    Cmd(n, w);
    return w[0];
  }
  // The creation call gets a pointer to the record. push_back on a deque leaves earlier elements
  // at their addresses, where a vector could move them.
  std::deque<GM_EVT_REC> recs;
};

TEST_F(ScriptCmdSystemTest, CountsPlacedObjectsOfKindsTwoAndThreeByType) {
  placed(3, 900);
  placed(3, 901);
  placed(3, 905);
  placed(2, 901);
  placed(4, 901);
  struct Case {
    uint32_t kind;
    int32_t first, count;
    uint32_t n;
  };
  // The types counted run from first up to, but not including, first + count. 900 with 6 covers
  // 900 to 905 and finds three of kind 3; 902 with 3 ends at 904 and misses 905. Kind 4 answers 0
  // although a 901 of that kind is placed.
  for (const Case& c : {Case{3, 900, 2, 2}, Case{3, 900, 6, 3}, Case{3, 901, 0, 0}, Case{2, 900, 10, 1},
                        Case{4, 900, 10, 0}, Case{3, 902, 3, 0}}) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.first) + "+" + std::to_string(c.count));
    EXPECT_EQ(ask(0x0F0, {77, c.kind, uint32_t(c.first), uint32_t(c.count)}), c.n);
  }
}

TEST_F(ScriptCmdSystemTest, ThePauseAndTheManagersKeepRunningFlag) {
  CManager* manager = gmScriptManagerGet();
  const uint32_t savedFlags = manager->flags;
  // The fixture runs its own script player and loads no scene into the manager, so the running bit
  // is set by hand.
  manager->flags |= kManagerRunning;
  // The checks count from this depth, so pauses already on the stack do not matter.
  const int32_t depth = gmObjSys.pauseDepth;

  // Level -1 pauses at 3 with owner 0; pause script 0 keeps the script running.
  Words w{1, uint32_t(-1), 0};
  Cmd(0x0F1, w);
  ASSERT_EQ(gmObjSys.pauseDepth, depth + 1);
  EXPECT_EQ(gmObjSys.pauseLevels[depth], 3);
  EXPECT_EQ(gmObjSys.pauseOwners[depth], 0);
  EXPECT_TRUE(gmObjSys.sysFlags & kGmSysPauseRequested);
  EXPECT_TRUE(manager->flags & kManagerRunsPaused);
  // The push raised a request bit; a frame passes before the script asks whether the objects are
  // paused.
  frame();
  EXPECT_EQ(ask(0x0F2), 1u);

  // Popped by owner 0 only.
  gmObjPausePush(6, 9);
  w = {0};
  Cmd(0x0F1, w);
  // Owner 9's entry is on top, so the off command pops nothing, yet it still clears the
  // keep-running flag. Once that entry is gone, the same words pop owner 0's.
  EXPECT_EQ(gmObjSys.pauseDepth, depth + 2);
  EXPECT_FALSE(manager->flags & kManagerRunsPaused);
  gmObjPausePop(9);
  Cmd(0x0F1, w);
  EXPECT_EQ(gmObjSys.pauseDepth, depth);

  // A full stack takes nothing more, yet the flag still follows the pause
  // script word.
  while (gmObjSys.pauseDepth < kGmPauseStackMax) gmObjPausePush(6, 9);
  w = {1, 4, 0};
  Cmd(0x0F1, w);
  EXPECT_EQ(gmObjSys.pauseDepth, kGmPauseStackMax);
  // The top entry is still the filler's 6, not the 4 asked for, so the full stack was not
  // overwritten.
  EXPECT_EQ(gmObjSys.pauseLevels[kGmPauseStackMax - 1], 6);
  EXPECT_TRUE(manager->flags & kManagerRunsPaused);
  w = {1, 4, 1};
  Cmd(0x0F1, w);
  EXPECT_FALSE(manager->flags & kManagerRunsPaused);
  while (gmObjSys.pauseDepth > depth) gmObjPausePop(9);
  frame();
  manager->flags = savedFlags;
}

TEST_F(ScriptCmdSystemTest, EnvironmentSlotsAndAFollowingArea) {
  // No environment object: slots are missing and nothing changes.
  Words w{3, 7, 7, 7};
  Cmd(0x101, w);
  EXPECT_EQ(w[1], 7u);
  Cmd(0x102, w);

  ASSERT_NE(spawn(gmktest::GmkRec{.type = kGmGmkEnvType, .x = 640, .y = 400}), nullptr);
  ASSERT_NE(gmGmkEnvLive(), nullptr);
  w = {3, W(0.1f), W(0.2f), W(0.3f)};
  Cmd(0x102, w);
  w = {3, W(0.5f), W(0.75f)};
  Cmd(0x104, w);
  float slot[6];
  ASSERT_EQ(gmGmkEnvGetSlot(slot, 3), 1);
  // The second value of 0x102 lands in slot[1] and the second of 0x104 in slot[5]: the two setters
  // fill different parts of one slot, and the later call leaves the earlier values alone.
  EXPECT_FLOAT_EQ(slot[1], 0.2f);
  EXPECT_FLOAT_EQ(slot[5], 0.75f);
  w = {3, 0, 0, 0};
  Cmd(0x101, w);
  // Compared as bit patterns, since the float has to come back unchanged.
  EXPECT_EQ(w[3], W(0.3f));
  w = {3, 0, 0};
  Cmd(0x103, w);
  EXPECT_EQ(w[1], W(0.5f));
  // A slot outside the object changes nothing and writes nothing.
  w = {40, W(9.0f), W(9.0f), W(9.0f)};
  Cmd(0x102, w);
  w = {40, 7, 7, 7};
  Cmd(0x101, w);
  EXPECT_EQ(w[1], 7u);

  // An area placed by the event service starts to follow.
  Words create{0, 476, 0, 0, 0, 0, 0, 0};
  // The event service is called directly here, so the arguments are put together the way Cmd does
  // it. Word 0 comes back as the handle that FindObject and 0x100 take.
  ER_VM_ARGS args{create.data(), uint32_t(create.size()), &player->Machine()};
  events.CreateObject(args);
  GM_OBJ_WORK* area = events.FindObject(create[0]);
  ASSERT_NE(area, nullptr);
  w = {create[0]};
  Cmd(0x100, w);
  EXPECT_TRUE(gmGmkWork<GM_GMK_ENV_AREA_OBJ>(area)->follow & kGmGmkEnvFollow);
}

TEST_F(ScriptCmdSystemTest, ThePostEffectsSwitch) {
  GM_PFX_MANAGER* m = gmPfxManager();
  if (!m) m = gmPfxManagerCreate();
  ASSERT_NE(m, nullptr);
  // 5 checks that any nonzero word counts as on: both the parameter and the query then give 1, not
  // 5.
  for (uint32_t on : {1u, 0u, 5u}) {
    Words w{on};
    Cmd(0x106, w);
    gm::CPfxParam p;
    gmPfxGetParams(&p, m);
    EXPECT_EQ(p.toneOn, on ? 1 : 0);
    EXPECT_EQ(ask(0x105, {9}), on ? 1u : 0u);
  }
}

// The hook lambdas capture nothing, so what they record and answer is kept in static members,
// which the test resets before use.
struct StaffLog {
  static inline std::vector<std::string> calls;
  static inline int loaded = 0, gone = 0;
};

TEST_F(ScriptCmdSystemTest, TheStaffRollInAScriptsOrder) {
  StaffLog::calls.clear();
  StaffLog::loaded = StaffLog::gone = 0;
  ER_SCRIPT_HOOKS h{};
  h.staffRollPreload = [] { StaffLog::calls.push_back("preload"); };
  h.staffRollIsLoaded = [] { return StaffLog::loaded; };
  h.staffRollCreate = [] { StaffLog::calls.push_back("create"); };
  h.staffRollMenuGone = [] { return StaffLog::gone; };
  h.staffRollResetStage = [] { StaffLog::calls.push_back("reset"); };
  erScriptSetHooks(h);
  // Masked to the staff roll's three bits, so other game-main flags cannot upset the comparisons.
  auto flags = [&] { return gameMain().Flags() & (kGameMainStaffRoll | kGameMainMenuReady | kGameMainStaffProgram); };

  ask(0x110);
  EXPECT_EQ(flags(), kGameMainStaffRoll);
  EXPECT_EQ(gmDemoPlay, 1);
  // A wait answers 0 and changes no flag until its hook reports done; the poll that answers 1 also
  // moves the state on.
  EXPECT_EQ(ask(0x111, {7}), 0u);
  StaffLog::loaded = 1;
  EXPECT_EQ(ask(0x111), 1u);
  EXPECT_EQ(flags(), kGameMainStaffRoll | kGameMainMenuReady);
  ask(0x112);
  EXPECT_EQ(flags(), kGameMainStaffRoll | kGameMainMenuReady | kGameMainStaffProgram);
  EXPECT_EQ(gmDemoPlay, 0);
  EXPECT_EQ(ask(0x113, {7}), 0u);
  EXPECT_EQ(gmDemoPlay, 0);
  StaffLog::gone = 1;
  EXPECT_EQ(ask(0x113), 1u);
  // The finished wait turns the demo flag back on, which 0x112 had turned off, and drops the staff
  // program bit.
  EXPECT_EQ(gmDemoPlay, 1);
  EXPECT_EQ(flags(), kGameMainStaffRoll | kGameMainMenuReady);
  ask(0x114);
  EXPECT_EQ(flags(), kGameMainStaffRoll);
  // 0x115 polls the same hook as 0x113, so it is set back to make this wait start unfinished.
  StaffLog::gone = 0;
  EXPECT_EQ(ask(0x115, {7}), 0u);
  EXPECT_EQ(flags(), kGameMainStaffRoll);
  StaffLog::gone = 1;
  EXPECT_EQ(ask(0x115), 1u);
  EXPECT_EQ(flags(), 0u);
  EXPECT_EQ(gmDemoPlay, 0);
  // The repeated polls add nothing: each action hook ran once, in this order.
  EXPECT_EQ(StaffLog::calls, (std::vector<std::string>{"preload", "create", "reset"}));

  // Without the front end's slots every wait answers done.
  erScriptSetHooks(ER_SCRIPT_HOOKS{});
  // The same sequence again. With no hook to ask, a script must not wait forever, and the flags
  // still have to end at 0.
  ask(0x110);
  EXPECT_EQ(ask(0x111), 1u);
  ask(0x112);
  EXPECT_EQ(ask(0x113), 1u);
  ask(0x114);
  EXPECT_EQ(ask(0x115), 1u);
  EXPECT_EQ(flags(), 0u);
}

TEST_F(ScriptCmdSystemTest, TheMessageBoxIsBuiltShownClosedAndReleased) {
  // Before the build: not built, closed, released.
  EXPECT_EQ(ask(0x121, {7}), 0u);
  // Closed and released already answer 1 with no box, so a script waiting on them goes on.
  EXPECT_EQ(ask(0x123), 1u);
  EXPECT_EQ(ask(0x125), 1u);
  ask(0x120);
  dmMsgBox* box = gameMain().Box();
  ASSERT_NE(box, nullptr);
  int f = 0;
  // The limit of 600 frames turns a box that never builds into a failure instead of a hang.
  for (; f < 600 && ask(0x121) != 1; ++f) frame();
  ASSERT_LT(f, 600) << "the box never built";
  ask(0x122);
  EXPECT_EQ(box->drawKey, kScriptMsgDrawKey);
  // The staff roll's message (or, without its file, result 3) closes.
  for (f = 0; f < 600 && ask(0x123) != 1; ++f) {
    // Plays the part of the player confirming the message, and only while the box is showing.
    if (box->IsShowing()) box->Accept();
    frame();
  }
  ASSERT_LT(f, 600) << "the box never closed";
  ask(0x124);
  for (f = 0; f < 600 && ask(0x125) != 1; ++f) frame();
  EXPECT_LT(f, 600) << "the box never released";
}

TEST_F(ScriptCmdSystemTest, TheServicesReleaseLetsGoOfAShownBox) {
  ask(0x120);
  for (int f = 0; f < 600 && ask(0x121) != 1; ++f) frame();
  ask(0x122);
  frame();
  // Released while the box is shown, without the script's own 0x122 to 0x124 sequence being
  // finished. The release takes frames, so the loop steps until the service reports it done and
  // the box pointer must then be null.
  gameMain().Release();
  int f = 0;
  for (; f < 600 && !gameMain().IsReleased(); ++f) frame();
  EXPECT_LT(f, 600);
  EXPECT_EQ(gameMain().Box(), nullptr);
}

TEST_F(ScriptCmdSystemTest, TheStartMessageAndWhetherItIsDue) {
  // Cleared first, so the check below proves that 0x126 set it.
  gmGmkTornadoFlags &= ~kGmTornadoFlagCutsceneCue;
  ask(0x126);
  gmStartMsgObject* msg = gmStartMsgFind();
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->enabled, 1);
  EXPECT_TRUE(gmGmkTornadoFlags & kGmTornadoFlagCutsceneCue);

  const int16_t stage = gmStageNo;
  const uint32_t game = gmGameFlags;
  struct Case {
    const char* name;
    int16_t stage;
    uint32_t gameFlags;
    uint32_t due;
  };
  // Stage 12 is due offline; changing only the stage or only the online flag makes the answer 0.
  for (const Case& c : {Case{"stage 12", 12, 0, 1}, Case{"stage 4", 4, 0, 0}, Case{"online", 12, kGmGfOnline, 0}}) {
    SCOPED_TRACE(c.name);
    gmStageNo = c.stage;
    gmGameFlags = c.gameFlags;
    EXPECT_EQ(ask(0x127, {7}), c.due);
  }
  // A third player (the rival) on stage 12: not due.
  static GM_OBJ_WORK* third;
  // Static so that the captureless lambda can use it. The first player's object serves as the
  // rival, so no third one has to be spawned.
  third = &ply[0]->obj;
  const GM_GAME_HOOKS saved = gmGameHooks();
  GM_GAME_HOOKS h = saved;
  h.rivalPlayer = [] { return third; };
  gmGameHooksSet(h);
  // The same stage and flags as the case that answered 1, so the rival alone makes the answer 0.
  gmStageNo = 12;
  gmGameFlags = 0;
  EXPECT_EQ(ask(0x127, {7}), 0u);
  gmGameHooksSet(saved);
  gmStageNo = stage;
  gmGameFlags = game;
}

}  // namespace
}  // namespace scripttest
