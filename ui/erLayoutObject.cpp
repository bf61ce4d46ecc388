/*
 * Runs one layout clip as an instance tree, with the playing bit and the tree pointer changed
 * together so that either one tells whether a tree exists. Restart and SetClip build the tree, and
 * Release and the destructor both end in destroyTree. Update and Evaluate place the tree through a
 * level pushed around the player call, while Draw passes its settings through the player's
 * globals. The query methods read the items of the tree's nodes and fall back to fixed values when
 * nothing is playing.
 */
#include "ui/erLayoutObject.h"

#include "framework/kyThread.h"
#include "ui/dmLayout_local.h"
#include "ui/dmTexHolder.h"

namespace er::script {

namespace {

// A colour word with its bytes read in memory order, the first one highest
// (how owners compare colours with their own packed words).
uint32_t packBytes(const uint32_t& word) {
  // On a little-endian machine the word 0x11223344 lies in memory as 44 33 22 11, so the result is
  // 0x44332211.
  const auto* b = reinterpret_cast<const uint8_t*>(&word);
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

// Accepts null so that a failed node lookup can be passed straight in.
LAYOUT_POINT pivotOf(const DM_LAYOUT_NODE* n) {
  if (!n || !n->item) return {0.0f, 0.0f, 0.0f};
  return {n->item->x, n->item->y, n->item->z};
}

}  // namespace

CLayoutObject::CLayoutObject() = default;

CLayoutObject::~CLayoutObject() { destroyTree(); }

DM_LAYOUT_NODE* CLayoutObject::createTree() const {
  return (flags & kLayoutObjectTrack) ? dmLayoutCreateObj(file, clip, startTime)
                                      : dmLayoutCreate(file, clip, startTime);
}

// Guarded by the playing bit, so a repeated release or a destructor after Release does nothing.
void CLayoutObject::destroyTree() {
  if (!(flags & kLayoutPlaying)) return;
  dmLayoutDestroy(tree_);
  tree_ = nullptr;
  flags &= ~kLayoutPlaying;
}

// The old tree goes before the file is checked, so a false result always means not playing.
// Placement, colours and the other flags are reset only on success.
bool CLayoutObject::Restart() {
  destroyTree();
  if (!file) return false;
  tree_ = createTree();
  if (!tree_) return false;
  offsetX = offsetY = offsetZ = 0.0f;
  scaleX = scaleY = 1.0f;
  mulColour = 0xFFFFFFFFu;
  addColour = 0;
  flags = kLayoutPlaying | (flags & kLayoutObjectTrack);
  return true;
}

void CLayoutObject::SetClip(int32_t n, bool objectTrack) {
  if (!(flags & kLayoutPlaying)) return;
  dmLayoutDestroy(tree_);
  clip = n;
  // Must precede createTree, which picks the track or object constructor from this bit.
  flags = objectTrack ? flags | kLayoutObjectTrack : flags & ~kLayoutObjectTrack;
  tree_ = createTree();
  if (!tree_) flags &= ~kLayoutPlaying;
}

void CLayoutObject::SetTime(float t) {
  if (flags & kLayoutPlaying) dmLayoutSetTime(tree_, t);
}

// Returns whether a level was really pushed; the caller pops only then.
bool CLayoutObject::pushLevel(bool withAdd) {
  const bool pushed = dmLayoutLevelPush();
  DM_LAYOUT_LEVEL* level = dmLayoutCurrentLevel();
  QX_TEXLIST* list = nullptr;
  if (holder && holder->list.texList && holder->list.job < 0) list = holder->list.texList;
  // Assigned even when null, so a list left by another object is not used for this one.
  dmLayoutTexList = list;
  if (level) {
    if (scaleX != 1.0f || scaleY != 1.0f) {
      level->sizeScaleX *= scaleX;
      level->sizeScaleY *= scaleY;
    }
    if (offsetX != 0.0f || offsetY != 0.0f || offsetZ != 0.0f) {
      // The offset is scaled by the level's position scale, not by the object's own scale: with
      // posScaleX 2, an offsetX of 10 moves the level by 20. Depth is added unscaled.
      level->x += level->posScaleX * offsetX;
      level->y += level->posScaleY * offsetY;
      level->z += offsetZ;
    }
  }
  if (mulColour != 0xFFFFFFFFu) dmLayoutMulColour(mulColour);
  if (withAdd && addColour != 0) dmLayoutAddColour(addColour);
  return pushed;
}

void CLayoutObject::Update() {
  if (!(flags & kLayoutPlaying)) return;
  // A full level stack leaves the changes on the top level, as the player's
  // own evaluation does, but never pops a level this call did not push.
  const bool pushed = pushLevel(true);
  dmLayoutAdvance(tree_, (flags & kLayoutPaused) ? 0.0f : 1.0f);
  if (pushed) dmLayoutPopMatrix();
}

void CLayoutObject::Evaluate() {
  if (!(flags & kLayoutPlaying)) return;
  const bool pushed = pushLevel(false);
  dmLayoutEval(tree_);
  if (pushed) dmLayoutPopMatrix();
}

void CLayoutObject::Draw() {
  if (!(flags & kLayoutPlaying) || (flags & kLayoutHidden)) return;
  const bool ownBatch = (flags & kLayoutOwnBatch) != 0;
  if (kyIsRenderThread(0)) {
    if (ownBatch)
      dmLayoutDrawTree(tree_, 0);
    else
      dmLayoutCollect(tree_);
    return;
  }
  // The draw settings are globals shared with other layouts, so they are put back after drawing.
  const uint16_t savedPriority = dmLayoutDrawPriority;
  const int32_t savedMode = dmLayoutCommandMode;
  const uint32_t savedKey = dmLayoutCommandKey;
  // The command setting wins over the priority: with flags 0x61 the mode becomes 0 and
  // drawPriority is ignored.
  if (flags & kLayoutSetCommand) {
    dmLayoutCommandMode = (flags & kLayoutCommandOn) ? 1 : 0;
    if (flags & kLayoutCommandOn) dmLayoutCommandKey = commandKey;
  } else if (flags & kLayoutOwnPriority) {
    dmLayoutDrawPriority = drawPriority;
  }
  if (ownBatch)
    dmLayoutDrawTree(tree_, 0);
  else
    dmLayoutCollect(tree_);
  dmLayoutDrawPriority = savedPriority;
  dmLayoutCommandMode = savedMode;
  dmLayoutCommandKey = savedKey;
}

void CLayoutObject::Release() { destroyTree(); }
bool CLayoutObject::IsReady() const { return (flags & kLayoutPlaying) != 0; }
bool CLayoutObject::IsReleased() const { return (flags & kLayoutPlaying) == 0; }

bool CLayoutObject::IsDone() const {
  // Not playing counts as done, so an owner waiting for the end is not left waiting after a
  // release or failed restart.
  return (flags & kLayoutPlaying) ? dmLayoutIsDone(tree_) != 0 : true;
}

LAYOUT_CLIP_INFO CLayoutObject::ClipInfo() const {
  // A playing track clip 0 gives the same pair; IsReady tells the two apart.
  if (!(flags & kLayoutPlaying)) return {0, 0};
  return {clip, (flags & kLayoutObjectTrack) ? 1 : 0};
}

LAYOUT_POINT CLayoutObject::RootPosition() const {
  return (flags & kLayoutPlaying) ? pivotOf(tree_) : LAYOUT_POINT{0.0f, 0.0f, 0.0f};
}

LAYOUT_POINT CLayoutObject::NodePosition(uint32_t id, bool objectNode) const {
  if (!(flags & kLayoutPlaying)) return {0.0f, 0.0f, 0.0f};
  return pivotOf(objectNode ? dmLayoutFindObjNode(tree_, id) : dmLayoutFindNode(tree_, id));
}

LAYOUT_SIZE CLayoutObject::RootSize() const {
  if (!(flags & kLayoutPlaying) || !tree_->item) return {0.0f, 0.0f};
  const DM_LAYOUT_ITEM& it = *tree_->item;
  // Taken from the item alone, without scaleX and scaleY: left 10 and right 74 give a width of 64.
  return {it.right - it.left, it.bottom - it.top};
}

uint32_t CLayoutObject::NodeColor(uint32_t id) const {
  if (!(flags & kLayoutPlaying)) return 0xFFFFFFFFu;
  const DM_LAYOUT_NODE* n = dmLayoutFindNode(tree_, id);
  // A node that is opaque white in all four bytes cannot be told from an absent one by this value.
  return n && n->item ? packBytes(n->item->colour) : 0xFFFFFFFFu;
}

uint32_t CLayoutObject::RootColor2() const {
  if (!(flags & kLayoutPlaying) || !tree_->item) return 0;
  return packBytes(tree_->item->tint);
}

uint32_t CLayoutObject::NodeColor2(uint32_t id) const {
  if (!(flags & kLayoutPlaying)) return 0;
  const DM_LAYOUT_NODE* n = dmLayoutFindNode(tree_, id);
  return n && n->item ? packBytes(n->item->tint) : 0;
}

}  // namespace er::script
