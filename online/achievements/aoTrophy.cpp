/*
 * Unlocks achievements through the online service, one at a time. A game event runs the tests in
 * its table, and each test that passes puts a trophy index on a queue. Update then drives two
 * steps: StepWork asks about the first entry and, if it is not yet achieved, sets and stores it;
 * StepWait holds until the service reports back or the wait runs out. The state field links the
 * steps, the queue and the callback, and nothing is sent until Start leaves the waiting state.
 */
#include "online/achievements/aoTrophy.h"

#include <algorithm>
#include <cstring>

#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmTrophyInputs.h"
#include "online/net/aoContext.h"
#include "platform/online/plOnlineApi.h"
#include "platform/plCallLog.h"
#include "shell/gsUser.h"

namespace {

// The position is the trophy index and the text goes to the service as it stands, so index 10
// means "Achievements11".
const char kTrophyNames[kAoTrophyCount][30] = {
    "Achievements01", "Achievements02", "Achievements03", "Achievements04", "Achievements05", "Achievements06",
    "Achievements07", "Achievements08", "Achievements09", "Achievements10", "Achievements11", "Achievements12"};

constexpr int32_t kClearTimeCap = 35999;
constexpr uint32_t kGameFlagNoTimeTrophy = 0x100;

// The main pad, or -1 when none is 0 to 3.
int mainPad() { return gsMainPadIndex >= 0 && gsMainPadIndex <= 3 ? gsMainPadIndex : -1; }

// The clear time as shown (minutes, seconds, hundredths) is at most 1:00.00.
bool clearedInAMinute() {
  // The time counts sixtieths of a second. 3600 packs to 10000 and passes; 3601 gives 1 minute, 0
  // seconds and 1 hundredth, so 10001, and fails. The cap keeps minutes at 9 or less.
  const int32_t t = std::clamp<int32_t>(gmActTime, 0, kClearTimeCap);
  const int32_t minutes = t / 3600;
  const int32_t seconds = t / 60 % 60;
  const int32_t hundredths = t % 60 * 100 / 60;
  return minutes * 10000 + seconds * 100 + hundredths <= 10000;
}

bool firstStage(int) { return gmStageNo == 0; }
bool fastFirstStage(int) {
  return gmStageNo == 0 && (gmGameModeWord == 1 || !(gmGameFlags & kGameFlagNoTimeTrophy)) && clearedInAMinute();
}
bool counterFull(int) { return gsUserCounter(mainPad()) >= 50; }
bool allStages(int) {
  // Only stage 17 gets further; then stages 0 to 16 must be cleared for the main pad and every
  // word of the clear table must be nonzero.
  if (gmStageNo != 17) return false;
  for (int stage = 0; stage <= 16; ++stage) {
    if (!gsUserIsStageClearedAny(stage, mainPad())) return false;
  }
  return std::all_of(gmClearTable, gmClearTable + kGmClearTableSize, [](int32_t w) { return w != 0; });
}
bool allMarks(int) { return gsUserAllActBits(mainPad()) != 0; }
bool specialFlag(int) { return gmSpecialFlag != 0; }
bool allSpecials(int) { return gmSpecialWord != 0 && gsUserAllSpecialsCleared(mainPad()); }
bool allCollected(int) { return (gmCollectMask & 0x3F) == 0x3F; }
bool always(int) { return true; }
bool rankMode(int) { return gmRankModeWord == 0 || gmRankModeWord == 2; }

struct AO_TROPHY_TRIGGER {
  int32_t zero;
  int32_t index;
  bool (*test)(int);
};
struct AO_TROPHY_LIST {
  const AO_TROPHY_TRIGGER* entries;
  int32_t count;
};

const AO_TROPHY_TRIGGER kEvent0[] = {
    {0, 0, firstStage}, {0, 10, fastFirstStage}, {0, 6, counterFull}, {0, 8, allStages}, {0, 11, allMarks}};
const AO_TROPHY_TRIGGER kEvent1[] = {{0, 6, counterFull}, {0, 7, specialFlag}, {0, 9, allSpecials}};
const AO_TROPHY_TRIGGER kEvent2[] = {{0, 3, allCollected}};
const AO_TROPHY_TRIGGER kEvent3[] = {{0, 2, always}};
const AO_TROPHY_TRIGGER kEvent4[] = {{0, 4, always}};
const AO_TROPHY_TRIGGER kEvent5[] = {{0, 5, rankMode}};
const AO_TROPHY_TRIGGER kEvent6[] = {{0, 1, always}};

template <size_t N>
constexpr AO_TROPHY_LIST listOf(const AO_TROPHY_TRIGGER (&e)[N]) {
  return {e, int32_t(N)};
}
// Indexed by event number, so the order of the lists matters.
const AO_TROPHY_LIST kTrophyLists[kAoTrophyEvents] = {listOf(kEvent0), listOf(kEvent1), listOf(kEvent2),
                                                      listOf(kEvent3), listOf(kEvent4), listOf(kEvent5),
                                                      listOf(kEvent6)};

}  // namespace

