#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyTimer.h"
#include "platform/plClock.h"
#include "platform/plDebug.h"
#include "platform/plRegion.h"

namespace {

constexpr uint32_t kKey = 0x1000000;

// What the executors saw on the render side.
std::vector<intptr_t> gDrawSeen;
std::vector<uint32_t> gRequestOrder;

void recordData(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t) {
  gDrawSeen.push_back(reinterpret_cast<intptr_t>(cmd->data) + a);
}

void recordRequest(KY_RENDER_REQUEST* r) {
  gRequestOrder.push_back(kyRenderRequestParams<uint32_t>(r));
  kyRenderRequestComplete(r);
}

class DrawRing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    plClockSetManual(true);
    ASSERT_EQ(kyDrawMemInit(0x20000, 0x100000, 0x300000), 1);
    kyDrawRingReset();
    gDrawSeen.clear();
    gRequestOrder.clear();
    kyDrawExecutorSet(1, recordData);
    kyDrawHandlerSet(nullptr);
    kyRenderRequestHandlerSet(17, recordRequest);
  }
  void TearDown() override {
    kyRenderRequestHandlerSet(17, nullptr);
    kyRenderRequestHooksSet({});
    kyDrawExecutorSet(1, nullptr);
    kyDrawMemTerm();
    plClockSetManual(false);
  }
  // One game frame that draws its number, then the swap.
  static void frame(intptr_t n) {
    kyDrawPush(kKey, -1, reinterpret_cast<void*>(n));
    kyDrawListSwap();
  }
  // One render pass: the frame number it drew, -1 when none.
  static intptr_t pass() {
    gDrawSeen.clear();
    if (kyDrawListAcquire() < 0) return -1;
    kyDrawExecute(kKey, 0, 0);
    kyRenderRequestsRun();
    return gDrawSeen.empty() ? -2 : gDrawSeen.back();
  }
  static uint32_t slot(uint32_t v) { return v; }
};

TEST_F(DrawRing, SetUpSizesAndPresentTimer) {
  EXPECT_EQ(kyDrawCommandCapacity(), 8189u);
  EXPECT_EQ(kyDrawScratchSize(), 0x300000u);
  EXPECT_EQ(kyPresentTimer.period, 166670);  // 16667 us at 10 MHz
  KY_DRAW_RING_STATE s = kyDrawRingState();
  EXPECT_EQ(s.recording, 0);
  EXPECT_EQ(s.lastClosed, -1);
  EXPECT_EQ(s.drawn, -1);
  EXPECT_EQ(s.age[0], 0);
  EXPECT_EQ(s.age[1], -1);
}

TEST_F(DrawRing, AcquireOrderFollowsTheGameThread) {
  EXPECT_EQ(kyDrawListAcquire(), -1);  // nothing closed yet
  frame(1);
  EXPECT_EQ(pass(), 1);
  EXPECT_EQ(pass(), 1);  // a fast render thread draws the same list again
  frame(2);
  EXPECT_EQ(pass(), 2);
  frame(3);  // the game thread two frames ahead
  frame(4);
  EXPECT_EQ(pass(), 3);  // the older one first
  EXPECT_EQ(pass(), 4);
  EXPECT_EQ(pass(), 4);
}

TEST_F(DrawRing, RecordingNeverMeetsTheDrawnListAndDrawsNeverGoBack) {
  // A fixed interleaving of game frames and render passes, up to three
  // frames ahead (the game then overwrites undrawn lists).
  uint32_t seed = 12345;
  intptr_t lastDrawn = 0;
  for (intptr_t n = 1; n < 400; ++n) {
    frame(n);
    KY_DRAW_RING_STATE s = kyDrawRingState();
    ASSERT_NE(s.recording, s.drawn) << "frame " << n;
    seed = seed * 1103515245u + 12345u;
    int passes = static_cast<int>((seed >> 16) % 3);
    for (int p = 0; p < passes; ++p) {
      intptr_t drawn = pass();
      ASSERT_GE(drawn, lastDrawn) << "frame " << n;
      ASSERT_LE(drawn, n);
      lastDrawn = drawn;
    }
  }
}

