/*
 * Holds the shared gmBossCtrlFlags word, which starts with no bits set.
 */
#include "game/bosses/gmBossCtrlFlags.h"

uint32_t gmBossCtrlFlags = 0;
