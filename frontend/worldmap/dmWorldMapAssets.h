// The world map's data: the twelve archives it loads (the asset set), the
// catalogue of resource ids through which the map's layers and windows reach
// their entries, and the thirteen texture lists built from them (the
// texture-list set).
//
// Both loaders are task-bound objects (ui/dmTaskBound.h) with three parts
// (Release, IsReady, IsReleased) and a flags word (bit 0 alive, bit 1 ready);
// each owns an unnamed task of priority 4096 while it loads or releases:
//   Start -> loading (own task) -> ready -> Release -> released.
// The texture-list set needs the asset set ready.
//
// Loading never hangs: an archive that is missing or refused counts as
// settled (one line names it) and the map runs without what it would give:
// its catalogue rows answer null, and a texture list whose archive is absent
// or holds no bundle is given up (TexList answers null).
#pragma once
#include <cstdint>

#include "frontend/layers/dmArchiveSet.h"
#include "frontend/layers/dmSceneLayer.h"
#include "ui/dmTaskBound.h"
#include "ui/erFileObject.h"

struct QX_TEXLIST;

inline constexpr int kDmWorldMapArchiveCount = 12;
inline constexpr int kDmWorldMapResCount = 239;
inline constexpr int kDmWorldMapTexListCount = 13;
inline constexpr uint16_t kDmWorldMapLoadPriority = 4096;

// One catalogue row: the archive (0 to 11) and its entry, -1 the archive itself.
struct DM_WORLDMAP_RES {
  int8_t archive;
  int16_t entry;
};
extern const DM_WORLDMAP_RES dmWorldMapResTable[kDmWorldMapResCount];

// The path of archive n as loader n names it now (player 1's device and the
// language index 0 to 5 pick rows 0, 1, 6 and 9; a language above 5 has no
// language rows: "") into out
// (at least kDmWorldMapPathMax bytes); "" for an n outside 0 to 11.
inline constexpr int kDmWorldMapPathMax = 48;
void dmWorldMapArchivePath(int n, char* out);

// The data of a file object when it reports ready, else null (the map
// layers reach their own loaded files so).
inline void* gmFileDataIfReady(const er::script::CFileObject& file) { return file.IsReady() ? file.Data() : nullptr; }

// The resource ids of the texture lists: lists 0 to 11 in the first step,
// list 12 after them.
extern const int16_t dmWorldMapTexListRes[kDmWorldMapTexListCount];

class dmWorldMapAssets final : public gm::CPart3, public dmStepObject<dmWorldMapAssets> {
 public:
  dmWorldMapAssets() = default;
  ~dmWorldMapAssets() override = default;

  // Releases first; flags = alive; every archive's load starts (mode 0);
  // the task is bound at 4096. Returns 1.
  int Start();
  // When ready: ready cleared, every archive released, alive cleared.
  void Release() override;
  bool IsReady() const override { return (flags & kDmLayerReady) != 0; }
  bool IsReleased() const override { return (flags & kDmLayerAlive) == 0; }

  // Null when the set is not ready or the id is outside 0 to 238; else the
  // id's archive (null when it did not load) or, for an entry, that entry's
  // data (null when the archive has no such entry).
  // With size: the bytes of what it answers (0 for null).
  void* Resource(int id, uint32_t* size = nullptr) const;
  const er::script::CFileObject& Archive(int n) const { return set_.File(n); }
  const char* ArchivePath(int n) const { return set_.Path(n); }

  uint32_t flags = 0;

 private:
  // The task's step: ready once every archive is loaded or given up.
  void StepWait();

  dmArchiveSet<kDmWorldMapArchiveCount, kDmWorldMapPathMax> set_;
};

class dmWorldMapTexLists final : public gm::CPart3, public dmStepObject<dmWorldMapTexLists> {
 public:
  dmWorldMapTexLists() = default;
  // Gives nothing back: its owner releases it and waits first.
  ~dmWorldMapTexLists() override = default;

  // The asset set the lists come from (not owned); set before Start.
  void SetAssets(const dmWorldMapAssets* assets) { assets_ = assets; }
  // 0 while alive; else flags = alive, the load step entered, the task
  // bound at 4096, 1.
  int Start();
  // When ready: ready cleared, all thirteen released, the release step
  // entered (rebinding the task), which clears alive once all are released.
  void Release() override;
  bool IsReady() const override { return (flags & kDmLayerReady) != 0; }
  bool IsReleased() const override { return (flags & kDmLayerAlive) == 0; }

  // List n's textures when it loaded, else null (also for n outside 0..12).
  QX_TEXLIST* TexList(int n) const;
  const er::script::CTexListObject& List(int n) const { return lists_[n]; }

  uint32_t flags = 0;

 private:
  void StepLoad();
  void StepLoadLast();
  void StepRelease();
  // Starts list n on its resource; a list without one is not started.
  void StartList(int n);
  // Every list in [first, last] is loaded or was given up.
  bool Settled(int first, int last) const;

  const dmWorldMapAssets* assets_ = nullptr;
  er::script::CTexListObject lists_[kDmWorldMapTexListCount];
};
