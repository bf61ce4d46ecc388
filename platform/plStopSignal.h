// SIGINT and SIGTERM as a request to close: the handler only notes the
// signal (and ends a question's forked child that would hold the program
// up), the program closes as its window's close does. A second signal ends
// the program at once.
#pragma once

void plStopSignalInstall();
// Puts back the handlers that were there before.
void plStopSignalRemove();
// The signal that asked to close, 0 while none has.
int plStopSignalRaised();
