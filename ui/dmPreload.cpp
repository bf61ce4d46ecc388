/*
 * Loads and releases numbered resource kinds in sets, spread over frames. A set names the kinds to
 * release, to load first and to load second. The describe table reduces a kind to four functions
 * (create, is-ready, release, is-released), and a small kind program repeats create or release
 * until the matching test holds. One preloader program owns these kind programs in two slot arrays
 * and steps through releases, first loads and second loads, going on only when the slots it waits
 * for are empty.
 */
#include "ui/dmPreload.h"

#include <new>

#include "graphics/qxPrim.h"
#include "shell/gsSeq.h"
#include "ui/aoSaveData.h"
#include "ui/dmKitHooks.h"
#include "ui/dmLayout.h"
#include "ui/dmLayoutClip.h"
#include "ui/dmMenuCommon.h"
#include "ui/dmNotice.h"
#include "ui/dmProgram.h"

// --- sets ------------------------------------------------------------------------------

// Lists are written with their kinds in order; the rest of each list is 0.
const DM_PRELOAD_SET dmPreloadSetsMenu[kDmPreloadSetCount] = {
    {{1, 2, 3, 6}, {7}, {15}},
    {{1, 2, 7, 6, 3, 4}, {8, 11}, {}},
    {{1, 2, 8, 3, 4}, {9, 12, 10, 13}, {}},
    {{1, 2, 9, 3}, {}, {}},
    {{1, 2, 10, 3}, {}, {}},
    {{1, 2, 11, 3}, {}, {}},
    {{1, 2, 12, 3}, {}, {}},
    {{13, 3, 3}, {}, {}},
    {{1, 2}, {}, {}},
    {{14, 3}, {15}, {}},
    {{15}, {1, 2, 3, 6}, {14, 16, 17, 3}},
    {{16}, {14}, {}},
    {{17}, {16, 14}, {}},
    {{18}, {}, {}},
};

const DM_PRELOAD_SET dmPreloadSetsGame[kDmPreloadSetCount] = {
    {{1, 2, 3, 6}, {}, {15}},
    {{1, 2, 7, 6, 3, 4}, {}, {}},
    {{1, 2, 8, 3, 4}, {9}, {12, 10}},
    {{1, 2, 9, 3}, {}, {12, 10}},
    {{1, 2, 10, 3}, {}, {12, 13}},
    {{1, 2, 11}, {}, {}},
    {{1, 2, 12, 3}, {}, {10, 13}},
    {{13, 3}, {}, {10, 12}},
    {{1, 2}, {}, {}},
    {{14, 3}, {15}, {}},
    {{15}, {}, {14, 16, 17, 3}},
    {{16}, {14}, {}},
    {{17}, {16, 14}, {}},
    {{18}, {}, {}},
};

// The table depends on the sequence entry at the time of the call. Set 4 under entry 6 reads the
// game row, which also lists kinds 12 and 13; under entry 14 it reads the menu row, with kinds 1,
// 2, 10 and 3 alone. Null for a set out of range.
const DM_PRELOAD_SET* dmPreloadSetRecord(int set) {
  if (set < 0 || set >= kDmPreloadSetCount) return nullptr;
  const int entry = gsSeqState.currentNo;
  return entry == 6 || entry == 13 ? &dmPreloadSetsGame[set] : &dmPreloadSetsMenu[set];
}

int dmReturnTrue() {
  return 1;
}

// --- kind 2: the shared clip-list program ----------------------------------------------

namespace {

class dmClipListProgram final : public dmStateProgram<dmClipListProgram> {
 public:
  dmClipListProgram() {
    dmClipListInit(&list_, clips_, kDmClipListCapacity);
    state.Set(&dmClipListProgram::Run);
  }

  DM_CLIP_LIST* List() { return &list_; }
  void Enable(int enabled) { enabled_ = enabled; }

