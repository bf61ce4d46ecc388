/*
 * Runs the layout version of the pause menu as a chain of tasks: one reads the nine files in turn,
 * one waits for the texture lists built from them, one shows the menu, and one waits for the lists
 * to be released. The state word decides which entry point may act, and the pointer beside it
 * holds the task now running. While the menu is open, each frame advances a step machine over a
 * view struct and then draws from that struct. The finishing step copies the result to the shared
 * globals, where it outlives the menu.
 */
#include "game/manager/base/gmPadBits.h"
#include "game/manager/screens/gmPauseMenu.h"

#include <algorithm>
#include <new>
#include <string>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "framework/kyInput.h"
#include "framework/kyPad.h"
#include "framework/kyTrace.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/screens/gmPause.h"
#include "shell/gsSysSettings.h"
#include "shell/gsUser.h"
#include "ui/dmDeferred.h"
#include "ui/dmFrame.h"
#include "ui/dmLayout.h"
#include "ui/dmTexHolder.h"
#include "ui/erFileObject.h"
#include "ui/erLayoutObject.h"

using er::script::CFileObject;
using er::script::CLayoutObject;
using er::script::CTexListObject;

namespace {

constexpr int32_t kTexLists = 5;
// The buffers the five texture lists are built from.
constexpr int32_t kTexSlots[kTexLists] = {1, 3, 5, 7, 8};

// Element -> layout file slot and clip (pad play).
constexpr int32_t kElementClips[kGmPauseMenuElements] = {0, 1, 2,  1,  2, 1, 2, 1, 2, 1, 2, 1, 2, 5,  0,  1, 4, 5,
                                                         6, 7, 8,  9,  11, 0, 0, 0, 1, 2, 3, 4, 5, 14, 15, 8, 9};
// Even slots 0, 2, 4 and 6 hold layouts, and halving the slot gives the texture list that goes
// with it. Element 15, say, is in slot 2 and uses list 1, built from slot 3. The fifth list, from
// slot 8, belongs to no element; drawMenu takes it for the window frame.
int32_t elementSlot(int32_t e) {
  if (e < 14) return 0;
  if (e < 23) return 2;
  if (e < 25) return 4;
  return 6;
}

constexpr int32_t kOpenFrames = 24;
constexpr int32_t kFlashFrames = 12;
constexpr int32_t kCloseFrames = 24;
constexpr int32_t kConfirmFrames = 8;

struct PauseMenuGlobals {
  int32_t state = kGmPauseMenuEmpty;
  GS_TASK_HEAD* task = nullptr;  // Load, Build, Flush or Execute
  int32_t result = kGmPauseNoResult;
  int32_t loadSlot = 0;  // the file in flight
  CFileObject files[kGmPauseMenuFiles];
  CTexListObject lists[kTexLists];
  DM_TEX_HOLDER views[kTexLists];
};

// Built once and never destroyed: the menu lives as long as the program.
PauseMenuGlobals& pm() {
  alignas(PauseMenuGlobals) static unsigned char storage[sizeof(PauseMenuGlobals)];
  static PauseMenuGlobals* g = new (storage) PauseMenuGlobals();
  return *g;
}

// The Execute task's work (one menu at a time).
struct ExecWork {
  GM_PAUSE_MENU_VIEW view{};
  CLayoutObject clips[kGmPauseMenuElements];
  GS_SND_CUE* cue = nullptr;
  bool decided = false;
};
ExecWork* gExec = nullptr;

void pmTaskEnd() {
  if (GS_TASK_HEAD* t = pm().task) {
    pm().task = nullptr;
    kyTaskEnd(t->task);
  }
}

GS_TASK_HEAD* pmTaskCreate(const char* name, GS_TASK_FUNC main, GS_TASK_FUNC destroy, uint16_t priority) {
  GS_TASK_HEAD* head = gsTaskCreate(name, 0, main, destroy, kGsTaskNoPause, 0xFFFF, priority, 0);
  pm().task = head;
  return head;
}

// Clears the pointer only if it still names this task: the destroy callback of an old task must
// not wipe out the entry of one created after it.
void forgetTask(GS_TASK_HEAD* head) {
  if (pm().task == head) pm().task = nullptr;
}

// --- loading ----------------------------------------------------------------------

void loadRequest(int32_t slot) {
  pm().loadSlot = slot;
  pm().files[slot].Open(gmPauseMenuPath(slot), 0);
}

// Polls the one file in flight and requests the next when it has settled, so the files are read
// strictly one after another. After slot 8 the state becomes loaded and the task ends itself.
void loadMain(GS_TASK_HEAD* head) {
  CFileObject& f = pm().files[pm().loadSlot];
  // A file that cannot be read leaves its slot empty; the load goes on.
  if (!f.IsReady() && !f.IsFailed()) return;
  if (pm().loadSlot + 1 < kGmPauseMenuFiles) {
    loadRequest(pm().loadSlot + 1);
    return;
  }
  pm().state = kGmPauseMenuLoaded;
  forgetTask(head);
  kyTaskEnd(head->task);
}

// --- building and flushing --------------------------------------------------------

bool listSettled(int32_t i) { return pm().lists[i].IsReady() || pm().lists[i].IsReleased(); }

// Waits until no list is still loading, then fills the views. A list that Build skipped is still
// released and so passes the wait; createClips then gives its elements no texture holder.
void buildMain(GS_TASK_HEAD* head) {
  for (int32_t i = 0; i < kTexLists; ++i) {
    if (!listSettled(i)) return;
  }
  for (int32_t i = 0; i < kTexLists; ++i) {
    dmTexHolderInit(&pm().views[i]);
    pm().views[i].list.texList = pm().lists[i].TexList();
    pm().views[i].list.job = -1;
    if (pm().lists[i].IsReady()) pm().views[i].state = kDmTexLoaded;
  }
  pm().state = kGmPauseMenuBuilt;
  forgetTask(head);
  kyTaskEnd(head->task);
}

// The views carry pointers taken from the lists, so they are reset only once every list reports
// its release. The state returns to loaded, not empty: the files stay in memory for the next
// Build.
void flushMain(GS_TASK_HEAD* head) {
  for (const CTexListObject& l : pm().lists) {
    if (!l.IsReleased()) return;
  }
  for (DM_TEX_HOLDER& v : pm().views) dmTexHolderInit(&v);
  pm().state = kGmPauseMenuLoaded;
  forgetTask(head);
  kyTaskEnd(head->task);
}

// --- the open menu ----------------------------------------------------------------

void cue(const char* name) {
  if (gExec && gExec->cue) gsSndPlayCue(gExec->cue, name, 0);
}

// Starts a step at frame -1 because runStep increments before it switches; the step's first run
// therefore sees frame 0.
void setStep(int32_t step) {
  gExec->view.step = step;
  gExec->view.frame = -1;
}

bool secondEnding() { return gmPauseEndChoice() == kGmPauseEndB; }

void createClips() {
  for (int32_t e = 0; e < kGmPauseMenuElements; ++e) {
    CLayoutObject& l = gExec->clips[e];
    l.Release();
    const auto* file = static_cast<const DM_LAYOUT_FILE*>(pm().files[elementSlot(e)].Data());
    if (!file) continue;  // its layout did not arrive: the element stays empty
    l.file = file;
    l.clip = gmPauseMenuClipOf(e);
    l.flags = 0;
    const int32_t list = elementSlot(e) / 2;
    l.holder = pm().lists[list].IsReady() ? &pm().views[list] : nullptr;
    l.startTime = 0.0f;
    l.Restart();
  }
}

// Moves the cursor first and tests decide afterwards, so a direction and decide pressed in one
// frame choose the row just reached. A repeating direction stops at row 0 or 4; wrapping takes a
// fresh press.
void stepChoice() {
  GM_PAUSE_MENU_VIEW& v = gExec->view;
  const uint16_t pressed = gmPadPressed(gsMainPadIndex);
  const uint16_t moved = pressed | gmPadRepeat(gsMainPadIndex);
  if (moved & gsButtonUp) {
    if (v.cursor > 0) {
      --v.cursor;
      cue("Cursol");
    } else if (pressed & gsButtonUp) {
      v.cursor = 4;
      cue("Cursol");
    }
  } else if (moved & gsButtonDown) {
    if (v.cursor < 4) {
      ++v.cursor;
      cue("Cursol");
    } else if (pressed & gsButtonDown) {
      v.cursor = 0;
      cue("Cursol");
    }
  }
  if (pressed & gsButtonDecide) {
    static const int32_t kResults[4] = {kGmPauseContinue, kGmPauseRetry, kGmPauseHelp, kGmPauseRanking};
    // The fifth row's result comes from the flag stored at opening, the same one that picked its
    // label, so the two agree even if gmPauseEndChoice would by now answer differently.
    v.result = v.cursor < 4 ? kResults[v.cursor] : (v.secondEnding ? kGmPauseEndB : kGmPauseEndA);
    cue("Ok");
    setStep(kGmPmStepFlash);
  } else if (pressed & gmPauseCloseButtons()) {
    v.result = kGmPauseContinue;
    cue("Cancel");
    setStep(kGmPmStepClosing);
  }
}

// Left moves to yes (0), right to no (1), without wrapping. No and cancel both replace the result
// by kGmPauseNoResult, which makes the menu reopen after the window has shrunk; yes leaves the
// choice in question as it is.
void stepConfirm() {
  GM_PAUSE_MENU_VIEW& v = gExec->view;
  const uint16_t pressed = gmPadPressed(gsMainPadIndex);
  if (gExec->decided) {
    // The answer blinks for 12 frames, then the window shrinks.
    if (v.frame >= kFlashFrames - 1) setStep(kGmPmStepConfirmClose);
    return;
  }
  if ((pressed & gsButtonLeft) && v.selection != 0) {
    v.selection = 0;
    cue("Cursol");
  } else if ((pressed & gsButtonRight) && v.selection != 1) {
    v.selection = 1;
    cue("Cursol");
  }
  if (pressed & gsButtonDecide) {
    gmPauseTraceAnswer(v.selection == 0);
    if (v.selection == 1) v.result = kGmPauseNoResult;
    cue("Ok");
    gExec->decided = true;
    v.frame = -1;  // the blink counts from here
  } else if (pressed & gsButtonCancel) {
    gmPauseTraceAnswer(false);
    v.result = kGmPauseNoResult;
    cue("Cancel");
    setStep(kGmPmStepConfirmClose);
  }
}

void runStep() {
  GM_PAUSE_MENU_VIEW& v = gExec->view;
  ++v.frame;
  switch (v.step) {
    case kGmPmStepCreate:
      createClips();
      setStep(kGmPmStepOpening);
      break;
    case kGmPmStepOpening:
      v.progress = static_cast<float>(v.frame) / kOpenFrames;
      if (v.frame >= kOpenFrames - 1) {
        kyTrace("pause menu takes input");
        setStep(kGmPmStepChoice);
      }
      break;
    case kGmPmStepChoice:
      v.progress = 1.0f;
      stepChoice();
      break;
    case kGmPmStepFlash:
      if (v.frame >= kFlashFrames - 1) setStep(kGmPmStepClosing);
      break;
    case kGmPmStepClosing:
      v.progress = 1.0f - static_cast<float>(v.frame) / kCloseFrames;
      if (v.frame < kCloseFrames - 1) break;
      v.progress = 0.0f;
      // The value is both the flag that a question is open and the element that shows it: 20 for
      // retry, 21 and 22 for the two endings. Zero means the result needs no question and the menu
      // finishes.
      v.confirm = v.result == kGmPauseRetry ? 20 : v.result == kGmPauseEndA ? 21 : v.result == kGmPauseEndB ? 22 : 0;
      if (v.confirm) {
        v.selection = 1;
        gExec->decided = false;
        gmPauseTraceQuestion(v.result);
        setStep(kGmPmStepConfirmOpen);
      } else {
        setStep(kGmPmStepFinish);
      }
      break;
    case kGmPmStepConfirmOpen:
      v.progress = static_cast<float>(v.frame + 1) / kConfirmFrames;
      if (v.frame >= kConfirmFrames - 1) setStep(kGmPmStepConfirm);
      break;
    case kGmPmStepConfirm:
      v.progress = 1.0f;
      stepConfirm();
      break;
    case kGmPmStepConfirmClose:
      v.progress = 1.0f - static_cast<float>(v.frame + 1) / kConfirmFrames;
      if (v.frame < kConfirmFrames - 1) break;
      v.confirm = 0;
      // Results below 7 are real choices and finish the menu. kGmPauseNoResult (8) marks a refused
      // question, so the rows slide in again with the cursor on the first.
      if (v.result < 7) {
        setStep(kGmPmStepFinish);
      } else {
        v.cursor = 0;
        setStep(kGmPmStepOpening);
      }
      break;
    case kGmPmStepFinish:
      pm().result = v.result;
      setStep(kGmPmStepNone);
      break;
    default:
      break;
  }
}

// Collects one element at a place with an alpha.
void drawElement(int32_t e, float x, float y, float alpha) {
  CLayoutObject& l = gExec->clips[e];
  if (!l.IsReady()) return;
  l.offsetX = x;
  l.offsetY = y;
  const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0.0f, 255.0f));
  l.mulColour = 0xFFFFFF00u | a;
  l.Update();
  l.Draw();
}

