// Menu input through scripted pads on the headless input backend, the chain
// program and clip sets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/kyInput.h"
#include "framework/kyInputConfig.h"
#include "framework/kyPad.h"
#include "platform/plInput.h"
#include "tests/support/writers/graphics/kyaWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/ui/uiDrawHarness.h"
#include "ui/dmLayout.h"
#include "ui/dmLayoutClip.h"
#include "ui/dmMenuInput.h"

namespace {

// --- menu input ---------------------------------------------------------------------

class MenuInput : public ::testing::Test {
 protected:
  void SetUp() override {
    plInputHeadlessReset();
    kyInputSetEnabled(1);
    KY_INPUT_CONFIG cfg;
    KY_KEY_ROW rows[kKyKeyRowCount];
    kyInputConfigDefaults(&cfg, rows);
    cfg.padIndex[0] = 0;  // player 1 on pad slot 0, player 2 on slot 1
    cfg.padIndex[1] = 1;
    kyInputConfigSet(cfg, rows);
    kyPadInit(kyPads, kKyPadCount);
    gsMainPadIndex = 0;
    gsSubPadIndex = 1;
  }
  void TearDown() override {
    plInputHeadlessReset();
    KY_INPUT_CONFIG cfg;
    KY_KEY_ROW rows[kKyKeyRowCount];
    kyInputConfigDefaults(&cfg, rows);
    kyInputConfigSet(cfg, rows);
    kyPadInit(kyPads, kKyPadCount);
    gsMainPadIndex = 0;
    gsSubPadIndex = -1;
  }
  static void pads(uint16_t main, uint16_t sub, int16_t mainStickY = 0) {
    PlPadState a{};
    a.buttons = main;
    a.leftY = mainStickY;
    PlPadState b{};
    b.buttons = sub;
    plInputHeadlessSetPad(0, &a);
    plInputHeadlessSetPad(1, &b);
    kyInputUpdate();
  }
};

TEST_F(MenuInput, TheMainPlayerWinsOnlyWhenSomethingIsPressedThere) {
  DM_MENU_INPUT on{1};
  DM_MENU_INPUT off{0};
  pads(kPlPadA, kPlPadB);
  EXPECT_EQ(dmMenuPadPressed(&on), kKyPadA);
  EXPECT_EQ(dmMenuPadPressed(&off), 0);
  EXPECT_EQ(dmMenuPadPressed(nullptr), 0);

  // Held on both: nothing pressed on the main pad, the sub pad's new press counts.
  pads(kPlPadA, kPlPadB | kPlPadX);
  EXPECT_EQ(dmMenuPadPressed(&on), kKyPadX);

  // No sub player: only the main pad.
  gsSubPadIndex = -1;
  pads(0, kPlPadY);
  EXPECT_EQ(dmMenuPadPressed(&on), 0);
  // No main player: the sub pad.
  gsMainPadIndex = -1;
  gsSubPadIndex = 1;
  pads(0, 0);
  pads(kPlPadA, kPlPadB);
  EXPECT_EQ(dmMenuPadPressed(&on), kKyPadB);
}

TEST_F(MenuInput, RepeatsComeAfterThirtyFramesThenEveryFive) {
  DM_MENU_INPUT on{1};
  std::vector<int> frames;
  for (int f = 0; f < 46; ++f) {
    pads(kPlPadDown, 0);
    if (dmMenuPadRepeat(&on) & kKyPadDown) frames.push_back(f);
    if (f == 0) { EXPECT_EQ(dmMenuPadPressed(&on), kKyPadDown); }
    else EXPECT_EQ(dmMenuPadPressed(&on), 0) << f;
  }
  EXPECT_EQ(frames, (std::vector<int>{0, 30, 35, 40, 45}));

  // The stick's repeat directions join the buttons; the sub pad is read
  // while the main one has nothing.
  pads(0, 0);
  pads(0, kPlPadUp, 0x7000);
  EXPECT_EQ(dmMenuPadRepeat(&on), kKyDirLeftUp);
  pads(0, kPlPadUp, 0);
  EXPECT_EQ(dmMenuPadRepeat(&on), 0);  // the sub pad's up is held, not due
  DM_MENU_INPUT off{0};
  pads(0, 0);
  pads(kPlPadLeft, 0);
  EXPECT_EQ(dmMenuPadRepeat(&off), 0);
}

// --- chain program ----------------------------------------------------------------------

std::vector<std::string> gChain;
int gDone = 0;

// Stays for `frames` steps, then names its successor (null ends the chain).
class Sub : public dmSubProgram {
 public:
  Sub(std::string name, int frames, Sub* next) : name_(std::move(name)), frames_(frames), next_(next) {}
  ~Sub() override {
    gChain.push_back("delete " + name_);
    delete next_;
  }
  dmSubProgram* Step() override {
    gChain.push_back("step " + name_);
    if (--frames_ > 0) return this;
    Sub* next = next_;
    next_ = nullptr;
    return next;
  }
  void Frame() override { gChain.push_back("frame " + name_); }
  void Enter() override { gChain.push_back("enter " + name_); }
  void Leave() override { gChain.push_back("leave " + name_); }

