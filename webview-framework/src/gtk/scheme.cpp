// The asset protocol: app://localhost/... answered from the embedded files.
#include <libsoup/soup.h>

#include <string>

#include "app_impl.hpp"
#include "wvf/assets.hpp"

namespace wvf::gtk {

// Finishes each request exactly once, with an error or with a full response. The path goes through
// resolve_asset, so an address that names no file can still be answered with index.html.
void AppImpl::on_scheme(WebKitURISchemeRequest* request, gpointer self_ptr) {
  auto* self = static_cast<AppImpl*>(self_ptr);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const EmbeddedFile* file = nullptr;
  if (auto path = app_request_path(uri ? uri : "")) file = resolve_asset(*self->ctx_.assets.files, *path);
  std::optional<std::vector<std::uint8_t>> bytes;
  if (file) bytes = decompress(*file);
  // Covers an address that is not the app's, a table without a match and a file that fails to
  // decompress; the page sees the same error for each.
  if (!bytes) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found: %s", uri ? uri : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  std::string mime(mime_type_for(file->path));
  gsize size = bytes->size();
  // g_bytes_new copies the data, so the stream stays valid after bytes is destroyed on return.
  GBytes* data = g_bytes_new(bytes->data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  g_bytes_unref(data);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  // Without the explicit header fetch() sees no content type.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The headers are handed over to the response by the call below and must not be freed here.
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace wvf::gtk
