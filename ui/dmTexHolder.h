// Texture-list holders and program slots.
//
// DM_TEX_HOLDER wraps the texture-list loader of an archive's texture bundle
// (shell/aoTexList.h) in a life cycle that its owner steps once per frame:
//   empty (2) -> loading (4) -> loaded (8) -> releasing (16) -> released (32)
// and from released back to loading on the next load step. Only a loaded
// holder draws.
//
// The texture archive object adds the archive the holder's textures come
// from. The program slot holds one sub-program of a chain in which each
// sub-program names its successor.
#pragma once
#include <cstdint>

#include "framework/kyArchive.h"
#include "framework/kyFile.h"
#include "shell/aoTexList.h"

enum : int32_t {
  kDmTexEmpty = 2,
  kDmTexLoading = 4,
  kDmTexLoaded = 8,
  kDmTexReleasing = 16,
  kDmTexReleased = 32,
};

struct DM_TEX_HOLDER {
  AO_TEX_LIST list;
  int32_t state;
};

// Loader cleared, state 2.
void dmTexHolderInit(DM_TEX_HOLDER* holder);
// One load step. In state 2 or 32: sets the loader up on the archive and
// starts the load, state 4. In state 4 with a texture list: once its job is
// done, state 8. A bundle-less archive stays in state 4. Returns the state.
int32_t dmTexHolderLoad(DM_TEX_HOLDER* holder, const KY_ARCHIVE* archive);
// One release step. State 8: queues the release, state 16; state 16 (also
// right after that): once the release has run, state 32. Other states:
// nothing (a loading holder is loaded to the end first). Returns the state.
int32_t dmTexHolderRelease(DM_TEX_HOLDER* holder);
// The archive a layout archive's pictures take their texture list from. A
// layout archive holds its layout in entry 0 and, in entry 1, an archive of
// the texture bundle and its textures: that archive is returned. Files that
// keep the bundle and its textures beside the layout instead (entry 1 no
// archive with a bundle) give the layout archive itself. Null for null.
const KY_ARCHIVE* dmLayoutTexArchive(const KY_ARCHIVE* archive);
// Render thread: picture `index` of the list as a quad at (x, y) of size
// (width, height) in the 960-wide layout frame, with colour 0xRRGGBBAA and
// the texture rectangle (u, v, uExtent, vExtent). Only in state 8.
void dmTexHolderDrawImage(const DM_TEX_HOLDER* holder, int index, uint32_t color, float x, float y, float width,
                          float height, float u, float v, float uExtent, float vExtent);

// --- texture archive objects ---

struct dmTexArchive {
  // Steps the holder's release, then frees the archive part.
  virtual ~dmTexArchive();

  KY_FILE_REQUEST* request = nullptr;  // the archive's load, null when none
  void* buffer = nullptr;              // the loaded archive
  void* copy = nullptr;                // a relocated copy, null when none
  uint32_t size = 0;                   // bytes of buffer, for a plain read
  DM_TEX_HOLDER holder{};
};

// A new object (heap), holder in state 2, archive fields cleared; null when
// memory is short.
dmTexArchive* dmTexArchiveNew();
// One release step of its holder (dmTexHolderRelease). Returns the state.
int32_t dmTexArchiveRelease(dmTexArchive* object);
// dmTexHolderDrawImage on its holder.
void dmTexArchiveDrawImage(const dmTexArchive* object, int index, uint32_t color, float x, float y, float width,
                           float height, float u, float v, float uExtent, float vExtent);
// Frees the buffer, releases the request and frees the object; null is
// ignored.
void dmTexArchiveDelete(dmTexArchive* object);
// Frees the archive part: the relocated copy when there is one, then the
// buffer and the request when held; the fields are cleared.
void dmArchiveHolderFree(dmTexArchive* object);

// --- program slots ---

class dmSubProgram {
 public:
  virtual ~dmSubProgram();
  // The sub-program that runs from now on: itself to stay, null to end.
  virtual dmSubProgram* Step() = 0;
  // The per-frame operation a chain program calls before each Step (menus
  // draw or poll there); nothing by default.
  virtual void Frame() {}
  virtual void Enter() {}
  virtual void Leave() {}
};

struct dmProgramSlot {
  dmSubProgram* held = nullptr;  // owned

  dmProgramSlot() = default;
  ~dmProgramSlot();
  dmProgramSlot(const dmProgramSlot&) = delete;
  dmProgramSlot& operator=(const dmProgramSlot&) = delete;
};

// Steps the held sub-program; when it names another one, the old one gets
// Leave and is deleted, the new one (when not null) gets Enter and is held.
// Returns the sub-program now held.
dmSubProgram* dmProgramSlotStep(dmProgramSlot* slot);
// Deletes the held sub-program (no Leave) and empties the slot.
void dmProgramSlotClear(dmProgramSlot* slot);
