// The scene-layer family: the shared parts, the build and release life,
// members destroyed in reverse, and the layers' render-thread calls.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "frontend/layers/dmLayerDeferred.h"
#include "frontend/layers/dmSceneLayer.h"
#include "platform/plThread.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace {

std::vector<std::string> gLayerLog;

// A member that takes `frames` Update calls to load and as many to release.
class Member final : public gm::CPart5 {
 public:
  explicit Member(std::string name, int frames = 2) : name_(std::move(name)), frames_(frames) {}
  ~Member() override { gLayerLog.push_back("~" + name_); }
  void Load() { loading_ = frames_; }
  void Release() override {
    if (ready_) releasing_ = frames_, ready_ = false;
  }
  bool IsReady() const override { return ready_; }
  bool IsReleased() const override { return !ready_ && loading_ == 0 && releasing_ == 0; }
  void Update() override {
    if (loading_ > 0 && --loading_ == 0) ready_ = true;
    if (releasing_ > 0) --releasing_;
  }
  void Draw() override {}

 private:
  std::string name_;
  int frames_;
  int loading_ = 0, releasing_ = 0;
  bool ready_ = false;
};

class TestLayer final : public dmSceneLayer6<TestLayer> {
 public:
  TestLayer() {
    members.Hold(&a);
    members.Hold(&b);
  }
  int Build() {
    if (!BeginBuild(&TestLayer::StateBuild)) return 0;
    a.Load();
    b.Load();
    return 1;
  }
  void Update() override {
    StepState();
    members.UpdateAll();
  }
  void Draw() override {}
  void StateBuild() {
    if (members.AllReady()) EndBuild(&TestLayer::StateIdle);
  }
  void StateIdle() { ++idleRuns; }

  Member a{"a"}, b{"b", 4};
  int idleRuns = 0;
};

// Steps until the layer holds the predicate; false after 100 updates.
template <class F>
bool stepUntil(TestLayer& l, F done) {
  for (int i = 0; i < 100 && !done(); ++i) l.Update();
  return done();
}

TEST(SceneLayer, BuildsReleasesAndShowsOnlyWhileReady) {
  TestLayer l;
  EXPECT_TRUE(l.IsReleased());
  EXPECT_FALSE(l.IsShown());
  l.Release();  // not ready: nothing
  EXPECT_EQ(l.flags, 0u);
  EXPECT_EQ(l.state.fn, nullptr);

  ASSERT_EQ(l.Build(), 1);
  EXPECT_EQ(l.flags, kDmLayerAlive);
  EXPECT_EQ(l.state.frame, -1);  // counted before each run
  EXPECT_EQ(l.Build(), 0);       // still alive
  l.Release();                   // building, not ready: nothing
  EXPECT_TRUE(l.state.Is(&TestLayer::StateBuild));
  ASSERT_TRUE(stepUntil(l, [&] { return l.IsReady(); }));
  EXPECT_EQ(l.flags, kDmLayerAlive | kDmLayerReady);
  EXPECT_EQ(l.IsShown(), l.IsReady());

  l.Release();
  EXPECT_FALSE(l.IsReady());
  EXPECT_FALSE(l.IsShown());
  EXPECT_FALSE(l.IsReleased());
  l.Update();  // the release state's first run releases the members
  EXPECT_FALSE(l.a.IsReady());
  EXPECT_FALSE(l.IsReleased());  // b takes longer
  ASSERT_TRUE(stepUntil(l, [&] { return l.IsReleased(); }));
  EXPECT_EQ(l.state.fn, nullptr);
  EXPECT_TRUE(l.a.IsReleased() && l.b.IsReleased());
  EXPECT_EQ(l.Build(), 1);  // released: it can be built again
  ASSERT_TRUE(stepUntil(l, [&] { return l.IsReady(); }));
  l.Release();
  ASSERT_TRUE(stepUntil(l, [&] { return l.IsReleased(); }));
}

