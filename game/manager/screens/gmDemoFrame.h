// The demo screen frame: the 2D screens a stage shows over the running game
// (start demos, act-clear result screens) share one life cycle.
//
//   idle -> Prepare -> wait for files -> (loaded, not started: no task)
//        -> Start -> texture lists -> layouts -> the kind's own states
//        -> release chain -> idle
//
// A screen owns a file set (one file object per archive, paths from getters),
// texture lists built from archive entries, and a row of layout objects built
// from a static row table. Its state task runs one state per frame (the frame
// counter reads 0 on a state's first run) and, once the screen is loaded and
// started, updates and draws the layouts.
//
// Loading never hangs: a file that fails counts as settled (its entries read
// as null), a texture list without a bundle to build counts as loaded, and a
// row whose layout file is missing stays empty. The screen then runs its
// states with whatever arrived.
#pragma once
#include <cstdint>

#include "framework/kyArchive.h"
#include "ui/dmPart.h"
#include "ui/dmProgram.h"
#include "ui/dmTaskBound.h"
#include "ui/dmTexHolder.h"
#include "ui/erFileObject.h"
#include "ui/erLayoutObject.h"

// {file slot, entry}: entry -1 is the whole archive of that file, any other
// value the archive member of that index.
struct GM_DEMO_FILE_ENTRY {
  uint32_t file;
  int32_t entry;
};

struct GM_DEMO_ROW;
// A row's build rule: the clip to play, -1 to leave the row's layout empty.
using GM_DEMO_CLIP_FN = int32_t (*)(const GM_DEMO_ROW& row);

// One layout object of a screen.
struct GM_DEMO_ROW {
  uint32_t entry;        // index into the kind's file-entry table: the layout file
  int32_t clip;          // the clip to play; -1 when the rule chooses it
  uint32_t objectTrack;  // 1: the clip is an object index
  uint32_t texList;      // the texture list that supplies the textures
  GM_DEMO_CLIP_FN rule;  // null: play `clip`
};

// A file getter: the path for the current language or stage, null for none.
using GM_DEMO_PATH_FN = const char* (*)();

inline constexpr int32_t kGmDemoMaxFiles = 6;
inline constexpr int32_t kGmDemoMaxTexLists = 4;
inline constexpr int32_t kGmDemoMaxLayouts = 18;

// What a screen kind is made of.
struct GM_DEMO_KIND {
  const GM_DEMO_PATH_FN* paths;
  int32_t fileCount;
  const GM_DEMO_FILE_ENTRY* entries;
  int32_t entryCount;
  const int32_t* texEntries;  // file-entry index of each texture list's archive
  int32_t texCount;
  const GM_DEMO_ROW* rows;
  int32_t rowCount;
};

// Screen flag bits; bits 5 to 7 belong to the screen kind.
inline constexpr uint32_t kGmDemoBusy = 0x1;
inline constexpr uint32_t kGmDemoLoaded = 0x2;
inline constexpr uint32_t kGmDemoStarted = 0x4;
inline constexpr uint32_t kGmDemoFinish = 0x8;
inline constexpr uint32_t kGmDemoCancel = 0x10;

// Draw key of the screens' layout items and the priority of their draw task.
inline constexpr uint32_t kGmDemoDrawKey = 0xA0001001u;
inline constexpr uint16_t kGmDemoDrawPriority = 0xE000;
// Priority of the state and file-set tasks.
inline constexpr uint16_t kGmDemoTaskPriority = 4096;

namespace gm {

// The file set: one file object per file of the kind, a task that polls them.
class CDemoFileSet final : public CTaskBound {
 public:
  explicit CDemoFileSet(const GM_DEMO_KIND* kind) : kind_(kind) {}
  ~CDemoFileSet() override;

  // Releases what is loaded, then starts every file (a getter without a path
  // makes a failed file) and binds the poll.
  void Load();
  // Clears loaded, releases every file object, clears loading.
  void Release();
  bool IsLoading() const { return (flags_ & 0x1) != 0; }
  bool IsLoaded() const { return (flags_ & 0x2) != 0; }
  // The file-entry row's data: the archive or its member; null unless
  // loaded, outside the table, or when that file did not arrive.
  void* Entry(int32_t index) const;
  const er::script::CFileObject& File(int32_t i) const { return files_[i]; }

  // Poll: once every file object is ready or failed, unbinds and sets loaded.
  void Update(KY_TCB* task) override;

 private:
  const GM_DEMO_KIND* kind_;
  uint32_t flags_ = 0;  // 0x1 loading, 0x2 loaded
  er::script::CFileObject files_[kGmDemoMaxFiles];
};

// The three-part screen: Release, IsReady (loaded), IsReleased (not busy),
// then Prepare, Start and Cancel. A kind derives from it and adds its states.
class CDemoScreen : public CPart3 {
 public:
  using State = void (CDemoScreen::*)();

