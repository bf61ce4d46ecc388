// The selection part: the OK button or the two rows of a message box, read
// from the decide, cancel, up and down buttons, with their layout and its
// per-language textures.
#include "framework/gsSnd.h"
#include "framework/kyArchive.h"
#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
#include "shell/aoPad.h"
#include "shell/gsSysSettings.h"
#include "ui/dmLayout.h"
#include "ui/dmMsgBoxParts.h"

// StateBuild loads this file first and a texture archive second; a failure of either leaves the
// part without both.
const char kDmMsgBoxLayoutFile[] = "DEMO/MSGBOX/D_MSG_BOX.KYA";
// Indexed by gsLanguage, so the order of the entries must follow the language numbers.
const char* const dmMsgBoxTexFiles[kDmMsgLanguageCount] = {
    "DEMO/MSGBOX/D_MSG_BOX_TEX_JA.KYB", "DEMO/MSGBOX/D_MSG_BOX_TEX_EN.KYB", "DEMO/MSGBOX/D_MSG_BOX_TEX_FR.KYB",
    "DEMO/MSGBOX/D_MSG_BOX_TEX_IT.KYB", "DEMO/MSGBOX/D_MSG_BOX_TEX_DE.KYB", "DEMO/MSGBOX/D_MSG_BOX_TEX_ES.KYB",
};

namespace {

// Objects of the layout.
enum : int32_t {
  // Object numbers as stored in the layout file, passed to dmLayoutCreateObjEx as they are; they
  // must change together with that file.
  kObjOk = 0,
  kObjOkChosen = 2,
  kObjFirstCursor = 3,
  kObjFirst = 4,
  kObjFirstChosen = 5,
  kObjSecondCursor = 6,
  kObjSecond = 7,
  kObjSecondChosen = 8,
};
// Rows' y offsets with the cursor on the first row and on the second.
constexpr float kFirstRowY[2] = {-12.0f, -19.5f};
constexpr float kSecondRowY[2] = {21.5f, 16.0f};
// A chosen animation ends on its 31st frame.
constexpr uint32_t kChosenFrames = 30;

bool padValid(int32_t p) {
  return p >= 0 && p < kKyPadCount;
}

// Indexes kyPads unchecked: p must have passed padValid.
uint32_t pressedBits(int32_t p, bool withDirections) {
  const KY_PAD& pad = kyPads[p];
  return withDirections ? static_cast<uint32_t>(pad.pressed | pad.dirPressed) : pad.pressed;
}

// A connected pad p decides alone, even when the answer is no. Otherwise a mode whose player has
// no pad falls through to the shared tests: with mode 0, main -1 and sub 1, pad 1 is read.
bool padTest(int32_t pad, uint32_t mask, int32_t mode, bool withDirections) {
  if (padValid(pad) && (kyPads[pad].flags & kKyPadConnected)) return (pressedBits(pad, withDirections) & mask) != 0;
  const int32_t main = gsMainPadIndex, sub = gsSubPadIndex;
  if (mode == 0 && padValid(main)) return (pressedBits(main, withDirections) & mask) != 0;
  if (mode == 1 && padValid(sub)) return (pressedBits(sub, withDirections) & mask) != 0;
  if (padValid(main) && (pressedBits(main, withDirections) & mask)) return true;
  if (padValid(sub) && (pressedBits(sub, withDirections) & mask)) return true;
  // The search over all pads is reached only when neither player has a pad; without this line a
  // press on a third pad could answer the box.
  if (padValid(main) || padValid(sub)) return false;
  return (withDirections ? aoPadFindPressedAny(mask) : aoPadFindPressed(mask)) >= 0;
}

void cue(const char* name) {
  gsSndPlayCue(nullptr, name, 0);
}

// Pad tests of the selection: on pad p alone while it is below 4 and
// connected; else on the main player's pad (mode 0) or the sub player's
// (mode 1) when that player has one; else the main player's, then the sub
// player's, then (neither has a pad) any pad. Pressed buttons only, or
// pressed buttons and stick directions.
bool dmMsgPadPressed(int32_t pad, uint32_t mask, int32_t mode) {
  return padTest(pad, mask, mode, false);
}

bool dmMsgPadPressedAny(int32_t pad, uint32_t mask, int32_t mode) {
  return padTest(pad, mask, mode, true);
}
}  // namespace

