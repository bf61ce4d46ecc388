#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/aoMethodStateTable.h"
#include "shell/aoStateTable.h"

namespace {

struct Seen {
  int state;
  uint32_t frames;
  int32_t subState;
  bool operator==(const Seen&) const = default;
};

// State 1 runs state 2 from inside its run; every state records what the
// calling-thread queries answer, before and after any nested run.
class Table : public aoStateTable {
 public:
  using aoStateTable::aoStateTable;
  std::vector<Seen> seen;
  bool nest = false;

 protected:
  int OnRun(int n) override {
    seen.push_back({n, Frames(), SubState()});
    SetSubState(100 + n);
    if (n == 1 && nest) {
      Run(2);
      seen.push_back({n, Frames(), SubState()});
    }
    return 10 + n;
  }
};

TEST(StateTable, FramesCountPerStateFromZeroAndAFrozenCounterStays) {
  Table t(4);
  EXPECT_EQ(t.Run(3), 13);
  EXPECT_EQ(t.Run(3), 13);
  t.SetFrameCounter(0, kAoFramesFrozen);
  t.Run(0);
  t.Run(0);
  EXPECT_EQ(t.seen, (std::vector<Seen>{{3, 0, 0}, {3, 1, 103}, {0, kAoFramesFrozen, 0}, {0, kAoFramesFrozen, 100}}));
  EXPECT_EQ(t.FrameCounter(3), 2u);
  EXPECT_EQ(t.FrameCounter(0), kAoFramesFrozen);
  // Outside any run the queries answer 0, and a state outside the table is not run.
  EXPECT_EQ(t.Frames(), 0u);
  EXPECT_EQ(t.Run(4), 0);
  EXPECT_EQ(t.Run(-1), 0);
}

TEST(StateTable, NestedRunUsesItsOwnCountersAndRestoresTheOuterState) {
  Table t(3);
  t.nest = true;
  t.Run(2);  // state 2 now has one frame behind it
  t.seen.clear();
  t.Run(1);
  EXPECT_EQ(t.seen, (std::vector<Seen>{{1, 0, 0}, {2, 1, 102}, {1, 0, 101}}));
  t.seen.clear();
  t.Run(1);
  EXPECT_EQ(t.seen, (std::vector<Seen>{{1, 1, 101}, {2, 2, 102}, {1, 1, 101}}));
}

TEST(StateTable, SingleStateStepCountsLikeASlot) {
  struct One : aoSingleState {
    std::vector<uint32_t> frames;
    int Run(int) override {
      frames.push_back(framesBefore);
      return 7;
    }
  } one;
  EXPECT_EQ(aoStateStep(&one), 7);
  aoStateStep(&one);
  one.frameCounter = kAoFramesFrozen;
  aoStateStep(&one);
  EXPECT_EQ(one.frames, (std::vector<uint32_t>{0, 1, kAoFramesFrozen}));
  EXPECT_EQ(one.frameCounter, kAoFramesFrozen);
}

// A method state table whose states log themselves.
class Methods : public aoMethodStateTable {
 public:
  using aoMethodStateTable::aoMethodStateTable;
  std::vector<std::string> log;

  void First() {
    log.push_back("first " + std::to_string(Frames()));
    if (Frames() == 1) SetCurrent(&Methods::Second);
  }
  void Second() {
    log.push_back("second " + std::to_string(Frames()));
    Run(1);  // nested: the state of slot 1 ends itself
    SetSubState(5);
  }
  void Other() {
    log.push_back("other " + std::to_string(Frames()));
    EndState();
  }
};

TEST(MethodStateTable, EachSlotRunsItsOwnRecordAndSwitchesItself) {
  Methods m;  // the two-slot constructor
  ASSERT_EQ(m.SlotCount(), 2);
  m.SetState(0, &Methods::First);
  m.SetState(1, &Methods::Other);
  for (int i = 0; i < 3; ++i) m.Run(0);
  EXPECT_EQ(m.log, (std::vector<std::string>{"first 0", "first 1", "second 0", "other 0"}));
  EXPECT_TRUE(m.IsRecord(&Methods::Second));
  EXPECT_EQ(m.Record(1), aoMethodStateTable::Method{});
  // The nested end touched slot 1 only: slot 0 is still counting.
  EXPECT_EQ(m.FrameCounter(0), 1u);
  EXPECT_EQ(m.FrameCounter(1), 0u);
}

TEST(MethodStateTable, EmptySlotCountsButCallsNothingAndSetCurrentOutsideARunChangesNothing) {
  Methods m(3);
  m.Run(2);
  m.Run(2);
  EXPECT_TRUE(m.log.empty());
  EXPECT_EQ(m.FrameCounter(2), 2u);

  m.SetState(0, &Methods::First);
  m.SetCurrent(&Methods::Other);  // no state of m is running
  m.EndState();
  EXPECT_TRUE(m.IsRecord(&Methods::First));
  EXPECT_FALSE(m.IsRecord(aoMethodStateTable::Method{}));
  m.SetState(0, aoMethodStateTable::Method{});
  EXPECT_TRUE(m.IsRecord(aoMethodStateTable::Method{}));
}

TEST(MethodStateTable, ResizeGivesEmptyRecordsAndCounters) {
  Methods m;
  m.SetState(1, &Methods::Other);
  m.Run(1);
  m.Resize(5);
  EXPECT_EQ(m.SlotCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(m.Record(i), aoMethodStateTable::Method{}) << i;
    EXPECT_EQ(m.FrameCounter(i), 0u) << i;
  }
  m.SetState(4, &Methods::Other);
  m.Run(4);
  EXPECT_EQ(m.log, (std::vector<std::string>{"other 0", "other 0"}));
  m.Resize(0);
  EXPECT_EQ(m.SlotCount(), 0);
  EXPECT_FALSE(m.IsRecord(aoMethodStateTable::Method{}));
  m.SetState(0, &Methods::Other);  // no slot: nothing
  EXPECT_EQ(m.Run(0), 0);
}

}  // namespace