  explicit CDemoScreen(const GM_DEMO_KIND* kind);
  ~CDemoScreen() override;

  bool IsReady() const override { return (flags_ & kGmDemoLoaded) != 0; }
  bool IsReleased() const override { return (flags_ & kGmDemoBusy) == 0; }
  // Slot 1. When not busy: flags = busy, a new state task, the files start
  // loading; true. Busy: false, nothing changes.
  virtual bool Prepare();
  // Slot 2. Marks the screen started (finish cleared); builds at once when
  // loaded, else prepares first. Nothing while started. While a cancel is
  // still being carried out, the screen starts afresh once it is idle.
  virtual void Start();
  // Result screens start in a mode (0 or 1); other screens ignore it.
  virtual void StartMode(int32_t mode) {
    (void)mode;
    Start();
  }
  // Unless released, every state turns to the release chain.
  void Cancel();

  uint32_t Flags() const { return flags_; }
  int32_t Frame() const { return state_.frame; }
  bool InState(State s) const { return state_.Is(s); }
  KY_TCB* Task() const { return task_.Task(); }
  const CDemoFileSet& Files() const { return files_; }
  er::script::CLayoutObject& Layout(int32_t i) { return layouts_[i]; }
  const er::script::CTexListObject& TexList(int32_t i) const { return texLists_[i]; }
  // A built layout that is empty (released) or ready.
  bool LayoutSettled(int32_t i) const { return layouts_[i].IsReleased() || layouts_[i].IsReady(); }

  // The frame's states (public so that tests and kinds can name them).
  void StWaitFiles();
  void StTexLists();
  void StLayouts();
  void StReleaseLayouts();
  void StReleaseTexLists();
  void StIdle();

 protected:
  void SetState(State s) { state_.Set(s); }
  // Re-binds the state task (priority 4096); false when the pool is full.
  bool Bind();
  // Starts the texture lists and enters their wait.
  void BeginTexLists();
  // The release chain.
  void BeginRelease() { SetState(&CDemoScreen::StReleaseLayouts); }
  // Release for an unbuilt screen: clears loaded, releases the files, idle.
  void ReleaseFiles();
  // Once every texture list is released: the views emptied, loaded cleared
  // and the files released; true then.
  bool TexListsGivenBack();

  // Kind hooks: when the texture lists begin; extra wait after the layouts
  // have settled; the first state of the kind once built; the layout work
  // after the state each frame (default: Update every built layout).
  virtual void OnTexListsBegin() {}
  virtual bool LayoutsMayPlay() { return true; }
  virtual void OnBuilt() = 0;
  virtual void UpdateLayouts();
  // The screen is released again (idle, its task ended).
  virtual void OnIdle() {}
  // What the kind draws under the screen key besides its layouts.
  virtual void DrawExtra() {}

  // Every built layout's Draw under the screen key, sorted, submitted; then
  // the key drawn by a deferred draw task (none that frame when draw data
  // is short). Kinds with a draw of their own override it.
  virtual void DrawLayouts();

  uint32_t flags_ = 0;
  const GM_DEMO_KIND* kind_;
  CDemoFileSet files_;
  er::script::CTexListObject texLists_[kGmDemoMaxTexLists];
  DM_TEX_HOLDER texViews_[kGmDemoMaxTexLists];  // what layouts draw with
  er::script::CLayoutObject layouts_[kGmDemoMaxLayouts];

 private:
  class CStateTask final : public CTaskBound {
   public:
    explicit CStateTask(CDemoScreen* owner) : owner_(owner) {}
    void Update(KY_TCB*) override { owner_->Step(); }

   private:
    CDemoScreen* owner_;
  };

  void Step();
  void BuildLayouts();
  bool TexListSettled(int32_t i) const;

  CStateTask task_{this};
  DM_STATE<CDemoScreen> state_;
  bool restartPending_ = false;
};

// Builds one layout from its row: the clip from the row's rule (or the row),
// the layout file from the file set, the texture view of the row's list when
// that list is ready. A clip of -1 or a missing file leaves the layout empty
// (released). false when it stays empty.
bool gmDemoBuildRow(er::script::CLayoutObject& layout, const GM_DEMO_ROW& row, const CDemoFileSet& files,
                    const er::script::CTexListObject* lists, DM_TEX_HOLDER* views, int32_t listCount);

}  // namespace gm

// The deferred draw of the screens' key (for tests: how many ran).
extern int32_t gmDemoDrawRuns;
