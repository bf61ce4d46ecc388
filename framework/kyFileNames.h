// Which loaded file a block of bytes came from, so that a reader refusing
// bytes names the file (and the archive member) in its one line instead of
// a heap address. Loaders note the blocks they keep (kyFileNoteKept, and
// kyFileNoteGone when they free one) and name the file they hand to a reader
// for as long as it reads it (kyFileReading). Any thread may ask.
#pragma once
#include <cstddef>
#include <cstdint>

void kyFileNoteKept(const void* data, uint32_t size, const char* path);
void kyFileNoteGone(const void* data);

// Names the file of the block data..data+size on the calling thread while it
// lives (a loader's hand-over to its reader, before the block is kept).
class kyFileReading {
 public:
  kyFileReading(const void* data, uint32_t size, const char* path);
  ~kyFileReading();
  kyFileReading(const kyFileReading&) = delete;
  kyFileReading& operator=(const kyFileReading&) = delete;

 private:
  const void* data_;
  uint32_t size_;
  const char* path_;
  const kyFileReading* outer_;
  friend const char* kyFileNameOf(const void* p, int32_t* member, int64_t bytes);
  friend bool kyFileNameCopy(const void* p, char* out, size_t outSize);
  friend const char* kyFileDescribe(const void* p, int64_t bytes, char* out, size_t outSize);
};

// The path of the file whose bytes hold p, or null. *member (when given):
// the member of that file's relocated archive that starts at p, else the one
// that holds p, -1 when none does. bytes: the size of what starts at p when the caller knows it (an
// empty member starts where the next one does; with bytes 0 the empty one
// is named), else -1.
const char* kyFileNameOf(const void* p, int32_t* member = nullptr, int64_t bytes = -1);

// Whether a refusal of the bytes at p is to be said: true the first time
// for bytes of a kept file (later refusals of the same bytes, as each user
// of a file reads it again, say nothing until the file is let go), always
// true for other bytes.
bool kyFileFirstRefusal(const void* p);

// Copies the path of the file whose bytes hold p into out (at most
// outSize bytes with its NUL); false, out empty, when none does.
bool kyFileNameCopy(const void* p, char* out, size_t outSize);
inline constexpr size_t kKyFilePathNoteMax = 128;

// What a refusal line names for the bytes at p: "FILE", "FILE member N"
// (the member of the file's archive that starts at p or holds it), "FILE
// member N, its member M" for a member of an archive inside a member, or "a
// block from no loaded file". bytes: as kyFileNameOf. Returns out.
const char* kyFileDescribe(const void* p, int64_t bytes, char* out, size_t outSize);
inline constexpr size_t kKyFileDescribeMax = 128;
