// The gimmicks' per-stage tables: the records that outlive the objects
// (shared switches, the stage event flags 0-14, the depth-stand links, the
// fuse lines, the spring's remembered throw, the shutters' counters and the
// rival race's signal to them, the light ring a player holds). A stage's set-up clears them
// before its objects are placed, and so does a rebuild after a restart,
// which places the objects afresh without running the set-ups again.
#pragma once

void gmGmkStageTablesClear();
