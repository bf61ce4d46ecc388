/*
 * Builds and tears down a stage, and loads and releases the boss rows' models. gmGameStart fills
 * gmMainState, makes the object system, resource table and effect targets, then hands over to a
 * load wait, or to a rebuild wait when the files are still loaded; gmGameTeardown ends the tasks
 * and marks the objects. A boss row goes through gmLoadBbm and gmReleaseBbm, each driving a task
 * that polls, while the gmMainStatus bits, bbmRow and gBbmHeld record what is loaded or in
 * progress.
 */
#include "game/manager/flow/gmGameFlow.h"

#include <algorithm>
#include <cstring>

#include "framework/gsTask.h"
#include "framework/kyRand.h"
#include "framework/kyScreen.h"
#include "framework/kyStreak.h"
#include "framework/kyTrace.h"
#include "framework/kyTrail.h"
#include "game/manager/scenery/gmDeco.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/scenery/gmLight.h"
#include "game/manager/flow/gmLoadWait.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/demos/gmOver.h"
#include "game/manager/screens/gmPause.h"
#include "game/manager/screens/gmPauseMenu.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/scenery/gmMap.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmEvtMgr.h"
#include "game/manager/flow/gmStageStart.h"
#include "game/manager/effects/gmStageTargets.h"
#include "game/manager/screens/gmStartMsg.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageSetup.h"
#include "game/objects/gmStageRes.h"
#include "platform/plCallLog.h"
#include "shell/gsSeq.h"
#include "shell/gsSysRecord.h"
#include "ui/dmFixLoad.h"

