// Stand-in for the ranking menu as the special stage's build and release
// lists drive it, until the ranking menus are built: its two build steps,
// its release step and its full release (dmRankMenuReleaseAll) are done at
// once; each writes to the call log.
#pragma once

void dmRankMenuReadyBuild1();
int dmRankMenuReadyIsBuilt1();
void dmRankMenuReadyBuild2();
int dmRankMenuReadyIsBuilt2();
void dmRankMenuReadyRelease();
int dmRankMenuReadyIsReleased();
void dmRankMenuReleaseAll();
