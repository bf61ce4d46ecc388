/*
 * Loads the images for a texture list and queues the requests that create and release textures. A
 * load finds each name's bytes in an archive or a file, steps over an optional leading header and
 * queues one creation request, whose handler passes the image to a hook and frees the file's
 * block. The work on list entries goes through a shared set of hooks, which the handlers read when
 * they run, so these must be set before requests are processed. Callers get a ticket to wait on.
 */
#include "framework/kyTexList.h"

#include <cstring>
#include <string>

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyDevice.h"
#include "framework/kyFile.h"
#include "framework/kyMalloc.h"
#include "platform/plFile.h"
#include "platform/plImage.h"

namespace {

// Empty until kyTexListHooksSet; each use tests the pointers it needs, so work without a hook is
// skipped while its request still completes.
KY_TEXLIST_HOOKS gTexListHooks{};

struct TexCreateParams {
  QX_TEXINFO* entry;
  const void* image;
  void* freeBuffer;  // framework-heap block to free once the texture is made
  uint32_t size;
  int32_t filterKind;
  int32_t magKind;
  int32_t create1;
  int32_t create2;
};

struct TexListParams {
  QX_TEXLIST* list;
};

struct TexFromMemoryParams {
  PlTexture** out;
  const void* data;
  uint32_t size;
  // Carried along from the caller; the handler never reads them.
  uint32_t ignored[4];
};

struct ObjectParams {
  PlResource* object;
};

void onTexCreate(KY_RENDER_REQUEST* req) {
  const auto p = kyRenderRequestParams<TexCreateParams>(req);
  if (gTexListHooks.entryCreate)
    gTexListHooks.entryCreate(p.entry, p.image, p.size, p.filterKind, p.magKind, p.create1, p.create2);
  // Freed only after the hook has returned, because for a loaded file p.image points into this
  // block. The block is freed even when no hook is set.
  kyHeapFree(p.freeBuffer);
  kyRenderRequestComplete(req);
}

void onTexListRelease(KY_RENDER_REQUEST* req) {
  const auto p = kyRenderRequestParams<TexListParams>(req);
  if (p.list && gTexListHooks.listCount && gTexListHooks.listEntry && gTexListHooks.entryRelease) {
    for (int32_t i = gTexListHooks.listCount(p.list) - 1; i >= 0; --i)
      if (QX_TEXINFO* e = gTexListHooks.listEntry(p.list, i)) gTexListHooks.entryRelease(e);
  }
  kyRenderRequestComplete(req);
}

void onTexFromMemory(KY_RENDER_REQUEST* req) {
  const auto p = kyRenderRequestParams<TexFromMemoryParams>(req);
  PlTexture* texture = nullptr;
  PlDevice* device = kyDevice();
  if (device && p.data &&
      plFailed(plTextureCreateFromFile(device, p.data, p.size, PL_USAGE_DYNAMIC, PL_POOL_DEFAULT, &texture)))
    texture = nullptr;
  // Stored before the request completes, so a waiting caller finds the result: null without a
  // device, without data or on failure. With no place to store it nobody could own the texture, so
  // it is released here.
  if (p.out) *p.out = texture;
  else plRelease(texture);
  kyRenderRequestComplete(req);
}

void onObjectRelease(KY_RENDER_REQUEST* req) {
  plRelease(kyRenderRequestParams<ObjectParams>(req).object);
  kyRenderRequestComplete(req);
}

void onShadowReset(KY_RENDER_REQUEST* req) {
  if (gTexListHooks.shadowTexturesReset) gTexListHooks.shadowTexturesReset();
  kyRenderRequestComplete(req);
}

// The image bytes of one texture, found on the game thread.
struct Image {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  void* owned = nullptr;  // a loaded file's heap block
};

// A given archive is the only place searched: a name missing there does not fall back to a file.
// Archive bytes are borrowed, so owned stays null.
Image findImage(const char* name, const char* folder, const KY_ARCHIVE* archive) {
  Image img;
  if (archive) {
    KY_ARCHIVE_ENTRY* e = nullptr;
    img.data = static_cast<const uint8_t*>(kyArchiveFind(archive, name, &e));
    if (img.data) img.size = e->size;
    else kyDebugPrintf("kyTexList: \"%s\" is not in the archive\n", name);
    return img;
  }
  // The name comes from a file: it may only name a file under the data root,
  // whatever the folder in front of it.
  std::string checked;
  if (!plPathNormalize(name, checked)) {
    kyDebugPrintf("kyTexList: refused the texture name \"%s\": not a relative path\n", name);
    return img;
  }
  // Joined without a separator, so the folder must end with its own: "tex/" and "a.bin" give
  // "tex/a.bin".
  const std::string path = std::string(folder ? folder : "") + name;
  void* buffer = nullptr;
  img.size = kyFileLoad(path.c_str(), &buffer, 0);
  img.data = static_cast<const uint8_t*>(buffer);
  img.owned = buffer;
  if (!buffer) kyDebugPrintf("kyTexList: \"%s\" could not be loaded\n", path.c_str());
  return img;
}

// Queues the creation of one texture; -1 (and the image's block freed) when
// the image is unusable.
KY_REQUEST_TICKET queueTexture(QX_TEXINFO* entry, const KY_TEX_NAME& name, const Image& img) {
  // Data without the magic keeps this zeroed header and a start of 0, so all of it counts as the
  // image.
  uint8_t header[kKyTexHeaderBytes] = {};
  uint32_t start = 0;
  if (img.size >= sizeof kKyGbixMagic && std::memcmp(img.data, kKyGbixMagic, sizeof kKyGbixMagic) == 0) {
    uint32_t word = 0;
    if (img.size >= kKyTexHeaderBytes) std::memcpy(&word, img.data + kKyGbixDataWord, 4);
    start = word != 0 ? kKyGbixImageNear : kKyGbixImageFar;
    // Also keeps the unsigned subtraction for p.size from wrapping: 10 bytes less a start of 16
    // would give 4294967290.
    if (img.size < kKyTexHeaderBytes || img.size < start) {
      kyDebugPrintf("kyTexList: \"%s\" ends before its image (%u bytes)\n", name.name.get(), img.size);
      kyHeapFree(img.owned);
      return -1;
    }
    std::memcpy(header, img.data, kKyTexHeaderBytes);
  }
  if (gTexListHooks.entrySetHeader) gTexListHooks.entrySetHeader(entry, header);
  // This flag overrides both filter kinds in the name; the two create values depend on their own
  // flags.
  const bool plain = (name.flags & kKyTexNameDefaultFilter) != 0;
  TexCreateParams p{};
  p.entry = entry;
  // Points into the file block or the archive, so an archive must stay loaded until the request
  // has run.
  p.image = img.data + start;
  p.freeBuffer = img.owned;
  // Only the image's own bytes: the creation must not read past the data.
  p.size = img.size - start;
  p.filterKind = plain ? 0 : name.filterKind;
  p.magKind = plain ? 0 : name.magKind;
  p.create1 = (name.flags & kKyTexNameHasCreate1) ? name.create1 : 0;
  p.create2 = (name.flags & kKyTexNameHasCreate2) ? name.create2 : 0;
  return kyRenderRequestT(kKyRequestTexCreate, p);
}

}  // namespace

