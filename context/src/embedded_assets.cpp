#include <algorithm>

#include "context/app_context.hpp"
#include "embedded_table.hpp"

namespace context {
namespace {

// Exact-match lookup over the generated table, sorted by path.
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
    auto it = std::lower_bound(files_.begin(), files_.end(), path,
                               [](const wvf::EmbeddedFile& f, std::string_view p) { return f.path < p; });
    return it != files_.end() && it->path == path ? &*it : nullptr;
  }
  std::span<const wvf::EmbeddedFile> files() const override { return files_; }

 private:
  std::vector<wvf::EmbeddedFile> files_;
};

}  // namespace

wvf::AssetTable embedded_assets() {
  static const EmbeddedSource source;
  wvf::AssetTable table;
  table.files = &source;
  for (std::size_t i = 0; i < generated::kScriptHashCount; ++i) table.script_hashes.emplace_back(generated::kScriptHashes[i]);
  return table;
}

}  // namespace context
