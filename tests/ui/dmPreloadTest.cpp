// The resource preloader: its kinds, the two set tables, the load and
// release order of sets through fake kinds, and the shared clip list.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/qxPrim.h"
#include "graphics/qxShaderSelect.h"
#include "shell/gsSeq.h"
#include "tests/support/writers/graphics/kyaWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/ui/dmLayoutTestSupport.h"
#include "tests/ui/uiDrawHarness.h"
#include "ui/aoSaveData.h"
#include "ui/dmKitHooks.h"
#include "ui/dmLayout.h"
#include "ui/dmLayoutClip.h"
#include "ui/dmMenuCommon.h"
#include "ui/dmNotice.h"
#include "ui/dmPreload.h"
#include "ui/dmProgram.h"

namespace {

// A kind that loads in `frames` create calls and releases in one call.
struct FakeKind {
  int frames = 1;
  int progress = 0;
  bool loaded = false;
};
FakeKind gKinds[kDmPreloadKindCount];
std::vector<std::string> gCalls;

template <int K>
void fakeCreate() {
  gCalls.push_back("create " + std::to_string(K));
  if (++gKinds[K].progress >= gKinds[K].frames) gKinds[K].loaded = true;
}
template <int K>
int fakeReady() {
  return gKinds[K].loaded ? 1 : 0;
}
template <int K>
void fakeRelease() {
  gCalls.push_back("release " + std::to_string(K));
  gKinds[K] = FakeKind{gKinds[K].frames, 0, false};
}
template <int K>
int fakeReleased() {
  return gKinds[K].loaded ? 0 : 1;
}
template <int K>
void fakeDescribe(DM_PRELOAD_KIND* k) {
  *k = DM_PRELOAD_KIND{fakeCreate<K>, fakeReady<K>, fakeRelease<K>, fakeReleased<K>};
}

template <int... K>
void installFakes(std::integer_sequence<int, K...>) {
  (dmPreloadSetDescribe(K + 1, fakeDescribe<K + 1>), ...);
}

std::vector<int> listOf(const int32_t (&list)[kDmPreloadListLength]) {
  std::vector<int> out;
  for (int32_t k : list)
    if (k) out.push_back(k);
  return out;
}

class Preload : public uitest::DrawHarness {
 protected:
  void SetUp() override {
    DrawHarness::SetUp();
    uitest::layoutPoolsStart();
    dmKitSetHooks(DM_KIT_HOOKS{});
    dmPreloadResetDescribe();
    gsSeqState.currentNo = 4;
    for (FakeKind& k : gKinds) k = FakeKind{};
    gCalls.clear();
  }
  void TearDown() override {
    if (dmPreloadIface* p = dmPreloaderFind()) delete p;
    DM_PRELOAD_KIND clip;
    dmPreloadResetDescribe();
    if (dmPreloadDescribe(kDmKindClipList, &clip)) clip.release();
    kyTaskManagerRun(kyDefaultTaskManager);
    dmKitSetHooks(DM_KIT_HOOKS{});
    gsSeqState.currentNo = 0;
    uitest::layoutPoolsStop();
    DrawHarness::TearDown();
  }
  // Every kind 1 to 18 a fake.
  static void fakeAll() { installFakes(std::make_integer_sequence<int, kDmPreloadKindCount - 1>{}); }
  // Runs frames until the preloader idles (or is gone); the frames run.
  static int runUntilIdle(int limit = 100) {
    for (int i = 1; i <= limit; ++i) {
      gameFrame();
      if (!dmPreloaderFind() || idle()) return i;
    }
    return -1;
  }
  // Idle: no kind program task is left besides the preloader's own.
  static bool idle() { return programTasks() == 1; }
  static int programTasks() {
    int n = 0;
    for (KY_TCB* t = kyDefaultTaskManager->head.next; t && t != &kyDefaultTaskManager->tail; t = t->next)
      if (t->main != kyTaskEndedMain()) ++n;
    return n;
  }
  static std::vector<std::string> calls(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : gCalls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
};

TEST_F(Preload, NineteenKindsWithTheKitsOwnDescriptors) {
  DM_PRELOAD_KIND k;
  // Kind 0 does nothing and is always ready and released.
  ASSERT_EQ(dmPreloadDescribe(0, &k), 1);
  EXPECT_EQ(k.create, &gmNop);
  EXPECT_EQ(k.release, &gmNop);
  EXPECT_EQ(k.isReady, &dmReturnTrue);
  EXPECT_EQ(k.isReleased, &dmReturnTrue);
  // Outside the table.
  EXPECT_EQ(dmPreloadDescribe(-1, &k), 0);
  EXPECT_EQ(dmPreloadDescribe(19, &k), 0);
  EXPECT_EQ(k.create, nullptr);
  // The menu kit, the clip list, the save-data holder and the notice are the
  // kit's own.
  for (auto [kind, describe] : {std::pair{kDmKindMenuCommon, &dmMenuKitPreloadOps},
                                std::pair{kDmKindSaveData, &aoSaveDataPreloadOps},
                                std::pair{kDmKindNotice, &dmNoticePreloadOps}}) {
    DM_PRELOAD_KIND own;
    describe(&own);
    ASSERT_EQ(dmPreloadDescribe(kind, &k), 1) << kind;
    EXPECT_EQ(k.create, own.create) << kind;
    EXPECT_EQ(k.release, own.release) << kind;
  }
  EXPECT_EQ(dmPreloadDescribe(kDmKindClipList, &k), 1);
  // The title sound and the screens exist only through the front end.
  EXPECT_EQ(dmPreloadDescribe(kDmKindTitleSound, &k), 0);
  for (int kind = 6; kind < 19; ++kind) EXPECT_EQ(dmPreloadDescribe(kind, &k), 0) << kind;

  static std::vector<int> asked;
  static int titleLoads = 0;
  asked.clear();
  titleLoads = 0;
  DM_KIT_HOOKS h{};
  h.titleSoundLoad = [] { ++titleLoads; };
  h.preloadDescribe = [](int kind, DM_PRELOAD_KIND* out) {
    asked.push_back(kind);
    if (kind == kDmKindStaffRoll) return 0;
    out->create = [] { ++titleLoads; };  // only a create: the rest do nothing and hold
    return 1;
  };
  dmKitSetHooks(h);
  ASSERT_EQ(dmPreloadDescribe(kDmKindTitleSound, &k), 1);
  EXPECT_EQ(k.isReady(), 0);     // no ready hook: never loaded
  EXPECT_EQ(k.isReleased(), 1);  // no gone hook: gone
  k.create();
  EXPECT_EQ(titleLoads, 1);
  for (int kind = 6; kind < 19; ++kind)
    EXPECT_EQ(dmPreloadDescribe(kind, &k), kind == kDmKindStaffRoll ? 0 : 1) << kind;
  EXPECT_EQ(asked, (std::vector<int>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
  ASSERT_EQ(dmPreloadDescribe(kDmKindLegal, &k), 1);
  EXPECT_EQ(k.isReady(), 1);
  EXPECT_EQ(k.release, &gmNop);

  // An installed descriptor replaces the default until the reset.
  dmPreloadSetDescribe(kDmKindNotice, fakeDescribe<5>);
  ASSERT_EQ(dmPreloadDescribe(kDmKindNotice, &k), 1);
  EXPECT_EQ(k.release, &fakeRelease<5>);
  dmPreloadSetDescribe(kDmKindClipList, nullptr);
  EXPECT_EQ(dmPreloadDescribe(kDmKindClipList, &k), 0);
  dmPreloadResetDescribe();
  ASSERT_EQ(dmPreloadDescribe(kDmKindNotice, &k), 1);
  EXPECT_EQ(k.release, &dmNoticeCancel);
  EXPECT_EQ(dmPreloadDescribe(kDmKindClipList, &k), 1);
}

TEST_F(Preload, TheSecondTableServesTheGameAndTheCutSceneMode) {
  struct Case {
    int entry;
    const DM_PRELOAD_SET* table;
  } cases[] = {{6, dmPreloadSetsGame},  {13, dmPreloadSetsGame}, {4, dmPreloadSetsMenu},
               {7, dmPreloadSetsMenu},  {3, dmPreloadSetsMenu},  {15, dmPreloadSetsMenu}};
  for (const Case& c : cases) {
    gsSeqState.currentNo = static_cast<int16_t>(c.entry);
    for (int set = 0; set < kDmPreloadSetCount; ++set) EXPECT_EQ(dmPreloadSetRecord(set), &c.table[set]);
    EXPECT_EQ(dmPreloadSetRecord(-1), nullptr);
    EXPECT_EQ(dmPreloadSetRecord(14), nullptr);
  }
  // Records where the tables differ.
  const DM_PRELOAD_SET* m = dmPreloadSetsMenu;
  const DM_PRELOAD_SET* g = dmPreloadSetsGame;
  EXPECT_EQ(listOf(m[0].second), (std::vector<int>{7}));
  EXPECT_EQ(listOf(g[0].second), (std::vector<int>{}));
  EXPECT_EQ(listOf(m[2].second), (std::vector<int>{9, 12, 10, 13}));
  EXPECT_EQ(listOf(g[2].second), (std::vector<int>{9}));
  EXPECT_EQ(listOf(g[2].release), (std::vector<int>{12, 10}));
  EXPECT_EQ(listOf(m[5].first), (std::vector<int>{1, 2, 11, 3}));
  EXPECT_EQ(listOf(g[5].first), (std::vector<int>{1, 2, 11}));
  EXPECT_EQ(listOf(m[7].first), (std::vector<int>{13, 3, 3}));
  EXPECT_EQ(listOf(g[7].release), (std::vector<int>{10, 12}));
  EXPECT_EQ(listOf(m[10].second), (std::vector<int>{1, 2, 3, 6}));
  EXPECT_EQ(listOf(m[10].release), (std::vector<int>{14, 16, 17, 3}));
  EXPECT_EQ(listOf(g[10].release), (std::vector<int>{14, 16, 17, 3}));
  EXPECT_EQ(listOf(m[12].second), (std::vector<int>{16, 14}));
  EXPECT_EQ(listOf(m[13].first), (std::vector<int>{18}));
  // Every list holds kinds of the table, packed at its front.
  for (const DM_PRELOAD_SET* table : {m, g}) {
    for (int set = 0; set < kDmPreloadSetCount; ++set) {
      for (const auto* list : {&table[set].first, &table[set].second, &table[set].release}) {
        const std::vector<int> kinds = listOf(*list);
        for (size_t i = 0; i < kinds.size(); ++i) {
          EXPECT_EQ((*list)[i], kinds[i]) << "set " << set;
          EXPECT_GT(kinds[i], 0);
          EXPECT_LT(kinds[i], kDmPreloadKindCount);
        }
      }
    }
  }
}

TEST_F(Preload, TheFirstListLoadsBeforeTheSecondAndKindsStayBetweenSets) {
  fakeAll();
  gKinds[7].frames = 3;
  dmPreloadIface* p = dmPreloaderGet();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(dmPreloaderGet(), p);
  EXPECT_EQ(qxPrimGetMaterial()->diffuse[0], 1.0f);

  // Set 0 releases 15 (not loaded: nothing to do), loads 1, 2, 3, 6, then 7.
  p->StartSet(0);
  EXPECT_EQ(p->IsSetReady(0), 0);
  gameFrame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"create 1", "create 2", "create 3", "create 6"}));
  EXPECT_EQ(p->IsSetReady(0), 1);  // the second list is not waited for
  gCalls.clear();
  gameFrame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"create 7"}));

  // Set 1 while 7 still loads: nothing to release, 7 keeps its one program
  // and 4 joins it; 8 and 11 start once both are ready. 1, 2, 3 and 6 are
  // ready already and see no call.
  gCalls.clear();
  p->StartSet(1);
  EXPECT_GT(runUntilIdle(), 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"create 7", "create 4", "create 7", "create 8", "create 11"}));
  EXPECT_EQ(p->IsSetReady(1), 1);
  for (int kind : {1, 2, 3, 4, 6, 7, 8, 11}) EXPECT_TRUE(gKinds[kind].loaded) << kind;
  EXPECT_TRUE(calls("release").empty());
  EXPECT_EQ(dmPreloaderFind(), p);  // idle, not gone
}

