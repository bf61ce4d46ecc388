// The 2D layout player: instance trees of "KYA" layout files (see
// ui/dmLayoutFormat.h), advanced in time, evaluated into draw items,
// collected into a draw list, sorted by depth and handed to the render thread.
//
// Layouts are authored for a 4:3 picture 960 pixels wide inside the virtual
// 1280 x 720 frame; each quad's anchor word decides where the picture sits
// (see dmLayoutPillarbox). Items are drawn largest depth first.
//
// Everything runs on the game thread without locks, except the draw task and
// dmLayoutSetOrtho, which run on the render thread and read only copies of
// the items in draw data. All records come from fixed pools made once
// (dmLayoutPoolsCreate); nothing is allocated per instance or per frame
// besides draw data.
#pragma once
#include <cstdint>

#include "ui/dmLayoutFormat.h"

struct KY_PRIM_BATCH;
struct QX_TEXLIST;
struct KY_TCB;

// Flag bits of a node.
enum : uint32_t {
  kDmNodeTimeChanged = 0x1,  // needs evaluation
  kDmNodeHidden = 0x2,       // its own quad is not collected (callers set it)
  kDmNodeSkipped = 0x4,      // it and its whole subtree are not collected (callers set it)
};

// Node kinds.
enum : int32_t { kDmNodeTrack = 0, kDmNodeObject = 1 };

// Evaluated channels, each with its cached key index in the node.
enum DM_LAYOUT_CHANNEL_SLOT : int {
  kDmChanPosition,
  kDmChanScale,
  kDmChanTexture,
  kDmChanColour,
  kDmChanChildPos,
  kDmChanChildScale,
  kDmChanChildColour,
  kDmChanCount
};

// Bits of the finished mask.
enum : uint32_t {
  kDmDoneSegment = 0x1,  // the time is at or past the reached segment's length
  kDmDonePosition = 0x2,
  kDmDoneScale = 0x4,
  kDmDoneTexture = 0x8,
  kDmDoneColour = 0x10,
  kDmDoneChildPos = 0x20,
  kDmDoneChildScale = 0x40,
  kDmDoneChildColour = 0x80,
  kDmDoneExtraA = 0x100,
  kDmDoneExtraB = 0x200,
};

// One quad as it is drawn. Draw data holds copies; the render thread reads
// only the copies.
struct DM_LAYOUT_ITEM {
  uint32_t anchor;  // the segment's anchor word
  int32_t blend;    // 2: multiply with the target; else alpha blending (0: not blended)
  uint32_t colour;  // 0xRRGGBBAA
  uint32_t tint;    // 0xRRGGBBAA, alpha the strength
  float x, y, z;    // pivot; z is the depth key
  float left, top, right, bottom;  // around the pivot
  float rotation;                  // degrees
  QX_TEXLIST* texList;
  int32_t texIndex;  // -1 none
  uint32_t address;  // bit 0 clamp in v, bit 1 clamp in u
  float u0, v0, u1, v1;
};

// A channel of the segment a node showed last, resolved for evaluation:
// count 0 when the channel is absent (no block, no keys or length 0). It
// also keeps what follows from the key found last; once the node has a
// cached index, the key search finds that key again for every whole frame
// in [from, to).
struct DM_LAYOUT_CHANNEL_VIEW {
  const DM_LAYOUT_KEY* keys;
  const uint8_t* values;
  uint32_t count;
  uint32_t length;
  float lengthFrames;    // length as a float
  uint32_t lengthWhole;  // its whole frames
  uint32_t round;        // looping: the multiple of length at or below the whole frame met last
  int32_t key;           // the key found last, -1 none
  uint32_t from, to;     // its frame and the next key's (the last key: every later frame)
  float keyFrame;        // from as a float
  float span;            // frames to the key it blends into
  int32_t next;          // the key it blends into, -1 none
  uint32_t kind;         // its interpolation kind
};

// What a node keeps of the segment it showed last, so that the frames spent
// in one segment resolve no block or channel offsets. The player's own: made
// again whenever evaluation reaches another segment.
struct DM_LAYOUT_SEGMENT_VIEW {
  const DM_LAYOUT_SEGMENT* segment;  // null: nothing resolved yet
  uint32_t loops;                    // bit per channel slot: the channel loops
  uint32_t childFlags;               // the child-transform block's flag word
  bool appearance;                   // the segment has an appearance block
  bool childTransform;               // ... and a child-transform block
  DM_LAYOUT_CHANNEL_VIEW channel[kDmChanCount];
};

