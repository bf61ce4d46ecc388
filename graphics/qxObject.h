// Model objects: validation of loaded model data, the node walk that turns
// the node tree into a matrix palette, the view tests of nodes and objects,
// and object drawing.
//
// Walks run on any thread: everything a walk keeps between its steps lives
// in the calling thread's walk context, so the game thread and the render
// thread can walk hierarchies at once, each on its own matrix stack. Drawing
// touches the device and the one draw context, so it runs on the render
// thread only.
//
// Node state array: one 32-bit word per node, owned by the caller and cleared
// to 0 before each walk; the walks write it and qxDrawObject reads bit 0 as
// "hidden".
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/qxMath.h"
#include "graphics/qxMatrixStack.h"
#include "graphics/qxModelFormat.h"

// ---- Validation ----------------------------------------------------------------

// The deepest node tree accepted: the walks recurse once per tree level.
constexpr int kQxNodeDepthMax = 128;

// Checks an object of a loaded model file before anything walks, animates,
// prepares or draws it. block and blockSize bound the memory the file was
// loaded into: every slot must point inside it with room for its record, at
// an address aligned for the record's type. Refused: counts below 0; a
// shaded material entry (kQxMaterialShaded) without a header; child and
// sibling links, of any node whether the root reaches it or not, that name a
// node twice, form a cycle, or disagree with the parent links (a child list's
// nodes all have its holder as parent); a parent chain that does not end at
// a root within kQxNodeDepthMax nodes; a tree deeper than kQxNodeDepthMax;
// node links, matrix
// indices, mesh nodes, palette slots, material, vertex-list and
// primitive-list indices and bone palette indices outside their ranges;
// strips whose lengths run past the index count; indices at or past the
// vertex count of a list a mesh draws them with; vertex strides too small for
// their format; an object whose device copy (qxObjectPrepareSize) would not
// fit in 32 bits. Returns 0, or -1 with *why (when given) set to a text
// naming the first fault.
int qxObjectValidate(const QX_OBJECT* object, const void* block, size_t blockSize, const char** why);

// ---- Node steps shared by all walks ---------------------------------------------

// Translation (elements 12-14) += x·G0 + y·G1 + z·G2.
void qxNodeTranslate(QX_MATRIX* m, float x, float y, float z);
// By the node flags' rotation order (XZY, ZXY, anything else XYZ).
void qxNodeRotate(QX_MATRIX* m, uint32_t nodeFlags, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az);
// G0, G1, G2 scaled by sx, sy, sz.
void qxNodeScale(QX_MATRIX* m, float sx, float sy, float sz);
// Axis column i times qxInvSqrt of its squared length.
void qxMatrixNormalizeAxis(QX_MATRIX* m, int i);
// The nine elements of G0, G1, G2; the rest of dst is untouched.
void qxMatrixCopy3x3(QX_MATRIX* dst, const QX_MATRIX* src);
// sqrt(max |Gi|² + 2 · max |Gi·Gj|): a bound of the scale of m.
float qxMatrixMaxScale(const QX_MATRIX* m);

// ---- View tests -------------------------------------------------------------------

// Results of the view tests.
enum : uint32_t {
  QX_CLIP_INSIDE = 0x2,  // wholly inside
  QX_CLIP_NEAR = 0x4,    // crosses the near plane
  QX_CLIP_FAR = 0x8,     // crosses the far plane
  QX_CLIP_OUTSIDE = 0x10,
};

// The sphere (centre in the matrix's source space) against the view volume of
// the current projection: 16 culled, 2 wholly inside, otherwise the near and
// far crossing bits (0 when it crosses only side planes).
uint32_t qxClipSphere(const QX_VECTOR* centre, float radius, const QX_MATRIX* m);
// The same with the radius times factor.
uint32_t qxClipSphereScaled(const QX_VECTOR* centre, float radius, const QX_MATRIX* m, float factor);
// The same with the radius times qxMatrixMaxScale(m).
uint32_t qxClipSphereMatrix(const QX_VECTOR* centre, float radius, const QX_MATRIX* m);
// A box of half extents hx, hy, hz around the centre, with the same results.
uint32_t qxClipBox(const QX_VECTOR* centre, float hx, float hy, float hz, const QX_MATRIX* m);
// The object's bounding sphere at the rest pose of its root: 1 outside, 2
// wholly inside, 0 partly inside. base null means identity.
int qxObjectClipCheck(const QX_OBJECT* object, const QX_MATRIX* base);

// ---- Walks ----------------------------------------------------------------------

// Node state bits.
enum : uint32_t {
  QX_NODE_STATE_HIDDEN = 0x1,  // the node's meshes are not drawn
  QX_NODE_STATE_KEPT = 0x400,  // outside the view but kept drawable (clip mode bit 1)
};

