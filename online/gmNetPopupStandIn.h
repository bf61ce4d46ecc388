// Stand-in for the online popup that the stage resource sequence creates and
// opens at unload in online play. Online play built later replaces this
// file; until then the popup is two flags and each call writes to the call
// log.
#pragma once
#include <cstdint>

struct GM_STAGE_HOOKS;

void gmNetPopupCreate();
int gmNetPopupIsOpen();
int gmNetPopupInUse();
void gmNetPopupOpen();
void gmNetPopupClose();
int gmNetPopupGone();

void aoStageHooksFill(GM_STAGE_HOOKS* hooks);