// An instance node (pool record).
struct DM_LAYOUT_NODE {
  // Kind 0: the track's first segment; kind 1: the object record.
  const void* source;
  uint32_t flags;     // kDmNode* bits
  uint32_t doneMask;  // of the last advance or evaluation
  int32_t kind;       // kDmNodeTrack or kDmNodeObject
  float time;         // frames
  int32_t keyCache[kDmChanCount];  // -1: search from scratch
  DM_LAYOUT_NODE* child;
  DM_LAYOUT_NODE* sibling;
  DM_LAYOUT_ITEM* item;  // null for an object without a track
  DM_LAYOUT_SEGMENT_VIEW view;
};

// One level of the transform stack handed down a tree.
struct DM_LAYOUT_LEVEL {
  float x, y, z;        // translation
  uint32_t colourMul;   // per byte of a colour word, 255 unchanged
  uint32_t tintAdd;     // per byte of a tint word
  float posScaleX, posScaleY;
  float sizeScaleX, sizeScaleY;
  float rotation;  // degrees
};

// --- the player's globals (game thread) ----------------------------------------

// Time scale of every advance (1.0 after a reset).
extern float dmLayoutSpeed;
// Priority of the DRAW task dmLayoutSubmit queues (0x1000 after a reset).
extern uint16_t dmLayoutDrawPriority;
// Texture list stamped into every item a node evaluation writes (null after
// a reset).
extern QX_TEXLIST* dmLayoutTexList;
// Pairs in the draw list; callers set it back to 0 after a submit.
extern int32_t dmLayoutDrawCount;
// 0: dmLayoutSubmit queues a DRAW task; otherwise it records draw commands
// under dmLayoutCommandKey. Neither is touched by a pools reset.
extern int32_t dmLayoutCommandMode;
extern uint32_t dmLayoutCommandKey;

// --- pools ----------------------------------------------------------------------

// Nothing while pools exist. A count of 0 becomes 1. One framework heap block
// (mode 0) for all pools, then dmLayoutPoolsReset. System initialisation
// makes 512 items, 768 nodes, 256 pairs and 32 levels.
void dmLayoutPoolsCreate(int items, int nodes, int pairs, int levels);
// Forgets every instance: speed 1, priority 0x1000, no texture list, pools
// and rings refilled, draw list empty, level stack at its identity bottom
// level.
void dmLayoutPoolsReset();
void dmLayoutPoolsFree();
// Clears dmLayoutCommandMode and dmLayoutCommandKey (system initialisation).
void dmLayoutClearGlobals();

struct DM_LAYOUT_POOL_INFO {
  int32_t items, nodes, pairs, levels;  // capacities, 0 without pools
  int32_t itemsInUse, nodesInUse;
  int32_t levelDepth;  // levels on the stack, the bottom one included
};
DM_LAYOUT_POOL_INFO dmLayoutPoolsInfo();

// --- files ----------------------------------------------------------------------

// The relocation function of the tag "KYA": checks the whole file against its
// size bytes first and refuses (-1, debug message, nothing changed) a file
// whose offsets, ids, tables, blocks or keys do not fit it or that shares
// records or blocks. 1 when relocated now, 0 when the tag differs or the file
// is relocated already.
int dmLayoutRelocate(void* file, uint32_t size);

// --- instances --------------------------------------------------------------------

