#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/plThread.h"
#include "tests/ui/uiDrawHarness.h"
#include "ui/dmDeferred.h"

namespace {

struct Seen {
  int value;
  int onRenderThread;
};
std::vector<Seen> gSeen;

// A call object whose copies the test can count.
struct Probe {
  int value = 0;
  static inline int live = 0;
  Probe() { ++live; }
  Probe(const Probe& o) : value(o.value) { ++live; }
  ~Probe() { --live; }
  void Report() { gSeen.push_back({value, kyIsRenderThread(-1)}); }
};

// A trivially destructible one.
struct Plain {
  int value;
  void Report() { gSeen.push_back({value, kyIsRenderThread(-1)}); }
};

class Deferred : public uitest::DrawHarness {
 protected:
  void SetUp() override {
    DrawHarness::SetUp();
    gSeen.clear();
  }
  void TearDown() override {
    kyRenderThreadIdSet(0);
    DrawHarness::TearDown();
    EXPECT_EQ(Probe::live, 0);
  }
  // The render thread's pass on a thread of its own, as the program runs it.
  static void renderPassOnRenderThread(uint32_t key = 0) {
    std::thread render([key] {
      kyRenderThreadIdSet(plCurrentThreadId());
      renderPass();
      if (key) kyDrawExecute(key, 0, 0);
    });
    render.join();
    kyRenderThreadIdSet(0);
  }
};

TEST_F(Deferred, ACallRunsOnTheRenderThreadWhenTheListIsDrawnWithTheStateOfItsMoment) {
  Plain object{1};
  ASSERT_EQ(dmDeferredCallPushTask(0x100, dmDeferredCallBind(&Plain::Report, object)), 1);
  object.value = 2;  // after the call: the render thread must not see it
  ASSERT_EQ(dmDeferredCallPushCommand(0x77, dmDeferredCallBind(&Plain::Report, object)), 1);
  EXPECT_TRUE(gSeen.empty());  // queued, not run

  gameFrame();
  renderPassOnRenderThread(0x77);
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0].value, 1);
  EXPECT_EQ(gSeen[0].onRenderThread, 1);
  EXPECT_EQ(gSeen[1].value, 2);
  EXPECT_EQ(gSeen[1].onRenderThread, 1);
}

TEST_F(Deferred, OnTheRenderThreadACallRunsAtOnce) {
  kyRenderThreadIdSet(plCurrentThreadId());
  const uint32_t before = kyDrawRingState().commandCount;
  EXPECT_EQ(dmDeferredCallPushTask(0, dmDeferredCallBind(&Plain::Report, Plain{5})), 1);
  EXPECT_EQ(dmDeferredCallPushCommand(3, dmDeferredCallBind(&Plain::Report, Plain{6})), 1);
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0].value, 5);
  EXPECT_EQ(gSeen[1].value, 6);
  EXPECT_EQ(kyDrawRingState().commandCount, before);  // nothing queued
}

TEST_F(Deferred, ACopyWithADestructorLivesUntilItsListCanNoLongerBeDrawn) {
  {
    Probe p;
    p.value = 9;
    ASSERT_EQ(dmDeferredCallPushTask(0, dmDeferredCallBind(&Probe::Report, p)), 1);
  }
  EXPECT_EQ(Probe::live, 1);  // the queued copy
  gameFrame();
  renderPass();
  renderPass();  // no newer list: the same one is drawn again, and the call with it
  EXPECT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(Probe::live, 1);
  gameFrame();  // the render thread has not moved on yet
  EXPECT_EQ(Probe::live, 1);
  renderPass();
  gameFrame();
  EXPECT_EQ(Probe::live, 0);
  EXPECT_EQ(gSeen.size(), 2u);
}

TEST_F(Deferred, WithoutDrawDataTheCallDoesNothing) {
  while (kyDrawAlloc(16)) {
  }
  EXPECT_EQ(dmDeferredCallPushTask(0, dmDeferredCallBind(&Plain::Report, Plain{1})), 0);
  EXPECT_EQ(kyDrawRingState().commandCount, 0u);
  gameFrame();
  renderPass();
  EXPECT_TRUE(gSeen.empty());
}

TEST_F(Deferred, AStoreHappensOnceWhenTheListIsCarriedOut) {
  std::atomic<int32_t> flag{-1};
  EXPECT_EQ(gmDeferredStore(&flag, 0), 1);
  EXPECT_EQ(flag.load(), -1);
  gameFrame();
  renderPassOnRenderThread();
  EXPECT_EQ(flag.load(), 0);

  // The list drawn again does not store again.
  flag = 7;
  renderPass();
  EXPECT_EQ(flag.load(), 7);

  // On the render thread: at once; a null target is ignored.
  kyRenderThreadIdSet(plCurrentThreadId());
  EXPECT_EQ(gmDeferredStore(&flag, 3), 1);
  EXPECT_EQ(flag.load(), 3);
  EXPECT_EQ(gmDeferredStore<int32_t>(nullptr, 3), 1);
  kyRenderThreadIdSet(0);

  // Lost for want of draw data, but still reported done.
  while (kyDrawAlloc(16)) {
  }
  EXPECT_EQ(gmDeferredStore(&flag, 4), 1);
  gameFrame();
  renderPass();
  EXPECT_EQ(flag.load(), 3);
}

TEST_F(Deferred, TheCallableCopiesItself) {
  alignas(16) unsigned char place[64];
  dmDeferredCallable* c = dmDeferredPlace(dmDeferredCallBind(&Plain::Report, Plain{4}));
  ASSERT_NE(c, nullptr);
  dmDeferredCallable* copy = c->CopyTo(place);
  copy->Invoke();
  copy->Destroy();
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].value, 4);
}

}  // namespace
