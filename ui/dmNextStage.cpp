/*
 * Runs the scene between two stages: it shows announcements, saves, then decides what is played
 * next and reports that as a sequence exit code. A task holds the current step in its work, and
 * each step waits or names its successor until one marks the work done. On its next run the task
 * ends itself and hands over to Decision, which chooses a stage, fills the start record and sets
 * the exit before the sequence switches. A pending invitation can cut the scene short, but only
 * while the work flags allow it. Most outside state is reached through hooks that may be null,
 * each with a fallback.
 */
#include "ui/dmNextStage.h"

#include <utility>

#include "framework/gsTask.h"
#include "framework/kyPad.h"
#include "framework/kyTask.h"
#include "shell/gsSeq.h"
#include "shell/gsStageStart.h"
#include "shell/gsSysHooks.h"
#include "shell/gsUser.h"
#include "ui/aoSaveData.h"
#include "ui/dmAnnounce.h"
#include "ui/dmKitHooks.h"
#include "ui/dmLayout.h"

namespace {

// Bits of the game flag word the scene reads and writes.
constexpr uint32_t kFlagStart = 0x1;
constexpr uint32_t kFlagNextChosen = 0x20;
constexpr uint32_t kFlagSpecial = 0x80;
constexpr uint32_t kFlagCoop = 0x800;

// Work flags.
constexpr uint32_t kInviteMayCut = 0x1;  // an invitation may cut the scene short now
constexpr uint32_t kDone = 0x2;
constexpr uint32_t kInvited = 0x4;  // cut short by an invitation

// Stages the choice names.
constexpr int kZoneStageLast = 17;
constexpr int kFirstBonusStage = 28;
constexpr int kLastStage = 31;
constexpr int kFinalCutsceneStage = 33;
constexpr int kZoneCount = 5;

struct ZONE {
  int first;
  int count;
};
// The five zones cover stages 0 to 17 without gaps; the last one holds only 16 and 17.
constexpr ZONE kZones[kZoneCount] = {{0, 4}, {4, 4}, {8, 4}, {12, 4}, {16, 2}};

struct WORK;
using STEP = void (*)(WORK* work);
struct WORK {
  uint32_t flags;
  STEP step;
};

const DM_KIT_HOOKS& kit() {
  return dmKitHooks();
}

int nextStageInvitePending() {
  return kit().invitePending ? kit().invitePending() : 0;
}

int stageNo() {
  return gsSysHooks().stageNo ? gsSysHooks().stageNo() : -1;
}

uint32_t gameFlags() {
  return gsSysHooks().gameFlags ? gsSysHooks().gameFlags() : 0;
}

void setGameFlags(uint32_t flags) {
  if (kit().gameFlagsSet) kit().gameFlagsSet(flags);
}

int played(int stage) {
  return kit().playedStage ? kit().playedStage(stage) : 0;
}

void setPlayed(int stage) {
  if (kit().playedStageSet) kit().playedStageSet(stage);
}

// A stage counts as cleared only if both masks have its bit: 0x7 and 0x5 give 0x5, so stage 1 is
// still open. Without the hook nothing counts as cleared.
uint32_t clearedBoth() {
  if (!kit().netClearedMask) return 0;
  return kit().netClearedMask(0) & kit().netClearedMask(1);
}

// The range test also keeps the shift defined, since shifting a 32-bit value by 32 or more is not.
bool clearedInBoth(uint32_t mask, int stage) {
  return stage >= 0 && stage < 32 && ((mask >> stage) & 1u);
}

// The stage globals the decision starts from.
GS_STAGE_GLOBALS stageGlobals() {
  // The stage number and flags are written after the hook has run, so the system hooks win over
  // whatever it stored there. actNo stays -1 if the hook is null or leaves it alone.
  GS_STAGE_GLOBALS g{};
  g.actNo = -1;
  if (kit().stageGlobalsGet) kit().stageGlobalsGet(&g);
  g.stageNo = static_cast<int16_t>(stageNo());
  g.gameFlags = gameFlags();
  return g;
}

bool zoneStage(int s) {
  return s >= 0 && s <= kZoneStageLast;
}

bool bonusStage(int s) {
  return s >= kFirstBonusStage && s <= kLastStage;
}

// --- the steps ---

void stepFinish(WORK* w) {
  w->flags |= kDone;
  w->step = nullptr;
}

// No invitation can cut in here because stepSave cleared kInviteMayCut, so a running save is
// waited out. Setting the flag again gives mainStep one more look before the scene finishes.
void stepSaveWait(WORK* w) {
  if (aoSaveDataPoll() != 1) return;
  w->flags |= kInviteMayCut;
  w->step = stepFinish;
}

void stepSave(WORK* w) {
  // Skips the save for an invitation. kInvited is set only by mainStep, which tests again on its
  // next run; if the invitation has gone by then, the normal decision follows.
  if (nextStageInvitePending()) {
    w->flags |= kInviteMayCut;
    w->step = stepFinish;
    return;
  }
  w->flags &= ~kInviteMayCut;
  aoSaveDataStart();
  w->step = stepSaveWait;
}

void stepAnnounceWait(WORK* w) {
  if (dmAnnounceActive()) return;
  w->flags |= kInviteMayCut;
  w->step = stepSave;
}

void stepAnnounce(WORK* w) {
  w->flags &= ~kInviteMayCut;
  dmAnnounceCreate(0);
  w->step = stepAnnounceWait;
}

// --- the decision ---

class Decision {
 public:
  Decision() : g_(stageGlobals()) {}

