/*
 * Feeds the demo frame the archive tables of the act-clear screen, keeps the screen's single
 * instance, and shows a one-time notice in a message box. The box is a small state machine that
 * UpdateLayouts steps: Start lets it in only when it is released and the notice is due, and its
 * states then build, open, wait for a button, close and free the box, dropping the busy bit last.
 * File-wide bits and saved flags decide whether the notice is due, and the box marks them as soon
 * as it opens. The layout command mode and key are global, so drawing borrows them and puts them
 * back.
 */
#include "game/manager/demos/gmClearDemo.h"

#include <new>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyPad.h"
#include "game/manager/effects/gmDeferred.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/screens/gmResultFreeze.h"
#include "game/manager/screens/gmResultRecord.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "shell/aoPad.h"
#include "shell/gsSysRecord.h"
#include "shell/gsSysSettings.h"
#include "shell/gsUser.h"
#include "ui/dmLayout.h"

std::atomic<int32_t> gmResultNoticeStep{0};

namespace {

constexpr int32_t kNoticeFlag = 14;
constexpr int32_t kNoticeKind = 22;  // "WORLDMAP018"

// One bit per notice, kept for the run of the program.
uint32_t gNoticeBits = 0;


// Null for a language outside 0 to 5, so the table is not read out of bounds.
const char* languagePath(const char* const (&paths)[6]) {
  return gsLanguage >= 0 && gsLanguage < 6 ? paths[gsLanguage] : nullptr;
}

const char* pathResult() { return "G_COM/CPIT/CPIT_RESULT.KYB"; }
const char* pathResultLanguage() {
  static const char* const kPaths[6] = {"G_COM/CPIT/CPIT_RESULT_JP.KYB", "G_COM/CPIT/CPIT_RESULT_US.KYB",
                                        "G_COM/CPIT/CPIT_RESULT_FR.KYB", "G_COM/CPIT/CPIT_RESULT_IT.KYB",
                                        "G_COM/CPIT/CPIT_RESULT_GE.KYB", "G_COM/CPIT/CPIT_RESULT_SP.KYB"};
  return languagePath(kPaths);
}
const char* pathRetryModels() { return "G_COM/CPIT/CPIT_RESULT_RETRY_MDL.KYB"; }
const char* pathRetryTextures() { return "G_COM/CPIT/CPIT_RESULT_RETRY_TEX.KYB"; }
const char* pathMultiplay() { return "DEMO/MULTIPLAY/D_MULTIPLAY.KYB"; }
const char* pathMultiplayLanguage() {
  static const char* const kPaths[6] = {"DEMO/MULTIPLAY/D_MULTIPLAY_JP.KYB", "DEMO/MULTIPLAY/D_MULTIPLAY_US.KYB",
                                        "DEMO/MULTIPLAY/D_MULTIPLAY_FR.KYB", "DEMO/MULTIPLAY/D_MULTIPLAY_IT.KYB",
                                        "DEMO/MULTIPLAY/D_MULTIPLAY_GE.KYB", "DEMO/MULTIPLAY/D_MULTIPLAY_SP.KYB"};
  return languagePath(kPaths);
}

// Order matters: the first number of a kEntries row picks a path here, so row 14, {4, 5}, belongs
// to pathMultiplay. Inserting a path shifts those numbers.
constexpr GM_DEMO_PATH_FN kPaths[6] = {pathResult,        pathResultLanguage, pathRetryModels,
                                       pathRetryTextures, pathMultiplay,      pathMultiplayLanguage};
// Layouts: rows 6 (common) and 8 (language); 10 the bonus table; 11 and 12
// the retry menus' characters, 3 their textures; 13 and 15 the selection
// window's layouts.
constexpr GM_DEMO_FILE_ENTRY kEntries[17] = {{0, -1}, {1, -1}, {2, -1}, {3, -1}, {4, -1}, {5, -1},
                                             {0, 0},  {0, 1},  {1, 0},  {1, 1},  {0, 2},  {2, 0},
                                             {2, 1},  {4, 4},  {4, 5},  {5, 4},  {5, 5}};
// Common result, language result, common multiplayer, language multiplayer.
constexpr int32_t kTexEntries[4] = {7, 9, 14, 16};
// The literal counts must be kept equal to the array lengths: 6 paths, 17 rows, 4 texture rows.
constexpr GM_DEMO_KIND kKind = {kPaths, 6, kEntries, 17, kTexEntries, 4, nullptr, 0};

alignas(gm::clear_demo::CClearDemo) unsigned char gScreenBlock[sizeof(gm::clear_demo::CClearDemo)];
gm::clear_demo::CClearDemo* gScreen = nullptr;

// Either player may dismiss the box. A negative sub pad index means there is no second pad to
// read.
bool pressedConfirmOrCancel() {
  const uint32_t mask = uint32_t{gsButtonDecide} | gsButtonCancel;
  return (aoPadMainPressed() & mask) || (gsSubPadIndex >= 0 && (aoPadSubPressed() & mask));
}

}  // namespace

