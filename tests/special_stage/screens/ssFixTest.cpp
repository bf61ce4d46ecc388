// The fixed display over layout files made by the writers: its load and
// release through the build and release lists, the ring counter's rolling
// digits, the time's second digit set, the messages, the gate panel with its
// blink and beeps, the tally and the two draw keys.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/kyDraw.h"
#include "shell/gsSysSettings.h"
#include "special_stage/screens/ssFix.h"
#include "special_stage/base/ssRun.h"
#include "special_stage/course/ssRingGate.h"
#include "special_stage/base/ssSound.h"
#include "tests/special_stage/ssTestFixture.h"
#include "tests/support/writers/special_stage/ssHudKitWriter.h"
#include "ui/dmLayout.h"

namespace {

using Fix = ss::CFixDisplay;

class SsFix : public sstest::SsFrame {
 protected:
  bool buildWithHud(const std::set<uint32_t>& missing = {}) {
    SsKitOptions options;
    options.members[kSsFileAction] = ssHudFileMembers(missing);
    options.members[kSsFileLanguage] = ssHudFileMembers(missing);
    ssKitWrite(cwd.path(), 0, gsLanguage, options);
    return build();
  }
  // One frame of the loop: the display's update, then the kit's frame.
  void update(int n = 1) {
    for (int i = 0; i < n; ++i) {
      ssFixUpdate();
      frame();
    }
  }
  static DM_LAYOUT_NODE* node(int32_t pair, uint32_t id, int layout = 0) {
    DM_LAYOUT_NODE* tree = ssFixInst->pairs[pair][layout];
    return tree ? dmLayoutFindObjNode(tree, id) : nullptr;
  }
  static float timeOf(int32_t pair, uint32_t id) {
    const DM_LAYOUT_NODE* n = node(pair, id);
    return n ? n->time : -1.0f;
  }
  static bool slot3Is(void (Fix::*state)()) {
    return ssFixInst->Record(3) == aoMethodStateTable::State(state);
  }
  static int countdowns() {
    const std::vector<std::string> cues = cuesPlayed();
    return static_cast<int>(std::count(cues.begin(), cues.end(), "Countdown2"));
  }
};

TEST_F(SsFix, TheListsLoadAndReleaseItThroughItsOwnTasks) {
  ASSERT_TRUE(buildWithHud());
  ASSERT_NE(ssFixInst, nullptr);
  EXPECT_EQ(ssFixInst->built, 1);
  EXPECT_EQ(aoTexListIsLoaded(&ssFixInst->tex[0]), 1);
  EXPECT_EQ(aoTexListIsLoaded(&ssFixInst->tex[1]), 1);
  EXPECT_EQ(uitest::findTask("SsFixBuild"), nullptr);
  ssFixStartCounter();
  ssFixStartTime();
  update();
  ASSERT_NE(ssFixInst->pairs[1][0], nullptr);
  ASSERT_NE(ssFixInst->pairs[1][1], nullptr);
  ssFixRelease();
  KY_TCB* task = uitest::findTask("SsFixRelease");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->priority, 0);
  EXPECT_EQ(ssFixInst->Record(1), aoMethodStateTable::Method{});
  ASSERT_TRUE(frameUntil([] { return ssFixIsReleased() != 0; }));
  EXPECT_EQ(ssFixInst->pairs[1][0], nullptr);
  EXPECT_EQ(ssFixInst->built, 0);
  // Built again for the lists' own run.
  ssFixBuild();
  EXPECT_NE(uitest::findTask("SsFixBuild"), nullptr);
  ASSERT_TRUE(frameUntil([] { return ssFixIsBuilt() != 0; }));
  ssReadyRelease();
  ASSERT_TRUE(frameUntil([] { return ssReadyReleaseInst == nullptr; }));
  EXPECT_EQ(ssFixInst, nullptr);
}