namespace {

constexpr float kViewScale = 0.2997259497642517f;
constexpr int32_t kGameResSlots = 2287;
constexpr uint16_t kGameObjPriority = 0xEFFB;
constexpr uint8_t kGameObjGroup = 4;

// The draw-key order of the two stage kinds.
constexpr GM_DRAW_KEY_ROW kKeysCampaign[] = {{1, 0},  {2, 0},  {3, 1}, {5, 1}, {13, 1}, {14, 1}, {0, 1},
                                             {9, 1},  {4, 1},  {8, 1}, {7, 1}, {15, 1}, {11, 1}, {6, 1}};
constexpr GM_DRAW_KEY_ROW kKeysZone[] = {
    {36, 0}, {24, 0}, {25, 1}, {26, 1}, {27, 0}, {28, 1}, {29, 1}, {31, 0}, {32, 1}, {33, 1}, {35, 1},
    {44, 1}, {39, 1}, {45, 1}, {40, 0}, {41, 1}, {42, 1}, {43, 1}, {1, 0},  {2, 1},  {3, 1},  {5, 1},
    {13, 1}, {14, 1}, {37, 1}, {0, 1},  {38, 1}, {7, 1},  {9, 1},  {4, 1},  {8, 1},  {15, 1}, {34, 1},
    {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {30, 1}, {10, 1}, {11, 1}, {12, 1}, {6, 1},  {46, 1}};
static_assert(sizeof kKeysZone / sizeof kKeysZone[0] == 44);

struct GM_BBM_WORK {
  int32_t row;
  int32_t done;
};

GS_TASK_HEAD* gLoadBbm = nullptr;
GS_TASK_HEAD* gReleaseBbm = nullptr;
GS_TASK_HEAD* gEffServer = nullptr;
bool gPartnerCtrlMade = false;
// The boss row whose models are loaded. A restart after a miss forgets the
// current row but keeps the stage's files, the row's models among them: the
// rebuilt stage takes the row over instead of loading it a second time, and
// the stage's end gives it back.
int32_t gBbmHeld = -1;

// Takes the handle by reference and nulls it at once, so a caller can store a new task in it
// straight away; a null handle is fine.
void flowTaskEnd(GS_TASK_HEAD*& head) {
  if (head) kyTaskEnd(head->task);
  head = nullptr;
}

bool bbmRowValid(int32_t row) {
  return row >= 0 && row <= 4;
}

// Moves bits 13, 14 and 15 of gmGameFlags down to bits 0, 1 and 2: flags of 0xA000 give 5.
uint32_t moveBitsOfFlags() {
  return ((gmGameFlags >> 13) & 1u) | (((gmGameFlags >> 14) & 1u) << 1) | (((gmGameFlags >> 15) & 1u) << 2);
}

void mainStateContinue() {
  gmMainState.rings = 0;
  gmMainState.defeatChain[0] = gmMainState.defeatChain[1] = 0;
  // Past a continue point the move bits already in the record are kept; from the start they are
  // taken from the flags again.
  if (gmMainState.continuePoint == 0) gmMainState.moveBits = moveBitsOfFlags();
}

void mainStateNew() {
  // Clears the whole record, task handles such as thirdTask among them, so it has to run before
  // the stage's tasks are made.
  gmMainState = GM_MAIN_STATE{};
  gmMainState.lives = std::max(gmStartLives, 0);
  gmMainState.moveBits = moveBitsOfFlags();
  // The cleared record holds 0, which is a valid row: gmLoadBbm(0) would take it as loaded and
  // return.
  gmMainState.bbmRow = -1;
  gmRandSeed = static_cast<uint32_t>(static_cast<int32_t>(static_cast<float>(kyRand()) / 32768.0f * 32767.0f));
}

void objectSystemCreate() {
  const bool campaign = gmStageIsCampaign(gmStageNo);
  int16_t w = 0, h = 0;
  gmGameViewSize(campaign, (gmGameFlags & kGmGfWide) != 0, &w, &h);
  const float height = campaign || !(gmGameFlags & kGmGfWide) ? gsSysRecord.viewHeight : gsSysRecord.height2;
  gmObjSysCreate(w, h, kGameObjGroup, kGameObjPriority, height, height);
  // Fixed whatever the screen: these are the sizes gmGameViewSize gives for a 1280 x 720 pair.
  gmObjSys.viewW = campaign ? 383 : 574;
  gmObjSys.viewH = campaign ? 215 : 322;
}

void partnerCtrlPrepare() {
  const GM_GAME_HOOKS& g = gmGameHooks();
  if (!gPartnerCtrlMade) {
    gPartnerCtrlMade = true;
    if (g.partnerCtrlReset) g.partnerCtrlReset();
  } else if (!gmPartnerCtrlIsIdle()) {
    if (g.partnerCtrlReset) g.partnerCtrlReset();
  }
  if (g.partnerCtrlActivate) g.partnerCtrlActivate();
}

void drawKeysWrite() {
  const GM_DRAW_KEY_ROW* rows = nullptr;
  const int n = gmDrawKeyRows(gmStageIsCampaign(gmStageNo), &rows);
  // Every slot is written. After a zone's 44 rows a campaign stage fills only 14, and the slots
  // behind them would otherwise keep the zone's keys.
  for (int i = 0; i < kGmDrawKeyOrderMax; ++i) {
    if (i < n) {
      gmDrawKeyOrderSet(i, rows[i].key, rows[i].flush);
    } else {
      gmDrawKeyOrderSet(i, -1, 0);
    }
  }
}

// --- boss model sets ---

void bbmDestroy(GS_TASK_HEAD* head) {
  // A handle is cleared only when it still names this task: gmReleaseBbm may already have stored
  // the successor of the task it ended.
  if (gLoadBbm == head) gLoadBbm = nullptr;
  if (gReleaseBbm == head) gReleaseBbm = nullptr;
}

void loadBbmBuilt(GS_TASK_HEAD* head) {
  if (!gmBbmBuildPoll()) return;
  auto* w = static_cast<GM_BBM_WORK*>(head->extra);
  w->done = 1;
  gmMainStatus &= ~kGmStBbmLoading;
  gmMainState.bbmRow = w->row;
  gBbmHeld = w->row;
  kyTrace("boss row %d loaded", int(w->row));
  kyTaskEnd(head->task);
}

void loadBbmLoaded(GS_TASK_HEAD* head) {
  if (!gmLoadIsFinished()) return;
  gmLoadEnd();
  gmResRegisterEnemyModels();
  gmBossRowLoad(static_cast<GM_BBM_WORK*>(head->extra)->row);
  head->main = loadBbmBuilt;
}

void releaseBbmIdle(GS_TASK_HEAD*) {}

void releaseBbmStep(GS_TASK_HEAD* head) {
  // All three are called before the test so that each gets its turn every frame; a short-circuit
  // would hold the later ones back until the earlier were done.
  const int sets = gmModelSetRelease();
  const int bank0 = gmEffBossReleasePoll();
  const int bank1 = gmEffBankReleasePoll();
  if (!sets || !bank0 || !bank1) return;
  gmLoadBbFree();
  auto* w = static_cast<GM_BBM_WORK*>(head->extra);
  w->done = 1;
  gmMainStatus &= ~kGmStBbmReleasing;
  gmMainState.bbmRow = -1;
  kyTrace("boss row %d released", int(w->row));
  gBbmHeld = -1;
  // The task stays alive doing nothing until the next load, release or stage end ends it, so
  // gmReleaseBbmTask still returns it with done set.
  head->main = releaseBbmIdle;
}

// A boss task that found the task pool full: its row, -1 when none waits
// (0 the load, 1 the release). A boss waiting on a load that never came
// would wait for ever, so the task is asked for again once a block is free.
int32_t gBbmWaitRow[2] = {-1, -1};

void bbmAgain(void*, int32_t release);

void bbmWaitForget(int32_t release) {
  gBbmWaitRow[release] = -1;
  kyTaskAskAgainCancel(kyDefaultTaskManager, bbmAgain, nullptr, release);
}

void bbmTaskMake(int32_t release, int32_t row) {
  const char* name = release ? "GM_RELEASEBBM" : "GM_LOAD_BBM";
  GS_TASK_HEAD* head = gsTaskCreate(name, 5, release ? releaseBbmStep : loadBbmLoaded, bbmDestroy, kGsTaskNoPause,
                                    0xFFFF, 0x800, sizeof(GM_BBM_WORK));
  (release ? gReleaseBbm : gLoadBbm) = head;
  // The caller's status bit is set while the row waits here, and gmReleaseBbmWithStage reads the
  // row to know that work is outstanding.
  if (!head) {
    gBbmWaitRow[release] = row;
    kyTaskAskAgain(kyDefaultTaskManager, bbmAgain, nullptr, release, name);
    return;
  }
  *static_cast<GM_BBM_WORK*>(head->extra) = GM_BBM_WORK{row, 0};
  // On a retry the row is still stored; forgetting it stops a second task being made for it.
  bbmWaitForget(release);
}

void bbmAgain(void*, int32_t release) {
  const int32_t row = gBbmWaitRow[release];
  if (row >= 0) bbmTaskMake(release, row);
}

}  // namespace

// ---------------------------------------------------------------------------

// The view the object system is made with: the chosen screen pair scaled;
// the zones' half as large again (both through 16 bits, as the tables had it).
void gmGameViewSize(bool campaign, bool wide, int16_t* w, int16_t* h) {
  const float sw = wide ? gsSysRecord.width2 : gsSysRecord.viewWidth;
  const float sh = wide ? gsSysRecord.height2 : gsSysRecord.viewHeight;
  // The 16-bit cut comes before the zones' 1.5: 1280 x 720 gives 383.6 x 215.8, cut to 383 x 215
  // for a campaign stage, and from that 574.5 x 322.5, cut to 574 x 322, for a zone.
  const auto w16 = static_cast<int16_t>(sw * kViewScale);
  const auto h16 = static_cast<int16_t>(sh * kViewScale);
  if (campaign) {
    *w = w16;
    *h = h16;
    return;
  }
  *w = static_cast<int16_t>(static_cast<float>(w16) * 1.5f);
  *h = static_cast<int16_t>(static_cast<float>(h16) * 1.5f);
}

int gmDrawKeyRows(bool campaign, const GM_DRAW_KEY_ROW** rows) {
  if (campaign) {
    *rows = kKeysCampaign;
    return static_cast<int>(sizeof kKeysCampaign / sizeof kKeysCampaign[0]);
  }
  *rows = kKeysZone;
  return static_cast<int>(sizeof kKeysZone / sizeof kKeysZone[0]);
}

void gmScenesInstall() {
  gsSeqSetCreate(kGsSceneGame, [](void* args) { gmGameStart(args); });
  gsSeqSetCreate(kGsSceneSpecialEnter, [](void* args) { gmSpecialStagePick(args); });
}

GS_TASK_HEAD* gmEffServerTask() {
  return gEffServer;
}

bool gmPartnerCtrlIsIdle() {
  const auto idle = gmGameHooks().partnerCtrlIsIdle;
  return idle ? idle() != 0 : true;
}

void gmGameStart(void*) {
  plCallLog("gmGameStart");
  if (gmGameFlags & kGmGfContinue) {
    mainStateContinue();
  } else {
    mainStateNew();
  }
  gmMapSetLayerDepths();
  gmDepthLayersInit();
  objectSystemCreate();
  gmResTableCreate(kGameResSlots);
  gmLightModelFlags();
  gmCampaignFlag = gmStageIsCampaign(gmStageNo) ? 1 : 0;
  gEffServer = gmEffServerCreate(5);
  kyTrailReset();
  kyStreakReset();
  gmPfxSingletonsPrepare();
  partnerCtrlPrepare();
  gmMapSetFog();
  drawKeysWrite();
  gmPauseStateClear();
  // The kept files decide this, not the continue flag above: with them in memory only the stage is
  // rebuilt.
  if (gmGameFlags & kGmGfLoaded) {
    gmRebuildWaitCreate();
  } else {
    gmLoadWaitCreate();
  }
}

void gmGameTeardown() {
  plCallLog("gmGameTeardown");
  const GM_GAME_HOOKS& g = gmGameHooks();
  gmObjSys.sysFlags &= ~kGmSysStop;
  if (GS_TASK_HEAD* vib = gmPadVibTask()) kyTaskEnd(vib->task);
  gmMainTasksEnd();
  flowTaskEnd(gmMainState.thirdTask);
  kyTrailEndGroup(1);
  kyStreakClear();
  if (g.plyEffectTasksEnd) g.plyEffectTasksEnd();
  gmPfxTasksEnd();
  if (g.partnerCtrlEnd) g.partnerCtrlEnd();
  gmObjSys.sysFlags |= kGmSysKillPaused;
  gmObjSys.hookPre = nullptr;
  // The objects are only marked here, so next stays valid through the walk.
  for (GM_OBJ_WORK* obj = gmObjSys.objHead; obj; obj = obj->next) obj->flags |= kGmObjKill;
  gmCameraTaskEnd();
  gmObjSys.camIndex = -1;
  gmMapMainEnd();
  gmFixEnd();
  gmPauseKill();
  gmRingEnd();
  gmSoundRelease();
  gmMapFarEndTasks();
  gmDecoTeardown();
  gmWaterEnd();
  gmEvtMgrEnd();
  flowTaskEnd(gEffServer);
  gmOverEnd();
  gmStartMsgFinish();
  if (g.ssCourseRelease) g.ssCourseRelease();
  if (g.cutsceneTasksEnd) g.cutsceneTasksEnd();
  gmMainStatus &= ~(kGmStEndingCtrl | kGmStCutsceneCtrl);
  gmStartDemoCancel();
  gmResultCancel();
  if (g.scriptManagerRelease) g.scriptManagerRelease();
  if (g.netDelete) g.netDelete();
}

void gmGameAbortStage() {
  gmGameTeardown();
  // Keeps the resource table when the object system goes, since the restart uses the files that
  // stay loaded.
  gmObjSys.sysFlags |= kGmSysKeepResTable;
  gmUnloadObjWaitCreate();
}

void gmGameFlagsReset() {
  plCallLog("gmGameFlagsReset");
  // Clears bits 1 to 4, 8, 10, 12 and 16 to 18. Bits 13 to 15, the source of moveBits, stay.
  gmGameFlags &= ~0x0007151Eu;
  gmGameFlags |= kGmGfVibration;
  gmActResultRings = 0;
  gmActResultScore = 0;
  gmActResultTime = 0;
  gmNetQuitFlags[0] = gmNetQuitFlags[1] = 0;
  if (kyScreen.widescreen) gmGameFlags |= kGmGfWide;
}

GM_SS_RESULT gmSsResultTable[kGmSsResults] = {};
GM_STAGE_SOUND_SLOT gmStageSoundSlots[kGmStageSounds] = {};
float gmScriptSpeedFactor = 1.0f;

void gmGameFlagsRetryReset() {
  // Narrower than gmGameFlagsReset: bit 4 and bits 16 to 18 outlive a retry.
  gmGameFlags &= ~0x150Eu;
  // mainStateNew takes its lives from here, so a retry begins with those left.
  gmStartLives = gmMainState.lives;
  gmActResultRings = 0;
  gmActResultScore = 0;
  gmActResultTime = 0;
}

// Each step builds on the longer of the two chains: with 3 and 5, a step for player 0 gives 6 and
// 5, then one for player 1 gives 6 and 7. It stops at 9999.
void gmDefeatChainStep(int player) {
  if (player != 0 && player != 1) return;
  int32_t* chain = gmMainState.defeatChain;
  chain[player] = std::min(std::max(chain[player], chain[1 - player]) + 1, 9999);
}

void gmLoadBbm(int32_t row) {
  if (!bbmRowValid(row) || row == gmMainState.bbmRow) return;
  // With 2 held and no current row, asking for row 2 only makes it current. While a load or
  // release runs the held models may be incomplete, so the normal path is taken.
  if (row == gBbmHeld && !(gmMainStatus & (kGmStBbmLoading | kGmStBbmReleasing))) {
    gmMainState.bbmRow = row;
    kyTrace("boss row %d loaded (its models kept from the last try)", int(row));
    return;
  }
  if (gmMainState.bbmRow == -1 && !(gmMainStatus & kGmStBbmLoading)) {
    flowTaskEnd(gReleaseBbm);
    bbmWaitForget(1);
  }
  // The file load must be under way before the task exists, as loadBbmLoaded goes by
  // gmLoadIsFinished alone.
  gmLoadBbStart(row);
  bbmTaskMake(0, row);
  gmMainStatus |= kGmStBbmLoading;
}

void gmReleaseBbm(int32_t row) {
  if (!bbmRowValid(row)) return;
  // The row's release rows join the registry: rows other sets still build or
  // release stay and finish (forgetting them would leave their models built).
  gmBossRowRelease(row);
  // A release task kept idle from an earlier release (or one still running,
  // whose waits the new one takes over) goes first: one task at a time.
  flowTaskEnd(gReleaseBbm);
  bbmWaitForget(1);
  bbmTaskMake(1, row);
  gmMainStatus |= kGmStBbmReleasing;
}

// Polled until it returns true. With a row loaded, the first call starts its release and returns
// false, the calls while releaseBbmStep works return false, and the call after it finds no row
// left, ends the idle task and returns true.
bool gmReleaseBbmWithStage() {
  if (gLoadBbm || gBbmWaitRow[0] >= 0) return false;
  if (gmMainStatus & kGmStBbmReleasing) {
    if (gReleaseBbm || gBbmWaitRow[1] >= 0) return false;
    // The game's close ended the release: nothing is left to wait on.
    const int32_t ended = bbmRowValid(gmMainState.bbmRow) ? gmMainState.bbmRow : gBbmHeld;
    kyTrace("boss row %d released (with the stage)", int(ended));
    gmMainStatus &= ~kGmStBbmReleasing;
    gmMainState.bbmRow = -1;
    gBbmHeld = -1;
  }
  const int32_t row = bbmRowValid(gmMainState.bbmRow) ? gmMainState.bbmRow : gBbmHeld;
  if (bbmRowValid(row)) {
    gmReleaseBbm(row);
    return false;
  }
  // The release task kept idle goes with the stage: the next one starts clean.
  flowTaskEnd(gReleaseBbm);
  return true;
}

GS_TASK_HEAD* gmLoadBbmTask() {
  return gLoadBbm;
}

GS_TASK_HEAD* gmReleaseBbmTask() {
  return gReleaseBbm;
}

// The releasing bit in gmMainStatus is left set, and with both task and waiting row gone it tells
// gmReleaseBbmWithStage that the release was cut off.
void gmBbmTasksStop() {
  flowTaskEnd(gLoadBbm);
  flowTaskEnd(gReleaseBbm);
  bbmWaitForget(0);
  bbmWaitForget(1);
}

void gmSpecialStagePick(void*) {
  gmSpecialStageChoose();
  dmFixLoadStart();
}

// Coming from scene 4, 5 or 14 a stage from 18 to 24 is kept, so 20 stays 20 and 3 becomes 18;
// from elsewhere the hook picks, with 18 as the fallback.
void gmSpecialStageChoose() {
  const int from = gsSeqState.previousNo;
  if (from == 4 || from == 5 || from == 14) {
    if (gmStageNo < 18 || gmStageNo > 24) gmStageNo = 18;
  } else {
    const auto next = gmGameHooks().netNextSpecialStage;
    gmStageNo = static_cast<int16_t>(next ? next() : 18);
  }
}
