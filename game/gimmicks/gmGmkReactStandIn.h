// The least of the gimmicks that the carrying and path-taking reactions
// drive: the card's ride step (the light ring's hold step, the gravity
// target, the jet column's segment count, the water slider's start and the
// pushable rock's wobble and roll are the real kinds'). It writes one line to the call log
// (platform/plCallLog.h) and answers what
// an answer source says (by default 0: the ride ends at once). The gimmicks
// built later replace this file.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_PLY_HOOKS;
struct GM_PLY_WORK;

// Where the stand-ins take their answers: name is the gimmick call's name,
// fallback what it answers without a source. Null: the fallbacks.
using GM_GMK_ANSWER_FN = int32_t (*)(const char* name, int32_t fallback);
void gmGmkReactStandInAnswers(GM_GMK_ANSWER_FN source);

// Logged: "gmGmkCardRideStep <slot>"; 0 without a holder.
int32_t gmGmkCardRideStep(GM_PLY_WORK* player);
void gmGmkReactHooksFill(GM_PLY_HOOKS* hooks);