  void Run(bool invited);

 private:
  // Builds on the snapshot taken at construction, including the swap Run may have made.
  // Cooperative play forces onlinePlay to 1 whatever the snapshot says.
  GS_STAGE_START Record(int stage, int act) const {
    GS_STAGE_START r{};
    r.stageNo = stage;
    r.actNo = act;
    r.playMode = g_.playMode;
    r.playValue = g_.playValue;
    r.onlinePlay = coop_ || g_.onlinePlay ? 1 : 0;
    r.onlineCoop = coop_ ? 1 : 0;
    r.value1 = g_.value1;
    r.value2 = g_.value2;
    gsFillStageStartStatus(r.status);
    return r;
  }

  // Reads the flag word afresh instead of using the snapshot, because Run has since added
  // kFlagNextChosen and the old value would drop it.
  void StartStage(int n) const {
    setGameFlags(gameFlags() | kFlagStart);
    gsApplyStageStart(Record(n, g_.actNo));
    if (kit().gameFlagsReset) kit().gameFlagsReset();
  }

  void StartSpecial(int n) const {
    setGameFlags((gameFlags() & ~kFlagSpecial) | kFlagStart);
    gsApplyStageStart(Record(n, g_.actNo));
    if (kit().gameFlagsReset) kit().gameFlagsReset();
  }

  // The stage just played again, for the cut-scene that follows it.
  void Replay(int s) const {
    // Takes back the kFlagNextChosen that Run has just set, as the stage started here is the old
    // one and not the choice.
    setGameFlags((gameFlags() & ~(kFlagNextChosen | kFlagSpecial)) | kFlagStart);
    gsApplyStageStart(Record(s, s));
  }

  void Cutscene(int number) const {
    if (kit().scriptManagerGet) kit().scriptManagerGet();
    if (kit().cutsceneNoSet) kit().cutsceneNoSet(number);
  }

  void CutsceneCheck(int n, int s) const;

