/*
 * Defines the shared control word, which starts with no bit set.
 */
#include "game/bosses/common/gmBossCtrlFlags.h"

uint32_t gmBossCtrlFlags = 0;
