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

// The popup's message state and its two bytes as the special stage reads
// and sets them: 1 while it runs its two-choice message state; the
// close-request byte (the state closes its box when set); the leave-chosen
// byte. Tests set the state and the leave choice.
extern int32_t gmNetPopupInMessage;
extern uint8_t gmNetPopupCloseRequest;
extern uint8_t gmNetPopupLeaveChosen;

void aoStageHooksFill(GM_STAGE_HOOKS* hooks);