const char* aoTrophyName(int32_t index) {
  return index >= 0 && index < kAoTrophyCount ? kTrophyNames[index] : "";
}

// Being noexcept, a null from kyNew makes the new expression yield null without running the
// constructor.
void* aoTrophyTest::operator new(size_t size) noexcept { return kyNew(size); }
void aoTrophyTest::operator delete(void* p) { kyDelete(p); }

aoTrophyTest::aoTrophyTest() {
  // -1 marks a free slot, since 0 is a valid trophy index.
  std::fill(queue, queue + kAoTrophyCount, -1);
  gameId = plOnlineGetAppId() & 0xFFFFFF;
  Follow();
  // Until system initialisation starts it, the client waits.
  SetStep(&aoTrophyTest::StepWait);
  Bind("aoTrophyTest::TrophyWin32", 0);
}

aoTrophyTest::~aoTrophyTest() {
  if (aoCtx().trophy == this) aoCtx().trophy = nullptr;
  // A client made since (signed in again) took over; the one it registered
  // with may be gone.
  if (client_ && client_ == plOnlineCurrentClient()) plOnlineUnregisterCallback(this, kPlOnlineAchievementStored);
  Unbind();
}

// Registers the callback again whenever the current client has changed. During construction the
// context pointer may still be null, which the check below lets through.
void aoTrophyTest::Follow() {
  // Only the client of its own context (a test may run two in one process).
  if (aoCtx().trophy != this && aoCtx().trophy) return;
  PlOnlineClient* now = plOnlineCurrentClient();
  if (now == client_) return;
  client_ = now;
  plOnlineRegisterCallback(this, kPlOnlineAchievementStored);
}

int aoTrophyTest::Update(int) {
  // Follow comes first so that the callback is registered with the current client before callbacks
  // run; a report delivered there is then seen by this update's step.
  Follow();
  plOnlineRunCallbacks();
  return StepUpdate();
}

void aoTrophyTest::Start() {
  state = kIdle;
  SetStep(&aoTrophyTest::StepWork);
}

void aoTrophyTest::Stop() {
  state = kMade;
  std::fill(queue, queue + kAoTrophyCount, -1);
  SetStep(&aoTrophyTest::StepWait);
}

void aoTrophyTest::Queue(int32_t index) {
  if (index < 0 || index >= kAoTrophyCount) return;
  // DropFirst keeps the used slots packed at the front, so the first free slot is the tail. With
  // all slots taken the request is dropped. Duplicates are not filtered out here.
  int32_t* slot = std::find(queue, queue + kAoTrophyCount, -1);
  if (slot == queue + kAoTrophyCount) return;
  *slot = index;
  // Only an idle client needs waking; in the other states the entry just waits in the queue.
  if (state == kIdle) state = kNext;
}

void aoTrophyTest::DropFirst() {
  std::copy(queue + 1, queue + kAoTrophyCount, queue);
  queue[kAoTrophyCount - 1] = -1;
}