void drawMenu() {
  const GM_PAUSE_MENU_VIEW& v = gExec->view;
  const uint16_t savedPriority = dmLayoutDrawPriority;
  dmLayoutDrawPriority = kGmPauseMenuDrawPriority;
  if (v.step >= kGmPmStepOpening && v.step <= kGmPmStepClosing) {
    const GM_PAUSE_PLACE panel = gmPauseMenuPanelPlace(v.progress);
    drawElement(13, panel.x, panel.y, panel.alpha);
    for (int32_t i = 0; i < 5; ++i) {
      const GM_PAUSE_PLACE p = gmPauseMenuItemPlace(i, v.progress);
      if (!p.shown) continue;
      bool chosen = i == v.cursor;
      // Testing the frame against 4 makes the row blink: frames 0 to 3 show it plain, 4 to 7 lit,
      // 8 to 10 plain. On frame 11 the step has already changed to closing, where the row is lit.
      if (v.step == kGmPmStepFlash) chosen = chosen && (v.frame & 4);
      drawElement(1 + 2 * i + (chosen ? 1 : 0), p.x, p.y, 255.0f);
      drawElement(25 + 2 * i + (chosen ? 1 : 0), p.x, p.y, 255.0f);
    }
  }
  if (v.confirm) {
    float w = 0, h = 0;
    gmPauseMenuWindowSize(v.progress, &w, &h);
    QX_TEXLIST* frame = pm().lists[4].TexList();
    if (frame) {
      // The call runs later, so it takes the list pointer and the size by value. At full size, 430
      // x 196, the window's corner is at 265, 262.
      dmDeferredCallPushTask(kGmPauseMenuDrawPriority,
                             [frame, w, h] { dmFrameDrawTiled(frame, 0, 480.0f - w / 2, 360.0f - h / 2, w, h); });
    }
    if (v.step == kGmPmStepConfirm) {
      const int32_t hint = kyInputIsKeyboard() ? 24 : 23;
      drawElement(hint, gmPauseMenuHintX(gsLanguage), 260.0f, 255.0f);
      drawElement(v.confirm, 480.0f, 288.0f, 255.0f);
      drawElement(v.selection == 0 ? 17 : 16, 420.0f, 426.0f, 255.0f);
      drawElement(v.selection == 1 ? 19 : 18, 540.0f, 426.0f, 255.0f);
    }
  }
  dmLayoutSortDrawList();
  dmLayoutSubmit();
  dmLayoutDrawCount = 0;
  dmLayoutDrawPriority = savedPriority;
}