// The task ends first so that no state runs on freed data, and the instances go before the layout
// they were made from.
dmMsgBoxSelect::~dmMsgBoxSelect() {
  Unbind();
  ClearInstances();
  dmMsgFileFree(&load);
  dmMsgListDrop(&list, texArchive);
  if (layout) kyHeapFree(layout);  // read on the game thread only
}

// Frees the texture archive at once, not deferred, so it may be called only when no texture list
// still uses the archive: before StateRegister, or after ReleaseList has returned true.
void dmMsgBoxSelect::FreeFiles() {
  dmMsgFileFree(&load);
  if (layout) kyHeapFree(layout);
  if (texArchive) kyHeapFree(texArchive);
  layout = nullptr;
  texArchive = nullptr;
}

// Build, release and the selection itself share one state slot, so Configure must wait until the
// build's task has ended, or it would replace the build's state.
void dmMsgBoxSelect::StartBuild() {
  SetState(&dmMsgBoxSelect::StateBuild);
  Bind("MsgBoxSelect-Build", 0);
}

void dmMsgBoxSelect::StartRelease() {
  SetState(&dmMsgBoxSelect::StateRelease);
  Bind("MsgBoxSelect-Release", 0);
}

// Runs once per frame in two steps told apart by the substate: 0 waits for the layout, 1 for the
// texture archive. Both go through the same load record.
void dmMsgBoxSelect::StateBuild() {
  if (FramesBefore() == 0) {
    loadFailed = 0;
    SetSubState(0);
    dmMsgFileStart(&load, kDmMsgBoxLayoutFile);
  }
  const DM_MSG_LOAD_STATUS s = dmMsgFilePoll(&load);
  if (s == kDmMsgLoadWaiting) return;
  bool ok = s == kDmMsgLoadDone;
  if (SubState() == 0) {
    if (ok && dmLayoutRelocate(load.data, load.size) == 1) {
      layout = static_cast<DM_LAYOUT_FILE*>(load.data);
      load = DM_MSG_FILE_LOAD{};
      const int32_t lang = gsLanguage >= 0 && gsLanguage < kDmMsgLanguageCount ? gsLanguage : kGsLangEnglish;
      dmMsgFileStart(&load, dmMsgBoxTexFiles[lang]);
      SetSubState(1);
      // The second file is polled from the next frame on; falling through here would free the
      // layout just taken.
      return;
    }
  } else if (ok && kyDataRelocate(load.data, load.size) == 1) {
    texArchive = static_cast<KY_ARCHIVE*>(load.data);
    // The archive now belongs to texArchive; a pointer left in load would be freed a second time
    // by dmMsgFileFree.
    load = DM_MSG_FILE_LOAD{};
    SetState(&dmMsgBoxSelect::StateRegister);
    return;
  }
  // A file that never loads (or is refused) leaves the part built without
  // its layout: boxes that would show it close at once with result 3, a
  // message-only box is still shown.
  FreeFiles();
  loadFailed = 1;
  // Owners wait for IsBuilt, so a failed build must count as built too, or that wait would never
  // end.
  built = 1;
  ClearState();
}

void dmMsgBoxSelect::StateRegister() {
  BuildList(&list, texArchive, kDmMsgLimitSelectLoad);
}

// ReleaseList clears the state when it returns true, so the lines after it run once, when the
// textures are gone.
void dmMsgBoxSelect::StateRelease() {
  if (!ReleaseList(&list)) return;
  ClearInstances();
  FreeFiles();
  loadFailed = 0;
}