 private:
  // Menu parts add their clips during the frame; this program runs last
  // and draws them as one batch.
  void Run() {
    if (enabled_) {
      dmLayoutCommandMode = 0;
      dmLayoutDrawPriority = kDmClipListDrawPriority;
      dmClipDrawList(&list_);
    }
    // Emptied even while disabled; otherwise the clips would pile up and be drawn again on a later
    // pass.
    list_.count = 0;
  }
  DM_LAYOUT_CLIP* clips_[kDmClipListCapacity] = {};
  DM_CLIP_LIST list_{};
  int32_t enabled_ = 1;
};

dmClipListProgram* gClipList = nullptr;

// Called again on each pass until the program exists, hence the guard against making a second one.
void clipListCreate() {
  if (!gClipList) gClipList = new (kDmClipListPriority) dmClipListProgram();
}
int clipListIsReady() {
  return gClipList ? 1 : 0;
}
void clipListRelease() {
  delete gClipList;
  gClipList = nullptr;
}
int clipListIsReleased() {
  return gClipList ? 0 : 1;
}

// --- kind 3: the title sound, held by the front end --------------------------------------

void titleSoundLoad() {
  if (dmKitHooks().titleSoundLoad) dmKitHooks().titleSoundLoad();
}
int preloadTitleSoundReady() {
  return dmKitHooks().titleSoundReady ? dmKitHooks().titleSoundReady() : 0;
}
void titleSoundRelease() {
  if (dmKitHooks().titleSoundRelease) dmKitHooks().titleSoundRelease();
}
int titleSoundGone() {
  return dmKitHooks().titleSoundGone ? dmKitHooks().titleSoundGone() : 1;
}

// --- descriptors ---------------------------------------------------------------------------

void describeNone(DM_PRELOAD_KIND* k) {
  *k = DM_PRELOAD_KIND{gmNop, dmReturnTrue, gmNop, dmReturnTrue};
}
void describeClipList(DM_PRELOAD_KIND* k) {
  *k = DM_PRELOAD_KIND{clipListCreate, clipListIsReady, clipListRelease, clipListIsReleased};
}
// Without a load hook the descriptor stays empty and the kind is skipped. Filling it in anyway
// could leave a load waiting for ever, since the ready test answers 0 when its own hook is
// missing.
void describeTitleSound(DM_PRELOAD_KIND* k) {
  if (dmKitHooks().titleSoundLoad) *k = DM_PRELOAD_KIND{titleSoundLoad, preloadTitleSoundReady, titleSoundRelease, titleSoundGone};
}
template <int Kind>
void describeScreen(DM_PRELOAD_KIND* k) {
  // A refusal by the hook clears whatever it had already written, so the kind counts as not
  // described.
  if (dmKitHooks().preloadDescribe && !dmKitHooks().preloadDescribe(Kind, k)) *k = DM_PRELOAD_KIND{};
}

constexpr DM_PRELOAD_DESCRIBE kDefaults[kDmPreloadKindCount] = {
    describeNone,       dmMenuKitPreloadOps, describeClipList,   describeTitleSound, aoSaveDataPreloadOps,
    dmNoticePreloadOps, describeScreen<6>,  describeScreen<7>,  describeScreen<8>,  describeScreen<9>,
    describeScreen<10>, describeScreen<11>, describeScreen<12>, describeScreen<13>, describeScreen<14>,
    describeScreen<15>, describeScreen<16>, describeScreen<17>, describeScreen<18>,
};

// Indexed by kind. The initialisers are constants, so the table is filled before any constructor
// of a global object runs.
DM_PRELOAD_DESCRIBE gDescribe[kDmPreloadKindCount] = {
    kDefaults[0],  kDefaults[1],  kDefaults[2],  kDefaults[3],  kDefaults[4],  kDefaults[5],  kDefaults[6],
    kDefaults[7],  kDefaults[8],  kDefaults[9],  kDefaults[10], kDefaults[11], kDefaults[12], kDefaults[13],
    kDefaults[14], kDefaults[15], kDefaults[16], kDefaults[17], kDefaults[18],
};

bool validKind(int kind) {
  return kind >= 0 && kind < kDmPreloadKindCount;
}

}  // namespace

