// The signals the program answers. SIGINT, SIGTERM and SIGHUP (a closed
// terminal) are a request to close: the handler only notes the signal (and
// ends a question's forked child that would hold the program up), the
// program closes as its window's close does. A second one ends the program at
// once. A call the signal arrives in (an open, a read, a wait) is not
// restarted but fails with EINTR, so that nothing blocked holds up the close.
//
// SIGPIPE and SIGXFSZ are ignored from the install on, for the rest of the
// process: a write to a connection the other end closed, or one that meets
// the file-size limit (`ulimit -f`), is a failed write (EPIPE, EFBIG) its
// caller reports, as a full disk is, and not the end of the program.
#pragma once

void plStopSignalInstall();
// Puts back the stop signals' handlers that were there before.
void plStopSignalRemove();
// The signal that asked to close, 0 while none has.
int plStopSignalRaised();
