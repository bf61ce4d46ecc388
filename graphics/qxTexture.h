// Textures and texture lists.
//
// Models and layouts refer to textures by index into a texture list laid out
// in caller memory: the list head, then its entries. An entry holds a copy of
// the image's 64-byte header, the texture and its filter settings. Creation,
// release and binding run on the render thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/plDevice.h"

// Header fields the library reads (offsets into QX_TEXINFO::header).
constexpr size_t kQxTexHeaderSize = 64;
constexpr size_t kQxTexHeaderFormat = 24;   // 32-bit format word, 0 without a header
constexpr size_t kQxTexHeaderWidth = 28;    // 16-bit
constexpr size_t kQxTexHeaderHeight = 30;   // 16-bit
constexpr size_t kQxTexHeaderTexture = 32;  // 32-bit device handle of the texture once made
// Layout byte (format word bits 8-15) of row-order images, which also asks for
// clamp addressing.
constexpr uint32_t kQxTexLayoutClamp = 0x72;  // 'r'

struct QX_TEXINFO {
  uint8_t header[kQxTexHeaderSize];
  // Kept for the caller; the first is -1 for an entry without a texture.
  int32_t create[3];
  uint16_t filterKind;
  uint16_t magKind;
  uint32_t minFilter;
  uint32_t magFilter;
  uint32_t mipFilter;
  uint32_t maxAnisotropy;
};
static_assert(sizeof(QX_TEXINFO) == 96);

// The entries follow the head in the same memory.
struct QX_TEXLIST {
  int32_t count;
  QX_TEXINFO* entries;
};
static_assert(sizeof(QX_TEXLIST) == 16);

// Bytes a list of n entries takes (head and entries).
constexpr size_t qxTexListSize(int n) { return sizeof(QX_TEXLIST) + sizeof(QX_TEXINFO) * static_cast<size_t>(n); }
// Lays a list of n entries out in buffer (qxTexListSize(n) bytes, 8-byte
// aligned): all entries zero, entry 0's first creation value -1.
void qxTexListInit(QX_TEXLIST** out, int n, void* buffer);

// Current list of object drawing; returns 1, or -1 for null (which is stored).
int qxSetTexList(QX_TEXLIST* list);
QX_TEXLIST* qxGetTexList();
// While set, binding leaves the stage's filter states alone.
void qxSetKeepSamplerFilter(int flag);

// Sampler states of the stage from the entry: min, mip, max anisotropy, mag.
void qxApplyTexFilter(uint32_t stage, const QX_TEXINFO* entry);
void qxSetTexAddress(uint32_t stage, uint32_t addressU, uint32_t addressV);
// Binds an entry (null: unbinds) to a stage; -1 for a stage above 15, else 1.
int qxTextureBind(uint32_t stage, const QX_TEXINFO* entry);
// Binds entry index of the current list; no list, a list without entries or
// an index outside the list unbinds the stage.
void qxTexListBind(uint32_t stage, int index);

// Stores both kinds and the sampler values they give.
void qxTexInfoSetFilter(QX_TEXINFO* entry, int filterKind, int magKind);
// The entry's texture, null while it has none.
PlBaseTexture* qxTexInfoTexture(const QX_TEXINFO* entry);

// Creates the entry's texture from the image in memory (size bytes readable
// at data). The entry's header copy tells the kind: a format word of 0 means
// an image file the device reads itself (a DDS file, say); another word means
// a library-format image converted to DDS first. 1, or -1 on failure (the
// entry then has no texture).
int qxTexInfoCreate(QX_TEXINFO* entry, const void* data, int filterKind, int magKind, int32_t create0,
                    int32_t create1, int32_t create2, size_t size, uint32_t usage, PlPool pool);
// Usage 0 and the managed pool.
int qxTexInfoCreateManaged(QX_TEXINFO* entry, const void* data, int filterKind, int magKind,
                           int32_t create0, int32_t create1, int32_t create2, size_t size);
// A 2D, volume or cube texture from an image file in memory: its own size,
// format and mip levels. 1, or -1 (nothing made).
int qxTextureCreateFromMemory(const void* data, size_t size, uint32_t usage, PlPool pool,
                              PlBaseTexture** out);
int qxTextureCreateFromMemoryDefault(const void* data, size_t size, PlBaseTexture** out);
// Stores the texture in the entry and the width and height of its level 0
// (0 and 0 for a resource that is no texture).
void qxTexInfoReadSize(QX_TEXINFO* entry, PlBaseTexture* texture);
// Gives back the texture and empties the entry; returns 1.
int qxTexInfoRelease(QX_TEXINFO* entry);