TEST_F(DrawRing, ExecuteDispatchesByKeyAndHandler) {
  static std::vector<int> order;
  order.clear();
  kyDrawExecutorSet(2, [](const KY_DRAW_CMD*, uint32_t, uint32_t) { order.push_back(-2); });
  kyDrawHandlerSet([](const KY_DRAW_CMD* c, uint32_t a, uint32_t b) {
    order.push_back(c->handler + static_cast<int>(a + b));
  });
  kyDrawPush(kKey, 5, nullptr);
  kyDrawPush(0x2000000, -2, nullptr);
  kyDrawPush(kKey, -2, nullptr);
  kyDrawPush(kKey, -9, nullptr);       // no executor installed: skipped
  kyDrawPush(kKey, INT32_MIN, nullptr);  // no such executor: skipped
  kyDrawPush(kKey, 0, nullptr);
  kyDrawListSwap();
  ASSERT_EQ(kyDrawListAcquire(), 0);
  kyDrawExecute(kKey, 10, 1);
  EXPECT_EQ(order, (std::vector<int>{16, -2, 11}));
  EXPECT_EQ(kyDrawHasCommand(0x2000000, -2), 1);
  EXPECT_EQ(kyDrawHasCommand(0x2000000, 5), 0);
  EXPECT_EQ(kyDrawHasKey(0x3000000), 0);
  EXPECT_EQ(kyDrawHasKey(kKey), 1);
  kyDrawExecutorSet(2, nullptr);
  kyDrawHandlerSet(nullptr);
}

TEST_F(DrawRing, EachKeyRunsItsOwnCommandsInListOrderOnAFullList) {
  // Many keys interleaved over a full list, the key 0 and keys that share
  // low bits among them; a key is also run from inside another's command.
  const uint32_t cap = kyDrawCommandCapacity();
  std::vector<uint32_t> keys;
  for (uint32_t k = 0; k < 600; ++k) keys.push_back(k % 3 == 0 ? k << 20 : k * 0x10001u);
  uint32_t seed = 7;
  std::vector<uint32_t> pushed;
  for (uint32_t i = 0; i < cap; ++i) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t key = keys[(seed >> 8) % (i < cap / 2 ? 40 : keys.size())];
    pushed.push_back(key);
    ASSERT_NE(kyDrawPush(key, -1, reinterpret_cast<void*>(static_cast<intptr_t>(i))), nullptr);
  }
  static uint32_t nestedKey;
  nestedKey = keys[5];
  kyDrawExecutorSet(2, [](const KY_DRAW_CMD*, uint32_t, uint32_t) { kyDrawExecute(nestedKey, 0, 0); });
  kyDrawPush(0xFFFFFFFFu, -2, nullptr);  // dropped: the list is full
  kyDrawListSwap();
  ASSERT_GE(kyDrawListAcquire(), 0);
  for (const uint32_t key : keys) {
    std::vector<intptr_t> want;
    for (uint32_t i = 0; i < cap; ++i)
      if (pushed[i] == key) want.push_back(i);
    gDrawSeen.clear();
    kyDrawExecute(key, 0, 0);
    ASSERT_EQ(gDrawSeen, want) << std::hex << key;
    EXPECT_EQ(kyDrawHasKey(key), want.empty() ? 0 : 1);
    EXPECT_EQ(kyDrawHasCommand(key, -1), want.empty() ? 0 : 1);
    EXPECT_EQ(kyDrawHasCommand(key, -2), 0);
  }
  EXPECT_EQ(kyDrawHasKey(0xFFFFFFFFu), 0);
  // The next list: the groups are those of the new list only; a command
  // that runs another key in the middle of its own.
  kyDrawPush(keys[1], -2, nullptr);
  kyDrawPush(keys[5], -1, reinterpret_cast<void*>(3));
  kyDrawPush(keys[1], -1, reinterpret_cast<void*>(1));
  kyDrawListSwap();
  ASSERT_GE(kyDrawListAcquire(), 0);
  gDrawSeen.clear();
  kyDrawExecute(keys[1], 0, 0);
  EXPECT_EQ(gDrawSeen, (std::vector<intptr_t>{3, 1}));
  EXPECT_EQ(kyDrawHasKey(keys[2]), 0);
  kyDrawExecutorSet(2, nullptr);
}

TEST_F(DrawRing, DrawDataIsAlignedAndBounded) {
  auto* a = static_cast<uint8_t*>(kyDrawAlloc(1));
  auto* b = static_cast<uint8_t*>(kyDrawAlloc(1));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  EXPECT_EQ(b - a, 16);
  plDebugCaptureBegin();
  EXPECT_EQ(kyDrawAlloc(0x100000 - 32), b + 16);  // exactly the rest
  EXPECT_EQ(kyDrawAlloc(1), nullptr);
  EXPECT_EQ(kyDrawAlloc(0xFFFFFFFFu), nullptr);
  std::string text = plDebugCaptureEnd();
  EXPECT_EQ(text.find("kyDrawAlloc"), text.rfind("kyDrawAlloc")) << "one message per frame";
  EXPECT_NE(text.find("kyDrawAlloc"), std::string::npos);
  kyDrawListSwap();
  EXPECT_NE(kyDrawAlloc(64), nullptr);  // the next list has its own data
}

