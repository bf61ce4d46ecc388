#include "shell/aoTexList.h"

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
