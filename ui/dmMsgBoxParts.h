// The four parts of a message box (ui/dmMsgBox.h): the message part (the one
// or two text pictures), the window part (the tiled frame and its scale
// animation), the selection part (OK button or two rows, read from the pads)
// and the icon part (button icons over the text).
//
// The window, selection and icon parts have a task only while they build or
// release; each has a built flag. The message part's task lives from its
// construction to its destruction and idles between messages.
//
// Every texture-list load or release starts only while fewer render requests
// are outstanding (kyRenderRequestsPending) than the part's limit, so the
// box never fills the 512-slot request ring; otherwise it tries next frame.
#pragma once
#include <cstdint>

#include "framework/kyFile.h"
#include "shell/aoTexList.h"
#include "ui/dmMsgBoxStep.h"
#include "ui/dmMsgText.h"

struct KY_ARCHIVE;
struct DM_LAYOUT_FILE;
struct DM_LAYOUT_NODE;
struct QX_TEXLIST;

// Request limits (outstanding requests must be below them).
inline constexpr uint32_t kDmMsgLimitIconLoad = 496;
inline constexpr uint32_t kDmMsgLimitSelectLoad = 506;
inline constexpr uint32_t kDmMsgLimitWindowLoad = 507;
inline constexpr uint32_t kDmMsgLimitMessageLoad = 508;
inline constexpr uint32_t kDmMsgLimitMessageRelease = 510;
inline constexpr uint32_t kDmMsgLimitRelease = 511;

// 1 while fewer requests are outstanding than limit.
bool dmMsgRequestsBelow(uint32_t limit);
// The loader's list once its load has been carried out, else null (the
// lists drawn are passed as null until then).
QX_TEXLIST* dmMsgLoadedList(AO_TEX_LIST* loader);

// Records a picture quad centred on (x, y) under the key: w x h pixels of the
// 960-wide layout picture at depth -2, opaque white, texture coordinates 0
// to 1, alpha blended, after the layout projection (dmLayoutSetOrthoCb).
void dmMsgDrawQuad(uint32_t key, QX_TEXLIST* texList, int32_t texIndex, float x, float y, float w, float h);

// For destructors of parts whose owner did not release them: releases the
// list's textures still loaded; the list's memory and the archive bytes
// (null: none) are freed once the render thread no longer reads them.
void dmMsgListDrop(AO_TEX_LIST* list, void* archive);

// One whole-file load polled once per frame.
struct DM_MSG_FILE_LOAD {
  KY_FILE_REQUEST* request = nullptr;
  void* data = nullptr;  // the file, framework heap, once taken
  uint32_t size = 0;     // its bytes
};
enum DM_MSG_LOAD_STATUS : int { kDmMsgLoadWaiting, kDmMsgLoadDone, kDmMsgLoadFailed };
// Starts a load (the previous data must be freed). A path the loader has no
// request for ends as failed at the first poll.
void dmMsgFileStart(DM_MSG_FILE_LOAD* load, const char* path);
// Waiting while the file loads; Done once it is loaded: the buffer is taken
// into load->data and the request released; Failed when it never will load
// (kKyFileFailed or no request): the request is released, nothing kept.
DM_MSG_LOAD_STATUS dmMsgFilePoll(DM_MSG_FILE_LOAD* load);
// Releases a request still running and frees the data.
void dmMsgFileFree(DM_MSG_FILE_LOAD* load);

// --- the message part -------------------------------------------------------------

class dmMsgBoxMessage : public dmMsgBoxStep {
 public:
  // Names empty, sizes 0, release request 1, idle; binds "MsgBoxMessage".
  dmMsgBoxMessage();
  // Ends the task; frees files and list memory still held (their textures
  // must have been released before: owners release the box first).
  ~dmMsgBoxMessage() override;

  // Name 1 (at most 256 characters) and name 2 (emptied when null).
  void SetNames(const char* name1, const char* name2);
  // Starts loading the names (the box does this on its open).
  void StartLoad();
  // Asks for the release; the part returns to idle when done.
  void RequestRelease() { releaseRequest = 1; }

  // Records the text pictures centred on (x, y): one picture on the point;
  // two stacked, picture 1 above picture 2.
  void Draw(uint32_t key, float x, float y);

  bool IsIdle() const { return InState(&dmMsgBoxStep::StateIdle); }
  bool IsLoaded() const { return InState(&dmMsgBoxMessage::StateLoaded); }

  void StateLoad();
  void StateRegister();
  void StateLoaded();
  void StateRelease();

  // Counts the frame and runs the state; the task never ends here.
  int Update(int index) override;

  char name1[kDmMsgNameMax + 1] = {};
  char name2[kDmMsgNameMax + 1] = {};
  int32_t width1 = 0, width2 = 0, height1 = 0, height2 = 0;
  uint8_t releaseRequest = 1;
  // Set when a file of the last load never loaded (or was refused); the part
  // is idle then. Cleared by the next load.
  uint8_t loadFailed = 0;
  DM_MSG_FILE_LOAD files[2];
  KY_ARCHIVE* archives[2] = {};
  AO_TEX_LIST lists[2] = {};

 private:
  void FreeFiles();
  void DrawImage(uint32_t key, int index, float x, float y);
};

// --- the three built parts -------------------------------------------------------------

class dmMsgBoxPart : public dmMsgBoxStep {
 public:
  // 1 when built and no task runs.
  bool IsBuilt() const { return built != 0 && Task() == nullptr; }
  // 1 when neither built nor building or releasing.
  bool IsReleased() const { return built == 0 && Task() == nullptr; }

  int32_t built = 0;

