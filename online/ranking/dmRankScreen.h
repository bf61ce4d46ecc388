// What the three ranking screens (mode select, stage select, board) share:
// three archives loaded together, the texture lists built from them, and the
// load, build and release steps the ranking controller puts them into ahead
// of time or when the ranking starts. Each archive holds a layout (entry 0)
// and a texture bundle (entry 1).
//
// Loading never hangs: a missing or refused archive counts as settled (one
// line names it) and the screen goes on without its pictures; a texture list
// that cannot be built is given up. Game thread only.
#pragma once
#include <cstdint>

#include "frontend/layers/dmArchiveSet.h"
#include "shell/gmStepTask.h"
#include "ui/dmTexHolder.h"

struct DM_LAYOUT_FILE;
struct DM_LAYOUT_NODE;

inline constexpr int kDmRankFiles = 3;

class dmRankScreen : public gm::CStepTaskOwner {
 public:
  ~dmRankScreen() override;

  // The controller's requests: the load, build and release steps. Setting
  // the release step clears the opened flag.
  void SetLoad();
  void SetBuild();
  void SetRelease();
  // The archives are present (or given up) and the load step is over.
  bool IsLoaded() const;
  bool IsOpened() const;
  bool IsClosed() const;
  bool IsReleasing() const;
  bool IsBuilding() const;
  // Frees the archives (and with them the layouts); the texture lists must
  // have been released first (the release step).
  void ReleaseFiles();

  // The layout of archive n, null when it did not load.
  const DM_LAYOUT_FILE* Layout(int n) const;
  // Texture list n once built, else null.
  DM_TEX_HOLDER* TexList(int n);

  // The pad of the player who opened the ranking (a player index naming no
  // pad reads 0): pressed and held buttons, auto-repeat buttons with the
  // auto-repeat stick directions.
  uint16_t PadPressed() const;
  uint16_t PadHeld() const;
  uint16_t PadRepeat() const;

  bool opened = false;
  int32_t player = 0;
  bool busy = false;
  bool cancel = false;
  bool result = false;

  void StepLoad();
  void StepBuild();
  void StepRelease();
  void StepIdle() {}

 protected:
  // The three archive paths (a null path: no such file, as for a language
  // without its archive) and the one word naming the screen in the log.
  dmRankScreen(const char* task, const char* (*path)(int n), const char* name);
  // Called by the release step before the texture lists go (layouts and
  // lists the screen made from them).
  virtual void ReleaseInstances() {}
  // Which archive each texture list is built from (the lists' order may
  // differ from the archives').
  int texFile_[kDmRankFiles] = {0, 1, 2};

 private:
  const char* (*path_)(int n);
  const char* name_;
  bool loaded_ = false;
  dmArchiveSet<kDmRankFiles> files_;
  DM_TEX_HOLDER tex_[kDmRankFiles] = {};
};

// The first node of a layout tree showing track id: its time (children
// follow; evaluated by the next update or evaluation; never the tree's
// root, which keeps the clip's own time), and its own quad hidden or shown.
// Nothing for a null tree or a missing node.
void dmRankNodeTime(DM_LAYOUT_NODE* tree, uint32_t id, float t);
void dmRankNodeHide(DM_LAYOUT_NODE* tree, uint32_t id, bool hide);

// The archive of a language 0 to 5 (Japanese, English, French, Italian,
// German, Spanish) for a base path without ".KYB": "<base>_JA.KYB" and so
// on; null for any other language. The text lives in `out` (64 bytes).
const char* dmRankLanguagePath(const char* base, char* out);
