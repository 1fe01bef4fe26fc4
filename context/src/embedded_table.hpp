#pragma once
// Layout of the generated embedded-file table (see build-tools/asset-gen).
#include <cstddef>
#include <cstdint>

namespace context::generated {

struct TableEntry {
  const char* path;
  std::size_t offset;      // into blob()
  std::size_t compressed;  // brotli stream length
  std::size_t size;        // uncompressed length
};

struct Displacement {
  std::uint32_t d1, d2;
};

const unsigned char* blob();
extern const std::uint64_t kHashSeed;
extern const Displacement kDisplacements[];
extern const std::size_t kBucketCount;
extern const TableEntry kEntries[];
extern const std::size_t kEntryCount;
extern const char* const kScriptHashes[];
extern const std::size_t kScriptHashCount;

}  // namespace context::generated
