// A look at the store's write-ahead log before SQLite opens it. SQLite
// takes a log up to its first frame that fails its checksum and drops the
// rest without a word; a log whose later frames still carry commits of the
// same run of the log was damaged (not cut short by a crash), and opening
// it would lose those commits. The log's layout: a 32-byte header (magic,
// version, page size, checkpoint sequence, two salts, two checksum words;
// big-endian), then frames of a 24-byte header (page number, the file's
// size in pages on a commit frame else 0, the two salts, two checksum
// words) and a page. Checksums run on from the header's through every
// frame, over 32-bit words in the order the magic's low bit names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// False, with *why naming the damage, when the log's bytes hold a frame
// that fails its checksum followed by commits of the same run of the log,
// or a header that fails its own with frames after it. A log cut short, an
// empty one and frames of an earlier run are not damage.
bool plOnlineStoreLogWhole(const uint8_t* bytes, size_t size, std::string* why);