  GS_STAGE_GLOBALS g_;
  bool coop_ = false;
};

// Reached only for a choice of 0, 12 or 31, which map to cut-scenes 0, 1 and 4. With s 11 and n 12
// not yet cleared by the main user, stage 11 is set up again with cut-scene 1. If n is already
// cleared, the scene still plays once stage 17 is cleared, or, from stage 28 on, once all bonus
// stages are; otherwise n starts directly.
void Decision::CutsceneCheck(int n, int s) const {
  const int number = n == 0 ? 0 : n == 12 ? 1 : 4;
  if (!dmStageClearedByMain(n)) {
    Replay(s);
    Cutscene(number);
    if (n == kLastStage && kit().stageNoSet) kit().stageNoSet(kFinalCutsceneStage);
    gsSeqExit(kDmNextStageExitCutscene);
    return;
  }
  if (s < kFirstBonusStage) {
    if (dmStageClearedByMain(kZoneStageLast)) {
      Replay(s);
      if (n != kLastStage) Cutscene(number);
      gsSeqExit(kDmNextStageExitCutscene);
      return;
    }
  } else if (dmBonusStagesCleared()) {
    Replay(s);
    if (n == kLastStage) {
      Cutscene(number);
      if (kit().stageNoSet) kit().stageNoSet(kFinalCutsceneStage);
    }
    gsSeqExit(kDmNextStageExitCutscene);
    return;
  }
  StartStage(n);
  gsSeqExit(kDmNextStageExitStage);
}

void Decision::Run(bool invited) {
  if (invited) {
    gsSeqExit(kDmNextStageExitInvite);
    return;
  }
  // The choice also marks the finished stage as played, so it is made once per decision and not at
  // all for an invitation.
  const int n = dmNextStageChoose();
  coop_ = (gameFlags() & kFlagCoop) != 0;
  if (coop_ && kit().onlineSide && kit().onlineSide()) std::swap(g_.value1, g_.value2);
  const int s = stageNo();
  setGameFlags(gameFlags() | kFlagNextChosen);
  if ((s >= kFirstBonusStage || g_.onlinePlay != 1) && !coop_) {
    // CutsceneCheck leaves stage number 33 behind when it sends the player to the scene before 31.
    // Without this case, coming back from it with 31 uncleared would ask for the same scene again.
    if (n == kLastStage && s == kFinalCutsceneStage) {
      StartStage(n);
      gsSeqExit(kDmNextStageExitStage);
      return;
    }
    if (n == 0 || n == 12 || n == kLastStage) {
      CutsceneCheck(n, s);
      return;
    }
  }
  if (n >= kGsStageSpecialFirst && n <= kGsStageSpecialLast) {
    StartSpecial(n);
    gsSeqExit(kDmNextStageExitSpecial);
  } else {
    StartStage(n);
    gsSeqExit(kDmNextStageExitStage);
  }
}

void mainStep(GS_TASK_HEAD* head) {
  auto* w = static_cast<WORK*>(head->extra);
  if (w->flags & kDone) {
    // Ending the task frees the work: read it first.
    const bool invited = (w->flags & kInvited) != 0;
    kyTaskEnd(head->task);
    Decision().Run(invited);
    gsSeqSwitch();
    return;
  }
  // The replaced step runs in this same call and sets kDone, so the decision follows on the next
  // run.
  if ((w->flags & kInviteMayCut) && nextStageInvitePending()) {
    w->flags &= ~kInviteMayCut;
    w->flags |= kInvited;
    w->step = stepFinish;
  }
  if (w->step) w->step(w);
}

}  // namespace

void dmNextStageScene(void*) {
  dmLayoutCommandMode = 0;
  // Group 0 (user words 1 and 2), pause level 0: the scene waits while the
  // game is paused. No destroy work.
  GS_TASK_HEAD* head = gsTaskCreate("DM_NEXT_STAGE_MAIN", 0, mainStep, nullptr, 0, 0, 8192, sizeof(WORK));
  if (!head) return;
  auto* w = static_cast<WORK*>(head->extra);
  w->flags = 0;
  w->step = stepAnnounce;
}