// Any non-zero cursor becomes 1, which lets YesNo use the cursor directly as the result. An
// unknown type returns early and keeps the previous state, cursor and instances.
void dmMsgBoxSelect::Configure(int32_t type, int32_t cursorArg, int32_t modeArg, int32_t padArg) {
  switch (type) {
    case kDmMsgSelectNone:
      SetState(&dmMsgBoxStep::StateIdle);
      cursor = 0;
      break;
    case kDmMsgSelectOk:
      SetState(&dmMsgBoxSelect::StateOk);
      cursor = 0;
      break;
    case kDmMsgSelectYesNo:
      SetState(&dmMsgBoxSelect::StateYesNo);
      cursor = cursorArg ? 1 : 0;
      break;
    case kDmMsgSelectYesNoCancel:
      SetState(&dmMsgBoxSelect::StateYesNoCancel);
      cursor = cursorArg ? 1 : 0;
      break;
    default:
      result = kDmMsgResultClosed;
      return;
  }
  result = kDmMsgResultPending;
  ClearInstances();
  mode = modeArg;
  pad = padArg;
}

// Takes the first row wherever the cursor stands, without a sound, and still plays the chosen
// animation. With type 0 only the state ends and the result stays pending. A choice already made
// is not replaced.
void dmMsgBoxSelect::Accept() {
  if (InState(&dmMsgBoxStep::StateIdle)) {
    cursor = 0;
    ClearState();
    return;
  }
  State next;
  if (InState(&dmMsgBoxSelect::StateOk)) {
    next = StateOf(&dmMsgBoxSelect::StateOkChosen);
  } else if (InState(&dmMsgBoxSelect::StateYesNo)) {
    next = StateOf(&dmMsgBoxSelect::StateChosen);
  } else if (InState(&dmMsgBoxSelect::StateYesNoCancel)) {
    next = StateOf(&dmMsgBoxSelect::StateChosenAlt);
  } else {
    return;
  }
  cursor = 0;
  result = kDmMsgResultFirst;
  SetState(next);
}

void dmMsgBoxSelect::CloseByProgram() {
  result = kDmMsgResultClosed;
  ClearState();
}

void dmMsgBoxSelect::ClearInstances() {
  for (DM_LAYOUT_NODE*& n : instances) {
    if (n) dmLayoutDestroy(n);
    n = nullptr;
  }
}

// Overwrites the slot without destroying what it held, so callers run ClearInstances first.
// Without a layout the slot is null, which AdvanceInstance and Draw skip.
void dmMsgBoxSelect::MakeInstance(int index, int32_t object) {
  instances[index] = layout ? dmLayoutCreateObjEx(layout, object, 0.0f, 0) : nullptr;
}

// The offset is scaled like the level it moves: with posScaleY 0.5, an offset of -12 moves it by
// -6.
void dmMsgBoxSelect::AdvanceInstance(int index, float offsetY) {
  if (!instances[index]) return;
  DM_LAYOUT_LEVEL* level = dmLayoutPushMatrix();
  level->y += offsetY * level->posScaleY;
  dmLayoutAdvance(instances[index], 1.0f);
  dmLayoutPopMatrix();
}

// Instances are made and advanced only by the states run here, so after Configure there is nothing
// to draw until the first Step. The texture list is set before the state runs and is null until
// loaded.
void dmMsgBoxSelect::Step(float atX, float atY) {
  if (!HasState()) return;
  x = atX;
  y = atY;
  DM_LAYOUT_LEVEL* level = dmLayoutPushMatrix();
  level->x += x * level->posScaleX;
  level->y += y * level->posScaleY;
  dmLayoutTexList = dmMsgLoadedList(&list);
  aoStateStep(this);
  dmLayoutPopMatrix();
}

// The command mode and key are globals shared with other layout drawing, so both are put back
// afterwards.
void dmMsgBoxSelect::Draw(uint32_t key) {
  const int32_t mode0 = dmLayoutCommandMode;
  const uint32_t key0 = dmLayoutCommandKey;
  dmLayoutCommandMode = 1;
  dmLayoutCommandKey = key;
  for (DM_LAYOUT_NODE* n : instances) {
    if (n) dmLayoutDrawTree(n, 1);
  }
  dmLayoutCommandMode = mode0;
  dmLayoutCommandKey = key0;
}

