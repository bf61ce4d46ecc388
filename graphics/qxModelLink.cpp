/*
 * Connects the framework's model-file and texture-list code to the graphics library through two
 * hook tables. Local adapters fit library calls to the hook signatures by dropping a result,
 * reordering arguments or adding a check; functions that already match are installed directly. The
 * framework can reach the adapters only once qxModelLinkInstall has set the tables.
 */
#include "graphics/qxModelLink.h"

#include <cstring>

#include "framework/kyModel.h"
#include "framework/kyTexList.h"
#include "graphics/qxDevice.h"
#include "graphics/qxModelBuffers.h"
#include "graphics/qxObject.h"
#include "graphics/qxShaderMesh.h"
#include "graphics/qxShaderTable.h"
#include "graphics/qxTexture.h"

namespace {

// The caller's refusal names the file and says why.
int validate(const QX_OBJECT* object, const void* file, uint32_t size, const char** why) {
  // Folds every non-zero result into -1; the reason text travels through why.
  return qxObjectValidate(object, file, size, why) == 0 ? 0 : -1;
}

// Drops the returned byte count; record equal to object prepares in place.
void prepare(QX_OBJECT* record, const QX_OBJECT* object, uint32_t flags) { qxObjectPrepare(record, object, flags); }

void requestShaders(const QX_OBJECT* record, uint32_t drawFlags, uint32_t userValue) {
  // Only while the permutation shaders are in use.
  if (qxShaderCapacity() > 0) qxShaderRequestObject(record, drawFlags, userValue);
}

size_t listSize(int32_t count) { return qxTexListSize(count); }

int32_t listCount(const QX_TEXLIST* list) { return list ? list->count : 0; }

// With a count of 4, indices 0 to 3 give an entry, while -1 and 4 give null.
QX_TEXINFO* listEntry(QX_TEXLIST* list, int32_t index) {
  if (!list || !list->entries || index < 0 || index >= list->count) return nullptr;
  return &list->entries[index];
}

void entrySetHeader(QX_TEXINFO* entry, const uint8_t header[kKyTexHeaderBytes]) {
  // Unequal sizes would make the copy overrun the header array, so they stop the build.
  static_assert(kKyTexHeaderBytes == kQxTexHeaderSize);
  std::memcpy(entry->header, header, kQxTexHeaderSize);
}

void entryCreate(QX_TEXINFO* entry, const void* image, size_t size, int filterKind, int magKind, int32_t create1,
                 int32_t create2) {
  // The size moves from third argument to last, behind a fixed 0.
  qxTexInfoCreateManaged(entry, image, filterKind, magKind, create1, create2, 0, size);
}

void entryRelease(QX_TEXINFO* entry) { qxTexInfoRelease(entry); }

}  // namespace

void qxModelLinkInstall() {
  KY_MODEL_HOOKS m{};
  m.objectValidate = validate;
  m.objectPrepareSize = qxObjectPrepareSize;
  m.objectPrepare = prepare;
  m.objectReleaseBuffers = qxObjectReleaseBuffers;
  m.objectRequestShaders = requestShaders;
  kyModelHooksSet(m);

  KY_TEXLIST_HOOKS t{};
  t.listSize = listSize;
  t.listInit = qxTexListInit;
  t.listCount = listCount;
  t.listEntry = listEntry;
  t.entrySetHeader = entrySetHeader;
  t.entryCreate = entryCreate;
  t.entryRelease = entryRelease;
  t.shadowTexturesReset = qxShadowTexturesReset;
  kyTexListHooksSet(t);
}