// A null function switches the kind off: it is then neither loaded nor released.
void dmPreloadSetDescribe(int kind, DM_PRELOAD_DESCRIBE describe) {
  if (validKind(kind)) gDescribe[kind] = describe;
}

void dmPreloadResetDescribe() {
  for (int i = 0; i < kDmPreloadKindCount; ++i) gDescribe[i] = kDefaults[i];
}

// On 1 all four functions can be called without a null check. On 0 they are all null, so callers
// must test the answer before using the descriptor.
int dmPreloadDescribe(int kind, DM_PRELOAD_KIND* out) {
  *out = DM_PRELOAD_KIND{};
  if (!validKind(kind) || !gDescribe[kind]) return 0;
  gDescribe[kind](out);
  if (!out->create && !out->isReady && !out->release && !out->isReleased) return 0;
  // A kind that leaves a function out has nothing to do there.
  if (!out->create) out->create = gmNop;
  if (!out->release) out->release = gmNop;
  if (!out->isReady) out->isReady = dmReturnTrue;
  if (!out->isReleased) out->isReleased = dmReturnTrue;
  return 1;
}

DM_CLIP_LIST* dmPreloadClipList() {
  return gClipList ? gClipList->List() : nullptr;
}

void dmPreloadClipListEnable(int enabled) {
  if (gClipList) gClipList->Enable(enabled);
}

// --- kind programs ---------------------------------------------------------------------------

class dmPreloadKindProg final : public dmStateProgram<dmPreloadKindProg> {
 public:
  // The action runs once per pass until the test holds, so it must bear repeated calls. For kind
  // 2, the first pass calls clipListCreate, after which the test gives 1 and nothing more is
  // called. The program does not delete itself; its owner does that once Test answers 1.
  dmPreloadKindProg(void (*action)(), int (*test)()) : action_(action), test_(test) {
    // Nothing to do when the kind is already where it should be.
    if (!test_()) state.Set(&dmPreloadKindProg::Run);
  }
  int Test() { return test_(); }

 private:
  void Run() {
    if (!test_()) action_();
  }
  void (*action_)();
  int (*test_)();
};

dmPreloadKindProg* dmPreloadKindProgram(void (*action)(), int (*test)(), uint16_t priority) {
  if (!action || !test) return nullptr;
  return new (priority) dmPreloadKindProg(action, test);
}

int dmPreloadKindProgramTest(dmPreloadKindProg* program) {
  // A null program counts as done, so nobody waits for one that was not made.
  return program ? program->Test() : 1;
}

void dmPreloadKindProgramDelete(dmPreloadKindProg* program) {
  delete program;
}

// --- the preloader ------------------------------------------------------------------------------

namespace {

class dmPreloader final : public dmStateProgram<dmPreloader>, public dmPreloadIface {
 public:
  dmPreloader() {
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const float kBlack[3] = {0.0f, 0.0f, 0.0f};
    qxPrimSetMaterial(kWhite, kBlack, 1.0f);
  }
  ~dmPreloader() override;


  // Replaces the current step, so a set still in progress loses the steps it has not reached. Its
  // pending loads stay in their slots, except those of kinds released here, and the new set waits
  // for them too.
  void StartSet(int set) override {
    const DM_PRELOAD_SET* record = dmPreloadSetRecord(set);
    if (!record) return;
    set_ = set;
    for (int32_t kind : record->release) startRelease(kind);
    state.Set(&dmPreloader::WaitReleases);
  }

  void ReleaseAll() override {
    // A repeated call must not restart a release that is already under way.
    if (state.Is(&dmPreloader::ReleaseEverything) || state.Is(&dmPreloader::WaitEnd)) return;
    state.Set(&dmPreloader::ReleaseEverything);
  }

  // The second list is not tested: a set is ready while those kinds are still loading. Kinds that
  // are not described count as ready and as released.
  int IsSetReady(int set) override {
    const DM_PRELOAD_SET* record = dmPreloadSetRecord(set);
    if (!record) return 0;
    DM_PRELOAD_KIND k;
    for (int32_t kind : record->first)
      if (kind && dmPreloadDescribe(kind, &k) && !k.isReady()) return 0;
    for (int32_t kind : record->release)
      if (kind && dmPreloadDescribe(kind, &k) && !k.isReleased()) return 0;
    return 1;
  }

