// A log of calls for order checks: stand-ins of services that are not built
// yet, and the platform services start-up and shut-down use, write one line
// per call. Nothing is kept unless a log is being recorded, so the cost
// outside tests is one atomic load per call.
#pragma once
#include <string>
#include <vector>

// Appends name while recording (any thread).
void plCallLogAdd(const char* name);
// Starts recording (earlier lines are dropped).
void plCallLogBegin();
// Stops recording and returns the lines in call order.
std::vector<std::string> plCallLogEnd();
// The lines so far, recording goes on.
std::vector<std::string> plCallLogPeek();

// Called with every line while recording, after it was appended (tests take
// a snapshot of the state at that call). Null removes it.
using PlCallLogObserver = void (*)(const char* name);
void plCallLogSetObserver(PlCallLogObserver observer);
