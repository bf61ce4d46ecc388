// Shared by the device backends and the loaders built on the device interface.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/plDevice.h"
#include "platform/plDeviceRecord.h"

// 32-bit handle table: one slot per live object.
uint32_t plHandleAlloc(PlResource* r, PlResourceType type);
void plHandleFree(uint32_t handle);

// True when the failure switch of the point fires for this call.
bool plHeadlessFailHit(PlFailPoint point);
// Error text for the next injected compile failure.
const char* plHeadlessCompileErrorText();
void plHeadlessRecordCompile(const PlCompileRecord& rec);
// A new buffer holding a copy of the bytes (one reference).
struct PlBuffer* plBufferCreate(const void* data, size_t size);

// Decodes one vertex element into the vertex (by its usage).
void plDecodeElement(const PlVertexElement& e, const uint8_t* src, PlDecodedVertex* v);