// Clip mode bits of the walks: any bit turns the view tests on.
enum : uint32_t {
  QX_CLIPMODE_KEEP = 0x2,       // outside nodes get 0x400 instead of hidden
  QX_CLIPMODE_ALL = 0x8,        // test nodes without a matrix index too; outside results reach the subtree
  QX_CLIPMODE_NODE_SCALE = 0x10,  // each node's own scale bound instead of the root's
  QX_CLIPMODE_NO_BOX = 0x20,    // sphere tests only
};

struct QX_WALK_CONTEXT;

// Computes node i's matrix in m, which holds a copy of the parent's matrix.
// Returns 1 to let the walk finish the node (palette slot, view test) and go
// on with its children; 0 when the step has done the node, its subtree and
// its later siblings itself (the IK chains), which ends the sibling loop.
using QX_NODE_STEP = int (*)(QX_WALK_CONTEXT* walk, int node, QX_MATRIX* m);

// A running walk's state; one per thread.
struct QX_WALK_CONTEXT {
  QX_MATRIX base;  // identity when the caller gives none
  QX_MATRIX_STACK* stack;
  QX_MATRIX* palette;
  uint32_t* state;  // may be null
  const QX_OBJECT* object;
  const QX_NODE* nodes;
  uint32_t clipMode;
  float rootScale;  // the root scale bound of the view tests
  QX_NODE_STEP step;
  void* user;  // the step's own data (motion, frame, pose array...)
};
// The calling thread's walk context.
QX_WALK_CONTEXT* qxWalkContext();

// The rest-pose node step (translation, billboard or unit axes, rotation in
// the node's order, scale).
int qxNodeStepRest(QX_WALK_CONTEXT* walk, int node, QX_MATRIX* m);

// Runs a walk over the object with the given node step: stores base (null:
// identity), stack, palette, state, clip mode and step in the calling
// thread's context, loads the base into the stack top and visits node 0 and
// its siblings. The stack is left at the depth it was found.
void qxObjectWalk(QX_MATRIX* palette, uint32_t* state, const QX_OBJECT* object, const QX_MATRIX* base,
                  QX_MATRIX_STACK* stack, uint32_t clipMode, QX_NODE_STEP step, void* user);
// Visits node i and its later siblings: push, step, finish, children, pop.
void qxWalkVisit(QX_WALK_CONTEXT* walk, int node);
// The same for node i alone (its children included); false when the step
// asked the walk to stop.
bool qxWalkVisitNode(QX_WALK_CONTEXT* walk, int node);
// After a step: the palette slot (with or without the inverse bind), the root
// scale bound at node 0 and the node's view test.
void qxWalkFinishNode(QX_WALK_CONTEXT* walk, int node, const QX_MATRIX* m);

// Rest-pose palette (matrix count matrices) and, when state is not null, the
// node state array. stack needs one level per tree depth; a full stack
// ignores pushes and deeper nodes are computed on its deepest level.
void qxObjectCalcNodeMatrices(QX_MATRIX* palette, uint32_t* state, const QX_OBJECT* object,
                              const QX_MATRIX* base, QX_MATRIX_STACK* stack, uint32_t clipMode);

// ---- Drawing ----------------------------------------------------------------------

// Draw flags of qxDrawObject that this file reads.
enum : uint32_t {
  QX_DRAW_SKIP = 0x1,            // nothing is drawn
  QX_DRAW_NORMALS = 0x100,       // debug lines: normals
  QX_DRAW_TANGENTS = 0x200,      // debug lines: tangents and binormals
  QX_DRAW_VECTORS = 0x300,
  QX_DRAW_COLOR_PASS = 0x7000,   // one of seven debug colour passes, 0x1000-0x7000
  QX_DRAW_COLOR_PASS_SHIFT = 12,
};
// The pass mask that means "every pass": replaced by 0x307.
constexpr uint32_t kQxPassAll = 0x80000000;
constexpr uint32_t kQxPassAllMask = 0x307;

// The draw context: one record, render thread only, handed to the material
// callback and every draw routine.
struct QX_DRAW_CONTEXT {
  int32_t material;
  int32_t prevMaterial;
  int32_t vertexList;
  int32_t prevVertexList;
  int32_t node;
  int32_t mesh;       // within the subobject
  int32_t subobject;
  const QX_MATERIAL_ENTRY* materialEntry;
  const QX_VERTEX_LIST_ENTRY* vertexListEntry;
  const QX_OBJECT* object;
  const QX_MATRIX* palette;
  const uint32_t* state;  // may be null
  uint32_t passMask;
  uint32_t force;  // not written by qxDrawObject: set by a caller to force the material set-up
  uint32_t drawFlags;
  uint32_t userValue;
  int32_t pass;    // cleared per mesh
  int32_t repeat;  // cleared per mesh; set non-zero to have the mesh prepared and drawn again
  // Beside the fields above: the current mesh, its subobject and primitive list.
  const QX_SUBOBJECT* subobjectRecord;
  const QX_MESH* meshRecord;
  const QX_PRIM_LIST_ENTRY* primListEntry;
};
extern QX_DRAW_CONTEXT qxDrawContext;

