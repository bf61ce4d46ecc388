// The message queue, the data pool and the target registry, stepped by the
// controller task's frame step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/objects/gmObjSys.h"
#include "game/player/ai/gmPlyAi.h"
#include "game/player/ai/gmPlyAiMsg.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace {

// Drives the message system one frame step at a time and compares what the targets received with a
// log. Each LogTarget turns its updates and deliveries into lines of msgLog, and countRelease
// counts how often message data is given back, so a test can check both order and ownership. The
// usual path is to register a target, post to the shared queue, call taskStep and read the log.
// Log and counter are globals shared by the tests, so SetUp clears them.
std::vector<std::string> msgLog;
int releases = 0;
void countRelease(void*) { ++releases; }

// Logs its updates and messages; may post one message from its handler.
class LogTarget : public gm::CMessageTarget {
 public:
  LogTarget(int32_t id, int32_t key) : gm::CMessageTarget(id, key) {}
  void Update() override { msgLog.push_back("update " + std::to_string(id)); }
  bool HandleMessage(const GM_MESSAGE& m) override {
    msgLog.push_back("message " + std::to_string(id) + " " + std::to_string(m.code));
    if (postFromHandler) {
      // Cleared before posting, so the delivery of 99 does not post another 99 on every later run.
      postFromHandler = false;
      gmMessagePost(gmMessageQueueGet(), GM_MESSAGE{2, id, 99, nullptr, nullptr});
    }
    return true;
  }
  bool postFromHandler = false;
};

class PlyAiMsgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(1u << 20, 64));
    // A leftover pause flag would keep the frame step from updating or delivering.
    gmObjSys.sysFlags = 0;
    gmPlyAiSysOpen(gmPlyAiSysGet());
    msgLog.clear();
    releases = 0;
  }
  void TearDown() override {
    // Shutdown must come first, or the check in heapAndTasksStop would find the pool's buffers
    // still out.
    gmPlyAiSysShutdown(gmPlyAiSysGet());
    uitest::heapAndTasksStop();  // also checks that the pool gave its buffers back
  }
  static GM_MESSAGE_QUEUE* q() { return gmMessageQueueGet(); }
  static GM_MSG_REGISTRY* reg() { return gmMsgRegistryGet(); }
  // Calls the task's function directly, so a test decides exactly when a run happens.
  static void taskStep() { gmPlyAiMain(nullptr); }
};

TEST_F(PlyAiMsgTest, AFullBankRefusesAndTheRestArriveNextRunInOrder) {
  LogTarget t(0, 0);
  ASSERT_TRUE(gmMsgRegistryAdd(reg(), &t));
  // Codes 100 to 131 fill the bank, so the 33rd post, 999, is refused.
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(gmMessagePost(q(), GM_MESSAGE{2, 0, 100 + i, nullptr, nullptr}));
  int data = 0;
  EXPECT_FALSE(gmMessagePost(q(), GM_MESSAGE{2, 0, 999, &data, countRelease}));
  EXPECT_EQ(releases, 0);  // a refused post keeps its data
  taskStep();
  // One update line, then 32 messages.
  ASSERT_EQ(msgLog.size(), 33u);
  EXPECT_EQ(msgLog[0], "update 0");
  for (int i = 0; i < 32; ++i) EXPECT_EQ(msgLog[1 + i], "message 0 " + std::to_string(100 + i));
  // Nothing is delivered twice.
  msgLog.clear();
  taskStep();
  EXPECT_EQ(msgLog, std::vector<std::string>{"update 0"});
}

TEST_F(PlyAiMsgTest, APostFromAHandlerArrivesOneRunLater) {
  LogTarget t(0, 0);
  ASSERT_TRUE(gmMsgRegistryAdd(reg(), &t));
  t.postFromHandler = true;
  gmMessagePost(q(), GM_MESSAGE{2, 0, 5, nullptr, nullptr});
  taskStep();
  EXPECT_EQ(msgLog, (std::vector<std::string>{"update 0", "message 0 5"}));
  msgLog.clear();
  taskStep();
  EXPECT_EQ(msgLog, (std::vector<std::string>{"update 0", "message 0 99"}));
}

TEST_F(PlyAiMsgTest, ResetReleasesEachPendingMessageOnce) {
  int a = 0, b = 0;
  gmMessagePost(q(), GM_MESSAGE{2, 0, 1, &a, countRelease});
  // The flip leaves a in the bank being read while b goes into the other one, so the reset has to
  // empty both.
  gmMessageFlip(q());
  gmMessagePost(q(), GM_MESSAGE{2, 0, 1, &b, countRelease});
  gmMessagePost(q(), GM_MESSAGE{2, 0, 1, nullptr, countRelease});  // no data: no release
  EXPECT_FALSE(gmMessageQueueIsIdle(q()));
  gmMessageQueueReset(q());
  EXPECT_EQ(releases, 2);
  EXPECT_TRUE(gmMessageQueueIsIdle(q()));
  EXPECT_EQ(q()->active, 1);
  gmMessageQueueReset(q());
  EXPECT_EQ(releases, 2);
}

