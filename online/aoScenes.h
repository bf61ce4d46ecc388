// Online play's scenes of the sequence: the session start (entry 16) and the
// forced end of a session (entry 18).
#pragma once

// Installs both create functions with gsSeqSetCreate.
void aoScenesInstall();