 private:
  std::string name_;
  int frames_;
  Sub* next_;
};

class Chain : public uitest::DrawHarness {
 protected:
  void SetUp() override {
    DrawHarness::SetUp();
    gChain.clear();
    gDone = 0;
  }
};

TEST_F(Chain, RunsEachSubProgramUntilItNamesTheNextThenCallsItsCompletionOnce) {
  dmChainProgram* chain = dmChainProgramNew(11, 22, [] { ++gDone; });
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(dmChainProgramWord(chain, 0), 11u);
  EXPECT_EQ(dmChainProgramWord(chain, 1), 22u);
  EXPECT_EQ(dmChainProgramRunning(chain), 0);
  gameFrame();  // idle: nothing happens
  EXPECT_EQ(gDone, 0);

  dmChainProgramStart(chain, new Sub("a", 2, new Sub("b", 1, nullptr)));
  EXPECT_EQ(gChain, (std::vector<std::string>{"enter a"}));
  for (int i = 0; i < 4; ++i) gameFrame();
  EXPECT_EQ(gChain, (std::vector<std::string>{"enter a", "frame a", "step a", "frame a", "step a", "leave a",
                                               "delete a", "enter b", "frame b", "step b", "leave b", "delete b"}));
  EXPECT_EQ(gDone, 1);
  EXPECT_EQ(dmChainProgramRunning(chain), 0);
  EXPECT_EQ(dmChainProgramHeld(chain), nullptr);

  // Started again; a new start deletes what the slot held without Leave.
  gChain.clear();
  dmChainProgramStart(chain, new Sub("c", 5, nullptr));
  gameFrame();
  dmChainProgramStart(chain, new Sub("d", 1, nullptr));
  gameFrame();
  EXPECT_EQ(gChain, (std::vector<std::string>{"enter c", "frame c", "step c", "delete c", "enter d", "frame d",
                                               "step d", "leave d", "delete d"}));
  EXPECT_EQ(gDone, 2);

  // Deleting a running chain deletes its sub-program and ends its task.
  dmChainProgramStart(chain, new Sub("e", 5, nullptr));
  gChain.clear();
  dmChainProgramDelete(chain);
  EXPECT_EQ(gChain, (std::vector<std::string>{"delete e"}));
  gameFrame();
  EXPECT_EQ(kyDefaultTaskManager->head.next, &kyDefaultTaskManager->tail);
}

// A plain sub-program has no frame operation: the chain only steps it.
class PlainSub : public dmSubProgram {
 public:
  dmSubProgram* Step() override {
    gChain.push_back("plain");
    return nullptr;
  }
};

TEST_F(Chain, APlainSubProgramIsOnlyStepped) {
  dmChainProgram* chain = dmChainProgramNew(0, 0, nullptr);
  dmChainProgramStart(chain, new PlainSub);
  gameFrame();
  EXPECT_EQ(gChain, (std::vector<std::string>{"plain"}));
  EXPECT_EQ(dmChainProgramRunning(chain), 0);
  dmChainProgramDelete(chain);
  gameFrame();
}

// --- clip sets -----------------------------------------------------------------------------

class ClipSet : public uitest::DrawHarness {
 protected:
  void SetUp() override {
    DrawHarness::SetUp();
    dmLayoutPoolsCreate(64, 64, 64, 8);
    KyaFile f;
    for (uint32_t length : {10u, 20u}) {
      KyaSegment s;
      s.length = length;
      s.left = -1, s.top = -1, s.right = 1, s.bottom = 1;
      s.transform = KyaBlock{0, {KyaChannel{0, {}}, KyaChannel{length, {{0, 0, kyaPos(0, 0, 1)}}}}};
      f.tracks.push_back(s);
    }
    file = std::make_unique<RegionBytes>(kyaWrite(f));
    ASSERT_EQ(dmLayoutRelocate(file->data(), file->size()), 1);
    for (int i = 0; i < 3; ++i) {
      dmClipInit(&clip[i]);
      clip[i].file = file->as<DM_LAYOUT_FILE>();
      clip[i].index = i == 2 ? 1 : 0;
      clip[i].object = 0;
    }
  }
  void TearDown() override {
    for (DM_LAYOUT_CLIP& c : clip) dmClipStop(&c);
    dmLayoutPoolsFree();
    file.reset();
    DrawHarness::TearDown();
  }
  std::unique_ptr<RegionBytes> file;
  DM_LAYOUT_CLIP clip[3];
};

TEST_F(ClipSet, BindAdvanceAndTrioDone) {
  DM_CLIP_SET set;
  dmClipSetInit(&set);
  EXPECT_EQ(set.clip[0], nullptr);
  EXPECT_EQ(dmClipTrioDone(&set), 1);  // null clips count as finished
  dmClipSetAdvance(&set, 1.0f);        // nothing to do
  dmClipSetRelease(&set);

  dmClipSetBind(&set, &clip[0], nullptr, &clip[2], 0);
  EXPECT_EQ(clip[0].releaseWhenDone, 0);
  EXPECT_EQ(clip[1].releaseWhenDone, 0);
  dmClipSetAdvance(&set, 5.0f);
  EXPECT_EQ(clip[0].time, 5.0f);
  EXPECT_EQ(clip[1].instance, nullptr);
  EXPECT_EQ(dmClipTrioDone(&set), 0);
  dmClipSetAdvance(&set, 5.0f);  // clip 0 (10 frames) is done, clip 2 (20) is not
  EXPECT_EQ(dmClipTrioDone(&set), 0);
  dmClipSetAdvance(&set, 10.0f);
  EXPECT_EQ(dmClipTrioDone(&set), 1);

  // Release: time 0 and no instance, but still active.
  dmClipSetRelease(&set);
  for (int i : {0, 2}) {
    EXPECT_EQ(clip[i].time, 0.0f);
    EXPECT_EQ(clip[i].instance, nullptr);
    EXPECT_TRUE(dmClipActive(&clip[i]));
  }

  // Released when done: the flag reaches each clip of the set.
  dmClipSetBind(&set, &clip[0], &clip[1], nullptr, 1);
  EXPECT_EQ(clip[0].releaseWhenDone, 1);
  EXPECT_EQ(clip[1].releaseWhenDone, 1);
  EXPECT_EQ(clip[2].releaseWhenDone, 0);
  dmClipSetAdvance(&set, 10.0f);
  EXPECT_EQ(clip[0].instance, nullptr);
  EXPECT_EQ(dmClipTrioDone(&set), 1);
}

TEST_F(ClipSet, CollectAddsEachActiveClipOnceAcrossSets) {
  DM_LAYOUT_CLIP* storage[4];
  DM_CLIP_LIST list;
  dmClipListInit(&list, storage, 4);
  DM_CLIP_SET a, b;
  dmClipSetBind(&a, &clip[0], nullptr, &clip[1], 0);
  dmClipSetBind(&b, &clip[1], &clip[0], &clip[2], 0);
  dmClipSetCollect(&list, &a);
  dmClipSetCollect(&list, &a);
  dmClipSetCollect(&list, &b);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(storage[0], &clip[0]);
  EXPECT_EQ(storage[1], &clip[1]);
  EXPECT_EQ(storage[2], &clip[2]);

  // An inactive clip is left out.
  dmClipListInit(&list, storage, 4);
  dmClipStop(&clip[0]);
  dmClipSetCollect(&list, &a);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(storage[0], &clip[1]);
}

}  // namespace
