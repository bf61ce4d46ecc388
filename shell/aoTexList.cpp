#include "shell/aoTexList.h"

#include "framework/kyMalloc.h"
#include "framework/kyModelFormat.h"
#include "framework/kyTexList.h"
#include "framework/kyTxb.h"
#include "graphics/qxTexture.h"

namespace {

// Forgets a job once the render thread has carried it out.
void updateJob(AO_TEX_LIST* loader) {
  if (loader->job >= 0 && kyRenderRequestDone(loader->job)) loader->job = -1;
}

}  // namespace

void aoTexListInit(AO_TEX_LIST* loader, const KY_ARCHIVE* archive) {
  if (!loader || !archive) return;
  *loader = AO_TEX_LIST{};
  loader->job = -1;
  loader->archive = archive;
  // Relocation upper-cases the names, so a loaded archive answers to "TXB";
  // "txb" is asked first all the same.
  if (!kyArchiveFindExt(archive, "txb", nullptr, &loader->bundle))
    kyArchiveFindExt(archive, "TXB", nullptr, &loader->bundle);
}

void aoTexListLoad(AO_TEX_LIST* loader) {
  if (!loader->bundle || !loader->archive || loader->texList || loader->job >= 0) return;
  const auto* bundle = loader->bundle->data.get();
  const KY_TEX_NAMES* names = kyTexBundleList(reinterpret_cast<const KY_TXB*>(bundle));
  // A member that is no relocated bundle (or lies about its size) has no list.
  if (!names || loader->bundle->size < sizeof(KY_TXB)) return;
  const int32_t n = kyTexBundleCount(reinterpret_cast<const KY_TXB*>(bundle));
  loader->buffer = kyHeapAlloc(static_cast<uint32_t>(qxTexListSize(n)), 0);
  if (!loader->buffer) return;
  qxTexListInit(&loader->texList, n, loader->buffer);
  loader->job = kyTexListLoad(loader->texList, names, nullptr, loader->archive);
}

int aoTexListIsLoaded(AO_TEX_LIST* loader) {
  if (!loader->texList) return 0;
  updateJob(loader);
  return loader->job < 0 ? 1 : 0;
}

int aoTexListIsSettled(AO_TEX_LIST* loader) {
  return !loader->texList || aoTexListIsLoaded(loader);
}

void aoTexListRelease(AO_TEX_LIST* loader) {
  if (!loader->texList) return;
  updateJob(loader);
  if (loader->job >= 0) {
    loader->releaseAsked = 1;
    return;
  }
  loader->releaseAsked = 0;
  loader->job = kyTexListRelease(loader->texList);
  loader->texList = nullptr;
}

int aoTexListIsReleased(AO_TEX_LIST* loader) {
  if (loader->releaseAsked) {
    aoTexListRelease(loader);
    return 0;
  }
  if (!loader->buffer || loader->job < 0) return 1;
  updateJob(loader);
  if (loader->job >= 0) return 0;
  kyHeapFree(loader->buffer);
  *loader = AO_TEX_LIST{};
  loader->job = -1;
  return 1;
}