// --- the getter and the shared calls ---------------------------------------------------

gm::CDemoScreen* gmClearDemoNormalGet() {
  if (!gScreen) gScreen = new (gScreenBlock) gm::clear_demo::CClearDemo();
  return gScreen;
}

// The object lives in gScreenBlock, so its destructor is called by hand and nothing is deleted.
// Clearing the pointer is what lets the getter construct it again in the same block.
void gmClearDemoNormalDestroy() {
  if (!gScreen) return;
  gScreen->~CClearDemo();
  gScreen = nullptr;
}

// The tests run from special to general. Stage 17 needs online co-op; stages 18 to 24 accept co-op
// or a set gmActNo, so stage 20 with gmActNo 3 shows the panel offline; stage 28 does not show it;
// other stages show it unless the special-ring status bit is up.
bool gmClearDemoPanelShown() {
  if (gmPlayMode != 0) return false;
  const int32_t s = gmStageNo;
  if (s == 17) return gmResultOnlineCoop();
  if (s >= 18 && s <= 24) return gmResultOnlineCoop() || gmActNo != -1;
  if (s == 28) return false;
  return !(gmMainStatus & kGmStSpecialRing);
}

// The result is 0 for due, so callers compare with 0 rather than test for true. Without the
// netAllSpecialClear hook nothing is due, whereas a null netFlagBoth merely skips the saved-flag
// test.
int32_t gmResultNoticeDue() {
  const GM_GAME_HOOKS& h = gmGameHooks();
  if (gNoticeBits & 1) return 2;
  if (!h.netAllSpecialClear || !h.netAllSpecialClear()) return 2;
  if (h.netFlagBoth && h.netFlagBoth(kNoticeFlag)) return 2;
  return 0;
}

void gmResultNoticeMark(int32_t index) {
  // The index is a shift count into a 32-bit word, hence the limit of 31.
  if (index < 0 || index > 31) return;
  gNoticeBits |= 1u << index;
  // Only notice 0 has a save flag; other indices are remembered in gNoticeBits alone.
  if (index != 0) return;
  if (gmGameHooks().netFlagSetBoth) gmGameHooks().netFlagSetBoth(kNoticeFlag);
  gsUserSetFlag(&gsSysRecord.save.player[0], kNoticeFlag);
  // Save record 0 belongs to the main player. A sub pad with its own index writes record 1, and
  // one that shares the main pad's index writes record 0 again.
  if (gsSubPadIndex >= 0)
    gsUserSetFlag(&gsSysRecord.save.player[gsSubPadIndex == gsMainPadIndex ? 0 : 1], kNoticeFlag);
}

void gmResultQuietStage() {
  if (gmResultSpecialStage()) return;
  gmResultFreezeStage(false, false);
  gmResultSilenceStage();
}