// Steps before drawing, so a change of step shows in the same frame. After the last step it ends
// the task without drawing and leaves the cleanup to execDestroy.
void execMain(GS_TASK_HEAD* head) {
  if (!gExec) return;
  runStep();
  if (gExec->view.step == kGmPmStepNone) {
    forgetTask(head);
    kyTaskEnd(head->task);
    return;
  }
  drawMenu();
}

// Cleans up an open menu whether it finished, was closed or got no task; in that last case head is
// null. It returns the state to built, so Execute can run again, and leaves the shared result
// alone.
void execDestroy(GS_TASK_HEAD* head) {
  forgetTask(head);
  if (!gExec) return;
  if (gExec->cue) gsSndCueFree(gExec->cue);
  for (CLayoutObject& l : gExec->clips) l.Release();
  delete gExec;
  gExec = nullptr;
  pm().state = kGmPauseMenuBuilt;
}

}  // namespace

// Slots 3 and 7 depend on the language; with gsLanguage 2, slot 7 gives
// G_COM/MENU/G_KV1_PAUSE_P_FR.KYB. Their text lives in a static string per slot, so the pointer
// holds until the next call for that slot. A language outside 0 to 5 gives null.
const char* gmPauseMenuPath(int32_t slot) {
  static const char* const kLang[6] = {"JP", "US", "FR", "IT", "GE", "SP"};
  static std::string paths[kGmPauseMenuFiles];
  const char* lang = gsLanguage >= 0 && gsLanguage < 6 ? kLang[gsLanguage] : nullptr;
  switch (slot) {
    case 0: return "G_COM/MENU/G_KV1_PAUSE.KYA";
    case 1: return "G_COM/MENU/G_KV1_PAUSE.KYB";
    case 2: return "G_COM/MENU/G_KV1_PAUSE_L.KYA";
    case 4: return "G_COM/MENU/G_KV1_PAUSE_P.KYA";
    case 5: return "G_COM/MENU/G_KV1_PAUSE_P.KYB";
    case 6: return "G_COM/MENU/G_KV1_PAUSE_P_L.KYA";
    case 8: return "G_COM/MENU/G_KV1_PAUSE_WIN.KYB";
    case 3:
    case 7:
      if (!lang) return nullptr;
      paths[slot] = std::string(slot == 3 ? "G_COM/MENU/G_KV1_PAUSE_" : "G_COM/MENU/G_KV1_PAUSE_P_") + lang + ".KYB";
      return paths[slot].c_str();
    default: return nullptr;
  }
}