void aoTrophyTest::StepWork() {
  if (state == kNext) {
    if (queue[0] < 0) {
      state = kIdle;
      return;
    }
    // Cleared first, so a query that writes nothing counts as not achieved.
    achieved = false;
    plOnlineGetAchievement(aoTrophyName(queue[0]), &achieved);
    if (achieved) {
      DropFirst();
      // With entries left the state stays kNext, and StepWait hands straight back to StepWork.
      if (queue[0] < 0) state = kEmptied;
      SetStep(&aoTrophyTest::StepWait);
      return;
    }
    state = kSet;
  }
  // Reached in the same call after the query above. The entry stays at the front of the queue
  // until onOnline or a later query confirms it.
  if (state == kSet) {
    plOnlineSetAchievement(aoTrophyName(queue[0]));
    plOnlineStoreStats();
    state = kStoring;
    SetStep(&aoTrophyTest::StepWait);
  }
}

void aoTrophyTest::StepWait() {
  switch (state) {
    case kEmptied:
      // Queue does not change kEmptied, so an entry added since then is picked up here.
      state = queue[0] >= 0 ? kNext : kIdle;
      SetStep(&aoTrophyTest::StepWork);
      break;
    case kNext: SetStep(&aoTrophyTest::StepWork); break;
    case kStoring:
      // A store the service never reports is tried again; the entry stays.
      if (FramesBefore() >= kAoTrophyStoreWait) {
        // Going back to kNext repeats the query, so a store that did succeed without a report is
        // dropped if the service now shows it as achieved.
        state = kNext;
        SetStep(&aoTrophyTest::StepWork);
      }
      break;
    default: break;
  }
}

void aoTrophyTest::onOnline(int id, const void* data, bool) {
  if (id != kPlOnlineAchievementStored || !data) return;
  const auto& r = *static_cast<const PL_ONLINE_ACHIEVEMENT_STORED*>(data);
  // Both ids are cut to their low 24 bits before comparing. A report that arrives after the wait
  // ran out finds another state and is ignored.
  if ((r.gameId & 0xFFFFFF) != gameId || state != kStoring) return;
  // Only the report of the entry being stored takes it off the queue.
  if (queue[0] < 0 || std::strncmp(r.name, aoTrophyName(queue[0]), sizeof r.name) != 0) return;
  if (r.maxProgress) {
    aoDebugPrint("Achievement '%.64s' progress callback, (%u,%u)\n", r.name, r.curProgress, r.maxProgress);
  } else {
    aoDebugPrint("Achievement '%.64s' unlocked! \n", r.name);
  }
  DropFirst();
  state = queue[0] < 0 ? kEmptied : kNext;
  SetStep(&aoTrophyTest::StepWait);
}

void aoTrophyCreate() {
  plCallLog("aoTrophyCreate");
  if (!aoCtx().trophy) aoCtx().trophy = new aoTrophyTest();
}

void aoTrophyStart() {
  plCallLog("aoTrophyStart");
  if (aoCtx().trophy) aoCtx().trophy->Start();
}

void aoTrophyDelete() {
  plCallLog("aoTrophyDelete");
  if (!aoCtx().trophy) return;
  aoCtx().trophy->Stop();
  delete aoCtx().trophy;
  aoCtx().trophy = nullptr;
}

aoTrophyTest* aoTrophyGet() { return aoCtx().trophy; }

void aoTrophyEvent(int32_t event) {
  // The tests pass mainPad() on to the user data, so without a pad from 0 to 3 none of them runs.
  if (event < 0 || event >= kAoTrophyEvents || mainPad() < 0) return;
  const AO_TROPHY_LIST& list = kTrophyLists[event];
  for (int32_t i = 0; i < list.count; ++i) {
    // Each entry is tested, so one event can queue several trophies: event 0 in stage 0 within a
    // minute can queue both 0 and 10.
    if (list.entries[i].test(0)) aoTrophyQueue(list.entries[i].index);
  }
}

void aoTrophyQueue(int32_t index) {
  if (aoCtx().trophy) aoCtx().trophy->Queue(index);
}
