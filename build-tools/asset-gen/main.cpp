// Generates the embedded-file table from the front end's build output:
// every file as its own brotli stream in one blob (linked with .incbin),
// a perfect-hash map from path to file for exact lookups, and the 'sha256-<base64>' hash of
// every script file.
//
//   asset-gen <dist dir> <out .cpp> <out .bin> <out .S>
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "phf_hash.hpp"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes only when the content changed, so an unchanged front end does not
// recompile the table.
void write_if_changed(const fs::path& p, const std::string& content) {
  if (fs::exists(p) && read_file(p) == content) return;
  std::ofstream out(p, std::ios::binary);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string cpp_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool is_script(const std::string& path) {
  auto ends = [&](const char* s) {
    std::string e = s;
    return path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
  };
  return ends(".js") || ends(".mjs");
}

struct PerfectHash {
  std::uint64_t seed = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> displacements;  // per bucket
  std::vector<std::size_t> order;  // order[slot] = index of the key placed there
};

// Hash and displace: buckets of about five keys, the largest placed first,
// each with the first displacement pair that puts all its keys in free slots.
PerfectHash build_perfect_hash(const std::vector<std::string>& keys) {
  const std::size_t n = keys.size();
  const std::size_t buckets = (n + 4) / 5;
  for (std::uint64_t seed = 1;; ++seed) {
    std::vector<context::phf::Hashes> h;
    for (const auto& k : keys) h.push_back(context::phf::hash(k, seed));
    std::vector<std::vector<std::size_t>> members(buckets);
    for (std::size_t i = 0; i < n; ++i) members[h[i].g % buckets].push_back(i);
    std::vector<std::size_t> by_size(buckets);
    for (std::size_t b = 0; b < buckets; ++b) by_size[b] = b;
    std::stable_sort(by_size.begin(), by_size.end(), [&](auto a, auto b) { return members[a].size() > members[b].size(); });
    PerfectHash p{seed, std::vector<std::pair<std::uint32_t, std::uint32_t>>(buckets), std::vector<std::size_t>(n, n)};
    bool ok = true;
    for (std::size_t b : by_size) {
      if (members[b].empty()) continue;
      bool placed = false;
      for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
        for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
          std::vector<std::size_t> slots;
          bool fits = true;
          for (std::size_t i : members[b]) {
            std::size_t s = context::phf::slot(h[i], d1, d2, n);
            if (p.order[s] != n || std::find(slots.begin(), slots.end(), s) != slots.end()) {
              fits = false;
              break;
            }
            slots.push_back(s);
          }
          if (!fits) continue;
          for (std::size_t j = 0; j < slots.size(); ++j) p.order[slots[j]] = members[b][j];
          p.displacements[b] = {d1, d2};
          placed = true;
        }
      }
      if (!placed) {
        ok = false;
        break;
      }
    }
    if (ok) return p;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: asset-gen <dist dir> <out.cpp> <out.bin> <out.S>\n";
    return 2;
  }
  if (sodium_init() < 0) return 1;
  fs::path dist = argv[1];
  if (!fs::is_regular_file(dist / "index.html")) {
    std::cerr << "asset-gen: " << (dist / "index.html") << " is missing; build the front end first (cd web && npm run build)\n";
    return 1;
  }
  struct Entry {
    std::string path;
    std::size_t offset, compressed, size;
    std::string hash;
  };
  std::vector<std::string> paths;
  for (const auto& e : fs::recursive_directory_iterator(dist))
    if (e.is_regular_file()) paths.push_back(fs::relative(e.path(), dist).generic_string());
  std::sort(paths.begin(), paths.end());

  std::string blob;
  std::vector<Entry> entries;
  for (const auto& path : paths) {
    std::string data = read_file(dist / path);
    std::size_t bound = BrotliEncoderMaxCompressedSize(data.size());
    if (bound == 0) bound = data.size() + 1024;
    std::string out(bound, '\0');
    std::size_t out_size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const uint8_t*>(data.data()), &out_size,
                               reinterpret_cast<uint8_t*>(out.data()))) {
      std::cerr << "asset-gen: brotli failed for " << path << "\n";
      return 1;
    }
    Entry entry{path, blob.size(), out_size, data.size(), {}};
    blob.append(out.data(), out_size);
    if (is_script(path)) {
      unsigned char digest[crypto_hash_sha256_BYTES];
      crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
      char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
      sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
      entry.hash = std::string("'sha256-") + b64 + "'";
    }
    entries.push_back(std::move(entry));
  }

  std::vector<std::string> keys;
  for (const auto& e : entries) keys.push_back(e.path);
  const PerfectHash phf = build_perfect_hash(keys);
  for (std::size_t slot = 0; slot < keys.size(); ++slot) {
    const auto& key = keys[phf.order[slot]];
    auto h = context::phf::hash(key, phf.seed);
    auto [d1, d2] = phf.displacements[h.g % phf.displacements.size()];
    if (context::phf::slot(h, d1, d2, keys.size()) != slot) {
      std::cerr << "asset-gen: perfect hash misplaces " << key << "\n";
      return 1;
    }
  }

  fs::path bin = fs::absolute(argv[3]);
  write_if_changed(bin, blob);

  std::ostringstream s;
  s << "// Generated by asset-gen from the front end's build output. Do not edit.\n"
    << "\t.section .rodata\n\t.global mirovel_embedded_blob\n\t.type mirovel_embedded_blob, @object\n"
    << "\t.balign 16\nmirovel_embedded_blob:\n\t.incbin " << cpp_string(bin.string()) << "\n\t.byte 0\n"
    << "\t.size mirovel_embedded_blob, .-mirovel_embedded_blob\n"
    << "\t.section .note.GNU-stack,\"\",@progbits\n";
  write_if_changed(argv[4], s.str());

  std::ostringstream c;
  c << "// Generated by asset-gen from the front end's build output. Do not edit.\n"
    << "#include \"embedded_table.hpp\"\n\n"
    << "extern \"C\" const unsigned char mirovel_embedded_blob[];\n\n"
    << "namespace context::generated {\n\n"
    << "const unsigned char* blob() { return mirovel_embedded_blob; }\n\n"
    << "// In slot order of the perfect hash.\nconst TableEntry kEntries[] = {\n";
  for (std::size_t slot = 0; slot < entries.size(); ++slot) {
    const auto& e = entries[phf.order[slot]];
    c << "  {" << cpp_string(e.path) << ", " << e.offset << "u, " << e.compressed << "u, " << e.size << "u},\n";
  }
  c << "};\nconst std::size_t kEntryCount = " << entries.size() << ";\n\n"
    << "const std::uint64_t kHashSeed = " << phf.seed << "u;\n"
    << "const Displacement kDisplacements[] = {\n";
  for (const auto& [d1, d2] : phf.displacements) c << "  {" << d1 << "u, " << d2 << "u},\n";
  c << "};\nconst std::size_t kBucketCount = " << phf.displacements.size() << ";\n\n"
    << "const char* const kScriptHashes[] = {\n";
  std::size_t hashes = 0;
  for (const auto& e : entries)
    if (!e.hash.empty()) {
      c << "  " << cpp_string(e.hash) << ",  // " << e.path << "\n";
      ++hashes;
    }
  if (hashes == 0) c << "  nullptr,\n";
  c << "};\nconst std::size_t kScriptHashCount = " << hashes << ";\n\n}  // namespace context::generated\n";
  write_if_changed(argv[2], c.str());
  std::cout << "asset-gen: " << entries.size() << " files, " << hashes << " script hashes, " << blob.size()
            << " bytes compressed\n";
  return 0;
}