void* gmPauseMenuFile(int32_t slot) {
  return slot >= 0 && slot < kGmPauseMenuFiles ? pm().files[slot].Data() : nullptr;
}

namespace gmPauseMenu {

void Load() {
  if (pm().state != kGmPauseMenuEmpty) return;
  pm().state = kGmPauseMenuLoading;
  for (CFileObject& f : pm().files) f.Release();
  loadRequest(0);
  pmTaskCreate("gmPauseMenu::Load", loadMain, [](GS_TASK_HEAD* h) { forgetTask(h); }, 0);
}

void Build() {
  if (!gmStageIsCampaign()) return;
  if (pm().state != kGmPauseMenuLoaded && pm().state != kGmPauseMenuFlushing) return;
  pmTaskEnd();  // a flush in flight is overtaken
  pm().state = kGmPauseMenuBuilding;
  for (int32_t i = 0; i < kTexLists; ++i) {
    const auto* archive = static_cast<const KY_ARCHIVE*>(pm().files[kTexSlots[i]].Data());
    // No data, or no bundle in it: that list counts as built.
    if (!archive || !pm().lists[i].IsReleased()) continue;
    if (!kyArchiveFindExt(archive, "txb", nullptr, nullptr) && !kyArchiveFindExt(archive, "TXB", nullptr, nullptr))
      continue;
    pm().lists[i].SetArchive(archive);
    pm().lists[i].Load();
  }
  pmTaskCreate("gmPauseMenu::Build", buildMain, [](GS_TASK_HEAD* h) { forgetTask(h); }, 0);
}

// An open menu is closed first, since its clips point to the views of the lists about to be
// released.
void Flush() {
  if (pm().state != kGmPauseMenuBuilt && pm().state != kGmPauseMenuOpen) return;
  if (pm().state == kGmPauseMenuOpen && gmStageIsCampaign()) gmPauseMenuClose();
  if (!gmStageIsCampaign()) return;
  pm().state = kGmPauseMenuFlushing;
  for (CTexListObject& l : pm().lists) l.Release();
  pmTaskCreate("gmPauseMenu::Flush", flushMain, [](GS_TASK_HEAD* h) { forgetTask(h); }, 0);
}

// Fills the view before the task exists, since execMain works from it on its first run. The shared
// result is reset here, so it reads kGmPauseNoResult until this menu finishes or is closed.
void Execute(uint16_t priority) {
  if (pm().state != kGmPauseMenuBuilt && pm().state != kGmPauseMenuOpen) return;
  if (gExec) return;  // one menu at a time
  pm().state = kGmPauseMenuOpen;
  pm().result = kGmPauseNoResult;
  gExec = new ExecWork();
  gExec->view.result = kGmPauseNoResult;
  gExec->view.secondEnding = secondEnding();
  gExec->view.step = kGmPmStepCreate;
  gExec->view.frame = -1;
  gExec->cue = gsSndCueAlloc();
  if (!pmTaskCreate("gmPauseMenu::Execute", execMain, execDestroy, priority)) {
    execDestroy(nullptr);
    return;
  }
  cue("Pause");
}

}  // namespace gmPauseMenu

