// The outcome panels of the act-clear result screen: the score tally of play
// mode 0 and the time-attack result of play mode 1. Each computes its values
// and writes the save records once per start, then animates.
#include <algorithm>
#include <array>

#include "framework/kyArchive.h"
#include "framework/kyPad.h"
#include "game/manager/demos/gmClearDemoPanel.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/screens/gmResultRecord.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "shell/gsSysSettings.h"
#include "shell/gsTimeDigits.h"
#include "ui/dmLayout.h"

namespace gm::clear_demo {

namespace {

using er::script::CLayoutObject;
using er::script::kLayoutHidden;

constexpr uint32_t kGfNoTime = 0x8;
// Either of these status bits, like kGfNoTime in the game flags, makes the time-attack time count
// as 0.
constexpr uint32_t kStNoTime = 0x20000 | 0x40000;
constexpr uint32_t kScoreMax = 999999999;
constexpr uint32_t kLifeAt = 10000;

// Six digit layouts, ones first, entry 6 and texture list 0 (other stages)
// or the language layout (special stages).
template <size_t N>
void digitRows(std::array<GM_DEMO_ROW, 27>& rows, size_t first, const int32_t (&clips)[N]) {
  // The clip lists run downwards because layouts are filled from the ones digit up: clip 25 is the
  // ones digit of the first number and clip 20 its highest.
  for (size_t i = 0; i < N; ++i) rows[first + i] = GM_DEMO_ROW{6, clips[i], 0, 0, nullptr};
}

// Both versions share one index plan, so the states need not know which is in use: 0 to 7 are
// labels, 8 to 13 the time bonus, 14 to 19 the ring bonus, 20 to 25 the total, and 26 the mark
// shown when a life is given.
std::array<GM_DEMO_ROW, 27> tallyRows(bool special) {
  std::array<GM_DEMO_ROW, 27> r{};
  if (special) {
    const GM_DEMO_ROW labels[8] = {{6, -1, 0, 0, nullptr}, {8, 22, 0, 1, nullptr}, {6, -1, 0, 0, nullptr},
                                   {8, 23, 0, 1, nullptr}, {6, -1, 0, 0, nullptr}, {8, 24, 0, 1, nullptr},
                                   {6, -1, 0, 0, nullptr}, {8, 25, 0, 1, nullptr}};
    std::copy(std::begin(labels), std::end(labels), r.begin());
    digitRows(r, 8, {67, 66, 65, 64, 63, 62});
    digitRows(r, 14, {73, 72, 71, 70, 69, 68});
    digitRows(r, 20, {79, 78, 77, 76, 75, 74});
    digitRows(r, 26, {82});
  } else {
    const GM_DEMO_ROW labels[8] = {{6, 3, 1, 0, nullptr}, {8, 3, 1, 1, nullptr},  {6, 4, 1, 0, nullptr},
                                   {8, 4, 1, 1, nullptr}, {6, 5, 1, 0, nullptr},  {8, 5, 1, 1, nullptr},
                                   {6, -1, 1, 0, nullptr}, {8, -1, 1, 1, nullptr}};
    std::copy(std::begin(labels), std::end(labels), r.begin());
    digitRows(r, 8, {25, 24, 23, 22, 21, 20});
    digitRows(r, 14, {31, 30, 29, 28, 27, 26});
    digitRows(r, 20, {37, 36, 35, 34, 33, 32});
    digitRows(r, 26, {38});
  }
  return r;
}

const std::array<GM_DEMO_ROW, 27> kTallyRows = tallyRows(false);
const std::array<GM_DEMO_ROW, 27> kTallySpecialRows = tallyRows(true);

constexpr GM_DEMO_ROW kTimeAttackRows[4] = {
    {6, 10, 1, 0, nullptr}, {8, 10, 1, 1, nullptr}, {6, 11, 1, 0, nullptr}, {8, 11, 1, 1, nullptr}};

// The bonus table: entry 2 of the result archive (file 0), null when it is
// missing or does not fit its entry.
const GM_BONUS_TABLE* bonusTable(const CDemoFileSet* files, GM_BONUS_TABLE* table) {
  // The result is either null or the caller's own table, so it is valid only as long as that
  // storage is. OnSettled keeps it in a local and uses it before returning.
  const auto* archive = files ? static_cast<const KY_ARCHIVE*>(files->Entry(0)) : nullptr;
  if (!archive) return nullptr;
  KY_ARCHIVE_ENTRY* e = nullptr;
  const auto* data = static_cast<const uint8_t*>(kyArchiveEntry(archive, 2, &e));
  if (!data || !e) return nullptr;
  return gmBonusTableRead(data, e->size, table) ? table : nullptr;
}

}  // namespace

// --- the score tally -------------------------------------------------------------

void CTallyPanel::OnBuild() {
  BuildRows(gmResultSpecialStage() ? kTallySpecialRows.data() : kTallyRows.data(), nullptr);
}

void CTallyPanel::OnSettled() {
  ShowRange(0, 7);
  const bool special = gmResultSpecialStage();
  GM_BONUS_TABLE storage;
  const GM_BONUS_TABLE* table = bonusTable(media_.files, &storage);
  timeBonus_ = gmResultTimeBonus(gmResultTime(), table, gmStageNo);
  // Special stages count rings in gmMainState, other stages in the act result. Either count is
  // capped at 999 before the bonus is worked out.
  const uint32_t rings =
      special ? static_cast<uint16_t>(gmMainState.rings) : static_cast<uint32_t>(gmActResultRings);
  ringBonus_ = gmResultRingBonus(static_cast<int32_t>(std::min(rings, 999u)), table, gmStageNo);
  uint32_t score = gmActResultScore;
  if (special) {
    GM_OBJ_WORK* p1 = gmMainState.players[0];
    // Without a first player or a score hook, a special stage counts as 0 points.
    score = p1 && gmGameHooks().plyScore ? gmGameHooks().plyScore(p1) : 0;
  }
  score_ = static_cast<int32_t>(std::min(score, kScoreMax));
  // The record is written from the full values before any animation. The shown_ copies below are
  // what the count changes, so a skip cannot alter the save.
  gmResultStoreScore(static_cast<uint32_t>(score_), ringBonus_, timeBonus_);
  shownTime_ = static_cast<uint32_t>(timeBonus_);
  shownRing_ = static_cast<uint32_t>(ringBonus_);
  shownTotal_ = static_cast<uint32_t>(score_);
  SetState(PanelState(&CTallyPanel::StReveal));
}

void CTallyPanel::ShowAll() {
  // At most six digits show.
  ShowDigits(8, 6, shownTime_);
  ShowDigits(14, 6, shownRing_);
  ShowDigits(20, 6, shownTotal_);
}

void CTallyPanel::StReveal() {
  // Each number appears once its two labels have played.
  struct Reveal {
    // label is the first of a pair of label layouts, digits the ones digit of the number, and
    // value the member it shows.
    int32_t label, digits;
    uint32_t CTallyPanel::*value;
  };
  static constexpr Reveal kReveal[3] = {
      {0, 8, &CTallyPanel::shownTime_}, {2, 14, &CTallyPanel::shownRing_}, {4, 20, &CTallyPanel::shownTotal_}};
  for (const Reveal& r : kReveal) {
    // The hidden flag of the ones digit doubles as the mark for "not shown yet", so each number is
    // brought in once.
    if (!LayoutHidden(r.digits) || !LayoutsDone(r.label, r.label + 1)) continue;
    PanelLayout(r.digits).flags &= ~kLayoutHidden;
    ShowDigits(r.digits, 6, this->*r.value);
  }
  if (LayoutDone(4) && LayoutsDone(6, 7)) SetState(PanelState(&CTallyPanel::StWait));
}

void CTallyPanel::StWait() {
  if (PanelFrame() <= 120) return;
  // Worked out once from the full bonuses and then kept, so the count runs at an even pace.
  step_ = gmResultCountStep(shownTime_, shownRing_);
  SetState(PanelState(&CTallyPanel::StCount));
}

void CTallyPanel::StCount() {
  // Time bonus, ring bonus and total always add up to the same sum, whether they are counted down
  // or skipped.
  if (gmResultPressed(gmResultSkipButtons(), true)) {
    shownTotal_ += shownTime_ + shownRing_;
    shownTime_ = shownRing_ = 0;
    ShowAll();
    EnterLife();
    return;
  }
  if (PanelFrame() & 1) {
    for (uint32_t* shown : {&shownTime_, &shownRing_}) {
      // The last step takes only what is left: with a step of 100 and 40 remaining, 40 moves, so
      // the unsigned value cannot drop below 0.
      const uint32_t move = std::min(step_, *shown);
      *shown -= move;
      shownTotal_ += move;
    }
    ShowAll();
    gmResultCue("Result1");
  }
  // Checked on every frame, so with no bonus at all the count ends on its first call.
  if (shownTime_ == 0 && shownRing_ == 0) EnterLife();
}

void CTallyPanel::EnterLife() {
  gmResultCue("Result2");
  // The total after counting decides: 9999 goes straight to the end, 10000 gives a life first.
  SetState(shownTotal_ >= kLifeAt ? PanelState(&CTallyPanel::StLife) : PanelState(&CTallyPanel::StEnd));
}

void CTallyPanel::StLife() {
  if (PanelFrame() <= 120) return;
  Show(26);
  // Inside a special game the life is added to gmStartLives; otherwise it goes to the player
  // through the hook, if both exist.
  if (!gmResultInSpecialGame()) {
    gmSoundPlayJingle(0);
    if (gmMainState.players[0] && gmGameHooks().plyAddLife) gmGameHooks().plyAddLife();
  } else {
    if (gmGameHooks().ssSoundPlay1Up) gmGameHooks().ssSoundPlay1Up();
    ++gmStartLives;
  }
  SetState(PanelState(&CTallyPanel::StEnd));
}

void CTallyPanel::StEnd() {
  // The frames count from the start of this state, so after a life the mark stays up for the whole
  // wait.
  if (PanelFrame() > 270) Finish();
}

// --- the time-attack result ---------------------------------------------------------

void CTimeAttackPanel::OnBuild() { BuildRows(kTimeAttackRows, nullptr); }

void CTimeAttackPanel::OnSettled() {
  ShowRange(0, 1);
  time_ = gmResultTime();
  if ((gmGameFlags & kGfNoTime) || (gmMainStatus & kStNoTime)) time_ = 0;
  // Compared before gmResultStoreTime writes the new time, which would otherwise be measured
  // against itself.
  if (gmResultIsNewTime(time_)) flags_ |= kNewRecord;
  gmResultStoreTime(time_);
  SetState(PanelState(&CTimeAttackPanel::StClip));
}

void CTimeAttackPanel::StClip() {
  if (!LayoutsDone(0, 1)) return;
  // Without a new record the panel stays on its first two layouts and ends after 270 frames. With
  // one, layouts 2 and 3 appear after 90 frames and StRecord ends the panel.
  if (!(flags_ & kNewRecord)) {
    if (PanelFrame() > 270) Finish();
    return;
  }
  if (PanelFrame() <= 90) return;
  ShowRange(2, 3);
  // In special stages a new record also gives a life, held within 0 to 999: 999 stays 999.
  if (gmResultSpecialStage() && gmMainState.players[0]) gmMainState.lives = std::clamp(gmMainState.lives + 1, 0, 999);
  SetState(PanelState(&CTimeAttackPanel::StRecord));
}

void CTimeAttackPanel::StRecord() {
  // True on a single frame, so the sound starts once. In special stages the music is stopped
  // first.
  if (PanelFrame() == 90) {
    if (!gmResultSpecialStage()) {
      gmSoundPlayJingle(5);
    } else {
      if (gmGameHooks().ssSoundStopMusic) gmGameHooks().ssSoundStopMusic(0);
      if (gmGameHooks().ssSoundPlayNewRecord) gmGameHooks().ssSoundPlayNewRecord();
    }
  }
  if (PanelFrame() > 270) Finish();
}

void CTimeAttackPanel::UpdateLayouts() {
  // The base class updates the layouts first, then the digits are written into the tree of layout
  // 0, and Evaluate comes last so that it works with the new node times.
  CElement::UpdateLayouts();
  CLayoutObject& time = PanelLayout(0);
  if (!time.IsReady()) return;
  time.SetTime(time.Tree()->time);  // held where it is
  int m = 0, s = 0, h = 0;
  gsFramesToClock(time_, &m, &s, &h);
  // Each digit becomes the time of its node: 1:23.45 puts 5 in node 93, 4 in 92, 3 in 90, 2 in 89
  // and 1 in 87.
  const std::pair<uint32_t, int> digits[5] = {{93, h % 10}, {92, h / 10}, {90, s % 10}, {89, s / 10}, {87, m}};
  for (const auto& [id, digit] : digits) {
    DM_LAYOUT_NODE* n = dmLayoutFindNode(time.Tree(), id);
    if (!n) continue;
    n->time = static_cast<float>(digit);
    n->flags |= kDmNodeTimeChanged;
    // The first child gets the same time and change flag as its parent, so both show the same
    // digit.
    if (n->child) {
      n->child->time = n->time;
      n->child->flags |= kDmNodeTimeChanged;
    }
  }
  time.Evaluate();
}

}  // namespace gm::clear_demo
