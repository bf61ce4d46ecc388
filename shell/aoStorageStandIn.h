// Stand-in for the save service's set-up and end, which system
// initialisation and the system teardown call. The save file service built
// later replaces this file; until then both only write to the call log.
#pragma once

// Once: idle, flags and error cleared, marked initialised.
void aoStorageInit();
// Ends the polling task and the worker; back to idle, uninitialised.
void aoStorageTerm();
