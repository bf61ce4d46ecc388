// The action service: plays 2D layout clips for cut-scenes (captions, title
// cards, letterbox frames), answering ids 0xFF04xxxx. A layout comes from a
// file handle (the layout file) and a texture handle (its texture list);
// scripts move, scale, tint, pause and hide it and ask whether its clip has
// ended. Every layout of a frame is drawn as one depth-sorted batch.
#pragma once
#include <cstdint>
#include <map>

#include "script/engine/erService.h"
#include "ui/dmTexHolder.h"
#include "ui/erLayoutObject.h"

namespace er::script {

inline constexpr uint32_t kServiceActionNumber = 0x04;
inline constexpr uint32_t kServiceActionCommands = 14;

class CServiceAction final : public CService {
 public:
  class CEntry {
   public:
    bool IsReady() const { return layout.IsReady(); }
    bool IsReleased() const { return layout.IsReleased(); }

    uint32_t handle = 0;
    uint32_t fileHandle = 0;
    const DM_LAYOUT_FILE* layoutData = nullptr;
    uint32_t textureHandle = 0;
    QX_TEXLIST* texList = nullptr;  // from the texture service, or null (also once it was given back)
    DM_TEX_HOLDER holder{};         // hands texList to the layout object
    int32_t clip = 0;
    bool objectTrack = false;
    int32_t references = 0;
    bool listGone = false;  // its list was given back: it draws no more
    CLayoutObject layout;
  };

  CServiceAction();
  ~CServiceAction() override;

  // Commands, by number.
  ER_VM_RESULT CreateLayout(ER_VM_ARGS& args);       // 0
  ER_VM_RESULT DestroyLayout(ER_VM_ARGS& args);      // 1
  ER_VM_RESULT DestroyAllLayouts(ER_VM_ARGS& args);  // 2
  ER_VM_RESULT GetLayoutPos(ER_VM_ARGS& args);       // 3
  ER_VM_RESULT SetLayoutPos(ER_VM_ARGS& args);       // 4
  ER_VM_RESULT GetLayoutScale(ER_VM_ARGS& args);     // 5
  ER_VM_RESULT SetLayoutScale(ER_VM_ARGS& args);     // 6
  ER_VM_RESULT GetLayoutColour(ER_VM_ARGS& args);    // 7
  ER_VM_RESULT SetLayoutColour(ER_VM_ARGS& args);    // 8
  ER_VM_RESULT IsLayoutRunning(ER_VM_ARGS& args);    // 9
  ER_VM_RESULT SetLayoutRunning(ER_VM_ARGS& args);   // 10
  ER_VM_RESULT IsLayoutVisible(ER_VM_ARGS& args);    // 11
  ER_VM_RESULT SetLayoutVisible(ER_VM_ARGS& args);   // 12
  ER_VM_RESULT IsLayoutDone(ER_VM_ARGS& args);       // 13

  // Draws every layout as one sorted batch (unless hidden).
  void Draw() override;

  CEntry* Find(uint32_t handle);
  size_t EntryCount() const { return entries_.size(); }

 protected:
  // Erases released entries and advances the others, unless suspended.
  void RunningStep() override;
  void ReleaseItems() override;
  bool SweepItems() override;

 private:
  // The entry with the handle when it is playing, else null.
  CEntry* FindReady(uint32_t handle);
  bool ListGone(CEntry& e);
  void Start(CEntry& entry);
  // The file and texture references go back and the layout is released.
  void DropEntry(CEntry& entry);
  // The flag bit set by SetLayoutRunning / SetLayoutVisible.
  ER_VM_RESULT SetFlag(ER_VM_ARGS& args, uint32_t bit);
  ER_VM_RESULT TestFlag(ER_VM_ARGS& args, uint32_t bit);

  std::map<uint32_t, CEntry> entries_;
};

}  // namespace er::script