TEST_F(DrawRing, FullCommandListDropsCommands) {
  const uint32_t cap = kyDrawCommandCapacity();
  for (uint32_t i = 0; i < cap; ++i) ASSERT_NE(kyDrawPush(kKey, -1, reinterpret_cast<void*>(1)), nullptr);
  plDebugCaptureBegin();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(kyDrawPush(kKey, -1, reinterpret_cast<void*>(2)), nullptr);
  std::string text = plDebugCaptureEnd();
  EXPECT_NE(text.find("kyDrawPush"), std::string::npos);
  EXPECT_EQ(text.find("kyDrawPush"), text.rfind("kyDrawPush"));
  kyDrawListSwap();
  ASSERT_GE(kyDrawListAcquire(), 0);
  gDrawSeen.clear();
  kyDrawExecute(kKey, 0, 0);
  EXPECT_EQ(gDrawSeen.size(), cap);
  EXPECT_EQ(gDrawSeen.back(), 1);
  EXPECT_NE(kyDrawPush(kKey, -1, nullptr), nullptr);  // room again after the swap
}

TEST_F(DrawRing, RequestRunsOnlyAfterItsFrameIsDrawn) {
  frame(1);
  EXPECT_EQ(pass(), 1);
  // Frame 2 queues a request (a release, say).
  KY_REQUEST_TICKET t = kyRenderRequestT(17, slot(42));
  EXPECT_EQ(kyRenderRequestDone(t), 0);
  EXPECT_EQ(kyRenderRequestsQueued(), 1u);
  kyRenderRequestsRun();  // not published yet
  EXPECT_EQ(kyRenderRequestDone(t), 0);
  kyDrawPush(kKey, -1, reinterpret_cast<void*>(2));
  kyDrawListSwap();
  EXPECT_EQ(kyRenderRequestsQueued(), 0u);
  EXPECT_EQ(kyRenderRequestsInFlight(), 1u);
  // A pass that took frame 1 before the swap finishes with the requests: the
  // request belongs to a newer list, so it waits.
  kyRenderRequestsRun();
  EXPECT_EQ(kyRenderRequestDone(t), 0);
  EXPECT_EQ(pass(), 2);  // the first pass that draws frame 2 runs it
  EXPECT_EQ(kyRenderRequestDone(t), 1);
  EXPECT_EQ(kyRenderRequestsPending(), 0u);
  EXPECT_EQ(gRequestOrder, std::vector<uint32_t>{42});
  // A pass that re-draws frame 2 runs nothing new.
  kyRenderRequestT(17, slot(43));
  EXPECT_EQ(pass(), 2);
  EXPECT_EQ(gRequestOrder.size(), 1u);
}

TEST_F(DrawRing, RequestRingWrapsOverflowsInOrderAndTicketsSurviveReuse) {
  std::vector<KY_REQUEST_TICKET> tickets;
  for (uint32_t i = 0; i < 512; ++i) tickets.push_back(kyRenderRequestT(17, slot(i)));
  EXPECT_EQ(kyRenderRequestWriteIndex(), 0u);  // wrapped
  plDebugCaptureBegin();
  tickets.push_back(kyRenderRequestT(17, slot(512)));
  tickets.push_back(kyRenderRequestT(17, slot(513)));
  std::string text = plDebugCaptureEnd();
  EXPECT_EQ(text.find("kyRenderRequest"), text.rfind("kyRenderRequest"));
  EXPECT_EQ(kyRenderRequestsQueued(), 514u);  // the two waiting ones count
  frame(1);
  EXPECT_EQ(kyRenderRequestsInFlight(), 512u);
  EXPECT_EQ(kyRenderRequestsQueued(), 2u);
  pass();
  EXPECT_EQ(kyRenderRequestDone(tickets[0]), 1);
  EXPECT_EQ(kyRenderRequestDone(tickets[512]), 0);
  // The waiting two take slots 0 and 1 at the next request or swap.
  KY_REQUEST_TICKET late = kyRenderRequestT(17, slot(514));
  EXPECT_EQ(kyRenderRequestWriteIndex(), 3u);
  EXPECT_EQ(kyRenderRequestDone(tickets[0]), 1);  // its slot holds another request now
  EXPECT_EQ(kyRenderRequestDone(tickets[512]), 0);
  frame(2);
  pass();
  EXPECT_EQ(kyRenderRequestDone(tickets[512]), 1);
  EXPECT_EQ(kyRenderRequestDone(late), 1);
  ASSERT_EQ(gRequestOrder.size(), 515u);
  for (uint32_t i = 0; i < 515; ++i) ASSERT_EQ(gRequestOrder[i], i);
  EXPECT_EQ(kyRenderRequestsPending(), 0u);
}

