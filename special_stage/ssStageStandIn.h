// Stand-ins for what stage loading uses of the special stage: the map and
// its texture data that the loader hands over, their release and the
// course-ready test. The special stage built later replaces this file; until
// then each call writes to the call log.
#pragma once
#include <cstdint>

struct GM_STAGE_HOOKS;

// The special-stage map (position 0) and its texture data (position 1), on
// the framework heap; null when none.
extern void* ssMap;
extern void* ssMapTex;
void ssMapTake(int32_t position, void* data, uint32_t size);
void ssMapRelease();
int ssCourseIsReady();

void ssStageHooksFill(GM_STAGE_HOOKS* hooks);
