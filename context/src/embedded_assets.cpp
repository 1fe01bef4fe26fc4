/*
 * Turns the generated arrays into the asset table the framework reads. The constructor wraps each
 * generated entry as a view into the blob, keeping slot order, so a slot number computed from a
 * path is also an index into the file list.
 */
#include <algorithm>

#include "context/app_context.hpp"
#include "embedded_table.hpp"
#include "phf_hash.hpp"

namespace context {
namespace {

// Exact-match lookup through the generated perfect hash: one slot to
// compare per path.
class EmbeddedSource final : public wvf::AssetSource {
 public:
  EmbeddedSource() {
    files_.reserve(generated::kEntryCount);
    for (std::size_t i = 0; i < generated::kEntryCount; ++i) {
      const auto& e = generated::kEntries[i];
      files_.push_back(wvf::EmbeddedFile{e.path, std::span(generated::blob() + e.offset, e.compressed), e.size});
    }
  }
  const wvf::EmbeddedFile* find(std::string_view path) const override {
    // With no files the two modulo operations below would divide by zero.
    if (files_.empty()) return nullptr;
    auto h = phf::hash(path, generated::kHashSeed);
    const auto& d = generated::kDisplacements[h.g % generated::kBucketCount];
    const auto& f = files_[phf::slot(h, d.d1, d.d2, files_.size())];
    // An unknown path also hashes to some slot, so only this comparison tells a hit from a miss.
    return f.path == path ? &f : nullptr;
  }
  std::span<const wvf::EmbeddedFile> files() const override { return files_; }

 private:
  std::vector<wvf::EmbeddedFile> files_;
};

}  // namespace

wvf::AssetTable embedded_assets() {
  // Static because the returned table keeps a pointer to it.
  static const EmbeddedSource source;
  wvf::AssetTable table;
  table.files = &source;
  for (std::size_t i = 0; i < generated::kScriptHashCount; ++i) table.script_hashes.emplace_back(generated::kScriptHashes[i]);
  return table;
}

}  // namespace context