// A draw routine of one mesh (the colour passes, the vector lines).
using QX_MESH_DRAW = void (*)(const QX_VERTEX_LIST_ENTRY* vertexList, const QX_PRIM_LIST_ENTRY* primList,
                              QX_DRAW_CONTEXT* context, int mode);

// The per-mesh set-up that object drawing calls: matrices, material, the
// colour passes (filled by the per-mesh set-up at start-up). A null slot does
// nothing; a null material slot draws every mesh.
struct QX_MESH_HOOKS {
  // Records the palette the object was given as the skinning palette.
  void (*setSkinPalette)(const QX_MATRIX* palette);
  // The three preparation steps before the material callback, in order:
  // world matrix back to identity, the mesh's world matrix from its palette
  // slot, the vertex-list set-up (bone matrices).
  void (*resetWorld)(QX_DRAW_CONTEXT* context);
  void (*meshMatrix)(QX_DRAW_CONTEXT* context);
  void (*vertexListSetup)(QX_DRAW_CONTEXT* context);
  // The installed material callback, or the default set-up; 0 skips the mesh.
  int32_t (*materialCallback)(QX_DRAW_CONTEXT* context);
  // The current material colours as the shader's material upload (the
  // caller's QX_MATERIAL_UPLOAD, graphics/qxShaderSelect.h); null leaves the
  // default record.
  void (*materialUpload)(void* upload);
  // The flat-colour shader of the debug views: colour r, g, b, a; mode 1
  // forces the rigid transform; vertexColor 1 when the vertices carry colour.
  void (*selectFlat)(QX_DRAW_CONTEXT* context, const float* colour, int mode, int vertexColor);
  // Colour passes 0x1000 .. 0x7000 at index 1 .. 7 (index 0 unused).
  QX_MESH_DRAW colorPass[8];
};
void qxMeshHooksSet(const QX_MESH_HOOKS& hooks);
const QX_MESH_HOOKS& qxMeshHooks();

// Draws the object's subobjects whose pass bits meet the mask (bits 0-2 and
// 8-9 both), mesh by mesh, skipping meshes whose node state has bit 0 (state
// may be null). Nothing with draw flag bit 0 or without subobjects. Render
// thread; the object must have been validated and prepared.
void qxDrawObject(const QX_OBJECT* object, const QX_MATRIX* palette, const uint32_t* state, uint32_t passMask,
                  uint32_t drawFlags, uint32_t userValue);
// The second entry point, same arguments and behaviour.
void qxDrawObject2(const QX_OBJECT* object, const QX_MATRIX* palette, const uint32_t* state, uint32_t passMask,
                   uint32_t drawFlags, uint32_t userValue);

// Routes one copy of the context's current mesh by its draw flags: the
// vector lines, a colour pass, or the default route (declaration,
// permutation and constants, strips). Stream lists, which have no device
// buffers, draw nothing on the default route.
void qxDrawMeshRoute(QX_DRAW_CONTEXT* context);

// Visits every mesh of the subobjects whose pass bits meet the mask (bits
// 0-2 and 8-9 both), with the context's subobject and mesh fields filled and
// pass and repeat cleared. The caller fills the object fields and the draw
// flags first; the previous material and vertex list are forgotten here.
using QX_MESH_VISIT = void (*)(QX_DRAW_CONTEXT* context, void* user);
void qxDrawVisitMeshes(QX_DRAW_CONTEXT* context, uint32_t passMask, QX_MESH_VISIT visit, void* user);

// The default mesh draw: the list's vertex buffer on stream 0, the primitive
// list's index buffer, one indexed triangle strip per strip (strips shorter
// than three indices draw nothing), then both unbound.
void qxDrawMeshStrips(const QX_VERTEX_LIST_ENTRY* vertexList, const QX_PRIM_LIST_ENTRY* primList);

// The material entry, vertex-list entry and primitive-list entry of an index;
// null outside the object's counts.
const QX_MATERIAL_ENTRY* qxObjectMaterial(const QX_OBJECT* object, int index);
const QX_VERTEX_LIST_ENTRY* qxObjectVertexList(const QX_OBJECT* object, int index);

// Fills the framework's model slots of the draw backend (object info, the
// rest walk on the calling thread's stack, the draw); used by
// qxRenderBackendInstall.
struct KY_DRAW_BACKEND;
void qxObjectBackendFill(KY_DRAW_BACKEND* backend);
