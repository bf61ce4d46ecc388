// "TXB" texture bundles: a texture-name list of its own (framework/
// kyModelFormat.h) for models whose textures are shared, usually the first
// member of a texture archive.
//
// A bundle's numbers are big-endian in the file. Relocation turns them into
// machine order in place, its offsets into data-region positions, filter kind
// 15 and mag kind 3 into 0, and its names into upper case, then marks the
// bundle "!". It is registered with kyDataRelocate under the tag "TXB".
#pragma once
#include <cstdint>

#include "framework/kyModelFormat.h"

// Relocates the bundle of size bytes. Returns 1 when relocated, 0 when it is
// already relocated or its tag is not "TXB" (left as it is), -1 when it is
// truncated, misaligned, outside the data region or its tables overlap
// (refused with a debug message before a single byte changes).
int kyTexBundleRelocate(void* block, uint32_t size);

// The texture-name list of a relocated bundle; null for null, for a block that
// this code did not relocate (one that arrived marked "!" included) and for a
// list that lies outside the data region.
KY_TEX_NAMES* kyTexBundleList(const KY_TXB* bundle);
// The list's texture count; 0 for a null bundle (and whenever
// kyTexBundleList gives null).
int32_t kyTexBundleCount(const KY_TXB* bundle);
