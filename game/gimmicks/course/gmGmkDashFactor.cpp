/*
 * Defines the one shared boost factor, which starts at 1.0.
 */
#include "game/gimmicks/course/gmGmkDashFactor.h"

float gmGmkDashFactor = 1.0f;