// Does nothing from building to flushing (2 to 5), as the texture lists are made from the data
// these files hold. A load in flight is ended.
void gmPauseMenuFree() {
  const int32_t s = pm().state;
  if (s >= kGmPauseMenuBuilding && s <= kGmPauseMenuFlushing) return;
  pmTaskEnd();
  for (CFileObject& f : pm().files) f.Release();
  pm().state = kGmPauseMenuEmpty;
}

// Sets the result itself, because ending the task skips the finish step that would have stored
// one.
void gmPauseMenuClose() {
  if (pm().state != kGmPauseMenuOpen || !gExec) return;
  pmTaskEnd();
  pm().result = kGmPauseContinue;
}

int32_t gmPauseMenuState() { return pm().state; }
int32_t gmPauseMenuResult() { return pm().result; }

int32_t gmPauseEndChoice() {
  const bool coop = gmCampaignValue[1] >= 0 && !gmIsOnlinePlay();
  return coop || gsUserIsStageOpen(1, gsMainPadIndex) ? kGmPauseEndA : kGmPauseEndB;
}

// Outside campaign stages Build does nothing, so this answers 1 at once; a caller waiting for 1
// would otherwise wait for a build that was not started.
int gmPauseMenuIsBuilt() {
  if (!gmStageIsCampaign()) return 1;
  return pm().state == kGmPauseMenuBuilt || pm().state == kGmPauseMenuOpen ? 1 : 0;
}