// A track instance at time; null for a track outside the file, an unrelocated
// file or exhausted pools.
DM_LAYOUT_NODE* dmLayoutCreate(const DM_LAYOUT_FILE* file, int32_t track, float time);
// An object instance with its descendants (and its following siblings when
// withSiblings is non-zero). Children that cannot get a node are left out.
DM_LAYOUT_NODE* dmLayoutCreateObj(const DM_LAYOUT_FILE* file, int32_t object, float time);
DM_LAYOUT_NODE* dmLayoutCreateObjEx(const DM_LAYOUT_FILE* file, int32_t object, float time, int withSiblings);
// Returns the node, its following siblings and all their descendants to the
// pools; their items leave the draw list.
void dmLayoutDestroy(DM_LAYOUT_NODE* node);
// Time and the time-changed bit for the node, its following siblings and all
// their descendants; nothing is evaluated.
void dmLayoutSetTime(DM_LAYOUT_NODE* node, float time);
// time += dmLayoutSpeed * dt (not below 0), children follow, the node and its
// following siblings are evaluated; returns the node's finished mask.
uint32_t dmLayoutAdvance(DM_LAYOUT_NODE* node, float dt);
// Evaluates the tree's nodes whose time changed; returns the finished mask.
uint32_t dmLayoutEval(DM_LAYOUT_NODE* node);
// The node and its following siblings, with the current transform level.
void dmLayoutEvalNode(DM_LAYOUT_NODE* node);
// 1 for null, another kind, no track, or a time at or past the length of the
// track's first segment.
int dmLayoutIsDone(const DM_LAYOUT_NODE* node);
// The track's first segment a node shows (null: none).
const DM_LAYOUT_SEGMENT* dmLayoutNodeTrack(const DM_LAYOUT_NODE* node);
// The finished mask of a track at a time (0 for no track).
uint32_t dmLayoutDoneMask(const DM_LAYOUT_SEGMENT* track, float time);
// First node in pre-order (node, its descendants, its following siblings)
// showing track id / being object id; null when none.
DM_LAYOUT_NODE* dmLayoutFindNode(DM_LAYOUT_NODE* node, uint32_t trackId);
DM_LAYOUT_NODE* dmLayoutFindObjNode(DM_LAYOUT_NODE* node, uint32_t objectId);

// --- transform levels --------------------------------------------------------------

// Pushes a copy of the current level and returns it (at full depth: the
// current level, nothing pushed). Callers then change its fields.
DM_LAYOUT_LEVEL* dmLayoutPushMatrix();
// The bottom level is never popped.
void dmLayoutPopMatrix();
DM_LAYOUT_LEVEL* dmLayoutCurrentLevel();
// Per byte of the current level: multiplier = multiplier * byte / 255;
// addend = min(addend + byte, 255).
void dmLayoutMulColour(uint32_t rgba);
void dmLayoutAddColour(uint32_t rgba);

// --- draw list -------------------------------------------------------------------------

// Appends {item, its z} when there is room.
void dmLayoutDrawListAdd(DM_LAYOUT_ITEM* item);
// Appends the tree's items that are not hidden and not below a skipped node.
void dmLayoutCollect(DM_LAYOUT_NODE* node);
void dmLayoutUncollect(DM_LAYOUT_NODE* node);
// Stable, descending by depth key.
void dmLayoutSortDrawList();
// The i-th pair's item (null outside the list).
DM_LAYOUT_ITEM* dmLayoutDrawListItem(int32_t i);
// Hands the list to the render thread (DRAW task, or commands in command
// mode). 0 for an empty list; the list is left as it is.
int dmLayoutSubmit();
// Draws one tree as a batch of its own behind the pairs already collected,
// then restores the list. Returns the old count plus the tree's item count.
int dmLayoutDrawTree(DM_LAYOUT_NODE* node, int sort);

// --- drawing ---------------------------------------------------------------------------

// Anchor modes: 0 stretch, 1 centre, 2 left, 3 right, 4 left with margin,
// 5 right with margin. With the widescreen flag off every mode is +160.
enum : int {
  kDmPillarStretch = 0,
  kDmPillarCentre = 1,
  kDmPillarLeft = 2,
  kDmPillarRight = 3,
  kDmPillarLeftMargin = 4,
  kDmPillarRightMargin = 5,
};
// The mode a quad's anchor word chooses.
int dmLayoutAnchorMode(uint32_t anchor);
// The x of one mode.
float dmLayoutAnchorX(int mode, float x);
// Moves the x (first float) of count vertices of 24 bytes.
void dmLayoutPillarbox(int count, int mode, void* vertices);
// Render thread: the layout's orthographic projection over 1280 x 720,
// identity view and primitive matrices.
void dmLayoutSetOrtho();
// The same as a draw callback (kyDrawPushCall).
void dmLayoutSetOrthoCb(void* arg, uint32_t a, uint32_t b);
// Render thread: the state the kit's 2D draws start from: the render state
// pushed (the caller pops it) and reset, the layout's projection when
// `ortho`, no alpha test, no depth write, no depth test.
void dmLayout2DStateBegin(bool ortho);
// Render thread: alpha blending (source alpha, one minus source alpha, add)
// and no fog, for the 2D draws that blend every picture alike.
void dmLayout2DAlphaBlend();
// A strip batch of `count` textured, alpha-blended 2D vertices at `depth`,
// drawn in recording order with no depth write and clamped texture
// coordinates; the caller sets the vertices.
void dmLayoutQuadBatch(KY_PRIM_BATCH* batch, QX_TEXLIST* texList, int32_t texIndex, int32_t count, float depth);
