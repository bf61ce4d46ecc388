// Game-main commands 0x030-0x037 on the started stage: the script's far
// scenery loaded and removed over several frames, the stage's post-effect
// switches saved and put back, and the stage far scenery's offset,
// visibility and part factor.
#include <gtest/gtest.h>

#include <vector>

#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/manager/effects/gmPfx.h"
#include "script/game/gmScriptCmdFar.h"
#include "tests/script/gmScriptCmdWorld.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/stages/mapFarWriter.h"

namespace scripttest {
namespace {

using gm::script::kGameMainFarBuilt;
using gm::script::kGameMainFarLoaded;

// Runs the far-scenery commands on a started script and checks the game's own state as well as the
// words handed back. A load must raise the loaded and built flags, hide the stage's scenery and
// turn two post-effect switches off, and a removal or the end of the script must undo this. The
// three switches are kept as one comparable value, so a snapshot set before a load can be matched
// with one read after the removal. Each test begins the script first, and the load and removal are
// repeated until done because they span frames.
struct PfxBytes {
  uint8_t bloom, godray, tone;
  bool operator==(const PfxBytes&) const = default;
};

PfxBytes pfxBytes() {
  gm::CPfxParam p;
  gmPfxGetParams(&p, gmPfxManager());
  return {p.bloomOn, p.godrayOn, p.toneOn};
}
// Reads the current parameters first, so that writing them back changes the three switches alone
// and leaves the rest as the stage had it.
void pfxSet(PfxBytes b) {
  gm::CPfxParam p;
  gmPfxGetParams(&p, gmPfxManager());
  p.bloomOn = b.bloom;
  p.godrayOn = b.godray;
  p.toneOn = b.tone;
  gmPfxSetParams(gmPfxManager(), p);
}

class ScriptCmdFarTest : public ScriptCmdWorld {
 protected:
  // Loads the script's far scenery of the number from two adopted archives;
  // the result of the last call.
  ER_VM_RESULT load(uint32_t number) {
    const uint32_t setup = adopt(kybWrite({.members = {{.name = "FAR.BIN", .data = {1, 2, 3, 4}}}}));
    const uint32_t settings = adopt(mapFarSettingsWrite({}));
    // Word 0 brings the outcome back, 0 for a finished load and 2 for one that gave up; the
    // scenery number and the two archive handles follow it.
    Words w{0, number, setup, settings};
    ER_VM_RESULT r = 0;
    EXPECT_GE(CmdUntilDone(0x030, w, &r), 2) << "the load takes frames";
    EXPECT_EQ(w[0], 0u);
    return r;
  }
  ER_VM_RESULT remove() {
    Words w{0};
    ER_VM_RESULT r = 0;
    EXPECT_GE(CmdUntilDone(0x031, w, &r), 3) << "the removal takes frames";
    EXPECT_EQ(w[0], 0u);
    return r;
  }
};

TEST_F(ScriptCmdFarTest, LoadHidesTheStageSceneryAndRemoveGivesEverythingBack) {
  ASSERT_NO_FATAL_FAILURE(beginScript());
  ASSERT_NE(gmPfxManager(), nullptr);
  const PfxBytes stage{1, 1, 1};
  pfxSet(stage);
  struct Case {
    uint32_t number;
    int32_t kind;
  };
  // 16 and the all-ones word both end at kind 36, so a number out of the ordinary range still gets
  // a scenery. The stage's switches are set only once, before the loop, so each pass relies on the
  // previous removal having restored them.
  for (const Case& c : {Case{2, 8}, Case{15, 31}, Case{16, 36}, Case{uint32_t(-1), 36}}) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(load(c.number), ER_VM_CONTINUE);
    EXPECT_EQ(gameMain().Far()->stage, c.kind);
    EXPECT_EQ(gameMain().Flags() & (kGameMainFarLoaded | kGameMainFarBuilt), kGameMainFarLoaded | kGameMainFarBuilt);
    EXPECT_NE(gameMain().Far()->settingsArchive, nullptr);
    EXPECT_EQ(pfxBytes(), (PfxBytes{0, 0, 1})) << "bloom and god rays off";
    EXPECT_EQ(gmMapFarStage.hidden, 1);
    EXPECT_EQ(gm::script::gmMapFarSyncWord.load(), -1);
    // Starts at 9 so that the 1 checked next must have been written by the command.
    Words w{9};
    Cmd(0x034, w);
    EXPECT_EQ(w[0], 1u) << "the stage's scenery reads as hidden";
    // The script's own show does not outrank the hiding.
    w = {1};
    Cmd(0x035, w);
    EXPECT_EQ(gmMapFarStage.hidden, 1);

    EXPECT_EQ(remove(), ER_VM_CONTINUE);
    EXPECT_EQ(gameMain().Flags() & (kGameMainFarLoaded | kGameMainFarBuilt), 0u);
    EXPECT_EQ(gameMain().Far()->active, 0);
    EXPECT_EQ(pfxBytes(), stage) << "the stage's switches are back before the next load";
    EXPECT_EQ(gmMapFarStage.hidden, 0);
  }
  EXPECT_TRUE(files.EntryCount() == 0) << "both archives were taken over";
}

TEST_F(ScriptCmdFarTest, WithoutAFileServiceTheLoadGivesUpAtItsThirdStep) {
  ASSERT_NO_FATAL_FAILURE(beginScript());
  // With the service gone, the handles 5 and 6 cannot be looked up.
  files.Release();
  Words w{0, 1, 5, 6};
  ER_VM_RESULT r = 0;
  // The count leaves out the step that ends the command: 2 here for a load that stops at its third
  // step.
  EXPECT_EQ(CmdUntilDone(0x030, w, &r), 2);
  EXPECT_EQ(r, 0) << "the script goes on";
  EXPECT_EQ(w[0], 2u);
  EXPECT_EQ(gameMain().Flags() & kGameMainFarLoaded, 0u);
  // The stage's scenery is back once the script removes what never came.
  EXPECT_EQ(remove(), ER_VM_CONTINUE);
}

TEST_F(ScriptCmdFarTest, ALoadedSceneryTheScriptLeavesIsReleasedWithTheService) {
  ASSERT_NO_FATAL_FAILURE(beginScript());
  EXPECT_EQ(load(3), ER_VM_CONTINUE);
  // No removal is sent first, so stopping the script has to release the scenery by itself.
  stopScript();
  EXPECT_EQ(gameMain().Flags() & (kGameMainFarLoaded | kGameMainFarBuilt), 0u);
  EXPECT_EQ(gameMain().Far()->active, 0);
}

TEST_F(ScriptCmdFarTest, StageSceneryOffsetVisibilityAndPartFactor) {
  ASSERT_NO_FATAL_FAILURE(beginScript());
  Words w{W(1.0f), W(-2.0f), W(3.5f)};
  Cmd(0x033, w);
  EXPECT_FLOAT_EQ(gmMapFarStage.camera.offset[1], -2.0f);
  // Clearing the words means the 3.5 read back can only come from the stored offset.
  w = {};
  Cmd(0x032, w);
  EXPECT_FLOAT_EQ(F(w[2]), 3.5f);
  // The two commands have opposite senses: 0x035 takes 1 for shown, while 0x034 answers 1 for
  // hidden.
  w = {0};
  Cmd(0x035, w);
  Cmd(0x034, w);
  EXPECT_EQ(w[0], 1u);
  w = {1};
  Cmd(0x035, w);
  Cmd(0x034, w);
  // Scenery that is not active reads as hidden even after it was shown.
  EXPECT_EQ(w[0], gmMapFarStage.active ? 0u : 1u);

  // No tornado: the factor reads 0 and is set to 0.
  ASSERT_EQ(gmGmkTornado(), nullptr);
  // A value other than 0 is stored first, so both the 0 read and the 0 written show that the
  // missing tornado decides, not the old factor.
  gmMapFarStage.partFactor = 2.0f;
  w = {9};
  Cmd(0x036, w);
  EXPECT_FLOAT_EQ(F(w[0]), 0.0f);
  w = {W(3.0f)};
  Cmd(0x037, w);
  EXPECT_FLOAT_EQ(gmMapFarStage.partFactor, 0.0f);
}

TEST_F(ScriptCmdFarTest, ThePartFactorFollowsTheTornadosSpeed) {
  ASSERT_NO_FATAL_FAILURE(beginScript(12));
  GM_OBJ_WORK* o = spawn(gmktest::GmkRec{.type = 583, .x = 800.0f, .y = 900.0f});
  ASSERT_NE(o, nullptr);
  GM_GMK_TORNADO* t = gmGmkTornado();
  ASSERT_NE(t, nullptr);
  t->scrollSpeed = 4.0f;
  // The script's factor is relative to the tornado's speed: 0.5 times 4.0 is stored as 2.0, and
  // reading divides 2.0 by 4.0 to give 0.5 again.
  Words w{W(0.5f)};
  Cmd(0x037, w);
  EXPECT_FLOAT_EQ(gmMapFarStage.partFactor, 2.0f);
  w = {};
  Cmd(0x036, w);
  EXPECT_FLOAT_EQ(F(w[0]), 0.5f);
  // The stored factor is still 2.0, but there is no speed to divide by, so the query answers 0.
  t->scrollSpeed = 0.0f;
  Cmd(0x036, w);
  EXPECT_FLOAT_EQ(F(w[0]), 0.0f) << "a tornado standing still";
}

}  // namespace
}  // namespace scripttest