 protected:
  // The load step of a build, run as (part of) a state: once fewer requests
  // are outstanding than the limit, the list is set up on the archive (null:
  // the list stays empty) and its load started; once the load has run the
  // part is built and has no state left.
  void BuildList(AO_TEX_LIST* list, const KY_ARCHIVE* archive, uint32_t limit);
  // The texture step of a release, run as a state: once fewer requests are
  // outstanding than kDmMsgLimitRelease the list's release is queued; once it
  // has run the part is no longer built, has no state left and 1 is
  // returned (the caller then frees what else it holds).
  bool ReleaseList(AO_TEX_LIST* list);
};

class dmMsgBoxWindow : public dmMsgBoxPart {
 public:
  // Centre (480, 360), size 256 x 256; the texture list set up (not loaded)
  // on the frame archive.
  dmMsgBoxWindow();
  ~dmMsgBoxWindow() override;

  void StartBuild();    // "MsgBox-WinBuild"
  void StartRelease();  // "MsgBox-WinRelease"
  // Centre and size, each size rounded up to a whole number, then up to a
  // multiple of 16.
  void SetRect(float x, float y, float w, float h);
  // Starts the 12-frame opening (1) or closing (0) animation.
  void Animate(int32_t opening);
  // count + 1 while below the length.
  void Step();
  // Records the frame under the key at the animation's scale (see .cpp).
  void Draw(uint32_t key);
  bool IsFullyOpen() const { return opening != 0 && count >= length; }

  void StateBuild();
  void StateRelease();

  float x = 480, y = 360, width = 256, height = 256;
  int32_t opening = 0;
  uint32_t length = 0;
  uint32_t count = 0;
  AO_TEX_LIST list = {};
};

// Selection types and results.
enum : int32_t {
  kDmMsgSelectNone = 0,       // message only
  kDmMsgSelectOk = 1,         // OK button
  kDmMsgSelectYesNo = 2,      // two rows, cancel = second row
  kDmMsgSelectYesNoCancel = 3,  // two rows, cancel separate
};
enum : int32_t {
  kDmMsgResultFirst = 0,    // first row or OK
  kDmMsgResultSecond = 1,   // second row (or cancel with type 2)
  kDmMsgResultCancel = 2,   // cancel with type 3
  kDmMsgResultClosed = 3,   // closed by the program, refused or failed to load
  kDmMsgResultPending = 4,  // no result yet
};

// The layout "DEMO/MSGBOX/D_MSG_BOX.KYA" and its texture archives by language.
extern const char kDmMsgBoxLayoutFile[];
extern const char* const dmMsgBoxTexFiles[kDmMsgLanguageCount];

class dmMsgBoxSelect : public dmMsgBoxPart {
 public:
  dmMsgBoxSelect() = default;
  ~dmMsgBoxSelect() override;

  void StartBuild();    // "MsgBoxSelect-Build"
  void StartRelease();  // "MsgBoxSelect-Release"
  // Type 0-3: its state (type 0: the idle state, so the selection never ends
  // by itself), cursor, result 4, no instances, mode and pad kept.
  // Another type: result 3, nothing else changes.
  void Configure(int32_t type, int32_t cursor, int32_t mode, int32_t pad);
  // The default choice (dmMsgBox::Accept).
  void Accept();
  // Program close: result 3, no state.
  void CloseByProgram();
  // One frame of the selection at (x, y): when it has a state, a level moved
  // by (x, y) is pushed, the frame counted and the state run.
  void Step(float x, float y);
  // Records the instances under the key.
  void Draw(uint32_t key);
  void ClearInstances();

  void StateOk();
  void StateOkChosen();
  void StateYesNo();
  void StateYesNoCancel();
  void StateChosen();
  void StateChosenAlt();
  void StateBuild();
  void StateRegister();
  void StateRelease();

  int32_t cursor = 0;
  int32_t mode = 0;
  int32_t pad = 4;
  int32_t result = kDmMsgResultPending;
  float x = 0, y = 0;
  DM_LAYOUT_NODE* instances[2] = {};
  AO_TEX_LIST list = {};
  DM_LAYOUT_FILE* layout = nullptr;
  KY_ARCHIVE* texArchive = nullptr;
  DM_MSG_FILE_LOAD load;
  // Set when the layout or its texture archive never loaded (or was refused):
  // the part counts as built without them, and every open of a type that
  // shows a selection (1 to 3) closes at once with result 3.
  uint8_t loadFailed = 0;

  // Whether a box of this selection type shows the selection layout.
  static bool ShowsLayout(int32_t type) { return type >= kDmMsgSelectOk && type <= kDmMsgSelectYesNoCancel; }

 private:
  void MakeInstance(int index, int32_t object);
  void AdvanceInstance(int index, float offsetY);
  void YesNo(bool separateCancel);
  void Chosen();
  void FreeFiles();
};

class dmMsgBoxIcon : public dmMsgBoxPart {
 public:
  dmMsgBoxIcon() = default;
  ~dmMsgBoxIcon() override;

  void StartBuild();    // "MsgBox-IconBuild"
  void StartRelease();  // "MsgBox-IconRelease"
  // Records one icon centred on (x, y) at its size from dmMsgIconSize.
  void Draw(int32_t icon, uint32_t key, float x, float y);
  // The icons of a kind in the current language around the text centre.
  void DrawKind(int32_t kind, uint32_t key, float x, float y);

  void StateLoad();
  void StateRegister();
  void StateRelease();

  AO_TEX_LIST list = {};
  KY_ARCHIVE* archive = nullptr;
  DM_MSG_FILE_LOAD load;
};