  int Finish() override {
    DM_PRELOAD_KIND k;
    for (int kind = 1; kind < kDmPreloadKindCount; ++kind) {
      if (release_[kind]) return 0;
      if (dmPreloadDescribe(kind, &k) && !k.isReleased()) return 0;
    }
    // After an answer of 1 the caller's pointer is dead.
    delete this;
    return 1;
  }

 private:
  using Slots = dmPreloadKindProg* [kDmPreloadKindCount];

  // Destroys the programs whose test holds; true when none remains.
  static bool poll(Slots& slots) {
    bool empty = true;
    // Visits every slot rather than stopping at the first pending one, so finished programs go at
    // once.
    for (dmPreloadKindProg*& p : slots) {
      if (!p) continue;
      if (p->Test()) {
        delete p;
        p = nullptr;
      } else {
        empty = false;
      }
    }
    return empty;
  }

  void startLoad(int32_t kind) {
    DM_PRELOAD_KIND k;
    // A taken slot is left alone: kind 3, listed twice in set 7 of the menu table, starts one
    // program.
    if (!validKind(kind) || load_[kind] || !dmPreloadDescribe(kind, &k)) return;
    load_[kind] = dmPreloadKindProgram(k.create, k.isReady, kDmPreloadLoadPriority);
  }

  // A load of the kind still pending is given up first: the two programs
  // would otherwise undo each other's work every frame.
  void startRelease(int32_t kind) {
    DM_PRELOAD_KIND k;
    if (!validKind(kind) || release_[kind] || !dmPreloadDescribe(kind, &k)) return;
    delete load_[kind];
    load_[kind] = nullptr;
    release_[kind] = dmPreloadKindProgram(k.release, k.isReleased, kDmPreloadReleasePriority);
  }

  void WaitReleases() {
    if (!poll(release_)) return;
    // The set number was checked by StartSet, so the record is not null here. List entries of 0
    // start kind 0, which by default is done at once.
    for (int32_t kind : dmPreloadSetRecord(set_)->first) startLoad(kind);
    state.Set(&dmPreloader::WaitFirst);
  }

  void WaitFirst() {
    if (!poll(load_)) return;
    for (int32_t kind : dmPreloadSetRecord(set_)->second) startLoad(kind);
    state.Set(&dmPreloader::WaitSecond);
  }

  void WaitSecond() {
    if (poll(load_)) state.Set(nullptr);
  }

  void ReleaseEverything() {
    // Pending loads must become ready before any release starts.
    if (!poll(load_)) return;
    for (int kind = 1; kind < kDmPreloadKindCount; ++kind) startRelease(kind);
    state.Set(&dmPreloader::WaitEnd);
  }

  void WaitEnd() {
    // Both arrays are polled before the test; joining the calls with && could skip the second.
    const bool releases = poll(release_);
    const bool loads = poll(load_);
    if (!releases || !loads) return;
    state.Set(nullptr);
    // Must stay last, as the members are gone afterwards. The destructor clears gPreloader, so
    // dmPreloaderGet makes a new preloader next time.
    delete this;
  }
  int32_t set_ = 0;
  Slots load_ = {};
  Slots release_ = {};
};

dmPreloader* gPreloader = nullptr;

dmPreloader::~dmPreloader() {
  // Kind programs still pending would run on without an owner.
  for (dmPreloadKindProg*& p : load_) delete p, p = nullptr;
  for (dmPreloadKindProg*& p : release_) delete p, p = nullptr;
  if (gPreloader == this) gPreloader = nullptr;
}

}  // namespace

dmPreloadIface* dmPreloaderGet() {
  if (!gPreloader) gPreloader = new (kDmPreloaderPriority) dmPreloader();
  return gPreloader;
}

// Never creates one. After ReleaseAll, look the preloader up here instead of keeping a pointer,
// because it deletes itself when done.
dmPreloadIface* dmPreloaderFind() {
  return gPreloader;
}
