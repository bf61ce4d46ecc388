// Reading an archive into an archive holder (the archive part of a texture
// archive object, ui/dmTexHolder.h) one poll per frame: the first poll starts
// the read, a later one takes the loaded buffer, relocates it and releases
// the request. The holder is freed with dmArchiveHolderFree. The game
// manager's stage loading polls its holders the same way.
#pragma once

#include "ui/dmTexHolder.h"

// 1 once the holder has its relocated archive (holder->buffer); 0 while the
// read runs; -1 when the read could not start, the file is missing or it is
// not a usable archive (nothing is kept, the holder is empty again and the
// next poll starts another read).
int dmArchiveHolderPoll(dmTexArchive* holder, const char* path);

// The same read kept as it came, not relocated (a plain data file such as a
// stage environment): 1 once holder->buffer holds the file and holder->size
// its size; 0 while the read runs; -1 when the read could not start or the
// file is missing (the next poll starts another read).
int dmArchiveHolderPollPlain(dmTexArchive* holder, const char* path);
