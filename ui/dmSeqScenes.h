// The kit's scenes of the sequence: installs their create functions in the
// sequencer's table (the save scene as entry 5, the next-stage scene as entry
// 14). The program calls it once at start-up, before the sequencer runs.
#pragma once

void dmSeqScenesInstall();
