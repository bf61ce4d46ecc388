/*
 * Runs the heading, the score tally and the act time on the result screen of stages 28 to 31. Each
 * panel builds its layouts from a row table, works out its values once the layouts have settled,
 * then moves through its states until Finish. The code addresses layouts by their index in these
 * tables, so a moved row also moves the digit or label it stands for. Score and time go to the
 * records before the animation starts, so skipping the count changes only what is shown.
 */
#include "framework/kyPad.h"
#include "game/manager/demos/gmClearDemoKv1.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "shell/gsSysSettings.h"
#include "shell/gsTimeDigits.h"

namespace {


int32_t kv1TitleClip0(const GM_DEMO_ROW&) {
  return gsLanguage == kGsLangItalian ? 87 : gsLanguage == kGsLangSpanish ? 88 : 0;
}
int32_t kv1TitleClip2(const GM_DEMO_ROW&) { return gsLanguage == kGsLangGerman ? 2 : -1; }
int32_t kv1TitleClip4(const GM_DEMO_ROW&) {
  return gsLanguage == kGsLangJapanese || gsLanguage == kGsLangEnglish ? 3 : -1;
}
// Takes a base clip for the language and adds 31 minus the stage number on stages 28 to 30, so
// each language uses four clips in a row. French gives 96 + 3 = 99 on stage 28 and 96 on stage 31.
int32_t kv1TitleClip5(const GM_DEMO_ROW&) {
  int32_t base;
  switch (gsLanguage) {
    case kGsLangFrench: base = 96; break;
    case kGsLangGerman: base = 83; break;
    case kGsLangItalian:
    case kGsLangSpanish: base = 100; break;
    default: base = 1; break;
  }
  const int32_t add = gmStageNo == 28 ? 3 : gmStageNo == 29 ? 2 : gmStageNo == 30 ? 1 : 0;
  return base + add;
}

const GM_DEMO_ROW kKv1TitleRows[] = {
    {kGmKv1Common, -1, 0, 0, kv1TitleClip0},   {kGmKv1Language, 0, 0, 1, nullptr}, {kGmKv1Language, -1, 0, 1, kv1TitleClip2},
    {kGmKv1Language, 4, 0, 1, nullptr},        {kGmKv1Language, 3, 0, 1, kv1TitleClip4}, {kGmKv1Common, -1, 0, 0, kv1TitleClip5},
};

// Rows 0 to 3 show from the start and row 4 comes in with the score. Rows 5 to 9, 10 to 14 and 15
// to 23 hold the digits that kNumberFirst and kNumberCount point at, and row 24 shows when a life
// is given.
const GM_DEMO_ROW kKv1TallyRows[] = {
    {kGmKv1Language, 7, 0, 1, nullptr}, {kGmKv1Language, 8, 0, 1, nullptr}, {kGmKv1Language, 9, 0, 1, nullptr},
    {kGmKv1Common, -1, 0, 0, nullptr},  {kGmKv1Common, 0, 1, 0, nullptr},
    // time bonus, units first
    {kGmKv1Common, 9, 0, 0, nullptr}, {kGmKv1Common, 8, 0, 0, nullptr}, {kGmKv1Common, 7, 0, 0, nullptr},
    {kGmKv1Common, 6, 0, 0, nullptr}, {kGmKv1Common, 5, 0, 0, nullptr},
    // ring bonus
    {kGmKv1Common, 14, 0, 0, nullptr}, {kGmKv1Common, 13, 0, 0, nullptr}, {kGmKv1Common, 12, 0, 0, nullptr},
    {kGmKv1Common, 11, 0, 0, nullptr}, {kGmKv1Common, 10, 0, 0, nullptr},
    // score
    {kGmKv1Common, 28, 0, 0, nullptr}, {kGmKv1Common, 27, 0, 0, nullptr}, {kGmKv1Common, 26, 0, 0, nullptr},
    {kGmKv1Common, 25, 0, 0, nullptr}, {kGmKv1Common, 24, 0, 0, nullptr}, {kGmKv1Common, 23, 0, 0, nullptr},
    {kGmKv1Common, 22, 0, 0, nullptr}, {kGmKv1Common, 21, 0, 0, nullptr}, {kGmKv1Common, 20, 0, 0, nullptr},
    // the extra-life mark
    {kGmKv1Common, 18, 0, 0, nullptr},
};

// Row 0 shows first, rows 1 to 5 are digits from hundredths up to the minute, rows 6 and 7 appear
// with them, and row 8 is kept for a new record.
const GM_DEMO_ROW kKv1TimeRows[] = {
    {kGmKv1Language, 15, 0, 1, nullptr}, {kGmKv1Common, 57, 0, 0, nullptr}, {kGmKv1Common, 56, 0, 0, nullptr},
    {kGmKv1Common, 54, 0, 0, nullptr},   {kGmKv1Common, 53, 0, 0, nullptr}, {kGmKv1Common, 51, 0, 0, nullptr},
    {kGmKv1Common, 55, 0, 0, nullptr},   {kGmKv1Common, 52, 0, 0, nullptr}, {kGmKv1Language, 14, 0, 1, nullptr},
};

// The three numbers of the tally: first layout (units) and layout count.
constexpr int32_t kNumberFirst[3] = {5, 10, 15};
constexpr int32_t kNumberCount[3] = {5, 5, 9};
// Number n appears once the layout with this index has finished playing.
constexpr int32_t kRevealAfter[3] = {0, 1, 2};
constexpr int32_t kLifeTotal = 10000;
constexpr int32_t kPauseFrames = 120;
constexpr int32_t kEndFrames = 270;
constexpr int32_t kMarkFrames = 90;

void kv1AddLife() {
  const GM_GAME_HOOKS& h = gmGameHooks();
  if (gmPlayerObjects[0] && h.plyAddLife) h.plyAddLife();
}

}  // namespace

