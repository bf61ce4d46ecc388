// The copies of materials and subobjects a prepared object carries: each
// material header with its colour block, logic block, texture entries and
// their filter and LOD records, and each subobject with its meshes and its
// list of values, every slot redirected to the copy. With a null destination
// only the bytes are counted, so the caller can size the block first.
//
// Destinations hold relocated slots, so they must lie in the data region.
#pragma once
#include <cstddef>
#include <cstdint>

// Bytes used from dst on: count material entries (8 bytes each), then the
// copies. A source entry without the shader flag is not copied (the
// destination entry keeps what it holds). Colour and logic blocks shared by
// several source headers are copied once and stay shared.
size_t qxMaterialCopy(void* dst, const void* src, int count);
// Bytes used from dst on: count subobjects (20 bytes each), then per
// subobject its meshes (40 bytes each) and its 32-bit values.
size_t qxSubobjectCopy(void* dst, const void* src, int count);