void kyTexListHooksSet(const KY_TEXLIST_HOOKS& hooks) { gTexListHooks = hooks; }
const KY_TEXLIST_HOOKS& kyTexListHooks() { return gTexListHooks; }

void kyTexListRequestsInstall() {
  kyRenderRequestHandlerSet(kKyRequestTexCreate, onTexCreate);
  kyRenderRequestHandlerSet(kKyRequestTexListRelease, onTexListRelease);
  kyRenderRequestHandlerSet(kKyRequestTexFromMemory, onTexFromMemory);
  kyRenderRequestHandlerSet(kKyRequestObjectRelease, onObjectRelease);
  kyRenderRequestHandlerSet(kKyRequestShadowReset, onShadowReset);
}

KY_REQUEST_TICKET kyTexListLoad(QX_TEXLIST* list, const KY_TEX_NAMES* names, const char* folder,
                                const KY_ARCHIVE* archive) {
  if (!list || !names) return -1;
  KY_REQUEST_TICKET last = -1;
  // Without names this is null and the loop below does not run.
  const KY_TEX_NAME* entries = names->count > 0 ? names->entries.get() : nullptr;
  for (int32_t i = 0; entries && i < names->count; ++i) {
    const KY_TEX_NAME& name = entries[i];
    QX_TEXINFO* entry = gTexListHooks.listEntry ? gTexListHooks.listEntry(list, i) : nullptr;
    if (!entry) break;  // the list is shorter than the names
    // Skipped names still use up their index: if name 1 is missing, name 2 still goes to entry 2.
    if (!name.name) continue;
    const Image img = findImage(name.name.get(), folder, archive);
    if (!img.data) continue;
    const KY_REQUEST_TICKET t = queueTexture(entry, name, img);
    if (t >= 0) last = t;
  }
  // A caller waits for the ticket: give it one even when nothing was queued.
  // Kind 0 has no effect and counts as done at once.
  return last >= 0 ? last : kyRenderRequest(0, nullptr, 0);
}

KY_REQUEST_TICKET kyTexListRelease(QX_TEXLIST* list) {
  // Only the pointer travels, so the list must outlive the request.
  return kyRenderRequestT(kKyRequestTexListRelease, TexListParams{list});
}

// Both out and data are used when the handler runs, so they must stay valid until the ticket is
// done.
KY_REQUEST_TICKET kyTexFromMemoryRequest(PlTexture** out, const void* data, uint32_t size, uint32_t a,
                                         uint32_t b, uint32_t c, uint32_t d) {
  return kyRenderRequestT(kKyRequestTexFromMemory, TexFromMemoryParams{out, data, size, {a, b, c, d}});
}

// The release happens later in the handler, so the caller hands over its reference here.
KY_REQUEST_TICKET kyRenderRequest13(PlResource* object) {
  return kyRenderRequestT(kKyRequestObjectRelease, ObjectParams{object});
}

KY_REQUEST_TICKET kyRenderRequest16() {
  return kyRenderRequest(kKyRequestShadowReset, nullptr, 0);
}