// A kind that holds something from its first create call until it is
// released, as the real kinds' loads do.
void heldDescribe(DM_PRELOAD_KIND* k) {
  *k = DM_PRELOAD_KIND{fakeCreate<3>, fakeReady<3>, fakeRelease<3>,
                       [] { return gKinds[3].progress == 0 && !gKinds[3].loaded ? 1 : 0; }};
}

TEST_F(Preload, ASetReleasingAKindStillLoadingGivesTheLoadUp) {
  fakeAll();
  dmPreloadSetDescribe(3, heldDescribe);
  gKinds[3].frames = 3;
  dmPreloadIface* p = dmPreloaderGet();
  p->StartSet(0);  // loads 3 among its first list
  gameFrame();
  ASSERT_EQ(gKinds[3].progress, 1);
  // Set 10 releases 3 before its loads (and takes it back in its second list).
  gCalls.clear();
  p->StartSet(10);
  ASSERT_GT(runUntilIdle(), 0);
  const std::vector<std::string> three = calls("release 3");
  EXPECT_EQ(three.size(), 1u);
  EXPECT_EQ(p->IsSetReady(10), 0);  // 3 came back with the second list
  EXPECT_TRUE(gKinds[3].loaded);
}

TEST_F(Preload, AKindListedTwiceGetsOneProgram) {
  fakeAll();
  gKinds[3].frames = 2;
  dmPreloadIface* p = dmPreloaderGet();
  p->StartSet(7);  // 13, 3, 3
  gameFrame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"create 13", "create 3"}));
  gameFrame();
  EXPECT_EQ(calls("create 3").size(), 2u);
  EXPECT_EQ(p->IsSetReady(7), 1);
}

