// The bosses' slots of the gimmicks' hooks: a zone 4 part's hit points, the
// zone-2 fight's controller and rival (gmBossRivalFight.h), the node
// overrides for gimmicks' models and row 4's fight flags.
#pragma once

struct GM_GMK_HOOKS;

void gmBossGmkHooksFill(GM_GMK_HOOKS* hooks);
