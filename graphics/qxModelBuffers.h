// The device side of model objects: preparing an object for drawing (a copy
// of its records with vertex buffers, index buffers and vertex declarations,
// or the same objects made in place), releasing them, the per-mesh
// declaration, and the debug lines of a mesh's normals, tangents and
// binormals.
//
// Render thread only (preparation and release run through render requests of
// the framework). The object must have passed qxObjectValidate. Device
// objects are kept in the records' 32-bit slots as device handles.
#pragma once
#include <cstdint>

#include "graphics/qxModelFormat.h"
#include "graphics/qxObject.h"
#include "platform/plDevice.h"

// Preparation flags.
enum : uint32_t {
  QX_PREPARE_NO_SKIN_BUFFERS = 0x1,   // no vertex buffers for skinned lists
  QX_PREPARE_NO_RIGID_COPY = 0x2,     // no copy of the vertex data of unskinned lists
  QX_PREPARE_SKIN_WRITTEN = 0x10000,  // skinned lists drawn from vertices written later
};

// Bytes qxObjectPrepare needs for a copy; 0 when the copy would not fit in
// 32 bits (a file whose entries share large records many times over).
uint32_t qxObjectPrepareSize(const QX_OBJECT* source, uint32_t flags);
// Null destination: measures only (the size, no device calls). Destination
// equal to the source: makes the device objects in place, returns 0.
// Otherwise copies the object into the destination (which must lie in the
// data region, 16-byte aligned) with every slot redirected to the copy, makes
// the device objects, and returns the bytes used. A buffer the device refuses
// stays 0 and is skipped by drawing and release.
uint32_t qxObjectPrepare(void* destination, const QX_OBJECT* source, uint32_t flags);
// Releases the library's vertex buffers, declarations and index buffers of
// the object and clears their slots and ownership flags.
void qxObjectReleaseBuffers(QX_OBJECT* object);

// The device objects of a plain list, null when it has none.
PlVertexDecl* qxVertexListGetDecl(const QX_VERTEX_LIST* list);
PlVertexBuffer* qxVertexListGetBuffer(const QX_VERTEX_LIST* list);
PlIndexBuffer* qxPrimListGetBuffer(const QX_PRIM_LIST* list);

// The per-mesh declaration: a plain list's own, or for a stream list one of
// the primitive drawer's built-in declarations chosen by its stream kinds;
// then the vertex and pixel shaders are set to none.
void qxVertexListSelectDecl(const QX_VERTEX_LIST_ENTRY* entry);
// The built-in declaration number (2-10) a stream list selects.
int qxStreamListDeclIndex(const QX_STREAM_LIST* list);

// Debug lines of a mesh: draw flag 0x100 normals in white, 0x200 tangents in
// red and binormals in green, each from the vertex one unit along the vector.
void qxDrawMeshVectors(const QX_VERTEX_LIST_ENTRY* vertexList, const QX_PRIM_LIST_ENTRY* primList,
                       QX_DRAW_CONTEXT* context, int pass);
