/*
 * Checks the task manager: a fixed pool of blocks, linked in priority order between two sentinels,
 * whose tasks run once per pass; ended tasks are retired and priority changes applied after the
 * tasks have run. Tasks write their names to a shared trace, so a pass can be compared as a list
 * of names, while the links are read directly to see the order a pass leaves behind. The later
 * tests fill the pool and follow refusals, reused blocks and asks that wait for room.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "framework/kyTask.h"
#include "framework/kyDebugRepeat.h"
#include "platform/plDebug.h"

namespace {

// Emptied in SetUp and again at the start of each pass(), so it holds the names of one pass only.
std::vector<std::string> trace;

int record(KY_TCB* t) {
  trace.push_back(t->name);
  return 0;
}

// What a task does after recording itself, kept in its work area.
struct Work {
  // A plain function pointer, since the actions are lambdas without captures; the raw work area
  // then needs no constructor or destructor.
  void (*action)(KY_TCB* self);
};

int recordAndAct(KY_TCB* t) {
  record(t);
  auto* w = static_cast<Work*>(kyTaskWork(t));
  if (w->action) w->action(t);
  return 0;
}

// Holds one manager of 16 blocks, which is also the default manager while a test runs.
class KyTask : public ::testing::Test {
 protected:
  void SetUp() override {
    trace.clear();
    // The first manager becomes the default only if none is set, so one left behind by another
    // test would upset the checks here.
    ASSERT_EQ(kyDefaultTaskManager, nullptr);
    m = kyTaskManagerCreate(16, 40);
    ASSERT_NE(m, nullptr);
  }
  void TearDown() override { kyTaskManagerDestroy(m); }

  // Needs a free block, because the new task's work area is written at once. The action is stored
  // even when null, since recordAndAct reads it on each run.
  KY_TCB* make(const char* name, uint16_t priority, void (*action)(KY_TCB*) = nullptr) {
    KY_TCB* t = kyTaskCreate(m, recordAndAct, nullptr, priority, 0, 0, name);
    static_cast<Work*>(kyTaskWork(t))->action = action;
    return t;
  }
  std::vector<std::string> pass() {
    trace.clear();
    kyTaskManagerRun(m);
    return trace;
  }
  std::vector<std::string> list() {
    std::vector<std::string> names;
    for (KY_TCB* t = m->head.next; t != &m->tail; t = t->next) {
      // Checks the back link of each step, including the one from the tail sentinel to the last
      // task.
      EXPECT_EQ(t->next->prev, t);
      names.push_back(t->name);
    }
    return names;
  }

  KY_TASK_MANAGER* m = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(KyTask, ManagerStartsEmptyBetweenItsSentinels) {
  EXPECT_EQ(kyDefaultTaskManager, m) << "the first manager becomes the default";
  KY_TASK_MANAGER* second = kyTaskManagerCreate(4, 64);
  EXPECT_EQ(kyDefaultTaskManager, m);
  kyTaskManagerDestroy(second);
  EXPECT_EQ(m->count, 16u);
  EXPECT_EQ(m->workSize, 64u);
  EXPECT_STREQ(m->head.name, "TCB Head");
  EXPECT_STREQ(m->tail.name, "TCB Tail");
  EXPECT_EQ(m->head.priority, 0);
  // The highest priority a task can ask for is the tail's own, so a task at 0xFFFF still has to be
  // linked in front of the tail.
  EXPECT_EQ(m->tail.priority, 0xFFFF);
  EXPECT_EQ(m->tail.requestedPriority, 0xFFFF);
  EXPECT_EQ(m->head.next, &m->tail);
  EXPECT_EQ(m->tail.prev, &m->head);
  EXPECT_EQ(m->head.guardWord, kKyTaskGuard);
  EXPECT_EQ(m->tail.guardWord, kKyTaskGuard);
  EXPECT_EQ(pass(), Names{});
}

TEST_F(KyTask, AscendingPriorityAndCreationOrderAmongEquals) {
  make("B5", 5);
  make("A5", 5);
  make("C1", 1);
  make("D5", 5);
  make("E0", 0);
  make("F65535", 0xFFFF);
  EXPECT_EQ(pass(), (Names{"E0", "C1", "B5", "A5", "D5", "F65535"}));
  // A second pass shows that running the tasks leaves their order alone.
  EXPECT_EQ(pass(), (Names{"E0", "C1", "B5", "A5", "D5", "F65535"}));
}

TEST_F(KyTask, NameKeepsAtMost15Characters) {
  KY_TCB* t = kyTaskCreate(m, record, nullptr, 1, 7, 9, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_STREQ(t->name, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(t->name[15], '\0');
  EXPECT_EQ(t->userA, 7u);
  EXPECT_EQ(t->userB, 9u);
  kyTaskEnd(t);
  kyTaskManagerRun(m);
  t = kyTaskCreate(m, record, nullptr, 1, 0, 0, "AB");
  for (int i = 2; i < 16; ++i) EXPECT_EQ(t->name[i], '\0') << "name field cleared at " << i;
}

TEST_F(KyTask, TasksCreatedDuringAPassRunWhenBehindTheCurrentOne) {
  make("X10", 10, [](KY_TCB* self) {
    // Without this each later pass would create three more tasks.
    static_cast<Work*>(kyTaskWork(self))->action = nullptr;  // only in the first pass
    // Y10 goes behind its equal X10 and W11 behind both, so this pass still reaches them. Z9 lands
    // in front of the running task and waits for the next pass.
    kyTaskCreate(self->manager, record, nullptr, 10, 0, 0, "Y10");
    kyTaskCreate(self->manager, record, nullptr, 9, 0, 0, "Z9");
    kyTaskCreate(self->manager, record, nullptr, 11, 0, 0, "W11");
  });
  make("A5", 5);
  EXPECT_EQ(pass(), (Names{"A5", "X10", "Y10", "W11"}));
  EXPECT_EQ(pass(), (Names{"A5", "Z9", "X10", "Y10", "W11"}));
}

int endCalls = 0;
int countEnd(KY_TCB*) {
  // The first call returns 100 and the second would return 200, so the result of kyTaskEnd also
  // shows which call it came from.
  return ++endCalls * 100;
}

TEST_F(KyTask, EndedTaskStaysCountedUntilTheRetireWalkAndEndsOnce) {
  endCalls = 0;
  KY_TCB* self = kyTaskCreate(m, [](KY_TCB* t) {
    record(t);
    EXPECT_EQ(kyTaskEnd(t), 100);
    EXPECT_EQ(kyTaskEnd(t), 0) << "ending twice";
    return 0;
  }, countEnd, 1, 0, 0, "SELF");
  make("WATCH", 2, [](KY_TCB* t) {
    EXPECT_EQ(t->manager->inUse, 3) << "SELF and VICTIM still count until the retire walk";
    // Stepping on from a task just ended works because it stays linked until the retire walk. Only
    // VICTIM stands behind WATCH here.
    for (KY_TCB* o = t->next; o != &t->manager->tail; o = o->next) kyTaskEnd(o);
  });
  make("VICTIM", 3);
  EXPECT_EQ(pass(), (Names{"SELF", "WATCH"})) << "a task ended earlier in the pass does not run";
  EXPECT_EQ(endCalls, 1);
  EXPECT_EQ(m->inUse, 1);
  EXPECT_EQ(list(), Names{"WATCH"});
  // The block is read after it was retired; the pool still owns the memory, and the ended main
  // stays in it until the block is used again.
  EXPECT_EQ(self->main, kyTaskEndedMain());
}

TEST_F(KyTask, EndFunctionThatEndsItsTaskAgainRunsOnce) {
  endCalls = 0;
  KY_TCB* t = kyTaskCreate(m, record, [](KY_TCB* self) {
    ++endCalls;
    // The task must already count as ended when its end function runs, or this call would enter
    // the function again without end. The outer call still returns the 7.
    kyTaskEnd(self);  // an owner's teardown ending its own task
    return 7;
  }, 1, 0, 0, "T");
  EXPECT_EQ(kyTaskEnd(t), 7);
  EXPECT_EQ(endCalls, 1);
}

TEST_F(KyTask, PriorityChangesApplyAfterThePass) {
  make("A1", 1, [](KY_TCB* self) {
    kyTaskSetPriority(self, 3);
    // The list is A1, B2, C3, D3, so two steps on from A1 is C3. Both changes are only requests
    // until the pass is over.
    kyTaskSetPriority(self->next->next, 0);  // C3 to the front
    static_cast<Work*>(kyTaskWork(self))->action = nullptr;
  });
  make("B2", 2);
  make("C3", 3);
  make("D3", 3);
  EXPECT_EQ(pass(), (Names{"A1", "B2", "C3", "D3"}));
  // C3 now has 0, B2 keeps 2, and A1 with its new 3 goes behind D3, which already had 3.
  EXPECT_EQ(list(), (Names{"C3", "B2", "D3", "A1"})) << "a moved task goes behind every equal one";
  EXPECT_EQ(m->head.next->priority, 0);
  EXPECT_EQ(pass(), (Names{"C3", "B2", "D3", "A1"}));
}

TEST_F(KyTask, PriorityChangesOfSeveralTasksEndSorted) {
  // Read in pairs: 5 to 8, 7 to 1, 1 to 9, 9 to 9, 3 to 0 and 3 to 7. This mixes moves both ways,
  // one that changes nothing and two equals that part; the list must end as 0, 1, 7, 8, 9, 9.
  const uint16_t from[] = {5, 7, 1, 9, 3, 3};
  const uint16_t to[] = {8, 1, 9, 9, 0, 7};
  KY_TCB* t[6];
  for (int i = 0; i < 6; ++i) t[i] = make(std::to_string(i).c_str(), from[i]);
  for (int i = 0; i < 6; ++i) kyTaskSetPriority(t[i], to[i]);
  kyTaskManagerRun(m);
  uint16_t last = 0;
  for (KY_TCB* k = m->head.next; k != &m->tail; k = k->next) {
    EXPECT_GE(k->priority, last);
    EXPECT_EQ(k->priority, k->requestedPriority);
    last = k->priority;
  }
  EXPECT_EQ(list().size(), 6u);
}

TEST_F(KyTask, FullPoolRefusesUntilTheRetireWalk) {
  std::set<KY_TCB*> blocks;
  for (int i = 0; i < 16; ++i) blocks.insert(make("T", 1));
  EXPECT_EQ(blocks.size(), 16u);
  plDebugCaptureBegin();
  EXPECT_EQ(kyTaskCreate(m, record, nullptr, 1, 0, 0, "MORE"), nullptr);
  // The set is sorted by address, so this is the lowest block. Any would do: it becomes the only
  // free one, and the last check expects exactly it back.
  kyTaskEnd(*blocks.begin());
  EXPECT_EQ(kyTaskCreate(m, record, nullptr, 1, 0, 0, "MORE"), nullptr) << "an ended task still holds its block";
  std::string out = plDebugCaptureEnd();
  EXPECT_NE(out.find("\"MORE\" not created"), std::string::npos) << out;
  EXPECT_EQ(m->inUse, 16);
  kyTaskManagerRun(m);
  KY_TCB* again = kyTaskCreate(m, record, nullptr, 1, 0, 0, "MORE");
  EXPECT_EQ(again, *blocks.begin()) << "the retired block is handed out again";
}

TEST_F(KyTask, RingWrapsOverManyCyclesWithARoundedCount) {
  KY_TASK_MANAGER* odd = kyTaskManagerCreate(5, 1);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->count, 8u) << "brought up to a power of two";
  EXPECT_EQ(odd->ringSize, 8u);
  EXPECT_EQ(odd->workSize, 64u);
  // 150 blocks go through a ring of 8. As 3 does not divide 8, the wrap falls at different places
  // within a cycle.
  for (int cycle = 0; cycle < 50; ++cycle) {
    KY_TCB* ts[3];
    for (KY_TCB*& t : ts) t = kyTaskCreate(odd, record, nullptr, 1, 0, 0, "R");
    for (KY_TCB* t : ts) ASSERT_NE(t, nullptr);
    for (KY_TCB* t : ts) kyTaskEnd(t);
    kyTaskManagerRun(odd);
    ASSERT_EQ(odd->inUse, 0);
  }
  // After all the wrapping, the ring must still hold each of the eight blocks exactly once.
  std::set<KY_TCB*> all;
  for (int i = 0; i < 8; ++i) all.insert(kyTaskCreate(odd, record, nullptr, 1, 0, 0, "R"));
  EXPECT_EQ(all.size(), 8u) << "no block handed out twice";
  EXPECT_EQ(all.count(nullptr), 0u);
  kyTaskManagerDestroy(odd);
  plDebugCaptureBegin();
  // A count of zero is refused with a null result and a message.
  EXPECT_EQ(kyTaskManagerCreate(0, 64), nullptr);
  EXPECT_NE(plDebugCaptureEnd(), "");
}

TEST_F(KyTask, WorkAreasAreAlignedAndDoNotOverlap) {
  std::vector<KY_TCB*> ts;
  for (int i = 0; i < 16; ++i) ts.push_back(kyTaskCreate(m, record, nullptr, 1, 0, 0, "W"));
  for (KY_TCB* t : ts) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(kyTaskWork(t)) % 16, 0u);
    // The fill goes 8 bytes past the work size and must still not reach the next block. All areas
    // are filled before any header is checked, so damage from either neighbour shows.
    std::memset(kyTaskWork(t), 0xAB, m->workSize + 8);
  }
  for (KY_TCB* t : ts) {
    EXPECT_EQ(t->guard[0], kKyTaskGuard);
    EXPECT_EQ(t->guard[1], 0u);
    EXPECT_EQ(t->guardWord, kKyTaskGuard);
    EXPECT_EQ(t->manager, m);
    EXPECT_STREQ(t->name, "W");
  }
}

TEST_F(KyTask, ResetReturnsEveryBlockWithoutEndFunctions) {
  endCalls = 0;
  KY_TCB* first = kyTaskCreate(m, record, countEnd, 1, 0, 0, "A");
  kyTaskCreate(m, record, countEnd, 2, 0, 0, "B");
  kyTaskEnd(first);
  kyTaskManagerReset(m);
  // The one call came from kyTaskEnd on A; the reset dropped B without calling its end function.
  EXPECT_EQ(endCalls, 1);
  EXPECT_EQ(m->inUse, 0);
  EXPECT_EQ(m->take, 0u);
  EXPECT_EQ(m->put, 0u);
  EXPECT_EQ(list(), Names{});
  // With take and put back at zero, the first block handed out is the first in the pool.
  EXPECT_EQ(kyTaskCreate(m, record, nullptr, 1, 0, 0, "C"), reinterpret_cast<KY_TCB*>(m->pool))
      << "pool order again";
  EXPECT_EQ(pass(), Names{"C"});
}

size_t occurrences(const std::string& text, const std::string& line) {
  size_t n = 0;
  // The search goes on one character after each hit, so overlapping matches count too.
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

// Each frame an owner may ask for a task the full pool refuses: the refusal
// is printed once per run of refusals, again only after a task was made.
TEST_F(KyTask, ARefusalIsPrintedOncePerRunOfRefusals) {
  std::vector<KY_TCB*> full;
  for (int i = 0; i < 16; ++i) full.push_back(make("T", 1));
  plDebugCaptureBegin();
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(kyTaskCreate(m, record, nullptr, 1, 0, 0, "MORE"), nullptr);
    kyTaskManagerRun(m);
  }
  std::string out = plDebugCaptureEnd();
  EXPECT_EQ(occurrences(out, "\"MORE\" not created"), 1u) << out;
  // Counting line ends as well shows that nothing else was printed during the three refused
  // frames.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "one line: " << out;
  kyTaskEnd(full[0]);
  kyTaskManagerRun(m);
  plDebugCaptureBegin();
  // This takes the freed block and ends the run of refusals, so of the two refusals that follow
  // the first is printed again.
  EXPECT_NE(kyTaskCreate(m, record, nullptr, 1, 0, 0, "MADE"), nullptr);
  EXPECT_EQ(kyTaskCreate(m, record, nullptr, 1, 0, 0, "MORE"), nullptr);
  EXPECT_EQ(kyTaskCreate(m, record, nullptr, 1, 0, 0, "MORE"), nullptr);
  out = plDebugCaptureEnd();
  EXPECT_EQ(occurrences(out, "\"MORE\" not created"), 1u) << "refused again after one was made: " << out;
}

std::vector<int32_t> asked;

// An owner's make: records the ask and asks again while refused.
void askedMake(void* manager, int32_t tag) {
  // Recorded before the create, so a try made without room would show in the list too.
  asked.push_back(tag);
  auto* m = static_cast<KY_TASK_MANAGER*>(manager);
  if (!kyTaskCreate(m, record, nullptr, 1, 0, 0, "ASKED")) kyTaskAskAgain(m, askedMake, m, tag, "ASKED");
}

// An owner whose task the full pool refused asks for it again: the ask is
// tried at the end of the first pass that leaves a block free, first asked
// first and only while blocks are free; the same ask twice is one, a
// cancelled ask is never tried, and a reset forgets them all.
TEST_F(KyTask, AnAskedTaskIsMadeOnceABlockIsFreeFirstAskedFirst) {
  asked.clear();
  std::vector<KY_TCB*> full;
  for (int i = 0; i < 16; ++i) full.push_back(make("T", 1));
  plDebugCaptureBegin();
  // The second ask for 2 adds nothing, and 3 is cancelled next, which leaves 1, 2 and 4 waiting in
  // that order.
  for (int32_t tag : {1, 2, 3, 2, 4}) kyTaskAskAgain(m, askedMake, m, tag, "ASKED");
  kyTaskAskAgainCancel(m, askedMake, m, 3);
  kyTaskManagerRun(m);
  EXPECT_TRUE(asked.empty()) << "no block was free";
  kyTaskEnd(full[0]);
  kyTaskManagerRun(m);  // one block: the first ask takes it, the others wait
  EXPECT_EQ(asked, (std::vector<int32_t>{1}));
  EXPECT_EQ(list().back(), "ASKED");
  EXPECT_TRUE(kyTaskAskedAgain(m, askedMake, m, 2));
  kyTaskEnd(full[1]);
  kyTaskEnd(full[2]);
  kyTaskEnd(full[3]);
  kyTaskManagerRun(m);
  EXPECT_EQ(asked, (std::vector<int32_t>{1, 2, 4}));
  EXPECT_FALSE(kyTaskAskedAgain(m, askedMake, m, 2));
  EXPECT_FALSE(kyTaskAskedAgain(m, askedMake, m, 3));
  // Three tasks ended and two asks were made: 16 - 3 + 2 = 15.
  EXPECT_EQ(m->inUse, 15);
  const std::string out = plDebugCaptureEnd();
  // One line each for 1, 2, 3 and 4. The repeated 2 prints nothing, and 3 had printed its line
  // before it was cancelled.
  EXPECT_EQ(occurrences(out, "ASKED: no room for the task"), 4u) << "one line per owner's first ask: " << out;

  asked.clear();
  // Takes the last free block, so the ask below is made against a full pool again.
  make("T", 1);
  kyTaskAskAgain(m, askedMake, m, 5, "ASKED");
  kyTaskManagerReset(m);
  // The reset freed all the blocks, so an ask that had survived it would be tried in this pass.
  kyTaskManagerRun(m);
  EXPECT_TRUE(asked.empty());
}

// Past 32 waiting asks, each further one is dropped: one line says so for
// the first, the flush gives the count of the others.
TEST_F(KyTask, AsksPastTheListAreDroppedWithOneLineAndACount) {
  asked.clear();
  for (int i = 0; i < 16; ++i) make("T", 1);
  // Flushes repeats counted earlier, so they cannot mix with the counts checked below.
  kyDebugRepeatFlush();
  plDebugCaptureBegin();
  // 37 asks with different tags: 32 are kept and 5 dropped, of which the first prints its own line
  // and the other 4 are counted by the flush.
  for (int32_t tag = 0; tag < kKyTaskAskMax + 5; ++tag) kyTaskAskAgain(m, askedMake, m, tag, "ASKED");
  kyDebugRepeatFlush();
  const std::string out = plDebugCaptureEnd();
  EXPECT_EQ(occurrences(out, "ASKED: no room for the task"), size_t(kKyTaskAskMax));
  // The newline belongs to the searched text; without it the line carrying the count would match
  // as well.
  EXPECT_EQ(occurrences(out, "kyTaskAskAgain: 32 tasks already wait for room; \"ASKED\" is not asked for again\n"),
            1u)
      << out;
  EXPECT_EQ(occurrences(out, "kyTaskAskAgain: 32 tasks already wait for room; \"ASKED\" is not asked for again "
                             "(4 more times)\n"),
            1u)
      << out;
  kyTaskManagerReset(m);
}

}  // namespace
