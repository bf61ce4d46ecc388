// Object drawing: the walk over subobjects and meshes, the routing of each
// mesh to its draw routine by the draw flags, and the default strip draw.
// Also the framework's model slots of the draw backend.
#include "framework/kyMatrixStack.h"
#include "framework/kyRenderState.h"
#include "framework/kyThread.h"
#include "graphics/qxDevice.h"
#include "graphics/qxModelBuffers.h"
#include "graphics/qxObject.h"
#include "graphics/qxShaderMesh.h"
#include "graphics/qxVertexFormat.h"

namespace {
// Draws objects mesh by mesh through one shared draw context. drawObject fills the object-wide
// fields, qxDrawVisitMeshes selects subobjects by pass bits and fills the per-mesh fields, and
// drawMeshOfObject runs the installed hooks before qxDrawMeshRoute picks debug lines, a colour
// pass or the default strips. Context and hook table are plain globals without locks, so hooks
// must be installed before drawing starts. The last function plugs the info, rest walk and draw
// into the framework's backend.
const QX_PRIM_LIST_ENTRY* qxObjectPrimList(const QX_OBJECT* object, int index);
}  // namespace

QX_DRAW_CONTEXT qxDrawContext;

namespace {

// All slots are null until qxMeshHooksSet, which replaces the whole table; to change one slot,
// start from a copy of qxMeshHooks().
QX_MESH_HOOKS meshHooks;

bool isPlainEntry(const QX_VERTEX_LIST_ENTRY* e) {
  return (e->flags & kQxVertexListPlain) && !(e->flags & kQxVertexListStreams);
}

// One mesh of qxDrawObject: the preparation steps, the material callback,
// then the routed draw, again while the callback asks for a repeat.
void drawMeshOfObject(QX_DRAW_CONTEXT* c, void*) {
  // Only bit 0 counts here, so a node marked 0x400 is still drawn.
  if (c->state && (c->state[c->node] & QX_NODE_STATE_HIDDEN)) return;
  // Nothing in this loop clears repeat or advances pass. Whoever sets repeat must clear it again:
  // set on the first round and cleared on the second, it gives two draws.
  do {
    if (meshHooks.resetWorld) meshHooks.resetWorld(c);
    if (meshHooks.meshMatrix) meshHooks.meshMatrix(c);
    if (meshHooks.vertexListSetup) meshHooks.vertexListSetup(c);
    // A refusal ends the mesh even if repeat is set, and leaves the previous material and vertex
    // list as they were.
    if (meshHooks.materialCallback && !meshHooks.materialCallback(c)) break;
    // The entry is null for an index outside the object's lists, so this relies on the object
    // having been validated.
    if (c->vertexListEntry->flags & kQxVertexListPlain) {
      qxDrawMeshRoute(c);
      // Recorded only after the routed draw, so the next mesh's callback can compare its material
      // with the last one routed, not with a skipped one.
      c->prevMaterial = c->material;
      c->prevVertexList = c->vertexList;
    }
  } while (c->repeat);
}

void drawObject(const QX_OBJECT* object, const QX_MATRIX* palette, const uint32_t* state, uint32_t passMask,
                uint32_t drawFlags, uint32_t userValue) {
  if ((drawFlags & QX_DRAW_SKIP) || !object || object->subobjectCount <= 0) return;
  QX_DRAW_CONTEXT* c = &qxDrawContext;
  c->object = object;
  c->palette = palette;
  c->state = state;
  c->drawFlags = drawFlags;
  c->userValue = userValue;
  if (meshHooks.setSkinPalette) meshHooks.setSkinPalette(palette);
  qxDrawVisitMeshes(c, passMask, drawMeshOfObject, nullptr);
}

// ---- the framework's model slots ------------------------------------------------------

void objectInfo(const QX_OBJECT* object, KY_OBJECT_INFO* out) {
  // Counts below zero become 0, since a plain cast would turn -1 into 4294967295.
  out->nodeCount = object->nodeCount > 0 ? static_cast<uint32_t>(object->nodeCount) : 0u;
  out->paletteCount = object->matrixCount > 0 ? static_cast<uint32_t>(object->matrixCount) : 0u;
  out->flags = object->flags;
  out->radius = object->sphereRadius;
}

// The rest walk on the calling thread's own stack. The executors give no
// clip mode: their draws test no nodes against the view.
void calcNodeMatrices(KY_MATRIX* palette, uint32_t* hidden, const QX_OBJECT* object, const KY_MATRIX* base) {
  // Mode 0 turns off only the view tests; the nodes' own hide flags still reach the hidden array
  // when one is given.
  qxObjectCalcNodeMatrices(palette, hidden, object, base, kyMatrixStackOf(kyIsRenderThread(0)), 0);
}

}  // namespace

void qxMeshHooksSet(const QX_MESH_HOOKS& hooks) { meshHooks = hooks; }
const QX_MESH_HOOKS& qxMeshHooks() { return meshHooks; }

void qxDrawObject(const QX_OBJECT* object, const QX_MATRIX* palette, const uint32_t* state, uint32_t passMask,
                  uint32_t drawFlags, uint32_t userValue) {
  drawObject(object, palette, state, passMask, drawFlags, userValue);
}

void qxDrawObject2(const QX_OBJECT* object, const QX_MATRIX* palette, const uint32_t* state, uint32_t passMask,
                   uint32_t drawFlags, uint32_t userValue) {
  drawObject(object, palette, state, passMask, drawFlags, userValue);
}