TEST_F(PlyAiMsgTest, UnknownIdsAreDroppedWithTheirDataReleased) {
  LogTarget t(0, 0);
  ASSERT_TRUE(gmMsgRegistryAdd(reg(), &t));
  void* block = gmMsgPoolAlloc(gmMsgPoolGet(), 16);
  // Only id 0 is registered, so id 7 has no receiver. The queue holds the block from here until
  // the run drops the message.
  ASSERT_TRUE(gmPlyAiPostPooled(block, 3, 7, kGmMsgMoveTo));
  EXPECT_EQ(gmMsgPoolCountUsed(gmMsgPoolGet()), 1u);
  taskStep();
  EXPECT_EQ(msgLog, std::vector<std::string>{"update 0"});
  EXPECT_EQ(gmMsgPoolCountUsed(gmMsgPoolGet()), 0u);
}

TEST_F(PlyAiMsgTest, InactiveQueueNeitherFlipsNorDelivers) {
  LogTarget t(0, 0);
  ASSERT_TRUE(gmMsgRegistryAdd(reg(), &t));
  gmMessagePost(q(), GM_MESSAGE{2, 0, 3, nullptr, nullptr});
  // Targets still update while the queue is off; the message waits in bank 0 and arrives once the
  // queue is on again.
  q()->active = 0;
  taskStep();
  EXPECT_EQ(msgLog, std::vector<std::string>{"update 0"});
  EXPECT_EQ(q()->readBank, kGmMsgNoBank);
  EXPECT_EQ(q()->count[0], 1u);
  q()->active = 1;
  taskStep();
  EXPECT_EQ(msgLog.back(), "message 0 3");
}

TEST_F(PlyAiMsgTest, PoolIsFirstFitAndIgnoresForeignFrees) {
  GM_MSG_POOL* pool = gmMsgPoolGet();
  auto* b0 = static_cast<uint8_t*>(gmMsgPoolAlloc(pool, 16));
  auto* b1 = static_cast<uint8_t*>(gmMsgPoolAlloc(pool, kGmMsgBlockSize));
  // Even one byte takes a whole block, and a request never spans two.
  auto* b2 = static_cast<uint8_t*>(gmMsgPoolAlloc(pool, 1));
  ASSERT_NE(b0, nullptr);
  EXPECT_EQ(b1, b0 + kGmMsgBlockSize);
  EXPECT_EQ(b2, b0 + 2 * kGmMsgBlockSize);
  EXPECT_EQ(gmMsgPoolAlloc(pool, kGmMsgBlockSize + 1), nullptr);
  int outside = 0;
  // Neither an address inside a block nor one outside the pool frees anything, so the count stays
  // 3.
  gmMsgPoolFree(pool, b1 + 8);
  gmMsgPoolFree(pool, &outside);
  EXPECT_EQ(gmMsgPoolCountUsed(pool), 3u);
  gmMsgPoolFree(pool, b1);
  EXPECT_EQ(gmMsgPoolCountUsed(pool), 2u);
  EXPECT_EQ(gmMsgPoolAlloc(pool, 16), b1);
  // Blocks 0 to 2 are taken again, so this uses up the rest.
  for (uint32_t i = 3; i < kGmMsgBlockCount; ++i) ASSERT_NE(gmMsgPoolAlloc(pool, 16), nullptr);
  EXPECT_EQ(gmMsgPoolAlloc(pool, 16), nullptr);
  EXPECT_FALSE(gmPlyAiPostPooled(b1 + 4, 3, 0, kGmMsgMoveTo));  // not a block start
}

TEST_F(PlyAiMsgTest, RegistryUpdatesByKeyThenRegistrationAndRefusesATakenId) {
  // Arguments are id, then key. Key 3 puts b first; a and c tie at 5 and keep the order they were
  // added.
  LogTarget a(1, 5), b(2, 3), c(3, 5), dup(1, 0);
  ASSERT_TRUE(gmMsgRegistryAdd(reg(), &a));
  ASSERT_TRUE(gmMsgRegistryAdd(reg(), &b));
  ASSERT_TRUE(gmMsgRegistryAdd(reg(), &c));
  EXPECT_FALSE(gmMsgRegistryAdd(reg(), &dup));
  taskStep();
  EXPECT_EQ(msgLog, (std::vector<std::string>{"update 2", "update 1", "update 3"}));
  // Removing a refused duplicate leaves the registered target alone.
  gmMsgRegistryRemove(reg(), &dup);
  // Both share id 1, so removal has to match the object, not just the id.
  EXPECT_EQ(gmMsgRegistryFind(reg(), 1), &a);
  gmMsgRegistryRemove(reg(), &a);
  EXPECT_EQ(gmMsgRegistryFind(reg(), 1), nullptr);
  reg()->active = 0;
  // Target b is still listed, but an inactive registry finds nothing and accepts nothing.
  EXPECT_EQ(gmMsgRegistryFind(reg(), 2), nullptr);
  EXPECT_FALSE(gmMsgRegistryAdd(reg(), &a));
  reg()->active = 1;
  reg()->list.clear();
  reg()->map.clear();
}

}  // namespace
