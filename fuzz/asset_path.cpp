// The asset path resolver on any request path (percent escapes, dots,
// slashes): it always ends at a file of the table, and a file other than the
// fallback is one the documented order names for the decoded path.
#include <cstdlib>
#include <string>
#include <vector>

#include "wvf/assets.hpp"

namespace {

class Table : public wvf::AssetSource {
 public:
  Table() {
    for (const char* p : {"index.html", "assets/app.js", "assets/app.css", "docs.html", "docs/index.html",
                          "guide/index.html", "img/中文 名.png", "a%20b.txt", "..", "x/../index.html"})
      files_.push_back(wvf::EmbeddedFile{p, {}, 0});
  }
  const wvf::EmbeddedFile* find(std::string_view path) const override {
    for (const auto& f : files_)
      if (f.path == path) return &f;
    return nullptr;
  }
  std::span<const wvf::EmbeddedFile> files() const override { return files_; }

 private:
  std::vector<wvf::EmbeddedFile> files_;
};

const Table kTable;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const wvf::EmbeddedFile* file = wvf::resolve_asset(kTable, path);
  if (!file || kTable.find(file->path) != file) std::abort();

  // Decoding: every byte escaped decodes back to the input.
  static const char* hex = "0123456789ABCDEF";
  std::string escaped;
  for (unsigned char c : path) escaped.append({'%', hex[c >> 4], hex[c & 15]});
  auto decoded = wvf::percent_decode(escaped);
  if (!decoded || *decoded != path) std::abort();

  if (file->path != "index.html") {
    std::string_view raw = path;
    if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
    auto name = wvf::percent_decode(raw);
    std::string p = name ? *name : std::string(raw);
    if (!p.empty() && p.front() == '/') p.erase(0, 1);
    if (file->path != p && file->path != p + ".html" && file->path != p + "/index.html") std::abort();
  }
  (void)wvf::mime_type_for(path);
  return 0;
}
