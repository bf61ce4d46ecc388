// Texture lists made from texture-name lists (a model file's "QZTL" chunk or a
// "TXB" bundle), and the other texture requests of the render thread.
//
// Each texture's image comes from an archive member of the entry's name or
// from the file folder + name. Image data that begin with "GBIX" carry a
// 64-byte library header; the image then starts 64 bytes in when the header's
// word at +52 is not 0 and 2048 bytes in when it is 0. Other data are an image
// file from their first byte (a DDS file, say) and get a zeroed header copy.
//
// The texture records are the graphics library's; the framework reaches them
// through KY_TEXLIST_HOOKS, which the library installs. The functions run on
// the game thread and queue render requests 1, 2, 12, 13 and 16.
#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/kyModelFormat.h"
#include "framework/kyRenderRequest.h"
#include "platform/plDevice.h"

struct QX_TEXLIST;
struct QX_TEXINFO;
struct KY_ARCHIVE;

// Render request kinds of this file.
inline constexpr uint32_t kKyRequestTexCreate = 1;
inline constexpr uint32_t kKyRequestTexListRelease = 2;
inline constexpr uint32_t kKyRequestTexFromMemory = 12;
inline constexpr uint32_t kKyRequestObjectRelease = 13;
inline constexpr uint32_t kKyRequestShadowReset = 16;

// Bytes of the library header copied into a texture entry.
inline constexpr uint32_t kKyTexHeaderBytes = 64;
inline constexpr char kKyGbixMagic[4] = {'G', 'B', 'I', 'X'};
// The header word that says where the image starts, and the two starts.
inline constexpr uint32_t kKyGbixDataWord = 52;
inline constexpr uint32_t kKyGbixImageNear = 64;    // data word not 0
inline constexpr uint32_t kKyGbixImageFar = 2048;   // data word 0

// The graphics library's side. Missing slots make nothing.
struct KY_TEXLIST_HOOKS {
  // Bytes of a texture list of count entries (head and entries).
  size_t (*listSize)(int32_t count);
  // Lays an empty list of count entries out in buffer (listSize bytes) and
  // stores it into *out.
  void (*listInit)(QX_TEXLIST** out, int32_t count, void* buffer);
  // Entries of a list (0 for null).
  int32_t (*listCount)(const QX_TEXLIST* list);
  // Entry index of a list; null for a null list or an index outside it.
  QX_TEXINFO* (*listEntry)(QX_TEXLIST* list, int32_t index);
  // Game thread: stores the 64-byte header copy in the entry.
  void (*entrySetHeader)(QX_TEXINFO* entry, const uint8_t header[kKyTexHeaderBytes]);
  // Render thread: creates the entry's texture from the image (size bytes)
  // with the filter and mag kinds, keeping the two creation values.
  void (*entryCreate)(QX_TEXINFO* entry, const void* image, size_t size, int filterKind, int magKind,
                      int32_t create1, int32_t create2);
  // Render thread: releases the entry's texture and empties it.
  void (*entryRelease)(QX_TEXINFO* entry);
  // Render thread: resets the library's shadow-texture slots.
  void (*shadowTexturesReset)();
};
// Copies the table (a zeroed table removes it).
void kyTexListHooksSet(const KY_TEXLIST_HOOKS& hooks);
const KY_TEXLIST_HOOKS& kyTexListHooks();

// Registers the handlers of render requests 1, 2, 12, 13 and 16.
void kyTexListRequestsInstall();

// Creates texture i of the list for each entry i of the names, in order: from
// the archive member whose base name equals the entry's name, or, without an
// archive, from the file folder + name (folder null: the name alone), loaded
// into a framework-heap block (mode 0) that the render thread frees once the
// texture is made. Entry flag 0x200 takes filter and mag kind 0. A name that
// is absent, is no relative path under the data root, cannot be read, or
// holds a "GBIX" header without its image leaves its slot empty. Returns the
// ticket of the last request queued (one that is done at once when nothing
// was queued), or -1 for a null list or null names.
KY_REQUEST_TICKET kyTexListLoad(QX_TEXLIST* list, const KY_TEX_NAMES* names, const char* folder,
                                const KY_ARCHIVE* archive);
// Queues request 2: the list's textures are released, last first.
KY_REQUEST_TICKET kyTexListRelease(QX_TEXLIST* list);

// Queues request 12: a texture is made from the image file in memory (its own
// size, format and mip levels; dynamic usage, default pool) and stored
// through out (null when it cannot be made). The four values are ignored.
KY_REQUEST_TICKET kyTexFromMemoryRequest(PlTexture** out, const void* data, uint32_t size, uint32_t a,
                                         uint32_t b, uint32_t c, uint32_t d);
// Queues request 13: one reference of the device object is released.
KY_REQUEST_TICKET kyRenderRequest13(PlResource* object);
// Queues request 16: the library's shadow-texture slots are reset.
KY_REQUEST_TICKET kyRenderRequest16();
