#pragma once
// The hash of the embedded-file table's perfect-hash map, shared by the
// generator (build-tools/asset-gen) and the lookup, so both place a path in
// the same slot.
#include <cstdint>
#include <string_view>

namespace context::phf {

struct Hashes {
  std::uint32_t g, f1, f2;
};

constexpr std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

constexpr Hashes hash(std::string_view key, std::uint64_t seed) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ mix(seed);
  for (unsigned char c : key) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  std::uint64_t a = mix(h), b = mix(h ^ 0x9e3779b97f4a7c15ULL);
  return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)};
}

// Slot of a key in a table of n entries, given its bucket's displacements.
constexpr std::size_t slot(const Hashes& h, std::uint32_t d1, std::uint32_t d2, std::size_t n) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(h.f1) + static_cast<std::uint64_t>(d1) * h.f2 + d2) % n);
}

}  // namespace context::phf