TEST_F(Preload, ASetIsReadyOnlyOnceItsReleaseListIsReleased) {
  fakeAll();
  dmPreloadIface* p = dmPreloaderGet();
  for (int kind : {14, 16, 17, 3}) gKinds[kind].loaded = true;
  // Set 10 first loads 15; its release list is 14, 16, 17 and 3.
  gKinds[15].loaded = true;
  EXPECT_EQ(p->IsSetReady(10), 0);
  for (int kind : {14, 16, 17}) gKinds[kind].loaded = false;
  EXPECT_EQ(p->IsSetReady(10), 0);  // 3 is still there
  gKinds[3].loaded = false;
  EXPECT_EQ(p->IsSetReady(10), 1);
  gKinds[15].loaded = false;
  EXPECT_EQ(p->IsSetReady(10), 0);

  // Started, the releases run before any load.
  for (int kind : {14, 16, 17, 3}) gKinds[kind].loaded = true;
  p->StartSet(10);
  EXPECT_GT(runUntilIdle(), 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"release 14", "release 16", "release 17", "release 3", "create 15",
                                               "create 1", "create 2", "create 3", "create 6"}));
  EXPECT_EQ(p->IsSetReady(10), 0);  // 3 came back with the second list
}

TEST_F(Preload, ReleaseAllWaitsForPendingLoadsThenEndsThePreloader) {
  fakeAll();
  gKinds[13].frames = 3;
  dmPreloadIface* p = dmPreloaderGet();
  p->StartSet(2);  // 1, 2, 8, 3, 4 then 9, 12, 10, 13
  gameFrame();
  gameFrame();  // the second list starts
  p->ReleaseAll();
  p->ReleaseAll();  // no second start
  gCalls.clear();
  gameFrame();
  gameFrame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"create 13", "create 13"}));
  gameFrame();  // 13 is ready now: the releases start
  gameFrame();
  std::vector<std::string> released = calls("release");
  EXPECT_EQ(released, (std::vector<std::string>{"release 1", "release 2", "release 3", "release 4", "release 8",
                                                 "release 9", "release 10", "release 12", "release 13"}));
  EXPECT_GT(runUntilIdle(), 0);
  EXPECT_EQ(dmPreloaderFind(), nullptr);
  for (const FakeKind& k : gKinds) EXPECT_FALSE(k.loaded);
  EXPECT_EQ(programTasks(), 0);
}

