#include "special_stage/course/ssMapSeams.h"

SS_MAP_SEAMS ssMapSeams{};
