// Refusals of stage data, said once each in one line that names the file:
// the stage loader notes the path of every file it keeps
// (framework/kyFileNames.h), and a reader that refuses bytes inside one of
// them says which file (and which archive member) it refused and why, in the
// form "reader: refused FILE member N: why".
#pragma once
#include <cstdint>

// One line: "<reader>: refused <file>[ member N]: <why>", where the file is
// the one holding bytes ("a block from no loaded file" for other bytes).
void gmStageRefuse(const char* reader, const void* bytes, const char* why, ...) __attribute__((format(printf, 3, 4)));
// The same for bytes known to be size long: an empty member is named as
// itself, not as the member that starts at the same place.
void gmStageRefuseSized(const char* reader, const void* bytes, uint32_t size, const char* why, ...)
    __attribute__((format(printf, 4, 5)));