// 99 -> 100 rolls all three digits from 0; 100 -> 101 only the ones. Each
// player's own count sits on its nodes.
TEST_F(SsFix, TheRingCounterRollsOnlyTheDigitsThatChange) {
  ASSERT_TRUE(buildWithHud());
  ssFixStartCounter();
  ssRunInst->player[0].rings = 60;
  ssRunInst->player[1].rings = 39;
  update(20);
  EXPECT_EQ(timeOf(1, 22), 14.5f);
  EXPECT_EQ(timeOf(1, 23), 14 + 15 * 9 + 0.5f);
  EXPECT_EQ(timeOf(1, 24), 14 + 15 * 9 + 0.5f);
  ssRunInst->player[1].rings = 40;
  update();
  EXPECT_EQ(timeOf(1, 22), 15.5f);
  EXPECT_EQ(timeOf(1, 23), 0.5f);
  EXPECT_EQ(timeOf(1, 24), 0.5f);
  update(2);
  ssRunInst->player[1].rings = 41;
  update();
  EXPECT_EQ(timeOf(1, 22), 3 + 15 + 0.5f);
  EXPECT_EQ(timeOf(1, 23), 3 + 0.5f);
  EXPECT_EQ(timeOf(1, 24), 15.5f);
  EXPECT_EQ(timeOf(1, 26), 0.5f);
  EXPECT_EQ(timeOf(1, 27), 6.5f);
  EXPECT_EQ(timeOf(1, 31), 4.5f);
  EXPECT_EQ(timeOf(1, 32), 1.5f);
  // Both layouts carry the same.
  EXPECT_EQ(node(1, 24, 1)->time, 15.5f);
}

TEST_F(SsFix, TheTimeTurnsToItsSecondDigitSetAtNineFifty) {
  ASSERT_TRUE(buildWithHud());
  ssFixStartTime();
  ssRunInst->runFrames = (9 * 60 + 49) * 60 + 59;  // 9:49.98
  update();
  EXPECT_EQ(timeOf(2, 35), 9.5f);
  EXPECT_EQ(timeOf(2, 37), 4.5f);
  EXPECT_EQ(timeOf(2, 38), 9.5f);
  EXPECT_EQ(timeOf(2, 40), 9.5f);
  EXPECT_EQ(timeOf(2, 36), 0.5f);
  ssRunInst->runFrames += 1;  // 9:50.00
  update();
  EXPECT_EQ(timeOf(2, 35), 19.5f);
  EXPECT_EQ(timeOf(2, 37), 15.5f);
  EXPECT_EQ(timeOf(2, 38), 10.5f);
  EXPECT_EQ(timeOf(2, 41), 10.5f);
  EXPECT_EQ(timeOf(2, 39), 1.5f);
}

// 359 is hidden down to 337, where "Countdown2" plays; 336 to 315 show.
// Two periods within 10 frames give one beep.
TEST_F(SsFix, TheBlinkAndItsBeeps) {
  ASSERT_TRUE(buildWithHud());
  update(10);
  plAudioRecordBegin();
  std::vector<int32_t> hidden;
  for (int32_t b = 359; b >= 315; --b) {
    if (!ssFixBlink(b)) hidden.push_back(b);
    frame();
  }
  ASSERT_EQ(hidden.size(), 23u);
  EXPECT_EQ(hidden.front(), 359);
  EXPECT_EQ(hidden.back(), 337);
  EXPECT_EQ(countdowns(), 1);
  const struct {
    int32_t b, visible;
  } cases[] = {{-1, 1}, {360, 1}, {179, 0}, {170, 0}, {169, 1}, {59, 0}, {55, 0}, {54, 1}, {0, 1}};
  for (const auto& c : cases) EXPECT_EQ(ssFixBlink(c.b), c.visible) << c.b;

  for (int f = 0; f < 10; ++f) frame();
  plAudioRecordBegin();
  ssFixBlink(70);
  for (int f = 0; f < 5; ++f) frame();
  ssFixBlink(55);
  for (int f = 0; f < 5; ++f) frame();
  ssFixBlink(45);
  EXPECT_EQ(countdowns(), 2);  // 70 and 45; 55 came 5 frames after 70
}

