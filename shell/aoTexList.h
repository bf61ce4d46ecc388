// A small loader of the texture list that an archive carries as its texture
// bundle member ("txb" or "TXB").
//
// The loader finds the bundle when it is set up; loading and releasing the
// list go through render requests and are polled once per frame.
#pragma once
#include <cstdint>

#include "framework/kyArchive.h"
#include "framework/kyRenderRequest.h"

struct QX_TEXLIST;

struct AO_TEX_LIST {
  QX_TEXLIST* texList;        // null: none
  void* buffer;               // the list's memory (framework heap)
  KY_REQUEST_TICKET job;      // the pending load or release, -1 when none
  const KY_ARCHIVE* archive;  // where the textures come from
  KY_ARCHIVE_ENTRY* bundle;   // the archive's texture bundle, null when it has none
  int32_t releaseAsked;       // 1: a release was asked while the load ran
};

// Nothing when either pointer is null. Otherwise clears the loader (no job),
// keeps the archive and looks its texture bundle up by the extension "txb",
// then "TXB".
void aoTexListInit(AO_TEX_LIST* loader, const KY_ARCHIVE* archive);

// Starts loading the bundle's textures from the archive: only with a bundle,
// no list yet and no job. The list's memory comes from the framework heap.
void aoTexListLoad(AO_TEX_LIST* loader);
// 1 once the list is loaded (no job pending), 0 without a list or while the
// load runs.
int aoTexListIsLoaded(AO_TEX_LIST* loader);
// 1 once nothing more will come of the load: the list is loaded, or the load
// never started (no bundle, a member that is no texture bundle, no memory),
// which its owner takes as given up and goes on without the list.
int aoTexListIsSettled(AO_TEX_LIST* loader);
// Queues the release of the list's textures and forgets the list. While the
// load still runs the release is remembered instead and queued by
// aoTexListIsReleased once the load is done, so the loaded textures are
// never left behind when the memory goes.
void aoTexListRelease(AO_TEX_LIST* loader);
// 1 without memory or without a job; 0 while a remembered release waits for
// the load and while the release runs; once it has run, the list's memory is
// freed, the loader cleared and 1 returned.
int aoTexListIsReleased(AO_TEX_LIST* loader);
