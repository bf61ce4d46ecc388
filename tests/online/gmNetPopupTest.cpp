// The online popup over the message box's fixture files: built ahead, the
// question answered, closed while it opens, released by the plain open.
#include <gtest/gtest.h>

#include <cstring>

#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmTrophyInputs.h"
#include "game/objects/gmStageHooks.h"
#include "online/gmNetPopup.h"
#include "special_stage/online/ssHooks.h"
#include "tests/support/worlds/resultScreenSupport.h"
#include "tests/ui/dmMsgBoxTestSupport.h"
#include "ui/dmKitHooks.h"

namespace {

// Drives the online popup through the stage, game and special-stage hook tables, stepping frames
// until the expected state appears. A popup is created, builds its box over several frames, then
// stays without a task until a question is asked. The answer or an early close ends the question
// but keeps the popup; only the plain open deletes it. The hook tables and the free functions act
// on one shared popup, so each pass must release it before the next builds its own.
int gInvite = 0;

class NetPopupTest : public uitest::MsgBoxFrame {
 protected:
  // The pending-invitation hook reads the global, so a test can raise or withdraw an invitation
  // between frames without installing the hooks again.
  void SetUp() override {
    MsgBoxFrame::SetUp();
    uitest::resultVoteMessagesStore(data.root.string());
    gInvite = 0;
    gmDemoPlay = 0;
    DM_KIT_HOOKS k{};
    k.invitePending = [] { return gInvite; };
    dmKitSetHooks(k);
    aoStageHooksFill(&stage);
    aoPopupGameHooksFill(&game);
    aoPopupSsHooksFill(&ss);
  }
  // A popup still present, also one left by a failed assertion or still building, is released and
  // stepped until gone while the hooks and the fixture still stand.
  void TearDown() override {
    if (gmNetPopupGet()) {
      gmNetPopupOpen();
      EXPECT_TRUE(stepUntil([] { return gmNetPopupGone() != 0; }));
    }
    dmKitSetHooks(DM_KIT_HOOKS{});
    gmDemoPlay = 0;
    MsgBoxFrame::TearDown();
  }
  // Steps until the box is built. With a popup already present the create keeps it, so the same
  // pointer comes back.
  gmNetPopup* built() {
    stage.netPopupCreate();
    EXPECT_TRUE(stepUntil([] { return gmNetPopupIsOpen() != 0; }));
    return gmNetPopupGet();
  }
  GM_STAGE_HOOKS stage{};
  GM_GAME_HOOKS game{};
  SS_HOOKS ss{};
};

TEST_F(NetPopupTest, ABuiltBoxKeepsThePopupWithoutATaskAndThePlainOpenDeletesIt) {
  gmNetPopupCreate();
  gmNetPopup* p = gmNetPopupGet();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->Task(), nullptr);
  EXPECT_STREQ(p->Task()->name, "Popup");
  EXPECT_EQ(p->Task()->priority, 0);
  EXPECT_EQ(stage.netPopupIsOpen(), 0);  // not built yet
  ASSERT_EQ(built(), p);
  step();
  step();
  EXPECT_EQ(p->Task(), nullptr);
  EXPECT_EQ(gmNetPopupGet(), p);
  EXPECT_EQ(stage.netPopupGone(), 0);
  EXPECT_EQ(game.netPopupExists(), 1);

  stage.netPopupOpen();
  EXPECT_EQ(stage.netPopupIsOpen(), 0);
  // Deletion takes frames: the open gives the popup a task again, and it exists until that task
  // has run.
  EXPECT_NE(p->Task(), nullptr);
  ASSERT_TRUE(stepUntil([] { return gmNetPopupGone() != 0; }));
  EXPECT_EQ(game.netPopupExists(), 0);
}

