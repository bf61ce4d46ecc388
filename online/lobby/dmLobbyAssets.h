// The lobby's data: its four archives (the file holder), the catalogue of 24
// asset numbers through which every lobby window reaches its layouts and
// textures, the ten texture lists built from them (the texture holder), and
// the backdrop: eight layout clips in four groups of three that the kit's
// shared menu highlight (its panel stack) animates.
//
// The holders go released -> loading (bit 0) -> ready (bits 0 and 1) ->
// releasing -> released; the lobby loads them in the order files, textures,
// backdrop and releases them the other way. Loading never hangs: a missing
// or refused archive counts as settled (one line names it) and its assets
// answer none; a texture list without an asset or a bundle is given up and
// its slot stays empty. Game thread only.
#pragma once
#include <cstdint>

#include "frontend/layers/dmSceneLayer.h"
#include "ui/dmLayoutClip.h"
#include "ui/dmMenuCommon.h"
#include "ui/dmTaskBound.h"
#include "ui/dmTexHolder.h"
#include "ui/erFileObject.h"

struct QX_TEXLIST;

inline constexpr int kDmLobbyFileCount = 4;
inline constexpr int kDmLobbyAssetCount = 24;
inline constexpr int kDmLobbyTexSlotCount = 10;
inline constexpr uint16_t kDmLobbyLoadPriority = 4096;

// The paths of the four files (null: no file, for a language outside 0 to 5).
const char* dmLobbyPathMain();
const char* dmLobbyPathLanguage();
const char* dmLobbyPathPicture();
const char* dmLobbyPathFont();

class dmLobbyFiles final : public gm::CPart3, public dmStepObject<dmLobbyFiles> {
 public:
  dmLobbyFiles() = default;
  ~dmLobbyFiles() override = default;

  // flags = alive; each file's load starts; the holder's task (4096) waits
  // until all four have loaded or failed, then sets ready and unbinds.
  void Load();
  // When ready: ready cleared, the four files released, alive cleared.
  void Release() override;
  bool IsReady() const override { return (flags & kDmLayerReady) != 0; }
  bool IsReleased() const override { return (flags & kDmLayerAlive) == 0; }

  // Asset n (0 to 23): a whole file or one entry of its archive. Null for
  // any other n, while the holder is not ready, or when the file or entry
  // is missing.
  void* Asset(int n) const;
  const er::script::CFileObject& File(int n) const { return files_[n]; }

  uint32_t flags = 0;

 private:
  void StepWait();

  er::script::CFileObject files_[kDmLobbyFileCount];
  const char* paths_[kDmLobbyFileCount] = {};
  bool failSaid_[kDmLobbyFileCount] = {};
};

// The catalogue: {file, entry}, entry -1 the whole file.
struct DM_LOBBY_ASSET {
  int8_t file;
  int8_t entry;
};
extern const DM_LOBBY_ASSET dmLobbyAssetTable[kDmLobbyAssetCount];

// Texture-slot states.
inline constexpr int32_t kDmLobbyTexEmpty = 2;
inline constexpr int32_t kDmLobbyTexLoading = 4;
inline constexpr int32_t kDmLobbyTexLoaded = 8;
inline constexpr int32_t kDmLobbyTexReleasing = 16;
inline constexpr int32_t kDmLobbyTexReleased = 32;

// The assets the slots are built from: slots 0-5 first, then 6-9.
extern const int8_t dmLobbyTexAsset[kDmLobbyTexSlotCount];

class dmLobbyTexLists final : public gm::CPart3, public dmStepObject<dmLobbyTexLists> {
 public:
  dmLobbyTexLists();
  ~dmLobbyTexLists() override;

  // The file holder the assets come from (not owned).
  void SetFiles(const dmLobbyFiles* files) { files_ = files; }
  // Nothing while alive; else flags = alive, slots 0-5 start, then 6-9;
  // ready once every slot is loaded or given up (task 4096).
  void Load();
  // When ready: ready cleared; loaded slots release their lists; alive
  // cleared once every slot is released or empty.
  void Release() override;
  bool IsReady() const override { return (flags & kDmLayerReady) != 0; }
  bool IsReleased() const override { return (flags & kDmLayerAlive) == 0; }

  // Slot n when it holds a loaded list (null otherwise and outside 0-9):
  // what layout objects draw with.
  DM_TEX_HOLDER* Slot(int n);
  QX_TEXLIST* TexList(int n) const;
  int32_t SlotState(int n) const { return slots_[n].state; }

  uint32_t flags = 0;

 private:
  void StepLoadFirst();
  void StepLoadSecond();
  void StepRelease();
  // Starts slot n on its asset; a slot whose asset or bundle is missing stays empty.
  void StartSlot(int n);
  // Slots first..last are loaded or empty (a loading one becomes loaded, or
  // empty when its load never started).
  bool Settle(int first, int last);

  const dmLobbyFiles* files_ = nullptr;
  DM_TEX_HOLDER slots_[kDmLobbyTexSlotCount];
};

// The backdrop: {asset, texture slot, clip} per clip, and the four groups
// (indexes into the eight clips; 9 none) in the shape of a menu panel's
// four sets, which the kit's panel stack plays as the highlight.
struct DM_LOBBY_CLIP_ROW {
  int8_t asset;
  int8_t slot;
  int16_t clip;
};
inline constexpr int kDmLobbyBackdropClips = 8;
extern const DM_LOBBY_CLIP_ROW dmLobbyBackdropTable[kDmLobbyBackdropClips];
extern const int8_t dmLobbyBackdropGroups[4][3];

class dmLobbyBackdrop {
 public:
  dmLobbyBackdrop();
  ~dmLobbyBackdrop();

  // Releases first; flags = alive; the eight clips on their assets (the
  // slot's list when loaded; released when done); the four groups; ready.
  void Load(const dmLobbyFiles& files, dmLobbyTexLists& lists);
  // When loaded: ready cleared, every clip's instance destroyed, alive cleared.
  void Release();
  bool IsLoaded() const { return (flags & kDmLayerReady) != 0; }

  DM_LAYOUT_CLIP clips[kDmLobbyBackdropClips];
  dmMenuPanel panel;  // the four groups
  uint32_t flags = 0;
  bool highlighted = false;  // handed to the panel stack
};