TEST_F(DrawRing, RequestEdgeCases) {
  static int unbinds = 0, lookups = 0;
  unbinds = lookups = 0;
  kyRenderRequestHooksSet({[] { ++unbinds; }, [](void*) { ++lookups; }, nullptr});
  uint8_t big[65] = {};
  EXPECT_EQ(kyRenderRequest(17, big, sizeof big), -1);
  EXPECT_EQ(kyRenderRequestDone(-1), 0);
  kyRenderRequestHandlerSet(3, [](KY_RENDER_REQUEST* r) {
    kyRenderRequestShadersChanged();
    kyRenderRequestComplete(r);
  });
  KY_REQUEST_TICKET unknown = kyRenderRequest(12, nullptr, 0);  // no handler: completes
  KY_REQUEST_TICKET shaders = kyRenderRequest(3, nullptr, 0);
  frame(1);
  pass();
  EXPECT_EQ(unbinds, 1);
  EXPECT_EQ(lookups, 0);  // no shader archive set
  EXPECT_EQ(kyRenderRequestDone(unknown), 1);
  EXPECT_EQ(kyRenderRequestDone(shaders), 1);
  int archive = 0;
  kyShaderArchiveSet(&archive);
  kyRenderRequest(3, nullptr, 0);
  frame(2);
  pass();
  EXPECT_EQ(lookups, 1);
  pass();  // nothing in flight: unbinding still happens
  EXPECT_EQ(unbinds, 3);
  kyShaderArchiveSet(nullptr);
  kyRenderRequestHandlerSet(3, nullptr);
}

TEST_F(DrawRing, DeferredFreeWaitsUntilNoListCanDrawIt) {
  static int freed = 0;
  freed = 0;
  int thing = 0;
  frame(1);
  pass();
  // Frame 2 still draws the object and hands its memory over.
  kyDrawPush(kKey, -1, &thing);
  kyDrawDeferFree(&thing, [](void*) { ++freed; });
  kyDrawListSwap();  // closes frame 2
  EXPECT_EQ(freed, 0);
  frame(3);  // the render thread is still on frame 1
  EXPECT_EQ(freed, 0);
  EXPECT_EQ(pass(), reinterpret_cast<intptr_t>(&thing));  // frame 2, which may be drawn again
  frame(4);
  EXPECT_EQ(freed, 0);
  EXPECT_EQ(pass(), 3);  // past frame 2 for good
  EXPECT_EQ(freed, 0);   // frees run on the game thread at its swap
  frame(5);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(kyDrawDeferPending(), 0u);

  kyDrawDeferFree(&thing, [](void*) { ++freed; });
  kyDrawMemTerm();  // shut-down runs what is left
  EXPECT_EQ(freed, 2);
  ASSERT_EQ(kyDrawMemInit(0x20000, 0x100000, 0x300000), 1);
  kyDrawRingReset();
}

// Both threads for real: the render thread checks that every list it draws
// is intact while the game thread records the next ones.
TEST_F(DrawRing, ConcurrentRecordingAndDrawingKeepListsIntact) {
  struct Block {
    uint32_t frame;
    uint32_t index;
    uint32_t check;
  };
  static std::atomic<int> corrupt{0};
  static std::atomic<uint32_t> lastFrame{0};
  corrupt = 0;
  lastFrame = 0;
  kyDrawExecutorSet(3, [](const KY_DRAW_CMD* c, uint32_t, uint32_t) {
    auto* b = static_cast<const Block*>(c->data);
    if (b->check != (b->frame * 2654435761u ^ b->index)) ++corrupt;
    if (b->frame < lastFrame.load()) ++corrupt;
    lastFrame = b->frame;
  });
  std::atomic<bool> stop{false};
  std::atomic<int> passes{0};
  std::thread render([&] {
    while (!stop.load()) {
      if (kyDrawListAcquire() >= 0) {
        kyDrawExecute(kKey, 0, 0);
        kyRenderRequestsRun();
      }
      ++passes;
      std::this_thread::yield();
    }
  });
  std::vector<KY_REQUEST_TICKET> tickets;
  for (uint32_t f = 1; f <= 300; ++f) {
    for (uint32_t i = 0; i < 64; ++i) {
      auto* b = static_cast<Block*>(kyDrawAlloc(sizeof(Block)));
      ASSERT_NE(b, nullptr);
      *b = Block{f, i, f * 2654435761u ^ i};
      kyDrawPush(kKey, -3, b);
    }
    tickets.push_back(kyRenderRequestT(17, f));
    kyDrawListSwap();
  }
  // Let the render thread catch up with the last frame.
  while (!kyRenderRequestDone(tickets.back())) std::this_thread::yield();
  stop = true;
  render.join();
  EXPECT_EQ(corrupt.load(), 0);
  EXPECT_EQ(lastFrame.load(), 300u);
  for (KY_REQUEST_TICKET t : tickets) EXPECT_EQ(kyRenderRequestDone(t), 1);
  for (size_t i = 0; i < gRequestOrder.size(); ++i) ASSERT_EQ(gRequestOrder[i], i + 1);
  kyDrawExecutorSet(3, nullptr);
}

}  // namespace
