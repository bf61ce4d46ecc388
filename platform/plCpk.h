// Reads a music package (platform/plCpkFormat.h) through ranged reads: the
// header and the file tables only, never the content. Entries are found by
// path or id and read whole, compressed ones expanded into a buffer of
// exactly their expanded size.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/plCpkFormat.h"

// Expands a CRILAYLA entry (in: all its stored bytes) into out, which must be
// exactly 256 + its stated output size. False with error set.
bool plCrilaylaExpand(std::span<const uint8_t> in, std::span<uint8_t> out, std::string& error);

struct PlCpkEntry {
  std::string path;  // "dir/name" or "name"; "" in an id-only package
  uint32_t id = 0;
  bool hasId = false;
  uint64_t offset = 0;  // absolute in the package file
  uint32_t size = 0;    // stored bytes
  uint32_t extractSize = 0;
  bool compressed() const { return extractSize > size; }
};

class PlPackage {
 public:
  // n bytes at an absolute offset of the package into dst.
  using Reader = std::function<bool(uint64_t offset, void* dst, size_t n)>;

  bool read(Reader reader, uint64_t fileSize, std::string& error);

  // Exact path first, then the same path in another case.
  const PlCpkEntry* find(std::string_view path) const;
  const PlCpkEntry* findId(uint32_t id) const;
  const std::vector<PlCpkEntry>& entries() const { return entries_; }
  // Reads an entry whole, expanded when compressed.
  bool load(const PlCpkEntry& entry, std::vector<uint8_t>& out, std::string& error) const;
  // n bytes at offset of an entry's stored bytes.
  bool readStored(const PlCpkEntry& entry, uint64_t offset, void* dst, size_t n) const;
  // The one log line: files, tables, mode, compressed entries.
  std::string summary() const;

 private:
  bool readSection(uint64_t at, const uint8_t (&magic)[4], std::vector<uint8_t>& table, std::string& error) const;

  Reader reader_;
  uint64_t fileSize_ = 0;
  int64_t mode_ = -1;
  uint32_t align_ = 1;
  bool haveToc_ = false, haveItoc_ = false;
  std::vector<PlCpkEntry> entries_;
  std::unordered_map<std::string, size_t> paths_, foldedPaths_;
  std::unordered_map<uint32_t, size_t> ids_;
};
