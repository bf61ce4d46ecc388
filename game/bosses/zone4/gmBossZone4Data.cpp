/*
 * Opens four binary tables from the resource slots into one static store, and hands out
 * bounds-checked rows and a decoded settings block. gmBossZone4DataOpen has to run first; until
 * then the getters give empty rows and zeros. The tables keep pointers into the slots' bytes and
 * decode a field when it is read, while the settings are copied out at the load.
 * gmBossZone4DataForget drops those pointers, so it must come before the slots' data goes away.
 */
#include "game/bosses/zone4/gmBossZone4Data.h"

#include <cstdio>
#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageRefusal.h"

namespace {

constexpr uint32_t kZ4OffsetWord = 40;
constexpr uint32_t kZ4SizeWord = 44;
constexpr uint32_t kZ4CountWord = 48;
// Slot 1924 + i holds entry 4 + i, so the last index, 3, is slot 1927 and entry 7.
constexpr int32_t kZ4FirstSlot = 1924;
constexpr int32_t kZ4FirstEntry = 4;
constexpr int32_t kZ4Entries = 4;

// Built byte by byte, lowest first, so neither alignment nor the machine's byte order matters: 34
// 12 00 00 reads as 0x1234.
int32_t z4ReadInt(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
float z4ReadFloat(const uint8_t* p) {
  const uint32_t u = uint32_t(z4ReadInt(p));
  float f;
  // Copies the bit pattern without converting the number: 00 00 80 3F reads as 1.0.
  std::memcpy(&f, &u, sizeof f);
  return f;
}

void z4Why(char* why, uint32_t whyMax, const char* text) {
  if (why && whyMax > 0) std::snprintf(why, whyMax, "%s", text);
}

struct Z4Data {
  GM_BOSS_ZONE4_TABLE tables[kZ4Entries];
  GM_BOSS_ZONE4_SETTINGS settings;
};
Z4Data gZ4{};

}  // namespace

// Empties out first, so each refusal leaves a table without rows. A row size of 0 is accepted but
// gives a row count of 0.
int gmBossZone4TableOpen(const void* data, uint32_t size, GM_BOSS_ZONE4_TABLE* out, char* why, uint32_t whyMax) {
  *out = GM_BOSS_ZONE4_TABLE{};
  const auto* b = static_cast<const uint8_t*>(data);
  if (!b) {
    z4Why(why, whyMax, "the entry is missing");
    return 0;
  }
  if (size < kGmBossZone4HeaderBytes) {
    z4Why(why, whyMax, "the entry is shorter than its 52-byte header");
    return 0;
  }
  const int32_t offset = z4ReadInt(b + kZ4OffsetWord);
  const int32_t rowSize = z4ReadInt(b + kZ4SizeWord);
  const int32_t count = z4ReadInt(b + kZ4CountWord);
  if (offset < 0 || rowSize < 0 || count < 0) {
    z4Why(why, whyMax, "the header's row offset, row size or row count is negative");
    return 0;
  }
  // Worked out in 64 bits, since 0x10000 rows of 0x10000 bytes would wrap to 0 in 32 bits and
  // pass. Offset 52 with 4 rows of 16 bytes needs an entry of at least 116 bytes.
  if (uint64_t(uint32_t(offset)) + uint64_t(uint32_t(rowSize)) * uint64_t(uint32_t(count)) > size) {
    z4Why(why, whyMax, "the rows run past the end of the entry");
    return 0;
  }
  if (uint32_t(offset) > size) {
    z4Why(why, whyMax, "the data starts past the end of the entry");
    return 0;
  }
  *out = GM_BOSS_ZONE4_TABLE{b, size, uint32_t(offset), uint32_t(rowSize), rowSize > 0 ? count : 0};
  return 1;
}

GM_BOSS_ZONE4_ROW gmBossZone4TableRow(const GM_BOSS_ZONE4_TABLE* t, int32_t r) {
  if (!t || !t->bytes || r < 0 || r >= t->rowCount) return GM_BOSS_ZONE4_ROW{nullptr, 0};
  // No further check is needed, as the open has shown that all counted rows lie in the entry. With
  // row 0 at 52 and 16-byte rows, row 2 starts at byte 84.
  return GM_BOSS_ZONE4_ROW{t->bytes + t->rowOffset + uint64_t(uint32_t(r)) * t->rowSize, t->rowSize};
}

bool gmBossZone4RowHas(GM_BOSS_ZONE4_ROW row, uint32_t offset, uint32_t bytes) {
  // The 64-bit sum keeps a huge offset from wrapping. In a 16-byte row a 4-byte word fits at
  // offset 12 but not at 13.
  return row.bytes && uint64_t(offset) + bytes <= row.size;
}
int32_t gmBossZone4RowInt(GM_BOSS_ZONE4_ROW row, uint32_t offset) {
  return gmBossZone4RowHas(row, offset, 4) ? z4ReadInt(row.bytes + offset) : 0;
}
float gmBossZone4RowFloat(GM_BOSS_ZONE4_ROW row, uint32_t offset) {
  return gmBossZone4RowHas(row, offset, 4) ? z4ReadFloat(row.bytes + offset) : 0.0f;
}

int gmBossZone4SettingsRead(const GM_BOSS_ZONE4_TABLE* t, GM_BOSS_ZONE4_SETTINGS* out) {
  *out = GM_BOSS_ZONE4_SETTINGS{};
  // This one check covers the whole block, so the reads below go unchecked; a field added past
  // byte 216 needs the constant raised. The row count is not consulted, only where row 0 starts.
  if (!t || !t->bytes || uint64_t(t->rowOffset) + kGmBossZone4SettingsBytes > t->size) return 0;
  const uint8_t* s = t->bytes + t->rowOffset;
  out->keepBase = z4ReadInt(s) != 0;
  for (int i = 0; i < 3; ++i) out->baseColour[i] = z4ReadFloat(s + 4 + 4 * i);
  out->baseNear = z4ReadFloat(s + 16);
  out->baseFar = z4ReadFloat(s + 20);
  for (int i = 0; i < 3; ++i) out->drifterColour[i] = z4ReadFloat(s + 24 + 4 * i);
  out->drifterNear = z4ReadFloat(s + 36);
  out->drifterFar = z4ReadFloat(s + 40);
  for (int r = 0; r < kGmBossZone4ScrollRows; ++r) {
    // Four rows of 20 bytes from byte 44 end at 124, where the speed rows begin.
    const uint8_t* p = s + 44 + 20 * r;
    out->scroll[r] = GM_BOSS_ZONE4_SCROLL_ROW{z4ReadInt(p) != 0, z4ReadFloat(p + 4), z4ReadFloat(p + 8),
                                              z4ReadFloat(p + 12), z4ReadFloat(p + 16)};
  }
  for (int r = 0; r < kGmBossZone4SpeedRows; ++r) {
    // Five rows of 16 bytes from byte 124 end at 204, the place of missileWord.
    const uint8_t* p = s + 124 + 16 * r;
    out->speed[r] = GM_BOSS_ZONE4_SPEED_ROW{z4ReadInt(p) != 0, z4ReadInt(p + 4) != 0, z4ReadFloat(p + 8),
                                            z4ReadFloat(p + 12)};
  }
  out->missileWord = z4ReadInt(s + 204);
  out->drifterSpeed = z4ReadFloat(s + 212);
  return 1;
}

const GM_BOSS_ZONE4_TABLE* gmBossZone4Table(int32_t entry) {
  static const GM_BOSS_ZONE4_TABLE kEmpty{};
  // The last entry, 7, is left out because its contents are reached through gmBossZone4Settings.
  if (entry < kZ4FirstEntry || entry >= kZ4FirstEntry + kZ4Entries - 1) return &kEmpty;
  return &gZ4.tables[entry - kZ4FirstEntry];
}
GM_BOSS_ZONE4_ROW gmBossZone4Row4(int32_t r) { return gmBossZone4TableRow(gmBossZone4Table(4), r); }
GM_BOSS_ZONE4_ROW gmBossZone4Row5(int32_t r) { return gmBossZone4TableRow(gmBossZone4Table(5), r); }
const GM_BOSS_ZONE4_SETTINGS* gmBossZone4Settings() { return &gZ4.settings; }

GM_BOSS_ZONE4_SCROLL_ROW gmBossZone4ReadScrollRow(int32_t row) {
  return row >= 0 && row < kGmBossZone4ScrollRows ? gZ4.settings.scroll[row] : GM_BOSS_ZONE4_SCROLL_ROW{};
}
GM_BOSS_ZONE4_SPEED_ROW gmBossZone4ReadSpeedRow(int32_t row) {
  return row >= 0 && row < kGmBossZone4SpeedRows ? gZ4.settings.speed[row] : GM_BOSS_ZONE4_SPEED_ROW{};
}

void gmBossZone4DataOpen() {
  // Cleared first, so an entry that is missing or refused below stays empty and keeps nothing from
  // an earlier load.
  gZ4 = Z4Data{};
  for (int32_t i = 0; i < kZ4Entries; ++i) {
    const GM_RES_SLOT* slot = gmResSlot(kZ4FirstSlot + i);
    const void* data = slot ? slot->data : nullptr;
    if (!data) {
      // Missing from the boss archive: the line names the archive it was
      // looked for in.
      if (const KY_ARCHIVE* boss = gmBossStageArchive()) {
        gmStageRefuse("gmBossZone4", boss, "it has no boss data entry %d; that table has no rows",
                      int(kZ4FirstEntry + i));
      } else {
        kyDebugPrintf("gmBossZone4: no boss archive is loaded: boss data entry %d has no rows\n",
                      int(kZ4FirstEntry + i));
      }
      continue;
    }
    char why[96];
    if (!gmBossZone4TableOpen(data, slot ? slot->size : 0, &gZ4.tables[i], why, sizeof why)) {
      gmStageRefuse("gmBossZone4", data, "boss data entry %d: %s; it has no rows", int(kZ4FirstEntry + i), why);
      // A bad entry does not stop the load; the others are still opened.
      continue;
    }
    // Only the last index, entry 7, holds settings.
    if (i == kZ4Entries - 1 && !gmBossZone4SettingsRead(&gZ4.tables[i], &gZ4.settings))
      gmStageRefuse("gmBossZone4", data, "boss data entry 7: the 216-byte settings run past the entry's end; "
                    "they read as zeros");
  }
}

// Frees nothing, since the bytes belong to the slots; later reads find empty tables and zeros.
void gmBossZone4DataForget() { gZ4 = Z4Data{}; }
