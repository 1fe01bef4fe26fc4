#pragma once
// Layout of the generated embedded-file table (see build-tools/asset-gen).
#include <cstddef>

namespace context::generated {

struct TableEntry {
  const char* path;
  std::size_t offset;      // into blob()
  std::size_t compressed;  // brotli stream length
  std::size_t size;        // uncompressed length
};

const unsigned char* blob();
extern const TableEntry kEntries[];
extern const std::size_t kEntryCount;
extern const char* const kScriptHashes[];
extern const std::size_t kScriptHashCount;

}  // namespace context::generated