namespace gm::clear_demo {

// --- heading --------------------------------------------------------------------------

void CKv1TitlePanel::OnBuild() { BuildRows(kKv1TitleRows, nullptr); }

void CKv1TitlePanel::OnSettled() {
  ShowRange(0, PanelLayoutCount() - 1);
  SetState(PanelState(&CKv1TitlePanel::StPlay));
}

void CKv1TitlePanel::StPlay() {
  if (LayoutsDone(0, PanelLayoutCount() - 1)) Finish();
}

// --- tally ----------------------------------------------------------------------------

void CKv1TallyPanel::OnBuild() { BuildRows(kKv1TallyRows, nullptr); }

void CKv1TallyPanel::OnSettled() {
  for (int32_t i = 0; i < 4; ++i) Show(i);
  // Over 35999 frames (ten minutes at 60 a second) the time becomes -1, for which the bonus is 0.
  const int32_t frames = gmActResultTime > 35999 ? -1 : gmActResultTime;
  // The cap of 999 rings gives at most 99900, which fits the five digit layouts.
  const int32_t rings = gmActResultRings < 0 ? 0 : gmActResultRings > 999 ? 999 : gmActResultRings;
  shown_[0] = gmClearDemoKv1TimeBonus(frames, gmStageNo);
  shown_[1] = rings * 100;
  shown_[2] = static_cast<int32_t>(gmActResultScore > 999999999u ? 999999999u : gmActResultScore);
  for (bool& r : revealed_) r = false;
  // Added as unsigned values: even the largest score with both bonuses stays far below the 32-bit
  // limit.
  gmClearDemoKv1StoreScore(static_cast<uint32_t>(shown_[0]) + static_cast<uint32_t>(shown_[1]) +
                           static_cast<uint32_t>(shown_[2]));
  SetState(PanelState(&CKv1TallyPanel::StReveal));
}

void CKv1TallyPanel::StReveal() {
  for (int32_t n = 0; n < 3; ++n) {
    // revealed_ makes each number appear once only, although this state runs again every frame.
    if (revealed_[n] || !LayoutDone(kRevealAfter[n])) continue;
    revealed_[n] = true;
    const int32_t units = kNumberFirst[n];
    if (layouts_[units].IsReady()) layouts_[units].flags &= ~er::script::kLayoutHidden;
    if (n == 2 && layouts_[4].IsReady()) layouts_[4].flags &= ~er::script::kLayoutHidden;
    ShowDigits(kNumberFirst[n], kNumberCount[n], static_cast<uint32_t>(shown_[n]));
  }
  if (LayoutDone(2) && LayoutDone(3)) SetState(PanelState(&CKv1TallyPanel::StPause));
}

void CKv1TallyPanel::StPause() {
  if (PanelFrame() > kPauseFrames) SetState(PanelState(&CKv1TallyPanel::StCount));
}

void CKv1TallyPanel::StCount() {
  // A press moves both bonuses into the total in one go, redraws the digits below and leaves at
  // once. Without a press, the state ends on the first call that finds both bonuses at 0.
  const bool pressed = gmResultPressed(gmResultSkipButtons(), false);
  if (pressed) {
    shown_[2] += shown_[0] / 100 * 100 + shown_[1] / 100 * 100;
    shown_[0] = shown_[1] = 0;
  } else if (shown_[0] == 0 && shown_[1] == 0) {
    SetState(PanelState(&CKv1TallyPanel::StTotal));
    return;
  } else if (PanelFrame() & 1) {
    for (int32_t n = 0; n < 2; ++n) {
      if (shown_[n] >= 100) {
        shown_[n] -= 100;
        shown_[2] += 100;
      } else {
        shown_[n] = 0;  // a rest below 100 is dropped
      }
    }
    gmResultCue("Result1");
  } else {
    return;
  }
  for (int32_t n = 0; n < 3; ++n) ShowDigits(kNumberFirst[n], kNumberCount[n], static_cast<uint32_t>(shown_[n]));
  if (pressed) SetState(PanelState(&CKv1TallyPanel::StTotal));
}

// From 10000 points up, the panel waits out the pause, gives a life and lets StLife hold the end.
// A total of 9900 gives none and ends after kEndFrames.
void CKv1TallyPanel::StTotal() {
  if (PanelFrame() == 0) gmResultCue("Result2");
  if (shown_[2] >= kLifeTotal) {
    if (PanelFrame() <= kPauseFrames) return;
    Show(24);
    kv1AddLife();
    gmSoundPlayJingle(0);
    SetState(PanelState(&CKv1TallyPanel::StLife));
    return;
  }
  if (PanelFrame() > kEndFrames) Finish();
}

void CKv1TallyPanel::StLife() {
  if (PanelFrame() > kEndFrames) Finish();
}

// --- act time -------------------------------------------------------------------------

void CKv1TimePanel::OnBuild() { BuildRows(kKv1TimeRows, nullptr); }

void CKv1TimePanel::OnSettled() {
  Show(0);
  time_ = gmClearDemoKv1StageTime();
  // Must be asked before the time is stored, since afterwards the record would already hold this
  // very time. The flag is also cleared here, so an earlier showing cannot leave it set.
  flags_ = gmClearDemoKv1IsNewTime(time_) ? flags_ | kGmKv1NewRecord : flags_ & ~kGmKv1NewRecord;
  gmClearDemoKv1StoreTime(time_);
  revealed_ = false;
  SetState(PanelState(&CKv1TimePanel::StReveal));
}

void CKv1TimePanel::ShowTime() {
  // -1 (no time) reads as an unsigned count: the clock's cap, 59:59.99.
  const uint32_t u = static_cast<uint32_t>(time_);
  int m = 0, s = 0, h = 0;
  gsFramesToClock(u > 215999u ? 215999 : static_cast<int>(u), &m, &s, &h);
  // Digits run from the lowest up, matching layouts 1 to 5. The minute has a single digit, so the
  // capped 59 minutes show as 9.
  const int digits[5] = {h % 10, (h / 10) % 10, s % 10, (s / 10) % 10, m % 10};
  for (int32_t i = 0; i < 5; ++i) {
    if (layouts_[1 + i].IsReady()) layouts_[1 + i].SetTime(static_cast<float>(digits[i]));
  }
}

void CKv1TimePanel::StReveal() {
  if (!revealed_ && LayoutDone(0)) {
    revealed_ = true;
    ShowTime();
    for (int32_t i = 1; i <= 7; ++i) {
      if (layouts_[i].IsReady()) layouts_[i].flags &= ~er::script::kLayoutHidden;
    }
  }
  // Without a new record the panel just ends after kEndFrames. With one, row 8 and the life come
  // after kMarkFrames and StJingle takes over.
  if (!(flags_ & kGmKv1NewRecord)) {
    if (PanelFrame() > kEndFrames) Finish();
    return;
  }
  if (PanelFrame() <= kMarkFrames) return;
  Show(8);
  kv1AddLife();
  SetState(PanelState(&CKv1TimePanel::StJingle));
}

void CKv1TimePanel::StJingle() {
  // An exact match, not a lower bound, so the jingle starts once while the state keeps running.
  if (PanelFrame() == kMarkFrames) gmSoundPlayJingle(5);
  if (PanelFrame() > kEndFrames) Finish();
}

}  // namespace gm::clear_demo