// The button is made anew and advanced by one frame each time, so it holds the same pose while
// waiting. The result is set on the press, but the selection ends only when StateOkChosen clears
// the state.
void dmMsgBoxSelect::StateOk() {
  ClearInstances();
  MakeInstance(0, kObjOk);
  AdvanceInstance(0, 0.0f);
  if (dmMsgPadPressed(pad, gsButtonDecide, mode)) {
    cue("Ok");
    result = kDmMsgResultFirst;
    SetState(&dmMsgBoxSelect::StateOkChosen);
  }
}

// Made once and then advanced on each run, with FramesBefore going from 0 to 30.
void dmMsgBoxSelect::StateOkChosen() {
  if (FramesBefore() == 0) {
    ClearInstances();
    MakeInstance(0, kObjOkChosen);
  }
  AdvanceInstance(0, 0.0f);
  if (FramesBefore() >= kChosenFrames) {
    ClearInstances();
    ClearState();
  }
}

// The cursor moves before decide is tested: up and decide in one frame on the second row give
// result 0. Up and down together end on the second row. The rows do not wrap, so down on the
// second row changes nothing and plays no sound.
void dmMsgBoxSelect::YesNo(bool separateCancel) {
  const int32_t before = cursor;
  if (dmMsgPadPressedAny(pad, gsButtonUp, mode)) cursor = 0;
  if (dmMsgPadPressedAny(pad, gsButtonDown, mode)) cursor = 1;

  ClearInstances();
  const int c = cursor ? 1 : 0;
  MakeInstance(0, c == 0 ? kObjFirstCursor : kObjFirst);
  MakeInstance(1, c == 0 ? kObjSecond : kObjSecondCursor);
  AdvanceInstance(0, kFirstRowY[c]);
  AdvanceInstance(1, kSecondRowY[c]);

  if (dmMsgPadPressed(pad, gsButtonDecide, mode)) {
    cue("Ok");
    // Cursor 0 and 1 equal kDmMsgResultFirst and kDmMsgResultSecond.
    result = cursor;
    if (separateCancel) {
      SetState(&dmMsgBoxSelect::StateChosenAlt);
    } else {
      SetState(&dmMsgBoxSelect::StateChosen);
    }
  } else if (dmMsgPadPressed(pad, gsButtonCancel, mode)) {
    // Cancel ends at once, without the chosen animation.
    cue("Cancel");
    cursor = 1;
    result = separateCancel ? kDmMsgResultCancel : kDmMsgResultSecond;
    ClearInstances();
    ClearState();
  } else if (cursor != before) {
    cue("Cursol");
  }
}

void dmMsgBoxSelect::StateYesNo() {
  YesNo(false);
}

void dmMsgBoxSelect::StateYesNoCancel() {
  YesNo(true);
}

// The cursor must stay unchanged while this runs, as it picks both objects and offsets. With
// cursor 1, object 4 is shown at -19.5 and object 8 at 16.
void dmMsgBoxSelect::Chosen() {
  const int c = cursor ? 1 : 0;
  if (FramesBefore() == 0) {
    ClearInstances();
    MakeInstance(0, c == 0 ? kObjFirstChosen : kObjFirst);
    MakeInstance(1, c == 0 ? kObjSecond : kObjSecondChosen);
  }
  AdvanceInstance(0, kFirstRowY[c]);
  AdvanceInstance(1, kSecondRowY[c]);
  if (FramesBefore() >= kChosenFrames) {
    ClearInstances();
    ClearState();
  }
}

void dmMsgBoxSelect::StateChosen() {
  Chosen();
}

// Plays the same animation as StateChosen, for type 3.
void dmMsgBoxSelect::StateChosenAlt() {
  Chosen();
}
