// Stand-in for the fixed loading screen's resource, whose load system
// initialisation waits for. The fixed loading screen built later replaces
// this file. Until then the resource only loads and relocates its archive,
// "DEMO/FIXLOAD/D_FIXLOAD.KYB", and is ready once the load has ended: also
// when the archive is missing or unusable, so the boot never waits for ever.
#pragma once
#include <cstdint>

#include "framework/kyArchive.h"

inline constexpr const char* kDmFixLoadArchivePath = "DEMO/FIXLOAD/D_FIXLOAD.KYB";

struct DM_FIXLOAD_RES;

// The resource global: made once in a heap block (mode 0); null on failure.
DM_FIXLOAD_RES* dmFixLoadCreate();
DM_FIXLOAD_RES* dmFixLoadResource();
// One load step: starts the archive's read, then takes and relocates it.
void dmFixLoadLoadStep(DM_FIXLOAD_RES* res);
// 1 once the load has ended (with or without the archive).
int dmFixLoadIsReady(const DM_FIXLOAD_RES* res);
// The relocated archive; null while loading and when it was missing.
KY_ARCHIVE* dmFixLoadArchive(const DM_FIXLOAD_RES* res);
// Frees the resource and its archive (tests and shut-down).
void dmFixLoadFree();
