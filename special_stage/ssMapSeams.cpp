/*
 * Defines the one shared ssMapSeams record, value-initialised at program start.
 */
#include "special_stage/ssMapSeams.h"

SS_MAP_SEAMS ssMapSeams{};
