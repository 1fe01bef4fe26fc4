#pragma once
// Resolving a request of the app scheme to an embedded file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wvf/config.hpp"

namespace wvf {

// Percent-decodes `s`; nullopt when an escape is malformed.
std::optional<std::string> percent_decode(std::string_view s);

// The path of an app-scheme request (its address without origin, query and
// fragment, still percent-encoded), or nullopt for an address of any other
// origin.
std::optional<std::string_view> app_request_path(std::string_view uri);

// The request path (the URL path, still percent-encoded) to the file that
// answers it: one trailing "/" dropped, escapes decoded, empty giving
// index.html, then <path>, <path>.html, <path>/index.html, index.html.
const EmbeddedFile* resolve_asset(const AssetSource& source, std::string_view request_path);

// Content type by file name.
std::string_view mime_type_for(std::string_view path);

// Decompresses one embedded file; nullopt when the stream is corrupt.
std::optional<std::vector<std::uint8_t>> decompress(const EmbeddedFile& file);

}  // namespace wvf