TEST(SceneLayer, AMemberThatFailsDestroysThoseMadeBeforeItInReverse) {
  gLayerLog.clear();
  {
    dmLayerMembers m;
    Member held("held");
    ASSERT_TRUE(m.Hold(&held));
    ASSERT_TRUE(m.Adopt(new Member("first")));
    ASSERT_TRUE(m.Adopt(new Member("second")));
    ASSERT_TRUE(m.Adopt(new Member("third")));
    EXPECT_EQ(m.OwnedCount(), 3);
    EXPECT_FALSE(m.Adopt<Member>(nullptr));  // the fourth could not be made
    EXPECT_EQ(gLayerLog, (std::vector<std::string>{"~third", "~second", "~first"}));
    EXPECT_EQ(m.Count(), 1);  // the held member stays
    gLayerLog.clear();
  }
  EXPECT_EQ(gLayerLog, (std::vector<std::string>{"~held"}));

  // A full list refuses the member and unwinds the same way.
  gLayerLog.clear();
  dmLayerMembers full;
  for (int i = 0; i < kDmLayerMemberMax; ++i) ASSERT_TRUE(full.Adopt(new Member("m" + std::to_string(i))));
  EXPECT_FALSE(full.Adopt(new Member("over")));
  ASSERT_EQ(gLayerLog.size(), size_t(kDmLayerMemberMax) + 1);
  EXPECT_EQ(gLayerLog[0], "~over");
  EXPECT_EQ(gLayerLog[1], "~m" + std::to_string(kDmLayerMemberMax - 1));
  EXPECT_EQ(gLayerLog.back(), "~m0");
  EXPECT_EQ(full.Count(), 0);
}

// --- render-thread calls ---

std::vector<std::string> gCallLog;

std::atomic<int32_t>* gCounter = nullptr;

struct Scene {
  int id = 0;
  // Says whether the value helpers at 0 ran before it.
  void Draw3D() {
    const int counted = gCounter ? gCounter->load() : -1;
    gCallLog.push_back("scene " + std::to_string(id) + (counted > 0 ? " counted" : ""));
  }
  void Fence() { gCallLog.push_back("fence " + std::to_string(id)); }
};

class LayerCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(4u << 20, 32));
    ASSERT_NO_FATAL_FAILURE(uitest::drawListsStart());
    kyRenderExecutorsInstall();
    gCallLog.clear();
  }
  void TearDown() override {
    kyRenderThreadIdSet(0);
    uitest::drawListsStop();
    uitest::heapAndTasksStop();
  }
  static void renderPass() {
    kyDrawListAcquire();
    uitest::renderPassReset();
    uitest::renderPassDraw();
  }
};

TEST_F(LayerCallTest, OnTheRenderThreadACallRunsAtOnce) {
  kyRenderThreadIdSet(plCurrentThreadId());
  Scene s{7};
  std::atomic<int32_t> counter{0};
  EXPECT_EQ(dmLayerCallPush(&s, &Scene::Fence), 1);
  EXPECT_EQ(dmLayerSceneCallPush(&s, &Scene::Draw3D), 1);
  EXPECT_EQ(dmDeferredCount(&counter), 1);
  EXPECT_EQ(dmDeferredClearColor(0xFF204060u), 1);
  EXPECT_EQ(gCallLog, (std::vector<std::string>{"fence 7", "scene 7"}));
  EXPECT_EQ(counter.load(), 1);
  const KY_COLOR_BYTES c = kyRenderClearColor();
  EXPECT_EQ(c.r, 0x20);
  EXPECT_EQ(c.g, 0x40);
  EXPECT_EQ(c.b, 0x60);
}

TEST_F(LayerCallTest, OffItCallsRunInDrawOrderWhenTheListIsDrawn) {
  Scene s{1};
  std::atomic<int32_t> counter{0};
  gCounter = &counter;
  ASSERT_EQ(dmLayerCallPush(&s, &Scene::Fence), 1);      // 4096
  ASSERT_EQ(dmLayerSceneCallPush(&s, &Scene::Draw3D), 1);  // 256
  ASSERT_EQ(dmDeferredCount(&counter), 1);                // 0
  ASSERT_EQ(dmDeferredClearColor(0xFF102030u), 1);         // 0
  // The call carries the object's pointer: a change before the draw is seen.
  s.id = 2;
  EXPECT_TRUE(gCallLog.empty());
  EXPECT_EQ(counter.load(), 0);
  uitest::gameFrame();
  EXPECT_TRUE(gCallLog.empty());
  renderPass();
  EXPECT_EQ(gCallLog, (std::vector<std::string>{"scene 2 counted", "fence 2"}));
  gCounter = nullptr;
  EXPECT_EQ(counter.load(), 1);
  EXPECT_EQ(kyRenderClearColor().r, 0x10);

  // The draw data used up: nothing is queued, nothing runs.
  while (kyDrawAlloc(16)) {
  }
  gCallLog.clear();
  EXPECT_EQ(dmLayerCallPush(&s, &Scene::Fence), 0);
  uitest::gameFrame();
  renderPass();
  EXPECT_TRUE(gCallLog.empty());
}

}  // namespace