// 100 shows three digits; 99 two, with the hundreds hidden and the rest
// shifted 23 to the left. The number message lasts 120 frames.
TEST_F(SsFix, TheNumberMessageShowsTwoDigitsShiftedLeft) {
  ASSERT_TRUE(buildWithHud());
  ssFixStartNumber(100);
  update();
  ASSERT_NE(node(6, 162), nullptr);
  EXPECT_EQ(timeOf(6, 161), 1.5f);
  EXPECT_EQ(timeOf(6, 166), 0.5f);
  EXPECT_EQ(node(6, 161)->flags & kDmNodeSkipped, 0u);
  const float x100 = node(6, 162)->item->x;
  ssFixStartNumber(99);
  update();
  EXPECT_EQ(timeOf(6, 162), 9.5f);
  EXPECT_EQ(timeOf(6, 167), 9.5f);
  EXPECT_NE(node(6, 161)->flags & kDmNodeSkipped, 0u);
  EXPECT_NE(node(6, 165)->flags & kDmNodeSkipped, 0u);
  EXPECT_FLOAT_EQ(node(6, 162)->item->x, x100 - 23.0f);
  int shown = 1;
  while (slot3Is(&Fix::NumberMessage) && shown < 400) {
    update();
    ++shown;
  }
  EXPECT_EQ(shown, 121);  // ended on the update after its 120th
  EXPECT_EQ(ssFixInst->pairs[6][0], nullptr);
}

TEST_F(SsFix, MessageLengthsAndTheLanguagesNumberObjects) {
  gsLanguage = 4;
  ASSERT_TRUE(buildWithHud());
  const struct {
    void (*start)();
    void (Fix::*state)();
    int frames;
  } cases[] = {{ssFixStartMessage, &Fix::MessageStart, 120},
               {ssFixStartCheckpointMessage, &Fix::MessageCheckpoint, 300},
               {[] { ssFixStartNumber(7); }, &Fix::NumberMessage, 120}};
  for (const auto& c : cases) {
    c.start();
    int updates = 0;
    while (slot3Is(c.state) && updates < 400) {
      update();
      ++updates;
    }
    EXPECT_EQ(updates, c.frames + 1) << c.frames;
    EXPECT_EQ(ssFixInst->Record(6), aoMethodStateTable::Method{});
  }
  ssFixStartNumber(7);
  update();
  EXPECT_EQ(timeOf(6, 174), 7.5f);  // the second pair of objects
  EXPECT_EQ(node(6, 163), nullptr);
}

// A gate timed out: once its countdown shows 0 the panel closes over frames
// 130 to 149 of its element and the message slot empties.
TEST_F(SsFix, AFailedGateClosesItsPanel) {
  ASSERT_TRUE(buildWithHud());
  ssFixStartGate();
  ssGateStart(5, 12);
  ssRunInst->gateCounted = 7;
  update(3);
  EXPECT_EQ(ssFixInst->pairs[10][0]->time, 2.0f);
  EXPECT_EQ(timeOf(10, 240), 0.5f);
  EXPECT_EQ(timeOf(10, 241), 7.5f);
  EXPECT_EQ(timeOf(10, 243), 1.5f);
  EXPECT_EQ(timeOf(10, 244), 2.5f);
  for (int i = 0; i < 5; ++i) ssGateStep();
  EXPECT_TRUE(slot3Is(&Fix::GateFailWait));
  update();
  EXPECT_TRUE(slot3Is(&Fix::GateClose));
  std::vector<float> times;
  while (slot3Is(&Fix::GateClose) && times.size() < 40) {
    update();
    if (ssFixInst->pairs[10][0]) times.push_back(ssFixInst->pairs[10][0]->time);
  }
  ASSERT_EQ(times.size(), 20u);
  EXPECT_EQ(times.front(), 130.0f);
  EXPECT_EQ(times.back(), 149.0f);
  EXPECT_EQ(ssFixInst->Record(3), aoMethodStateTable::Method{});
  EXPECT_EQ(ssFixInst->pairs[10][0], nullptr);
}

