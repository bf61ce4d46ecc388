/*
 * Steps the continue prompt and the retry menu frame by frame, and calls the next-stage, vote,
 * countdown and announcement functions with fixed inputs. Game state reaches the code through
 * hooks that read gChoice, so a test sets masks there and the next call sees them. A panel runs
 * from Start through frames with or without buttons to an answer, and then to a release awaited
 * with runUntil. SetUp resets gChoice and the game globals before the hooks go in, and TearDown
 * takes the hooks out again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "framework/kyRand.h"
#include "framework/kyRender.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/screens/gmResultChoice.h"
#include "game/manager/base/gmGameGlobals.h"
#include "platform/plCallLog.h"
#include "platform/plThread.h"
#include "tests/ui/dmMsgBoxTestSupport.h"

namespace {

using gm::clear_demo::CPanelMedia;
using gm::clear_demo::CPromptPanel;
using gm::clear_demo::CRetryPanel;
using Cues = std::vector<std::string>;

constexpr uint16_t kChY = kPlPadY, kChA = kPlPadA, kChB = kPlPadB, kChUp = kPlPadUp, kChDown = kPlPadDown;

// A character model that is ready as soon as it is built.
class FakeCharacter final : public gm::CResultCharacter {
 public:
  void Release() override { ready = false; }
  bool IsReady() const override { return ready; }
  bool IsReleased() const override { return !ready; }
  void Update() override {}
  void Draw() override {}
  void Build(const void*, const void*) override { ready = true; }
  void Place(float px, float py, float, float) override {
    x = px;
    y = py;
  }
  void ApplyRotation(uint16_t a, float, float ay, float) override {
    angle = a;
    axisY = ay;
  }
  void SetShown(bool s) override { shown = s; }
  void SetRunning(bool r) override { running = r; }
  bool Shown() const override { return shown; }
  bool Running() const override { return running; }
  bool ready = false, shown = false, running = false;
  float x = 0, y = 0, axisY = 0;
  uint16_t angle = 0;
};

// The hooks are lambdas without captures, so what they read has to live at namespace scope. Bit n
// of a mask stands for stage n: open[0] = 1 << 8 opens stage 8 for player 0.
struct ChoiceWorld {
  uint32_t open[2] = {};  // open-stage masks of the own and the peer's record
  uint32_t cleared = 0;
  uint32_t chance = 0;
  std::vector<std::string> ss;
  bool retryDone = false;
};
ChoiceWorld gChoice;

class ResultChoiceTest : public uitest::MsgBoxFrame {
 protected:
  void SetUp() override {
    MsgBoxFrame::SetUp();
    gChoice = ChoiceWorld{};
    gmMainState = GM_MAIN_STATE{};
    gmGameFlags = 0;
    gmStageNo = 4;
    gmPlayMode = 0;
    GM_GAME_HOOKS h{};
    // The shift binds tighter than the mask: with open[0] = 0x104 and stage 8 this is 0x104 >> 8 =
    // 1, then 1 & 1 = 1. Stage numbers must stay below 32, the width of the mask.
    h.netProgressIsOpen = [](int32_t p, int32_t s) { return int(gChoice.open[p] >> s & 1); };
    h.netProgressIsCleared = [](int32_t p, int32_t s) { return p == 0 ? int(gChoice.cleared >> s & 1) : 0; };
    h.netPeerSpecialChance = [](int32_t s) { return int(gChoice.chance >> s & 1); };
    h.characterNew = []() -> gm::CResultCharacter* { return new FakeCharacter(); };
    h.ssCtrlResultPause = [] { gChoice.ss.push_back("pause"); };
    h.ssCtrlRetry = [] { gChoice.ss.push_back("retry"); };
    h.ssCtrlNormal = [] { gChoice.ss.push_back("normal"); };
    h.ssCtrlRetryDone = [] { return gChoice.retryDone ? 1 : 0; };
    gmGameHooksSet(h);
  }
  void TearDown() override {
    gmGameHooksSet({});
    gmGameFlags = 0;
    gmStageNo = 0;
    MsgBoxFrame::TearDown();
  }
  // A game frame with these buttons, then the panel's Update and Draw.
  template <class P>
  void stepPanel(P& panel, uint16_t buttons = 0) {
    frame(buttons);
    panel.Update();
    if (panel.IsReady()) panel.Draw();
    pass();
  }
  // The condition is tested before a step, so a panel already there uses up no frame; a limit of 5
  // means at most five steps and six checks. Callers name P because a lambda argument cannot
  // deduce the function pointer type.
  template <class P>
  bool runUntil(P& panel, bool (*done)(P&), int limit = 100) {
    for (int i = 0; i < limit; ++i) {
      if (done(panel)) return true;
      stepPanel(panel);
    }
    return done(panel);
  }
  static Cues cues(const Cues& all) {
    Cues out;
    for (const std::string& c : all) {
      if (c == "Ok" || c == "Cancel" || c == "Cursol") out.push_back(c);
    }
    return out;
  }
};

// --- continue prompt ------------------------------------------------------------------

TEST_F(ResultChoiceTest, PromptConfirmsWithYAndEndsUnconfirmedWhenTheWaitIsEnded) {
  const struct {
    const char* name;
    uint16_t buttons;  // pressed while waiting; 0: the wait is ended instead
    bool confirmed;
  } cases[] = {{"Y", kChY, true}, {"A is not the prompt's button", kChA, false}, {"wait ended", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPromptPanel panel;
    panel.Start(CPanelMedia{});
    EXPECT_TRUE(panel.Settled());
    stepPanel(panel);
    stepPanel(panel);
    ASSERT_TRUE(panel.InPanelState(gm::clear_demo::PanelState(&CPromptPanel::StWait)));
    stepPanel(panel);  // no press: still waiting
    EXPECT_FALSE(panel.IsReleased());
    if (c.buttons) {
      stepPanel(panel, c.buttons);
      stepPanel(panel);
    }
    // The A press is not expected to end the wait, so that case needs this call as much as the one
    // without a press.
    if (!c.confirmed) panel.EndWait();
    ASSERT_TRUE(runUntil<CPromptPanel>(panel, [](CPromptPanel& p) { return p.IsReleased(); }));
    EXPECT_EQ(panel.Confirmed(), c.confirmed);
    EXPECT_TRUE(panel.IsDone());
  }
}

TEST_F(ResultChoiceTest, PromptAbortReleasesBeforeAnyAnswer) {
  CPromptPanel panel;
  panel.Start(CPanelMedia{});
  panel.Abort();
  ASSERT_TRUE(runUntil<CPromptPanel>(panel, [](CPromptPanel& p) { return p.IsReleased(); }, 5));
  EXPECT_FALSE(panel.Confirmed());
  // A new start clears the choice and runs again.
  panel.Start(CPanelMedia{});
  stepPanel(panel);
  EXPECT_TRUE(panel.IsReady());
}

// --- retry menu -----------------------------------------------------------------------

TEST_F(ResultChoiceTest, RetryMenuInputTable) {
  const struct {
    const char* name;
    std::vector<uint16_t> presses;
    int choice;
    Cues cues;
  } cases[] = {
      {"confirm at once", {kChA}, 1, {"Ok"}},
      {"cancel", {kChB}, 0, {"Cancel"}},
      {"up while yes is shown", {kChUp, kChA}, 1, {"Ok"}},
      {"down, down again, confirm", {kChDown, kChDown, kChA}, 0, {"Cursol", "Ok"}},
      {"down then up", {kChDown, kChUp, kChA}, 1, {"Cursol", "Cursol", "Ok"}},
      {"up and down together select yes", {kChDown, kChUp | kChDown, kChA}, 1, {"Cursol", "Cursol", "Ok"}},
  };
  // The menu opens on yes (1). In "down, down again, confirm" the first press moves to no (0) with
  // one Cursol cue, the second finds nothing to move and stays silent, and the confirm adds Ok.
  // With both directions down at once up wins, so 0 goes back to 1 with a second Cursol.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CRetryPanel panel;
    panel.Start(CPanelMedia{});
    stepPanel(panel);
    ASSERT_TRUE(panel.InPanelState(gm::clear_demo::PanelState(&CRetryPanel::StInput)));
    EXPECT_EQ(panel.Choice(), 1);
    plAudioRecordBegin();
    for (uint16_t b : c.presses) {
      stepPanel(panel, b);
      // The idle frame parts the presses; without it two kChDown entries in a row would look like
      // one held button.
      stepPanel(panel);
    }
    EXPECT_EQ(cues(uitest::cuesStarted()), c.cues);
    EXPECT_EQ(panel.Retry(), c.choice == 1);
    EXPECT_TRUE(panel.IsDone());  // no players to walk out of view
    EXPECT_FALSE(panel.SessionLost());
    panel.Release();
    ASSERT_TRUE(runUntil<CRetryPanel>(panel, [](CRetryPanel& p) { return p.IsReleased(); }));
  }
}

TEST_F(ResultChoiceTest, RetryMenuStagesTheFiguresAndClearsToBlackWhileStaged) {
  CRetryPanel panel;
  panel.Start(CPanelMedia{});
  // Each staged frame clears to opaque black (at once: this thread draws).
  for (int frame = 0; frame < 2; ++frame) {
    // A transparent colour is put in first on both rounds, so the opaque black checked below has
    // to come from this round's step.
    kyRenderClearColorSet(KY_COLOR_BYTES{0, 0, 0, 0});
    kyRenderThreadIdSet(plCurrentThreadId());
    stepPanel(panel);
    kyRenderThreadIdSet(0);
    EXPECT_EQ(kyRenderPackColor(kyRenderClearColor()), 0xFF000000u) << "frame " << frame;
  }
  // No active camera: the figures stay hidden.
  auto* fig = static_cast<FakeCharacter*>(panel.Characters().Character(0));
  ASSERT_NE(fig, nullptr);
  EXPECT_TRUE(fig->ready);
  EXPECT_FALSE(fig->shown);
  panel.Release();
  ASSERT_TRUE(runUntil<CRetryPanel>(panel, [](CRetryPanel& p) { return p.IsReleased(); }));
  // fig is read after the release, so the panel must keep the character object alive at least
  // until this point.
  EXPECT_FALSE(fig->ready);
  plCallLogBegin();
  panel.Draw();
  EXPECT_TRUE(plCallLogEnd().empty());  // not staged any more
}

TEST_F(ResultChoiceTest, RetryMenuInASpecialStageAsksTheSpecialStageToRetry) {
  gmGameFlags = kGmGfSpecial;
  CRetryPanel panel;
  panel.Start(CPanelMedia{});
  stepPanel(panel);
  EXPECT_EQ(gChoice.ss, (std::vector<std::string>{"pause"}));
  stepPanel(panel, kChA);
  stepPanel(panel);
  EXPECT_EQ(gChoice.ss, (std::vector<std::string>{"pause", "retry"}));
  EXPECT_FALSE(panel.IsDone());  // until the special stage reports its retry done
  gChoice.retryDone = true;
  stepPanel(panel);
  EXPECT_TRUE(panel.IsDone());
  EXPECT_TRUE(panel.Retry());
  panel.Release();
  ASSERT_TRUE(runUntil<CRetryPanel>(panel, [](CRetryPanel& p) { return p.IsReleased(); }));
  EXPECT_EQ(gChoice.ss.back(), "normal");
}

// --- next stage and its announcement --------------------------------------------------

TEST_F(ResultChoiceTest, NextStagePickSplitsEvenlyAndFallsBackToAStageOpenForBoth) {
  kySrand(12345);
  int own = 0;
  // Counts the picks of the second argument. A fair draw gives about 1000 of 2000 with a standard
  // deviation near 22, so the bounds leave more than four deviations on both sides.
  for (int i = 0; i < 2000; ++i) own += gmResultNextStagePick(5, 9) == 9 ? 1 : 0;
  EXPECT_GT(own, 900);
  EXPECT_LT(own, 1100);
  // 36 stands for no pick, and a single valid pick is returned as it is. With none on either side
  // a stage open to both is looked for; no mask is set yet, so 40 and 36 give 36.
  EXPECT_EQ(gmResultNextStagePick(36, 9), 9);
  EXPECT_EQ(gmResultNextStagePick(5, 36), 5);
  EXPECT_EQ(gmResultNextStagePick(-3, 7), 7);  // a pick outside the stages counts as none
  EXPECT_EQ(gmResultNextStagePick(40, 36), 36);

  gChoice.open[0] = (1u << 2) | (1u << 8) | (1u << 20) | (1u << 30);
  gChoice.open[1] = (1u << 8) | (1u << 20) | (1u << 3) | (1u << 30);
  std::set<int32_t> seen;
  for (int i = 0; i < 200; ++i) seen.insert(gmResultNextStagePick(36, 36));
  EXPECT_EQ(seen, (std::set<int32_t>{8, 20}));  // stage 30 is no stage of the choice
  gChoice.open[1] = 1u << 3;
  EXPECT_EQ(gmResultNextStagePick(36, 36), 36);
}

TEST_F(ResultChoiceTest, VoteValuesFromThePeerAreChecked) {
  // Byte 0 is the declined flag, where a nonzero such as 9 becomes 1. Bytes 1 to 3 are ignored,
  // and bytes 4 to 7 hold the stage as a signed little-endian number. 24 is accepted and 25 turns
  // into 36, as do FF FF FF FF, which is -1, and 00 00 00 80, the lowest int32.
  const struct {
    std::vector<uint8_t> bytes;
    bool ok;
    uint8_t declined;
    int32_t stage;
  } cases[] = {
      {{0, 0, 0, 0, 7, 0, 0, 0}, true, 0, 7},
      {{9, 1, 2, 3, 24, 0, 0, 0}, true, 1, 24},
      {{0, 0, 0, 0, 25, 0, 0, 0}, true, 0, 36},
      {{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, true, 0, 36},
      {{0, 0, 0, 0, 0, 0, 0, 0x80}, true, 0, 36},
      {{0, 0, 0, 0, 7, 0, 0}, false, 1, 36},
  };
  for (const auto& c : cases) {
    GM_VOTE_VALUE v{};
    EXPECT_EQ(gmResultVoteDecode(c.bytes.data(), c.bytes.size(), &v), c.ok);
    // A value that is too short returns false but still fills the output with declined 1 and stage
    // 36, so it reads as a refusal.
    EXPECT_EQ(v.declined, c.declined);
    EXPECT_EQ(v.stage, c.stage);
  }
  uint8_t wire[8];
  gmResultVoteEncode({1, 17}, wire);
  EXPECT_EQ(std::vector<uint8_t>(wire, wire + 8), (std::vector<uint8_t>{1, 0, 0, 0, 17, 0, 0, 0}));
}

TEST_F(ResultChoiceTest, CountdownDigitsTurnToTheWarningFramesBelowTenSeconds) {
  const struct {
    int seconds, hundredths;
    std::vector<int> digits;  // nodes 193 to 197
  } cases[] = {{40, 0, {4, 0, 0, 0, 0}}, {10, 0, {1, 0, 0, 0, 0}}, {9, 99, {10, 19, 1, 19, 19}}, {0, 5, {10, 10, 1, 10, 15}}};
  // Below ten seconds the digits are raised by 10, and the middle entry, which carries no digit of
  // the time, goes from 0 to 1. So 9.99 gives 0 + 10, 9 + 10, 1, 9 + 10, 9 + 10, while 10.00 keeps
  // the plain frames.
  for (const auto& c : cases) {
    int d[5];
    gmResultCountdownDigits(c.seconds, c.hundredths, d);
    EXPECT_EQ(std::vector<int>(d, d + 5), c.digits) << c.seconds << "." << c.hundredths;
  }
}

TEST_F(ResultChoiceTest, AnnouncementNamesTheStageWithItsNote) {
  dmMsgBox box;
  box.Build();
  ASSERT_TRUE(stepUntil([&] { return box.IsBuilt(); }));
  // The text names the stage by its number plus one, padded to three digits: 5 gives 006. With
  // test true the note depends on the open mask, with false on the cleared mask, which is why
  // stage 6, open but not cleared, appears twice.
  const struct {
    int32_t stage;
    bool test;
    const char* name1;
    const char* name2;
  } cases[] = {
      {5, true, "O_STGID006", "GUEST01"},   // not open for player 0: new
      {6, true, "O_STGID007", ""},          // open: known, no note
      {6, false, "O_STGID007", "GUEST01"},  // not cleared in the own record
      {7, false, "O_STGID008", ""},         // cleared
      {9, true, "O_STGID010", "GUEST03"},   // a special-stage chance, new
      {10, true, "O_STGID011", "GUEST02"},  // a special-stage chance, known
  };
  gChoice.open[0] = (1u << 6) | (1u << 10);
  gChoice.cleared = 1u << 7;
  gChoice.chance = (1u << 9) | (1u << 10);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    gmResultAnnounceStage(c.stage, &box, c.test);
    step();
    EXPECT_NE(std::strstr(box.message.name1, c.name1), nullptr) << box.message.name1;
    // strstr finds an empty string in any text, so a missing note needs an exact comparison.
    if (*c.name2) {
      EXPECT_NE(std::strstr(box.message.name2, c.name2), nullptr) << box.message.name2;
    } else {
      EXPECT_STREQ(box.message.name2, "");
    }
    box.Close();
    ASSERT_TRUE(stepUntil([&] { return box.IsClosed(); }));
  }
  // Outside the stages nothing opens.
  for (int32_t n : {-1, 25, 36}) {
    gmResultAnnounceStage(n, &box, true);
    EXPECT_EQ(box.BoxTask(), nullptr) << n;
  }
  box.Release();
  ASSERT_TRUE(stepUntil([&] { return box.IsReleased(); }));
}

}  // namespace