void qxDrawMeshRoute(QX_DRAW_CONTEXT* c) {
  const QX_VERTEX_LIST_ENTRY* vle = c->vertexListEntry;
  const QX_PRIM_LIST_ENTRY* ple = c->primListEntry;
  const uint32_t df = c->drawFlags;
  // Vector lines win when colour pass bits are set too, and either kind replaces the normal draw
  // instead of adding to it.
  if (df & QX_DRAW_VECTORS) {
    qxDrawMeshVectors(vle, ple, c, c->pass);
    return;
  }
  if (df & QX_DRAW_COLOR_PASS) {
    // Flags of 0x3000 select slot 3. The test above rules out index 0, and an empty slot draws
    // nothing rather than falling back to the default route.
    if (QX_MESH_DRAW pass = meshHooks.colorPass[(df & QX_DRAW_COLOR_PASS) >> QX_DRAW_COLOR_PASS_SHIFT])
      pass(vle, ple, c, 0);
    return;
  }
  if (!isPlainEntry(vle)) return;
  qxSetVertexDecl(qxVertexListGetDecl(vle->plain()));
  qxShaderSelectMesh(c, 0);
  qxDrawMeshStrips(vle, ple);
}

void qxDrawVisitMeshes(QX_DRAW_CONTEXT* c, uint32_t passMask, QX_MESH_VISIT visit, void* user) {
  const QX_OBJECT* object = c->object;
  c->passMask = passMask;
  // No valid index is -1, so the first mesh can't be mistaken for a continuation of the previous
  // object's last one.
  c->prevMaterial = -1;
  c->prevVertexList = -1;
  // The context keeps the mask as given. Without the replacement, 0x80000000 would share no bit
  // with the two groups tested below and nothing would be drawn.
  const uint32_t mask = passMask == kQxPassAll ? kQxPassAllMask : passMask;
  const QX_SUBOBJECT* subobjects = object->subobjects.get();
  for (int s = 0; s < object->subobjectCount; ++s) {
    const QX_SUBOBJECT& sub = subobjects[s];
    const uint32_t bits = sub.passBits & mask;
    // Both groups must survive the mask: pass bits 0x104 against 0x307 leave 0x104 and are drawn,
    // but against 0x004 they leave only 0x004 and are skipped.
    if (!(bits & 0x7) || !(bits & 0x300)) continue;
    c->subobject = s;
    c->subobjectRecord = &sub;
    const QX_MESH* meshes = sub.meshes.get();
    for (int k = 0; k < sub.meshCount; ++k) {
      const QX_MESH& mesh = meshes[k];
      c->mesh = k;
      c->meshRecord = &mesh;
      c->node = mesh.node;
      c->material = mesh.material;
      c->materialEntry = qxObjectMaterial(object, mesh.material);
      c->vertexList = mesh.vertexList;
      c->vertexListEntry = qxObjectVertexList(object, mesh.vertexList);
      c->primListEntry = qxObjectPrimList(object, mesh.primList);
      c->pass = 0;
      c->repeat = 0;
      visit(c, user);
    }
  }
}

void qxDrawMeshStrips(const QX_VERTEX_LIST_ENTRY* vle, const QX_PRIM_LIST_ENTRY* ple) {
  const QX_VERTEX_LIST* vl = vle->plain();
  const QX_PRIM_LIST* pl = ple ? ple->list.get() : nullptr;
  // This and the buffer test below return before the device is touched, so there is nothing to
  // unbind.
  if (!vl || !pl) return;
  PlVertexBuffer* vb = qxVertexListGetBuffer(vl);
  PlIndexBuffer* ib = qxPrimListGetBuffer(pl);
  if (!vb || !ib) return;
  PlDevice* d = qxGetDevice();
  plDeviceSetStreamSource(d, 0, vb, 0, vl->stride);
  plDeviceSetIndices(d, ib);
  const uint16_t* lengths = pl->stripLengths.get();
  // Strips lie end to end in the index buffer, so start is the sum of the lengths so far. Lengths
  // 5, 2 and 4 draw 3 triangles from index 0, skip the second strip, and draw 2 triangles from
  // index 7; short strips must still advance it.
  uint32_t start = 0;
  for (uint32_t k = 0; k < pl->stripCount; ++k) {
    const uint32_t n = lengths[k];
    // Fewer than three indices make no triangle; n - 2 would wrap.
    if (n >= 3) plDeviceDrawIndexedPrimitive(d, PL_PT_TRIANGLESTRIP, 0, 0, vl->count, start, n - 2);
    start += n;
  }
  plDeviceSetIndices(d, nullptr);
  plDeviceSetStreamSource(d, 0, nullptr, 0, 0);
}

const QX_MATERIAL_ENTRY* qxObjectMaterial(const QX_OBJECT* o, int i) {
  return i >= 0 && i < o->materialCount ? o->materials.get() + i : nullptr;
}
const QX_VERTEX_LIST_ENTRY* qxObjectVertexList(const QX_OBJECT* o, int i) {
  return i >= 0 && i < o->vertexListCount ? o->vertexLists.get() + i : nullptr;
}

namespace {
const QX_PRIM_LIST_ENTRY* qxObjectPrimList(const QX_OBJECT* o, int i) {
  return i >= 0 && i < o->primListCount ? o->primLists.get() + i : nullptr;
}
}  // namespace

void qxObjectBackendFill(KY_DRAW_BACKEND* b) {
  b->objectInfo = objectInfo;
  b->calcNodeMatrices = calcNodeMatrices;
  b->drawObject = qxDrawObject;
}
