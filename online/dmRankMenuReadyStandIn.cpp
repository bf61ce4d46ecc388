/*
 * Answers the special stage's ranking menu steps without building anything: the polls return 1
 * from the start, so a caller waiting on them goes straight on.
 */
#include "online/dmRankMenuReadyStandIn.h"

#include "platform/plCallLog.h"

void dmRankMenuReadyBuild1() { plCallLog("dmRankMenuReadyBuild1"); }
int dmRankMenuReadyIsBuilt1() { return 1; }
void dmRankMenuReadyBuild2() { plCallLog("dmRankMenuReadyBuild2"); }
int dmRankMenuReadyIsBuilt2() { return 1; }
void dmRankMenuReadyRelease() { plCallLog("dmRankMenuReadyRelease"); }
int dmRankMenuReadyIsReleased() { return 1; }
void dmRankMenuReleaseAll() { plCallLog("dmRankMenuReleaseAll"); }
