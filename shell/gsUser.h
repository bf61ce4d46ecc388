// Reset of the players' save data in the system record.
//
// STAND-IN: the save records' reset values and the save-data manager are not
// built yet. gsUserResetAll clears both records, their copies and both save
// enables, and writes the call log (platform/plCallLog.h); the save data
// replace gsUserStandIn.cpp and keep this name.
#pragma once

// Resets both players' records in gsSysRecord, copies each into its copy and
// clears both save enables.
void gsUserResetAll();