namespace gm::clear_demo {

// --- the notice box ------------------------------------------------------------------

CNetCheckBox::~CNetCheckBox() = default;

void CNetCheckBox::Release() {
  if (IsReleased()) return;
  // Raises kNoWait instead of freeing anything: StWait then passes without a button and StClose
  // cannot loop back. Update must keep running until IsReleased, since StRelease does the freeing.
  flags_ = (flags_ & ~kReady) | kNoWait;
}

// kShown is raised in Start and kReady in StBuild, so the stage stays visible until the box is
// built.
void CNetCheckBox::Draw() {
  if ((flags_ & (kReady | kShown)) == (kReady | kShown)) gmSetClearColor(0xFF000000u);
}

void CNetCheckBox::Start() {
  if (!IsReleased() || gmResultOnlineCoop() || gmResultNoticeDue() != 0) return;
  // A plain assignment, so a kNoWait left from an earlier request cannot dismiss the new box at
  // once.
  flags_ = kBusy | kShown;
  if (!box_) box_ = std::make_unique<dmMsgBox>();
  box_->Build();
  gmResultQuietStage();
  state_.Set(&CNetCheckBox::StBuild);
}

void CNetCheckBox::StBuild() {
  if (!box_->IsBuilt()) return;
  // Files the box under the key that DrawLayouts executes last, after the panels' deferred pass.
  box_->drawKey = static_cast<int32_t>(kGmDeferredBoxKey);
  flags_ |= kReady;
  state_.Set(&CNetCheckBox::StShow);
}

void CNetCheckBox::StShow() {
  if (gmResultNoticeDue() == 0) {
    box_->OpenKind(kNoticeKind, 0, 2, 0);
    // Marking at opening makes gmResultNoticeDue return 2 from here on, which is what keeps
    // StClose from showing the same notice again.
    gmResultNoticeMark(0);
  }
  state_.Set(&CNetCheckBox::StOpen);
}

void CNetCheckBox::StOpen() {
  // A box that could not open is closing already.
  if (!box_->WindowFullyOpen() && !box_->IsClosing() && box_->BoxTask()) return;
  state_.Set(&CNetCheckBox::StWait);
}

void CNetCheckBox::StWait() {
  if (!(flags_ & kNoWait) && !pressedConfirmOrCancel()) return;
  box_->Close();
  state_.Set(&CNetCheckBox::StClose);
}

void CNetCheckBox::StClose() {
  // The closing box still has its task; releasing it has to wait until that is gone.
  if (box_->BoxTask()) return;
  if (!gmResultOnlineCoop() && gmResultNoticeDue() == 0 && !(flags_ & kNoWait)) {
    state_.Set(&CNetCheckBox::StShow);
    return;
  }
  // Ready falls here but busy stays up until StRelease, so Start is refused while the old box is
  // being released.
  flags_ &= ~kReady;
  box_->Release();
  state_.Set(&CNetCheckBox::StRelease);
}

void CNetCheckBox::StRelease() {
  // The box is destroyed only after it reports its release complete; clearing busy afterwards
  // makes the notice startable again.
  if (!box_->IsReleased()) return;
  box_.reset();
  flags_ &= ~(kBusy | kShown | kNoWait);
  state_.Set(nullptr);
}

// --- the screen ------------------------------------------------------------------------

CClearDemo::CClearDemo() : CDemoScreen(&kKind) { gNoticeBits = 0; }

CClearDemo::~CClearDemo() = default;

void CClearDemo::Release() {
  if (IsReady()) Cancel();
}

void CClearDemo::StartMode(int32_t mode) {
  if (flags_ & kGmDemoStarted) return;
  // Cleared before Start so that a mode from an earlier run does not carry over, and set again
  // only if Start really raised the started bit.
  flags_ &= ~kMode1;
  Start();
  if (mode == 1 && (flags_ & kGmDemoStarted)) flags_ |= kMode1;
}

void CClearDemo::UpdateLayouts() {
  // The casts give the list one element type. Pointers are null for panels that were not chosen.
  for (CPanel* p : {main_, tally_, static_cast<CPanel*>(prompt_), static_cast<CPanel*>(retry_)}) {
    if (p) p->Update();
  }
  notice_.Update();
}

void CClearDemo::DrawLayouts() {
  // Other layout drawing shares these globals, so both are saved here and restored before the
  // deferred pass.
  const int32_t savedMode = dmLayoutCommandMode;
  const uint32_t savedKey = dmLayoutCommandKey;
  dmLayoutCommandMode = 1;
  dmLayoutCommandKey = kGmDeferredLayoutKey;
  for (CPanel* p : {main_, tally_, static_cast<CPanel*>(prompt_), static_cast<CPanel*>(retry_)}) {
    if (p) p->Draw();
  }
  notice_.Draw();
  dmLayoutSortDrawList();
  dmLayoutSubmit();
  // The list has just been submitted; an uncleared count would leave its entries in place for the
  // next submit.
  dmLayoutDrawCount = 0;
  dmLayoutCommandMode = savedMode;
  dmLayoutCommandKey = savedKey;
  gmDeferred2DPass(this);
  gmDeferredExecKeyArgs(kGmDeferredPassPriority, kGmDeferredBoxKey, 0, 0, 0, 0, 0);
}

}  // namespace gm::clear_demo