// Looks in the stage's own zone first, then through all zones from 0. With 4 and 5 cleared, stage
// 5 gives 6; with the whole zone cleared, it gives the lowest open stage anywhere, or -1 if there
// is none.
int dmStageFirstUncleared(int stage) {
  if (stage >= 32) return stage;
  const uint32_t cleared = clearedBoth();
  auto firstIn = [cleared](const ZONE& z) {
    for (int st = z.first; st < z.first + z.count; ++st) {
      if (!clearedInBoth(cleared, st)) return st;
    }
    return -1;
  };
  // A stage outside the zone stages has no zone of its own.
  if (zoneStage(stage)) {
    int found = firstIn(kZones[stage < 16 ? stage / 4 : 4]);
    if (found >= 0) return found;
  }
  for (const ZONE& z : kZones) {
    int found = firstIn(z);
    if (found >= 0) return found;
  }
  return -1;
}

int dmStageClearedByMain(int stage) {
  return gsUserIsStageCleared(gsMainPadIndex, stage, 0);
}

// Asks for the clears common to both masks, whereas dmStageClearedByMain looks at the main user
// alone.
int dmBonusStagesCleared() {
  const uint32_t cleared = clearedBoth();
  for (int st = kFirstBonusStage; st <= kLastStage; ++st) {
    if (!clearedInBoth(cleared, st)) return 0;
  }
  return 1;
}

int dmNextStageChoose() {
  const GS_STAGE_GLOBALS g = stageGlobals();
  const int s = g.stageNo;
  const uint32_t flags = g.gameFlags;
  if (flags & kFlagCoop) {
    // The word comes from the peer's result screen: only a stage it can
    // start counts.
    const int word = kit().nextStageWord ? kit().nextStageWord() : 0xFFFF;
    // The fallback word 0xFFFF lies above the last startable stage, so without the hook the next
    // number after the current stage is used.
    if (word <= kGsStageSpecialLast) return word;
    if (s + 1 <= kGsStageSpecialLast) return s + 1;
    return 0;
  }
  // As an unsigned 16-bit value an actNo of -1 becomes 0xFFFF, which is neither a zone nor a bonus
  // stage and is turned into 0 below.
  const int a = static_cast<uint16_t>(g.actNo);
  auto playable = [](int st) { return zoneStage(st) || bonusStage(st); };

  if (playable(s)) {
    setPlayed(s);
  } else if (s == 26) {
    setPlayed(15);
  } else if (s == 34) {
    setPlayed(30);
  } else if ((flags & kFlagSpecial) && playable(a)) {
    setPlayed(a);
  }
  if (played(0)) {
    if (s == 26) return 16;
    if (s == 34) return 29;
  }

  int c;
  if (flags & kFlagSpecial) {
    c = a == 0xFFFF ? 0 : a;
  } else if (s == 26) {
    c = 15;
  } else if ((s >= 18 && s <= 25) || s == 27) {
    c = kZoneStageLast;
  } else {
    c = s;
  }

  if (s >= kFirstBonusStage) {
    switch (c) {
      case 32: return bonusStage(a) ? a : kLastStage;
      case 33: return kLastStage;
      case 34: return 29;
      case 35: return kFirstBonusStage;
      // Bonus stages are walked downwards and stop at the first: 31 leads to 30, 29 to 28, and 28
      // to itself.
      default: return c - 1 < kFirstBonusStage ? kFirstBonusStage : c - 1;
    }
  }
  if (!clearedInBoth(clearedBoth(), kZoneStageLast)) {
    const int first = dmStageFirstUncleared(c);
    return first < 0 ? kZoneStageLast : first;
  }
  // Once both masks have stage 17, the next number follows: c 4 gives 5, or 16 if 5 was already
  // played. Stage 17 is exempt, so c 16 leads to 17 even when that was played.
  if (played(c + 1) && c + 1 != kZoneStageLast) return 16;
  return c + 1;
}
