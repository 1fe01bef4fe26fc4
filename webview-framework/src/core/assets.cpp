/*
 * Turns an address of the app scheme into the bytes and content type of an embedded file. The
 * address is first cut to its path, and the path is percent-decoded and looked up with fallbacks
 * that end at the index page. The type then follows from a name's extension, and the file's brotli
 * data is expanded to its recorded size. Nothing here keeps state between requests.
 */
#include "wvf/assets.hpp"

#include "wvf/windows.hpp"

#include <array>

#include <brotli/decode.h>

namespace wvf {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::optional<std::string_view> app_request_path(std::string_view uri) {
  const std::string_view origin = kOrigin;
  if (uri.substr(0, origin.size()) != origin) return std::nullopt;
  std::string_view rest = uri.substr(origin.size());
  if (!rest.empty() && std::string_view("/?#").find(rest.front()) == std::string_view::npos) return std::nullopt;
  return rest.substr(0, rest.find_first_of("?#"));
}

std::optional<std::string> percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    // Both hex digits must lie inside the text: "a%41" decodes to "aA", while "a%4" is refused.
    if (i + 2 >= s.size()) return std::nullopt;
    int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

const EmbeddedFile* resolve_asset(const AssetSource& source, std::string_view request_path) {
  std::string_view raw = request_path;
  // "/docs/" is looked up as "docs", then "docs.html", then "docs/index.html".
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  // A malformed escape is left as it stands; no file has such a name, so
  // the request ends at index.html like any other unknown path.
  auto decoded = percent_decode(raw);
  std::string path = decoded ? *decoded : std::string(raw);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  // A second check is needed because "%2F" decodes to "/" and becomes empty only once its slash is
  // erased.
  if (path.empty()) path = "index.html";
  if (const auto* f = source.find(path)) return f;
  if (const auto* f = source.find(path + ".html")) return f;
  if (const auto* f = source.find(path + "/index.html")) return f;
  // Null comes back only when the source has no index.html either.
  return source.find("index.html");
}

std::string_view mime_type_for(std::string_view path) {
  struct Entry {
    std::string_view ext, mime;
  };
  static constexpr std::array<Entry, 22> kTypes{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
      {".pdf", "application/pdf"},
      {".xml", "application/xml"},
  }};
  // The comparison is case-sensitive, so "A.PNG" gets the fallback type. Row order does not
  // matter, as no extension is a suffix of another.
  for (const auto& e : kTypes)
    if (ends_with(path, e.ext)) return e.mime;
  return "application/octet-stream";
}

std::optional<std::vector<std::uint8_t>> decompress(const EmbeddedFile& file) {
  std::vector<std::uint8_t> out(file.size);
  std::size_t out_size = file.size;
  // An empty file still has a (tiny) brotli stream; the decoder wants a
  // non-null output pointer.
  std::uint8_t dummy = 0;
  auto result = BrotliDecoderDecompress(file.brotli.size(), file.brotli.data(), &out_size,
                                        file.size ? out.data() : &dummy);
  // The decoder has replaced the capacity in out_size with the bytes it wrote, so a stream shorter
  // than the recorded size is refused too.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != file.size) return std::nullopt;
  return out;
}

}  // namespace wvf