// A passed gate of 7 rings: the panel closes, then the tally moves the
// pending rings into the counter one at a time, alternating from player 0,
// over frames 161 to 220, and ends after frame 239.
TEST_F(SsFix, APassedGatesTallyMovesTheRingsAlternately) {
  ASSERT_TRUE(buildWithHud());
  ssFixStartGate();
  ssGateStart(600, 3);
  ssRunInst->gateCounted = 3;
  update(5);
  ssGateReach(7);
  EXPECT_TRUE(slot3Is(&Fix::GatePass));
  EXPECT_EQ(ssFixInst->tallyTotal, 7);
  int guard = 0;
  while (!slot3Is(&Fix::Tally) && guard++ < 40) update();
  ASSERT_TRUE(slot3Is(&Fix::Tally));
  struct Move {
    int frame, player;
  };
  std::vector<Move> moves;
  int f = 0;
  while (slot3Is(&Fix::Tally) && f < 400) {
    const uint32_t before[2] = {ssRunInst->player[0].ringsPending, ssRunInst->player[1].ringsPending};
    update();
    for (int p = 0; p < 2; ++p) {
      for (uint32_t n = ssRunInst->player[p].ringsPending; n < before[p]; ++n) moves.push_back({f, p});
    }
    ++f;
  }
  EXPECT_EQ(f, 241);  // frames 0 to 240, ended on 240
  ASSERT_EQ(moves.size(), 7u);
  const int order[7] = {0, 1, 0, 1, 0, 1, 0};
  for (size_t i = 0; i < moves.size(); ++i) {
    EXPECT_EQ(moves[i].player, order[i]) << i;
    EXPECT_GE(moves[i].frame, 161);
    EXPECT_LE(moves[i].frame, 220);
  }
  EXPECT_EQ(ssRunRingTotal(), 7u);
}

// Nodes a layout lacks are skipped; the others are still set.
TEST_F(SsFix, NodesTheLayoutLacksAreSkipped) {
  ASSERT_TRUE(buildWithHud({23, 35, 241, 162}));
  ssFixStartCounter();
  ssFixStartTime();
  ssFixStartNumber(42);
  ssRunInst->player[0].rings = 123;
  update(3);
  EXPECT_EQ(node(1, 23), nullptr);
  EXPECT_EQ(timeOf(1, 24), 2 + 15 * 3 + 0.5f);
  EXPECT_EQ(timeOf(6, 163), 2.5f);
  ssFixStartGate();
  ssGateStart(100, 5);
  update(2);
  EXPECT_EQ(timeOf(10, 240), 0.5f);
}

// Key 30 holds the counter and time, key 31 the message slot, each after
// the layout's projection; a hidden blink leaves the panel out.
TEST_F(SsFix, TheDrawUsesKeys30And31AndTheBlinkHidesThePanel) {
  ASSERT_TRUE(buildWithHud());
  ssFixStartCounter();
  ssFixStartTime();
  ssFixStartGate();
  ssGateStart(300, 5);
  update(2);
  const uint32_t key = dmLayoutCommandKey;
  ssFixDraw();
  EXPECT_EQ(dmLayoutCommandKey, key);
  kyDrawListSwap();
  kyDrawListAcquire();
  EXPECT_EQ(kyDrawHasKey(kSsFixKeyCounter), 1);
  EXPECT_EQ(kyDrawHasKey(kSsFixKeyMessage), 1);
  // 80 frames into the gate: 220 left, 220 mod 45 = 40, hidden.
  for (int i = 0; i < 80; ++i) ssGateStep();
  dmLayoutDrawCount = 0;
  ssFixInst->Run(6);
  EXPECT_EQ(dmLayoutDrawCount, 0);
  for (int i = 0; i < 19; ++i) ssGateStep();  // 201: 21, shown
  ssFixInst->Run(6);
  EXPECT_GT(dmLayoutDrawCount, 0);
  dmLayoutDrawCount = 0;
}

}  // namespace