// The cursor starts on the second row; the first row is the leave.
TEST_F(NetPopupTest, TheQuitByteIsSetOnlyWhenTheBoxEndsOnItsFirstRow) {
  struct Case {
    bool up;
    uint8_t quit;
  };
  for (const Case c : {Case{false, 0}, Case{true, 1}}) {
    SCOPED_TRACE(c.up);
    gmNetPopup* p = built();
    ASSERT_NE(p, nullptr);
    game.netPopupOpenMsg(46);
    EXPECT_EQ(p->argument, 46);
    ASSERT_TRUE(stepUntil([&] { return p->box.IsShowing(); }));
    EXPECT_EQ(p->box.MessageKind(), kGmNetPopupMsgKind);
    // While the question is up the game's input is neutral and the stage's
    // plain open waits.
    EXPECT_EQ(game.netPopupIdle(), 1);
    EXPECT_EQ(stage.netPopupInUse(), 1);
    EXPECT_EQ(ss.popupInMessage(), 1);
    EXPECT_EQ(game.netPopupAsksEnd(), 0);
    // From the second row one up press reaches the first, so A gives quit 1; without it A gives
    // quit 0. The empty step releases the pad between the two presses.
    if (c.up) {
      step(kPlPadUp);
      step();
    }
    step(kPlPadA);
    ASSERT_TRUE(stepUntil([&] { return !p->InMessage(); }));
    EXPECT_EQ(p->quit, c.quit);
    EXPECT_EQ(game.netPopupAsksEnd(), c.quit);
    EXPECT_EQ(ss.popupLeaveChosen(), c.quit);
    EXPECT_EQ(game.netPopupIdle(), 0);
    // Still built: it waits for the next question without a task.
    step();
    EXPECT_EQ(gmNetPopupIsOpen(), 1);
    EXPECT_EQ(p->Task(), nullptr);
    gmNetPopupOpen();
    ASSERT_TRUE(stepUntil([] { return gmNetPopupGone() != 0; }));
  }
}

TEST_F(NetPopupTest, TheHoldByteOrAnInvitationClosesTheBoxWhileItOpens) {
  enum Why { kHold, kHoldFromSpecialStage, kInvite, kInviteInDemo };
  for (const Why why : {kHold, kHoldFromSpecialStage, kInvite, kInviteInDemo}) {
    SCOPED_TRACE(why);
    gmNetPopup* p = built();
    ASSERT_NE(p, nullptr);
    game.netPopupOpenMsg(46);
    if (why == kHold) game.netPopupFlagClose();
    if (why == kHoldFromSpecialStage) ss.popupCloseRequestSet();
    // Raised only after the question was asked, so the invitation meets a box that is already
    // opening.
    gInvite = why == kInvite || why == kInviteInDemo;
    gmDemoPlay = why == kInviteInDemo;
    if (why == kInviteInDemo) {
      // A demo ignores invitations: the question comes up.
      ASSERT_TRUE(stepUntil([&] { return p->box.IsShowing(); }));
      step(kPlPadA);
    }
    ASSERT_TRUE(stepUntil([&] { return !p->InMessage(); }));
    // Zero in all four cases: three close without an answer, and in the demo A is pressed with the
    // cursor still on the second row.
    EXPECT_EQ(p->quit, 0);
    EXPECT_EQ(p->box.Result(), why == kInviteInDemo ? kDmMsgResultSecond : kDmMsgResultClosed);
    gInvite = 0;
    gmDemoPlay = 0;
    gmNetPopupOpen();
    ASSERT_TRUE(stepUntil([] { return gmNetPopupGone() != 0; }));
  }
}

// A question neither creates a popup nor starts on one that is still building. The unfinished
// popup is left to the teardown.
TEST_F(NetPopupTest, AQuestionNeedsABuiltBox) {
  game.netPopupOpenMsg(46);  // none exists
  EXPECT_EQ(gmNetPopupGet(), nullptr);
  gmNetPopupCreate();
  game.netPopupOpenMsg(46);  // still building
  EXPECT_FALSE(gmNetPopupGet()->InMessage());
}

}  // namespace
