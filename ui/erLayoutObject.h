// The layout object: one clip of a loaded "KYA" layout file played as a
// five-part scene object (Release, IsReady, IsReleased, Update, Draw).
//
// Stage, front-end and online screens and the script services keep one per
// animated 2D element: they point it at a layout file and a clip, restart it,
// let it advance each frame, draw it, read node positions, sizes and colours
// back to place other things, and switch clips. The instance tree is made at
// once, so being ready only means having a playing instance, and a release
// is immediate.
//
// The object only points at its layout file; the owner loads it and keeps it
// until the object is released.
//
// Game thread, except Draw, which also runs on the render thread inside draw
// callbacks (it then leaves the layout player's draw settings alone).
#pragma once
#include <cstdint>

#include "ui/dmLayout.h"
#include "ui/dmPart.h"

struct DM_TEX_HOLDER;

namespace er::script {

// Bits of the flag word.
enum : uint32_t {
  kLayoutPlaying = 0x1,       // a tree exists (ready; also the held bit)
  kLayoutObjectTrack = 0x2,   // the clip number is an object index
  kLayoutPaused = 0x4,        // Update advances by 0
  kLayoutHidden = 0x8,        // Draw does nothing
  kLayoutOwnBatch = 0x10,     // drawn as a batch of its own, not added to the draw list
  kLayoutOwnPriority = 0x20,  // drawn with drawPriority
  kLayoutSetCommand = 0x40,   // sets the command mode while drawing ...
  kLayoutCommandOn = 0x80,    // ... to this bit, with commandKey
};

struct LAYOUT_CLIP_INFO {
  int32_t clip;
  int32_t objectTrack;  // 0 or 1
};
struct LAYOUT_POINT {
  float x, y, z;
};
struct LAYOUT_SIZE {
  float width, height;
};

class CLayoutObject final : public gm::CPart5 {
 public:
  CLayoutObject();
  ~CLayoutObject() override;

  // The parts. IsReady and IsReleased both read the playing bit.
  void Release() override;
  bool IsReady() const override;
  bool IsReleased() const override;
  // Advances the tree by one frame (0 while paused) under a level carrying
  // the object's offset, scale and colours. Only while playing.
  void Update() override;
  // Only while playing and not hidden.
  void Draw() override;

  // (Re)starts the stored clip at the start time with default offset, scale
  // and colours; every flag but the object-track bit is cleared. False (not
  // playing) without a layout file or when the tree cannot be made.
  bool Restart();
  // Only while playing: the tree is made again for clip n from the start
  // time; the other flags, offset, scale and colours stay. When the new tree
  // cannot be made the object is no longer playing, as after a failed
  // Restart.
  void SetClip(int32_t n, bool objectTrack);
  void SetTime(float t);
  // Evaluates the tree at its current time as Update would place it (no
  // advance, no add colour), for use outside Update.
  void Evaluate();
  // True when not playing.
  bool IsDone() const;
  // {0, 0} when not playing.
  LAYOUT_CLIP_INFO ClipInfo() const;
  // Pivot of the root's item / of the first node with that track id (object
  // id when objectNode); zeros when absent.
  LAYOUT_POINT RootPosition() const;
  LAYOUT_POINT NodePosition(uint32_t id, bool objectNode) const;
  // Right - left and bottom - top of the root item's rectangle; zeros when absent.
  LAYOUT_SIZE RootSize() const;
  // The colour word of node id's item with its four bytes read in memory
  // order, the first one highest; 0xFFFFFFFF when absent or not playing.
  uint32_t NodeColor(uint32_t id) const;
  // The tint word of the root's / node id's item, packed the same way; 0 when absent.
  uint32_t RootColor2() const;
  uint32_t NodeColor2(uint32_t id) const;

  // Set by the owner before Restart.
  uint32_t flags = 0;                    // the bits above
  const DM_LAYOUT_FILE* file = nullptr;  // relocated
  int32_t clip = 0;                      // track or object index
  float startTime = 0.0f;                // frames
  // Optional: its texture list is used for drawing once its load has no
  // request pending.
  DM_TEX_HOLDER* holder = nullptr;
  // Placement, reset by Restart; Update and Evaluate leave the defaults out.
  float offsetX = 0.0f, offsetY = 0.0f, offsetZ = 0.0f;
  float scaleX = 1.0f, scaleY = 1.0f;
  uint32_t mulColour = 0xFFFFFFFFu;  // 0xFFFFFFFF: none
  uint32_t addColour = 0;            // 0: none
  uint32_t commandKey = 0;           // with kLayoutCommandOn
  uint16_t drawPriority = 0;         // with kLayoutOwnPriority

  // The playing tree, null when not playing.
  DM_LAYOUT_NODE* Tree() const { return tree_; }

 private:
  DM_LAYOUT_NODE* createTree() const;
  void destroyTree();
  // The level of Update and Evaluate: pushed when the stack has room.
  bool pushLevel(bool withAdd);

  DM_LAYOUT_NODE* tree_ = nullptr;
};

}  // namespace er::script
