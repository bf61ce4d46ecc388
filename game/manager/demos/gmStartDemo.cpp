/*
 * Plays the animated layouts that open a stage, in three variants described by tables of files,
 * textures and layout rows. The base CDemoScreen is handed the variant's table, and OnBuilt starts
 * the states of this class: StPlay, StCue for KV1, StLoop, StOutro and StRelease. StLoop repeats
 * or waits until a finish is requested, 60 frames have passed and no hold is set. The first frame
 * of the outro calls gmStartDemoSignal, which can unlock the players and set the act-timer bit. A
 * cancel during the cue, loop or outro goes directly to the release chain.
 */
#include "game/manager/demos/gmStartDemo.h"

#include <new>

#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/screens/gmStartMsg.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmStageHooks.h"
#include "shell/gsSeq.h"
#include "shell/gsSysSettings.h"
#include "ui/dmFade.h"
#include "ui/dmLayout.h"

using er::script::CLayoutObject;
using gm::start_demo::CStartDemo;

namespace {

// --- archives -------------------------------------------------------------------

constexpr int32_t kLanguages = 6;

// The tables are indexed by gsLanguage, so their order must follow its numbering. A value outside
// 0 to 5 gives a null path.
const char* byLanguage(const char* const (&paths)[kLanguages]) {
  return gsLanguage >= 0 && gsLanguage < kLanguages ? paths[gsLanguage] : nullptr;
}

const char* kv1File0() { return "G_COM/CPIT/CPIT_KV1_STARTDEMO.KYB"; }
const char* kv1File1() {
  static const char* const kPaths[kLanguages] = {
      "G_COM/CPIT/CPIT_KV1_STARTDEMO_JP.KYB", "G_COM/CPIT/CPIT_KV1_STARTDEMO_US.KYB",
      "G_COM/CPIT/CPIT_KV1_STARTDEMO_FR.KYB", "G_COM/CPIT/CPIT_KV1_STARTDEMO_IT.KYB",
      "G_COM/CPIT/CPIT_KV1_STARTDEMO_GE.KYB", "G_COM/CPIT/CPIT_KV1_STARTDEMO_SP.KYB"};
  return byLanguage(kPaths);
}
const char* normalFile0() { return "G_COM/CPIT/CPIT_STARTDEMO.KYB"; }
const char* normalFile1() {
  static const char* const kPaths[kLanguages] = {
      "G_COM/CPIT/CPIT_STARTDEMO_JP.KYB", "G_COM/CPIT/CPIT_STARTDEMO_US.KYB", "G_COM/CPIT/CPIT_STARTDEMO_FR.KYB",
      "G_COM/CPIT/CPIT_STARTDEMO_IT.KYB", "G_COM/CPIT/CPIT_STARTDEMO_GE.KYB", "G_COM/CPIT/CPIT_STARTDEMO_SP.KYB"};
  return byLanguage(kPaths);
}
const char* normalFile2() {
  static const char* const kPaths[] = {
      "G_COM/CPIT/CPIT_STARTDEMO_THUMB_ZONE1.KYB", "G_COM/CPIT/CPIT_STARTDEMO_THUMB_ZONE2.KYB",
      "G_COM/CPIT/CPIT_STARTDEMO_THUMB_ZONE3.KYB", "G_COM/CPIT/CPIT_STARTDEMO_THUMB_ZONE4.KYB",
      "G_COM/CPIT/CPIT_STARTDEMO_THUMB_FINAL.KYB"};
  const int32_t zone = gmStageZone(gmStageNo);
  // Zone 4 takes the FINAL file; a stage whose zone is outside 0 to 4 has no thumbnail path.
  return zone >= 0 && zone < 5 ? kPaths[zone] : nullptr;
}
const char* versatileFile0() { return "G_COM/CPIT/CPIT_STARTDEMO_VERSATILE.KYB"; }
const char* versatileFile1() {
  static const char* const kPaths[kLanguages] = {
      "G_COM/CPIT/CPIT_STARTDEMO_VERSATILE_JP.KYB", "G_COM/CPIT/CPIT_STARTDEMO_VERSATILE_US.KYB",
      "G_COM/CPIT/CPIT_STARTDEMO_VERSATILE_FR.KYB", "G_COM/CPIT/CPIT_STARTDEMO_VERSATILE_IT.KYB",
      "G_COM/CPIT/CPIT_STARTDEMO_VERSATILE_GE.KYB", "G_COM/CPIT/CPIT_STARTDEMO_VERSATILE_SP.KYB"};
  return byLanguage(kPaths);
}

// --- row rules ----------------------------------------------------------------------

bool isBossStage(int32_t s) { return s == 3 || s == 7 || s == 11 || s == 15 || s == 17; }

int32_t kv1Rule5(const GM_DEMO_ROW&) { return gmStageNo >= 28 && gmStageNo <= 31 ? 0 : -1; }
// Clips run against the stage order: stage 28 gives 10 and stage 31 gives 7.
int32_t kv1Rule6(const GM_DEMO_ROW&) { return gmStageNo >= 28 && gmStageNo <= 31 ? 38 - gmStageNo : -1; }
int32_t kv1Rule7(const GM_DEMO_ROW&) {
  static const int32_t kClips[4] = {14, 10, 6, 2};
  return gmStageNo >= 28 && gmStageNo <= 31 ? kClips[gmStageNo - 28] : -1;
}
int32_t zoneOffset() {
  const int32_t zone = gmStageZone(gmStageNo);
  // Zone 0 and zones out of range add nothing, so the row keeps its own clip. In zone 2 the rows
  // with clips 6 and 11 become 8 and 13.
  return zone >= 1 && zone <= 4 ? zone : 0;
}
int32_t normalRuleZoneOffset(const GM_DEMO_ROW& row) { return row.clip + zoneOffset(); }
int32_t normalRule11(const GM_DEMO_ROW&) {
  const int32_t zone = gmStageZone(gmStageNo);
  return zone >= 0 && zone <= 4 ? 8 + zone : -1;
}
// The counterpart of normalRuleBossOnly: row 12 appears where rows 14 and 15 do not.
int32_t normalRule12(const GM_DEMO_ROW& row) { return isBossStage(gmStageNo) ? -1 : row.clip; }
int32_t normalRule13(const GM_DEMO_ROW&) {
  if (gmStageNo < 0 || gmStageNo > 16) return -1;
  // Stage 5 leaves remainder 1 and gets clip 9, stage 16 leaves 0 and gets clip 8. Remainder 3 is
  // a boss stage and gets none.
  switch (gmStageNo % 4) {
    case 0: return 8;
    case 1: return 9;
    case 2: return 10;
    default: return -1;
  }
}
int32_t normalRuleBossOnly(const GM_DEMO_ROW& row) { return isBossStage(gmStageNo) ? row.clip : -1; }
// Each stage has a clip of its own, from 18 for stage 0 to 35 for stage 17.
int32_t normalRule16(const GM_DEMO_ROW&) { return gmStageNo >= 0 && gmStageNo <= 17 ? gmStageNo + 18 : -1; }

// --- kinds ------------------------------------------------------------------------

const GM_DEMO_PATH_FN kKv1Paths[] = {kv1File0, kv1File1};
// The texture table and the first column of the rows refer to positions in this table: 2 is {0, 0}
// and 3 is {0, 1}. Inserting an entry shifts them, so all three tables change together; the other
// variants work the same way.
const GM_DEMO_FILE_ENTRY kKv1Entries[] = {{0, -1}, {1, -1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}};
const int32_t kKv1Tex[] = {3, 5};
const GM_DEMO_ROW kKv1Rows[] = {
    {2, 2, 0, 0, nullptr},  {2, 1, 1, 0, nullptr},  {2, 0, 1, 0, nullptr},   {2, 2, 1, 0, nullptr},
    {2, 12, 0, 0, nullptr}, {4, -1, 1, 1, kv1Rule5}, {2, -1, 1, 0, kv1Rule6}, {4, -1, 1, 1, kv1Rule7},
};

const GM_DEMO_PATH_FN kNormalPaths[] = {normalFile0, normalFile1, normalFile2};
const GM_DEMO_FILE_ENTRY kNormalEntries[] = {{0, -1}, {1, -1}, {2, -1}, {0, 0}, {0, 1},
                                             {1, 0},  {1, 1},  {2, 0},  {2, 1}};
const int32_t kNormalTex[] = {4, 6, 8};
// Row order is layout order. kNormalParents, StPlay, StOutro and UpdateLayouts address these
// layouts by fixed index, so moving or adding a row means changing them as well.
const GM_DEMO_ROW kNormalRows[] = {
    {3, 1, 0, 0, nullptr},
    {3, 5, 0, 0, nullptr},
    {3, 1, 0, 0, nullptr},
    {3, 5, 0, 0, nullptr},
    {3, 0, 1, 0, nullptr},
    {3, 2, 1, 0, nullptr},
    {3, 3, 1, 0, nullptr},
    {7, 6, 1, 2, normalRuleZoneOffset},
    {7, 11, 1, 2, normalRuleZoneOffset},
    {5, 6, 0, 1, nullptr},
    {5, 16, 0, 1, nullptr},
    {5, -1, 0, 1, normalRule11},
    {5, 13, 0, 1, normalRule12},
    {3, -1, 0, 0, normalRule13},
    {5, 14, 0, 1, normalRuleBossOnly},
    {5, 15, 0, 1, normalRuleBossOnly},
    {5, -1, 0, 1, normalRule16},
    {5, 16, 1, 1, nullptr},
};

const GM_DEMO_PATH_FN kVersatilePaths[] = {versatileFile0, versatileFile1};
const GM_DEMO_FILE_ENTRY kVersatileEntries[] = {{0, -1}, {1, -1}, {0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}};
const int32_t kVersatileTex[] = {3, 5, 7};
// Row 0 carries the outro; StOutro hides rows 1 to 5 by index.
const GM_DEMO_ROW kVersatileRows[] = {
    {2, 0, 1, 0, nullptr}, {6, 0, 1, 2, nullptr}, {4, 0, 0, 1, nullptr},
    {4, 1, 0, 1, nullptr}, {4, 2, 0, 1, nullptr}, {4, 3, 0, 1, nullptr},
};

template <class T, size_t N>
constexpr int32_t countOf(const T (&)[N]) {
  return static_cast<int32_t>(N);
}

// Indexed by the variant's enum value in kindOf, so the order must match GmStartDemoVariant.
const GM_DEMO_KIND kKinds[3] = {
    {kKv1Paths, countOf(kKv1Paths), kKv1Entries, countOf(kKv1Entries), kKv1Tex, countOf(kKv1Tex), kKv1Rows,
     countOf(kKv1Rows)},
    {kNormalPaths, countOf(kNormalPaths), kNormalEntries, countOf(kNormalEntries), kNormalTex, countOf(kNormalTex),
     kNormalRows, countOf(kNormalRows)},
    {kVersatilePaths, countOf(kVersatilePaths), kVersatileEntries, countOf(kVersatileEntries), kVersatileTex,
     countOf(kVersatileTex), kVersatileRows, countOf(kVersatileRows)},
};

const GM_DEMO_KIND* kindOf(GmStartDemoVariant v) { return &kKinds[static_cast<int32_t>(v)]; }

// Placement parents of the normal variant's layouts (-1: none).
const int8_t kNormalParents[18][2] = {
    {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {0, -1}, {1, -1}, {0, -1}, {1, -1},
    {2, -1},  {3, -1},  {2, 9},   {2, 9},   {2, 9},   {2, 9},  {2, 9},  {3, 10}, {-1, -1},
};

// The KV1 loop runs the clips over frames 35 to 75.
constexpr int32_t kKv1CueFrame = 35;
constexpr float kKv1IntroEnd = 36.0f;
constexpr int32_t kKv1LoopMark = 74;
constexpr int32_t kKv1LoopEnd = 75;
constexpr int32_t kLoopStartFrame = 60;
constexpr float kFadeFrames = 30.0f;

// A variant's one object, made on first use in storage of its own; once
// destroyed the next use makes it afresh.
template <GmStartDemoVariant V>
struct DemoSlot {
  alignas(CStartDemo) static inline unsigned char storage[sizeof(CStartDemo)];
  static inline CStartDemo* demo = nullptr;
};

template <GmStartDemoVariant V>
CStartDemo* demoInstance() {
  CStartDemo*& demo = DemoSlot<V>::demo;
  if (!demo) demo = new (DemoSlot<V>::storage) CStartDemo(V);
  return demo;
}

}  // namespace

namespace gm::start_demo {

CStartDemo::CStartDemo(GmStartDemoVariant variant) : CDemoScreen(kindOf(variant)), variant_(variant) {}

void CStartDemo::Release() {
  if (IsReleased()) return;
  // The files can be given back directly here because they are all loaded and no layout has been
  // built on them yet.
  if ((flags_ & kGmDemoLoaded) && InState(&CDemoScreen::StWaitFiles)) {
    ReleaseFiles();
  } else {
    // Still loading, or built layouts that point into the files: the
    // release chain gives everything back in order.
    Cancel();
  }
}

bool CStartDemo::Prepare() {
  // When the base refuses, the hold count and loop counter keep their values. A loop counter of -1
  // means that the loop is not being counted.
  if (!CDemoScreen::Prepare()) return false;
  holdCount_ = 0;
  loopCounter_ = -1;
  return true;
}

void CStartDemo::Finish() {
  // A finish asked for before the start is dropped, not remembered.
  if (flags_ & kGmDemoStarted) flags_ |= kGmDemoFinish;
}

bool CStartDemo::IsFinishPending() const {
  // Stays true from the request until StLoop accepts it and clears the flag.
  return (flags_ & kGmDemoLoaded) && (flags_ & kGmDemoFinish);
}

void CStartDemo::SetSignalStart(bool on) {
  if (IsReleased()) return;
  // The flag is stored inverted: a set bit means no signal, so a demo without the bit signals the
  // start.
  flags_ = on ? flags_ & ~kGmDemoNoSignalStart : flags_ | kGmDemoNoSignalStart;
}

void CStartDemo::SetReleasePlayers(bool on) {
  if (IsReleased()) return;
  flags_ = on ? flags_ & ~kGmDemoNoReleasePlayers : flags_ | kGmDemoNoReleasePlayers;
}

void CStartDemo::Hold(bool on) {
  if (IsReleased()) return;
  if (on) {
    // Holds are counted. After two Hold(true) calls, the first Hold(false) takes the count from 2
    // to 1 and changes nothing, and the second clears the flag. Calls must therefore come in
    // pairs.
    if (holdCount_++ == 0) flags_ |= kGmDemoHeld;
  } else {
    if (holdCount_-- == 1) flags_ &= ~kGmDemoHeld;
  }
}

int32_t CStartDemo::LoopFrames() const { return IsReleased() ? -1 : loopCounter_; }

float CStartDemo::LayoutTime(int32_t i) const {
  const CLayoutObject& l = layouts_[i];
  return l.IsReady() && l.Tree() ? l.Tree()->time : 0.0f;
}

bool CStartDemo::LayoutDone(int32_t i) const {
  const CLayoutObject& l = layouts_[i];
  // A layout that is not ready counts as done, so a file that failed cannot stall the outro.
  return !l.IsReady() || dmLayoutIsDone(l.Tree());
}

void CStartDemo::OnTexListsBegin() {
  gmMainStatus |= kGmStStartDemo;
  if (!dmFadeRecord()) return;
  // The versatile variant fades through black, the others through white.
  const int c = variant_ == GmStartDemoVariant::Versatile ? 0 : 255;
  dmFadeSet(0, 1, c, c, c, 0, c, c, c, 255, kFadeFrames);
}

// Keeps the layouts waiting while the fade runs; without a fade record there is nothing to wait
// for.
bool CStartDemo::LayoutsMayPlay() { return !dmFadeRecord() || dmFadeIsDone(); }

void CStartDemo::OnBuilt() {
  SetState(static_cast<State>(&CStartDemo::StPlay));
}

void CStartDemo::StPlay() {
  // The normal variant leaves layouts 0 to 3 paused here; StOutro lets them run.
  const int32_t first = variant_ == GmStartDemoVariant::Normal ? 4 : 0;
  for (int32_t i = first; i < kind_->rowCount; ++i) layouts_[i].flags &= ~er::script::kLayoutPaused;
  if (dmFadeRecord()) {
    dmFadeRetire();
    // After a fade, KV1's layout 0 jumps to time 36 and stands still there until StCue lets it go.
    if (variant_ == GmStartDemoVariant::Kv1 && layouts_[0].IsReady()) {
      layouts_[0].SetTime(kKv1IntroEnd);
      layouts_[0].flags |= er::script::kLayoutPaused;
    }
  }
  SetState(static_cast<State>(variant_ == GmStartDemoVariant::Kv1 ? &CStartDemo::StCue : &CStartDemo::StLoop));
}

// The time is cut to a whole number before the comparison, so any time from 35 up to but not
// including 36 is the cue.
void CStartDemo::StCue() {
  if (flags_ & kGmDemoCancel) return BeginRelease();
  // Without its timing layout (a file that failed) the cue never comes: the
  // demo goes on by the frame count, as the other variants do.
  if (layouts_[1].IsReady() && static_cast<int32_t>(LayoutTime(1)) != kKv1CueFrame) return;
  if (layouts_[0].IsReady()) {
    layouts_[0].SetTime(kKv1IntroEnd);
    layouts_[0].flags &= ~er::script::kLayoutPaused;
  }
  SetState(static_cast<State>(&CStartDemo::StLoop));
}

void CStartDemo::StLoop() {
  if (flags_ & kGmDemoCancel) return BeginRelease();
  const int32_t frame = Frame();
  // An early finish is kept in the flags: requested at frame 10, it is taken at frame 60, or later
  // when a hold is still set.
  const bool finishTaken = frame >= kLoopStartFrame && (flags_ & kGmDemoFinish) && !(flags_ & kGmDemoHeld);
  if (variant_ == GmStartDemoVariant::Kv1 && layouts_[1].IsReady()) {
    if (finishTaken) {
      loopCounter_ = -1;
      flags_ &= ~kGmDemoFinish;
      SetState(static_cast<State>(&CStartDemo::StOutro));
      return;
    }
    // Runs before the mark test below, so passing time 74 sets the counter back to 0. LoopFrames
    // therefore tells how many calls have gone by since the last pass of the mark.
    if (frame > kLoopStartFrame && loopCounter_ != -1) ++loopCounter_;
    const int32_t t = static_cast<int32_t>(LayoutTime(1));
    // Every ready layout goes back to time 35 in the same call, which keeps them in step with
    // layout 1, the one that is timed.
    if (t == kKv1LoopEnd) {
      for (int32_t i = 0; i < kind_->rowCount; ++i) {
        if (layouts_[i].IsReady()) layouts_[i].SetTime(static_cast<float>(kKv1CueFrame));
      }
    } else if (t == kKv1LoopMark && frame >= kLoopStartFrame) {
      loopCounter_ = 0;
    }
    return;
  }
  // Without a timing layout, the counter goes to 0 at frame 60 and stays there until the finish is
  // taken.
  if (frame == kLoopStartFrame) loopCounter_ = 0;
  if (finishTaken) {
    loopCounter_ = -1;
    flags_ &= ~kGmDemoFinish;
    SetState(static_cast<State>(&CStartDemo::StOutro));
  }
}

void CStartDemo::StOutro() {
  if (flags_ & kGmDemoCancel) return BeginRelease();
  // One-time work for the first frame of the state; the checks further down run in every frame,
  // this one included.
  if (Frame() == 0) {
    switch (variant_) {
      case GmStartDemoVariant::Kv1:
        for (int32_t i = 0; i < kind_->rowCount; ++i) layouts_[i].flags &= ~er::script::kLayoutPaused;
        gmStartDemoSignal(this);
        break;
      case GmStartDemoVariant::Normal:
        for (int32_t i = 0; i < 4; ++i) layouts_[i].flags &= ~er::script::kLayoutPaused;
        // Layout 17 is hidden as layout 4 changes to clip 1 for the outro.
        layouts_[17].flags |= er::script::kLayoutHidden;
        if (layouts_[4].IsReady()) {
          layouts_[4].startTime = 0.0f;
          layouts_[4].SetClip(1, true);
        }
        gmStartDemoSignal(this);
        break;
      case GmStartDemoVariant::Versatile:
        // In the save scene the outro plays without signalling, so neither the player release nor
        // the act-timer bit comes from here.
        if (gsSeqState.currentNo != kGsSceneSave) gmStartDemoSignal(this);
        if (layouts_[0].IsReady()) layouts_[0].SetClip(1, (layouts_[0].flags & er::script::kLayoutObjectTrack) != 0);
        for (int32_t i = 1; i < 6; ++i) layouts_[i].flags |= er::script::kLayoutHidden;
        break;
    }
  }
  switch (variant_) {
    case GmStartDemoVariant::Kv1:
      for (int32_t i = 0; i < kind_->rowCount; ++i) {
        if (!LayoutDone(i)) return;
      }
      break;
    case GmStartDemoVariant::Normal:
      // The end of the outro depends on these five layouts; the others may still be running when
      // it is reached.
      for (int32_t i : {4, 0, 1, 2, 3}) {
        if (!LayoutDone(i)) return;
      }
      break;
    case GmStartDemoVariant::Versatile:
      if (!LayoutDone(0)) return;
      break;
  }
  SetState(static_cast<State>(&CStartDemo::StRelease));
}

void CStartDemo::StRelease() {
  // Hides and stops all layouts before the release chain starts giving their files back.
  for (CLayoutObject& l : layouts_) l.flags |= er::script::kLayoutPaused | er::script::kLayoutHidden;
  BeginRelease();
}

void CStartDemo::UpdateLayouts() {
  if (variant_ != GmStartDemoVariant::Normal) {
    CDemoScreen::UpdateLayouts();
    return;
  }
  // gmStartDemoArrange: the parents are placed at their current time first,
  // then every layout follows the sum of its parents' root positions.
  for (int32_t p : {0, 1, 2, 3, 9, 10}) layouts_[p].Evaluate();
  // Layout 16 has parents 3 and 10, so its offset is the sum of their root positions; a layout
  // without parents gets 0. The offsets are written anew in each update, so values set elsewhere
  // do not last.
  for (int32_t i = 0; i < 18; ++i) {
    float x = 0.0f, y = 0.0f;
    for (int8_t p : kNormalParents[i]) {
      if (p < 0) continue;
      const er::script::LAYOUT_POINT at = layouts_[p].RootPosition();
      x += at.x;
      y += at.y;
    }
    layouts_[i].offsetX = x;
    layouts_[i].offsetY = y;
    layouts_[i].offsetZ = 0.0f;
    layouts_[i].Update();
  }
}

}  // namespace gm::start_demo

CStartDemo* gmStartDemoKv1Get() { return demoInstance<GmStartDemoVariant::Kv1>(); }
CStartDemo* gmStartDemoNormalGet() { return demoInstance<GmStartDemoVariant::Normal>(); }
CStartDemo* gmStartDemoVersatileGet() { return demoInstance<GmStartDemoVariant::Versatile>(); }
// Only looks: null when the object has not been built or was destroyed.
CStartDemo* gmStartDemoVersatileFind() { return DemoSlot<GmStartDemoVariant::Versatile>::demo; }

void gmStartDemoVersatileDestroy() {
  CStartDemo*& demo = DemoSlot<GmStartDemoVariant::Versatile>::demo;
  if (!demo) return;
  gm::CDemoHolder* holder = gmStartDemoHolderGet();
  // The holder must forget the demo before its destructor runs, or it would go on pointing at a
  // destroyed object.
  if (holder->Held() == demo) holder->Drop();
  demo->~CStartDemo();
  demo = nullptr;
}

// The tests run upwards, so each bound also relies on the ones before it: 26 and 27 are versatile,
// 28 to 31 KV1, 32 to 35 versatile again, and 36 onwards KV1. Negative stages fall into the normal
// variant.
GmStartDemoVariant gmStartDemoVariantOf(int32_t stage) {
  if (stage <= 25) return GmStartDemoVariant::Normal;
  if (stage <= 27) return GmStartDemoVariant::Versatile;
  if (stage <= 31) return GmStartDemoVariant::Kv1;
  if (stage <= 35) return GmStartDemoVariant::Versatile;
  return GmStartDemoVariant::Kv1;
}

const char* gmStartDemoPath(GmStartDemoVariant variant, int32_t file) {
  const GM_DEMO_KIND* kind = kindOf(variant);
  // The path function runs at the time of the call, so the answer follows the current language and
  // stage and can be null for a valid file number.
  return file >= 0 && file < kind->fileCount ? kind->paths[file]() : nullptr;
}

void gmStartDemoSignal(CStartDemo* demo) {
  gmStartDemoDone();
  const GM_GAME_HOOKS& hooks = gmGameHooks();
  // The hook is optional, and empty player slots are skipped.
  if (demo->ReleasesPlayers() && hooks.plyStateClear) {
    for (GM_OBJ_WORK* p : gmMainState.players) {
      if (p) hooks.plyStateClear(p, kGmPlyStartLock);
    }
  }
  if (!demo->SignalsStart()) return;
  // For variants other than KV1, an applicable start message keeps the act-timer bit from being
  // set here, unless the previous sequence number is 13. The players have already been released by
  // then.
  if (demo->Variant() != GmStartDemoVariant::Kv1 && gmStartMsgApplies() && gsSeqState.previousNo != 13) return;
  gmMainStatus |= kGmStActTimer;
}
