#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyTask.h"
#include "tests/support/harness/uiFrameEnv.h"
#include "ui/dmPart.h"

namespace {

std::vector<std::string> gPartEvents;

// A resource object in the shape the kit's owners see: three parts over one
// root, a state word, and a polling task per phase that finishes after a
// given number of polls.
class Resource : public gm::CPart3 {
 public:
  ~Resource() override { gPartEvents.push_back("~Resource"); }
  void Release() override {
    if (!gmStateIsReady(state)) return;
    state &= ~kGmStateReady;
    remaining = 2;
    poll.Start(this, &Resource::PollRelease);
  }
  bool IsReady() const override { return gmStateIsReady(state); }
  bool IsReleased() const override { return gmStateIsReleased(state); }

  bool Load() {
    if (!IsReleased()) return false;
    state = kGmStateHeld;
    remaining = 2;
    return poll.Start(this, &Resource::PollLoad);
  }
  void PollLoad() {
    if (--remaining > 0) return;
    state |= kGmStateReady;
    poll.End();
  }
  void PollRelease() {
    if (--remaining > 0) return;
    state &= ~kGmStateHeld;
    poll.End();
  }

  uint32_t state = 0;
  int remaining = 0;
  gm::CPollTask<Resource> poll;
};

class Part : public uitest::TaskPoolTest {
 protected:
  void SetUp() override {
    TaskPoolTest::SetUp();
    gPartEvents.clear();
  }
};

TEST_F(Part, AllPartsShareOneRootAndOneDestructor) {
  auto* r = new Resource;
  gm::CReleasePart* release = r;
  gm::CIsReadyPart* ready = r;
  gm::CIsReleasedPart* released = r;
  // Each part is its own sub-object, but they reach the same root.
  EXPECT_NE(static_cast<void*>(release), static_cast<void*>(ready));
  EXPECT_EQ(static_cast<gm::CBase*>(release), static_cast<gm::CBase*>(ready));
  EXPECT_EQ(static_cast<gm::CBase*>(ready), static_cast<gm::CBase*>(released));
  EXPECT_EQ(dynamic_cast<Resource*>(released), r);

  // Deleting through any part runs the object's one destructor.
  delete released;
  EXPECT_EQ(gPartEvents, std::vector<std::string>{"~Resource"});
}

TEST_F(Part, StateBitsFollowLoadAndReleaseThroughPollingTasks) {
  Resource r;
  EXPECT_TRUE(r.IsReleased());
  EXPECT_FALSE(r.IsReady());
  r.Release();  // nothing held: harmless
  EXPECT_FALSE(r.poll.IsRunning());

  ASSERT_TRUE(r.Load());
  KY_TCB* task = r.poll.Task();
  ASSERT_NE(task, nullptr);
  EXPECT_STREQ(task->name, "");
  EXPECT_EQ(task->priority, 0);
  EXPECT_EQ(task->userA, 0u);
  EXPECT_EQ(task->userB, kGmPollTaskWord);
  EXPECT_EQ(*static_cast<gm::CPollTaskBase**>(kyTaskWork(task)), &r.poll);

  EXPECT_FALSE(r.Load());  // a second load is refused while held
  r.Release();             // and a release before ready does nothing: it keeps loading
  pass();
  EXPECT_FALSE(r.IsReady());
  EXPECT_FALSE(r.IsReleased());
  pass();
  EXPECT_TRUE(r.IsReady());
  EXPECT_FALSE(r.poll.IsRunning());  // the end function cleared the pointer

  r.Release();
  EXPECT_FALSE(r.IsReady());
  EXPECT_FALSE(r.IsReleased());  // releasing: held, not ready
  pass();
  pass();
  EXPECT_TRUE(r.IsReleased());
  EXPECT_FALSE(r.poll.IsRunning());
}

TEST_F(Part, APollingTaskEndedFromOutsideOrOutlivedIsForgotten) {
  {
    Resource r;
    ASSERT_TRUE(r.Load());
    kyTaskEnd(r.poll.Task());
    EXPECT_FALSE(r.poll.IsRunning());
    pass();
    EXPECT_EQ(r.remaining, 2);  // the ended task no longer polls

    ASSERT_TRUE(r.poll.Start(&r, &Resource::PollLoad));
  }
  // The object went away with its task still running: the task was ended
  // with it and never reaches the dead object.
  pass();
  pass();
  EXPECT_EQ(kyDefaultTaskManager->inUse, 0);

  Resource big;
  gm::CPollTask<Resource> renderTexPoll;
  ASSERT_TRUE(renderTexPoll.Start(&big, &Resource::PollLoad, kGmPollTaskWordRenderTex));
  EXPECT_EQ(renderTexPoll.Task()->userB, 12u);
}

}  // namespace