int gmPauseMenuIsIdle() {
  if (!gmStageIsCampaign()) return 1;
  return pm().state >= kGmPauseMenuBuilding && pm().state <= kGmPauseMenuFlushing ? 0 : 1;
}

void gmPauseMenuWordsClear() {
  pm().result = kGmPauseNoResult;
  pm().loadSlot = 0;
}

const GM_PAUSE_MENU_VIEW* gmPauseMenuView() { return gExec ? &gExec->view : nullptr; }

// Returns the table's clip with a few exceptions: the hints switch with the input device, the
// fifth row's labels with the ending on offer, and the retry question with the stage (clip 8 for
// stages 18 to 24, clip 10 elsewhere).
int32_t gmPauseMenuClipOf(int32_t e) {
  if (e < 0 || e >= kGmPauseMenuElements) return -1;
  if ((e == 23 || e == 24) && kyInputIsKeyboard()) return 1;
  if ((e == 33 || e == 34) && gExec && gExec->view.secondEnding) return e == 33 ? 12 : 13;
  if (e == 20 && (gmStageNo < 18 || gmStageNo > 24)) return 10;
  return kElementClips[e];
}

// The panel fades in over the second half of the progress: 0.5 gives alpha 0, 0.75 gives 127.5 and
// 1 gives 255.
GM_PAUSE_PLACE gmPauseMenuPanelPlace(float progress) {
  const float alpha = std::clamp((progress - 0.5f) * 2.0f * 255.0f, 0.0f, 255.0f);
  return {480.0f, 392.0f, alpha, progress > 0.5f};
}

// Each row starts 0.1 of the progress after the one above and slides up 720 over the next 0.5,
// slowing as it arrives. Item 2 at progress 0.45 has t = 0.5 and ease = 0.75, so y = 366 + 180 =
// 546. Closing runs the same path backwards, last row first.
GM_PAUSE_PLACE gmPauseMenuItemPlace(int32_t item, float progress) {
  const float start = 0.1f * static_cast<float>(item);
  const float y = 264.0f + 51.0f * static_cast<float>(item);
  if (progress < start) return {480.0f, y + 720.0f, 255.0f, false};
  const float t = std::min((progress - start) * 2.0f, 1.0f);
  const float ease = 1.0f - (1.0f - t) * (1.0f - t);
  return {480.0f, y + 720.0f * (1.0f - ease), 255.0f, true};
}

void gmPauseMenuWindowSize(float progress, float* width, float* height) {
  *width = 430.0f * progress;
  *height = 196.0f * progress;
}

// A wider hint starts further left: language 0 gives 711 - 74 = 637. An unknown language subtracts
// nothing.
float gmPauseMenuHintX(int32_t language) {
  static const float kWidths[6] = {74, 90, 106, 114, 108, 92};
  return 711.0f - (language >= 0 && language < 6 ? kWidths[language] : 0.0f);
}

GM_STAGE_CLIENT gmPauseMenuStageClient() {
  GM_STAGE_CLIENT c{};
  c.start = gmPauseMenu::Build;
  c.ready = gmPauseMenuIsBuilt;
  c.release = gmPauseMenu::Flush;
  c.released = gmPauseMenuIsIdle;
  return c;
}