TEST_F(Preload, FinishEndsThePreloaderOnceEveryKindIsReleased) {
  fakeAll();
  dmPreloadIface* p = dmPreloaderGet();
  p->StartSet(8);
  EXPECT_GT(runUntilIdle(), 0);
  EXPECT_EQ(p->Finish(), 0);
  fakeRelease<1>();
  EXPECT_EQ(p->Finish(), 0);
  fakeRelease<2>();
  EXPECT_EQ(p->Finish(), 1);
  EXPECT_EQ(dmPreloaderFind(), nullptr);
  gameFrame();
  EXPECT_EQ(programTasks(), 0);
  // A new one is made on the next use.
  EXPECT_NE(dmPreloaderGet(), nullptr);
}

TEST_F(Preload, AKindThatNeverLoadsKeepsThePreloaderWaiting) {
  fakeAll();
  gKinds[18].frames = 1000;
  dmPreloadIface* p = dmPreloaderGet();
  p->StartSet(13);
  EXPECT_EQ(runUntilIdle(20), -1);
  EXPECT_EQ(p->IsSetReady(13), 0);
  EXPECT_EQ(calls("create 18").size(), 20u);
}

// A layout of one track showing a quad, and clips over it.
class PreloadClips : public Preload {
 protected:
  const DM_LAYOUT_FILE* layout() {
    KyaFile f;
    KyaSegment s;
    s.length = 60;
    s.left = -10, s.top = -10, s.right = 10, s.bottom = 10;
    s.transform = KyaBlock{0, {KyaChannel{0, {}}, KyaChannel{60, {{0, 0, kyaPos(100, 100, 1)}}}}};
    f.tracks.push_back(s);
    file = std::make_unique<RegionBytes>(kyaWrite(f));
    EXPECT_EQ(dmLayoutRelocate(file->data(), file->size()), 1);
    return file->as<DM_LAYOUT_FILE>();
  }
  // The DRAW tasks the next render pass makes, by priority, before they run.
  static std::vector<uint16_t> drawTaskPriorities() {
    renderAcquire();
    kyRenderFrameReset();
    kyRenderStateNewPass();
    kyRenderStateReset();
    kyDrawExecute(kKyDrawKeyFirst, 0, 0);
    std::vector<uint16_t> out;
    KY_TASK_MANAGER* m = kyDrawTaskManager();
    for (KY_TCB* t = m->head.next; t && t != &m->tail; t = t->next) out.push_back(t->priority);
    kyTaskManagerReset(m);  // not run: the harness's recording backend does not take layout vertices
    return out;
  }
  std::unique_ptr<RegionBytes> file;
};

