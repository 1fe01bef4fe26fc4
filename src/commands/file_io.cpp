/*
 * Reads and writes whole files through C stdio and turns failures into std::system_error. Opening
 * goes through open_file, which hands back an owning handle, and both writers finish in
 * write_and_close. The replacing writer fills a temporary sibling first and renames it last.
 */
#include "host/file_io.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <system_error>

namespace host::file_io {
namespace fs = std::filesystem;
namespace {

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

// stdio may fail without setting errno; a zero then becomes EIO, so the exception never carries a
// "success" code.
[[noreturn]] void fail(int error) { throw std::system_error(error ? error : EIO, std::generic_category()); }

File open_file(const fs::path& path, const char* mode) {
#ifdef _WIN32
  std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
  std::FILE* f = _wfopen(path.c_str(), wide_mode.c_str());
#else
  std::FILE* f = std::fopen(path.c_str(), mode);
#endif
  if (!f) fail(errno);
  return File(f);
}

void write_and_close(File file, std::span<const std::uint8_t> bytes) {
  errno = 0;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) fail(errno);
  errno = 0;
  // Buffered bytes may reach the disk only here, so a full disk can first show up in fclose.
  // release() comes first so that Closer does not close the handle again.
  if (std::fclose(file.release()) != 0) fail(errno);
}

}  // namespace

std::vector<std::uint8_t> read_all(const fs::path& path) {
  File file = open_file(path, "rb");
  std::vector<std::uint8_t> out;
  std::uint8_t buffer[65536];
  for (;;) {
    errno = 0;
    std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    out.insert(out.end(), buffer, buffer + n);
    // A short read means end or error, and ferror tells them apart. A file of exactly 65536 bytes
    // takes a second read that returns 0.
    if (n < sizeof buffer) {
      if (std::ferror(file.get())) fail(errno);
      break;
    }
  }
  return out;
}

void write_all(const fs::path& path, std::span<const std::uint8_t> bytes) {
  write_and_close(open_file(path, "wb"), bytes);
}

void replace_atomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::random_device random;
  fs::path temp = path;
  temp += ".tmp-" + std::to_string(random()) + std::to_string(random());
  try {
    File file = open_file(temp, "wb");
    std::error_code ignored;
    // Permissions are narrowed while the file is still empty, before any content is written.
    fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, ignored);
    write_and_close(std::move(file), bytes);
    fs::rename(temp, path);
  } catch (...) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw;
  }
}

fs::path path_from_utf8(const std::string& utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string path_to_utf8(const fs::path& path) {
  const std::u8string s = path.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

}  // namespace host::file_io
