// Debug lines of a mesh: one line per index from the vertex along its
// normal, tangent or binormal, drawn through the vertex ring as line lists
// with the flat-colour shader.
#include <cstring>

#include "graphics/qxDevice.h"
#include "graphics/qxModelBuffers.h"
#include "graphics/qxPrim.h"
#include "graphics/qxVertexFormat.h"

namespace {

// Scales the stored direction, which is not normalised here, so only a unit vector gives a line
// one unit long.
constexpr float kLineLength = 1.0f;

// Where one kind of line takes its direction: an element of the vertex
// (float3 or DEC3N), or a fixed direction.
struct LineKind {
  float colour[4];
  bool fixed;
  QX_VECTOR direction;  // fixed
  uint32_t offset;      // element
  bool packed;          // DEC3N
};

// Reads through memcpy because the element is addressed as raw bytes at a format-dependent offset.
// A fixed direction never touches the vertex.
QX_VECTOR directionOf(const LineKind& k, const uint8_t* vertex) {
  if (k.fixed) return k.direction;
  QX_VECTOR v;
  if (k.packed) {
    uint32_t w;
    std::memcpy(&w, vertex + k.offset, 4);
    qxUnpackDec3N(w, &v);
  } else {
    std::memcpy(&v, vertex + k.offset, 12);
  }
  return v;
}

// Draws the lines of one kind. Both ends of a line are full copies of the source vertex, so any
// skinning data stays with them, and only the position of the second differs.
void drawLines(const LineKind& k, const QX_VERTEX_LIST* list, const QX_PRIM_LIST* prims, const uint8_t* vertices,
               QX_DRAW_CONTEXT* c) {
  if (qxMeshHooks().selectFlat) qxMeshHooks().selectFlat(c, k.colour, 0, 0);
  const uint32_t stride = list->stride;
  // Each line takes two vertices: a ring of 65536 bytes with stride 32 gives 65536 / 64 = 1024
  // lines per batch. A zero stride gives 0 and draws nothing.
  const uint32_t perBatch = stride ? qxVertexRingSize() / (2 * stride) : 0;
  if (perBatch == 0 || stride < 12) return;
  PlDevice* d = qxGetDevice();
  const uint16_t* lengths = prims->stripLengths.get();
  const uint16_t* index = prims->indices.get();
  // Indices of all strips in one sequence, cut into batches that fit the ring.
  uint32_t total = 0;
  // Strip boundaries don't matter here, since each index yields its own line; a vertex indexed
  // twice gets the same line twice.
  for (uint32_t s = 0; s < prims->stripCount; ++s) total += lengths[s];
  for (uint32_t done = 0; done < total;) {
    // With 2500 indices and 1024 lines per batch, the batches are 1024, 1024 and 452.
    const uint32_t n = total - done < perBatch ? total - done : perBatch;
    void* data = nullptr;
    qxVertexRingLock(&data, n * 2 * stride);
    if (!data) return;
    auto* out = static_cast<uint8_t*>(data);
    for (uint32_t j = 0; j < n; ++j) {
      const uint8_t* v = vertices + size_t(index[done + j]) * stride;
      std::memcpy(out, v, stride);
      std::memcpy(out + stride, v, stride);
      QX_VECTOR p, dir = directionOf(k, v);
      std::memcpy(&p, v, 12);
      qxVecAddScaled(&p, &p, &dir, kLineLength);
      std::memcpy(out + stride, &p, 12);
      out += 2 * stride;
    }
    qxVertexRingUnlock();
    // The byte offset of the batch just written goes into the stream binding, so the draw starts
    // at vertex 0.
    plDeviceSetStreamSource(d, 0, qxVertexRingBuffer(), qxVertexRingLastOffset(), stride);
    plDeviceDrawPrimitive(d, PL_PT_LINELIST, 0, n);
    done += n;
  }
  plDeviceSetStreamSource(d, 0, nullptr, 0, 0);
}

}  // namespace

void qxDrawMeshVectors(const QX_VERTEX_LIST_ENTRY* vle, const QX_PRIM_LIST_ENTRY* ple, QX_DRAW_CONTEXT* c, int) {
  if (!(vle->flags & kQxVertexListPlain) || (vle->flags & kQxVertexListStreams) || !ple ||
      !(ple->flags & kQxPrimListStrips))
    return;
  const QX_VERTEX_LIST* list = vle->plain();
  const QX_PRIM_LIST* prims = ple->list.get();
  const uint32_t f = list->format;
  LineKind kinds[3];
  int count = 0;
  // At most three kinds are added on either path, one for normals and two for tangents, which is
  // what the array holds.
  if (f & 0x40000000) {
    // No vectors in the vertices: fixed directions.
    if (c->drawFlags & QX_DRAW_NORMALS) kinds[count++] = {{1, 1, 1, 1}, true, {0, 0, 1}, 0, false};
    if (c->drawFlags & QX_DRAW_TANGENTS) {
      kinds[count++] = {{1, 0, 0, 1}, true, {(f & 0x10000000) ? -1.0f : 1.0f, 0, 0}, 0, false};
      kinds[count++] = {{0, 1, 0, 1}, true, {0, 1, 0}, 0, false};
    }
  } else {
    // One of the two normal bits is known to be set here, so a missing float3 bit means the packed
    // form.
    if ((c->drawFlags & QX_DRAW_NORMALS) && (f & (QX_VF_NORMAL | QX_VF_NORMAL_DEC3N)))
      kinds[count++] = {{1, 1, 1, 1}, false, {}, qxVertexFormatNormalOffset(f), !(f & QX_VF_NORMAL)};
    const bool tangent = f & (QX_VF_TANGENT | QX_VF_TANGENT_DEC3N);
    const bool binormal = f & (QX_VF_BINORMAL | QX_VF_BINORMAL_DEC3N);
    if ((c->drawFlags & QX_DRAW_TANGENTS) && tangent && binormal) {
      kinds[count++] = {{1, 0, 0, 1}, false, {}, qxVertexFormatTangentOffset(f), !(f & QX_VF_TANGENT)};
      kinds[count++] = {{0, 1, 0, 1}, false, {}, qxVertexFormatSize(f), !(f & QX_VF_BINORMAL)};
    }
  }
  if (count == 0) return;

  PlVertexBuffer* locked = nullptr;
  const uint8_t* vertices = list->data.get();
  // The vertices are read from the device buffer for such lists. If there is no buffer or the lock
  // fails, the pointer becomes null and no lines are drawn.
  if (list->listFlags & kQxListReadBuffer) {
    void* p = nullptr;
    PlVertexBuffer* vb = qxVertexListGetBuffer(list);
    if (vb && plSucceeded(plVertexBufferLock(vb, 0, 0, &p, 0)) && p) {
      locked = vb;
      vertices = static_cast<const uint8_t*>(p);
    } else {
      vertices = nullptr;
    }
  }
  if (vertices) {
    // Must precede drawLines: without a declaration this call clears both shaders, and the flat
    // ones are bound after it.
    qxVertexListSelectDecl(vle);
    for (int i = 0; i < count; ++i) drawLines(kinds[i], list, prims, vertices, c);
  }
  // Unlocked only after the last kind, because drawLines reads its source vertices from the locked
  // memory.
  if (locked) plVertexBufferUnlock(locked);
}
