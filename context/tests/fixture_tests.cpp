// The generated table over a small fixture build with nested pages, names
// that need escaping and an empty file.
#include <gtest/gtest.h>

#include "context/app_context.hpp"
#include "wvf/assets.hpp"

namespace {

// Fetches a new table for each request; its file source is a shared static, so the entries are not
// rebuilt.
std::string served(std::string_view request) {
  auto t = context::embedded_assets();
  const auto* f = wvf::resolve_asset(*t.files, request);
  if (!f) return "<none>";
  auto bytes = wvf::decompress(*f);
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<corrupt>";
}

TEST(FixtureAssets, Resolution) {
  // Also the expected body wherever a request names no file, such as "/assets/missing.js" or
  // "/ABOUT".
  const std::string index = "<!doctype html><title>fixture</title>\n";
  struct Case {
    const char* request;
    std::string body;
  } cases[] = {
      {"/", index},
      {"/about", "about page\n"},          // <path>.html
      {"/about/", "about page\n"},
      {"/guide", "guide page\n"},          // <path>/index.html
      {"/guide/", "guide page\n"},
      {"/guide/index.html", "guide page\n"},
      {"/assets/space%20name.css", "body{}\n"},
      {"/assets/space name.css", "body{}\n"},
      {"/assets/main-abc.js", "export const answer = 42;\n"},
      {"/assets/empty.js", ""},
      {"/assets/missing.js", index},
      {"/ABOUT", index},                   // exact, case-sensitive
  };
  // An empty script must give an empty body, which differs from both placeholders and from the
  // fallback page.
  for (const auto& c : cases) EXPECT_EQ(served(c.request), c.body) << c.request;
}

TEST(FixtureAssets, ScriptHashes) {
  auto t = context::embedded_assets();
  // SHA-256 of "" and of the module text, in base64.
  std::vector<std::string> expected = {"'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='",
                                       "'sha256-ogmL2SsQv4uBbSS3VWsc6MSah50TBIkGXvEFHBfgQvY='"};
  ASSERT_EQ(t.script_hashes.size(), 2u);
  // Compares vectors, so order counts: hashes follow the sorted paths, not the slot order of the
  // lookup table.
  EXPECT_EQ(t.script_hashes, expected) << "sorted by path: empty.js, main-abc.js";
}

// Four bytes that form no valid brotli stream, with a declared size of 10, must give no value at
// all rather than partial output.
TEST(FixtureAssets, CorruptStreamIsRefused) {
  const std::uint8_t junk[] = {0xff, 0xff, 0xff, 0xff};
  wvf::EmbeddedFile f{"x.js", std::span(junk, sizeof junk), 10};
  EXPECT_FALSE(wvf::decompress(f).has_value());
}

}  // namespace
