// Refusals of stage data, said once each in one line that names the file:
// the stage loader notes the path of every file it keeps, and a reader that
// refuses bytes inside one of them says which file (and which archive member)
// it refused and why, in the form "reader: refused FILE member N: why".
#pragma once
#include <cstdint>

// The loader's notes: a kept file's block and path, and its end.
void gmStageFileKept(const void* data, uint32_t size, const char* path);
void gmStageFileGone(const void* data);

// The path of the kept file whose bytes hold p, or null; *member (when given)
// the member of that file's archive that starts at p, -1 when none does.
const char* gmStageFileOf(const void* p, int32_t* member);

// One line: "<reader>: refused <file>[ member N]: <why>", where the file is
// the one holding bytes ("data from no stage file" for other bytes).
void gmStageRefuse(const char* reader, const void* bytes, const char* why, ...) __attribute__((format(printf, 3, 4)));