TEST_F(PreloadClips, TheSharedClipListDrawsLastAtItsOwnPriorityAndEmptiesEachFrame) {
  DM_PRELOAD_KIND k;
  ASSERT_EQ(dmPreloadDescribe(kDmKindClipList, &k), 1);
  EXPECT_EQ(k.isReady(), 0);
  EXPECT_EQ(k.isReleased(), 1);
  EXPECT_EQ(dmPreloadClipList(), nullptr);
  k.create();
  k.create();  // idempotent
  EXPECT_EQ(k.isReady(), 1);
  EXPECT_EQ(programTasks(), 1);
  EXPECT_EQ(kyDefaultTaskManager->head.next->priority, kDmClipListPriority);
  DM_CLIP_LIST* list = dmPreloadClipList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->capacity, 255);

  const DM_LAYOUT_FILE* f = layout();
  std::vector<DM_LAYOUT_CLIP> clips(256);
  for (DM_LAYOUT_CLIP& c : clips) {
    dmClipInit(&c);
    c.file = f;
    c.index = 0;
    c.object = 0;
  }
  // Up to 255 clips a frame; the list is empty again after the frame.
  int added = 0;
  for (DM_LAYOUT_CLIP& c : clips) added += dmClipListAdd(list, &c);
  EXPECT_EQ(added, 255);
  dmPreloadClipListEnable(0);
  gameFrame();
  EXPECT_EQ(list->count, 0);
  EXPECT_TRUE(drawTaskPriorities().empty());

  // Enabled, it draws what menu parts added, as one batch at 0x3000, in
  // draw-task mode whatever the mode was.
  dmPreloadClipListEnable(1);
  dmLayoutCommandMode = 1;
  dmLayoutDrawPriority = 0x1000;
  for (int i = 0; i < 2; ++i) {
    dmClipAdvance(&clips[i], 1.0f);  // menu parts step their clips, then add them
    dmClipListAdd(list, &clips[i]);
  }
  gameFrame();
  EXPECT_EQ(list->count, 0);
  EXPECT_EQ(dmLayoutCommandMode, 0);
  EXPECT_EQ(dmLayoutDrawPriority, kDmClipListDrawPriority);
  EXPECT_EQ(drawTaskPriorities(), (std::vector<uint16_t>{0x3000}));

  for (DM_LAYOUT_CLIP& c : clips) dmClipStop(&c);
  k.release();
  EXPECT_EQ(k.isReleased(), 1);
  EXPECT_EQ(dmPreloadClipList(), nullptr);
  gameFrame();
  EXPECT_EQ(programTasks(), 0);
}

TEST_F(Preload, KindProgramsRunOnlyWhileTheirTestFails) {
  fakeAll();
  gKinds[9].frames = 2;
  dmPreloadKindProg* done = dmPreloadKindProgram(fakeRelease<9>, fakeReleased<9>, 4096);
  dmPreloadKindProg* load = dmPreloadKindProgram(fakeCreate<9>, fakeReady<9>, 8192);
  ASSERT_NE(done, nullptr);
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(dmPreloadKindProgramTest(done), 1);
  EXPECT_EQ(dmPreloadKindProgramTest(load), 0);
  gameFrame();
  gameFrame();
  gameFrame();  // ready after two calls: the third frame only tests
  EXPECT_EQ(gCalls, (std::vector<std::string>{"create 9", "create 9"}));
  EXPECT_EQ(dmPreloadKindProgramTest(load), 1);
  EXPECT_EQ(dmPreloadKindProgram(nullptr, fakeReady<9>, 1), nullptr);
  dmPreloadKindProgramDelete(done);
  dmPreloadKindProgramDelete(load);
  gameFrame();
  EXPECT_EQ(programTasks(), 0);
}

}  // namespace
