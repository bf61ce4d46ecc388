// A log of named calls, shared by the tests that check the order in which
// start-up, system initialisation and shut-down reach the services beneath
// them. Stand-ins of services that are not built yet, and the platform calls
// worth watching, write one line each while a test records.
//
// Recording is off unless a test turns it on, so the calls cost one atomic
// load in a normal run. Any thread may write; lines keep their order.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Clears the log and starts recording.
void plCallLogBegin();
// Stops recording and returns the lines recorded since plCallLogBegin.
std::vector<std::string> plCallLogEnd();
// The lines recorded so far, recording goes on.
std::vector<std::string> plCallLogSnapshot();
bool plCallLogRecording();

// Appends one line while recording; nothing otherwise.
void plCallLog(std::string_view line);

// Called with every line while recording, right after it was appended (a
// test takes a snapshot of the state at that call). Null removes it.
using PlCallLogObserver = void (*)(const char* line);
void plCallLogSetObserver(PlCallLogObserver observer);
