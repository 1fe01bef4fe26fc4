#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/platform/linux.hpp"

namespace host::platform::linux_impl {
namespace {

constexpr std::array<std::uint8_t, 4> kMagic{'M', 'D', 'P', '1'};
constexpr std::size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// Key bytes in locked, zeroed-on-release memory.
class Key {
 public:
  Key() : bytes_(static_cast<unsigned char*>(sodium_malloc(kKeyBytes))) {}
  ~Key() { if (bytes_) sodium_free(bytes_); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  unsigned char* data() { return bytes_; }
  explicit operator bool() const { return bytes_ != nullptr; }

 private:
  unsigned char* bytes_;
};

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The additional data binds a blob to the user it was made for.
std::string associated_data() { return "mirovel-data-protection-v1:uid=" + std::to_string(geteuid()); }

bool read_all(int fd, unsigned char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool write_all(int fd, const unsigned char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string mode_text(mode_t mode) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(mode & 07777));
  return buf;
}

enum class KeyFile { usable, missing, untrusted };

struct Inspection {
  KeyFile state = KeyFile::missing;
  std::string why;        // for an untrusted file
  dev_t dev = 0;          // the object judged, so that only it is removed
  ino_t ino = 0;
};

// Reads the key. A regular file of the current user whose mode merely drifted
// (0640, 0644, ...) gets 0600 back and is used. Anything that may have been
// swapped or altered (a link, another owner, writable by group or others, the
// wrong size, not a regular file) is untrusted.
Inspection inspect_key(const std::filesystem::path& file, Key& key, const SodiumDataProtection::Notice& notice) {
  Inspection r;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) return r;
    struct stat lst {};
    if (::lstat(file.c_str(), &lst) != 0) return r;  // gone meanwhile
    r.state = KeyFile::untrusted;
    r.dev = lst.st_dev;
    r.ino = lst.st_ino;
    r.why = S_ISLNK(lst.st_mode) ? "it is a symbolic link" : std::string("it cannot be opened: ") + std::strerror(err);
    return r;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    r.state = KeyFile::untrusted;
    r.why = std::string("it cannot be examined: ") + std::strerror(errno);
    return r;
  }
  r.dev = st.st_dev;
  r.ino = st.st_ino;
  r.state = KeyFile::untrusted;
  if (!S_ISREG(st.st_mode)) {
    r.why = "it is not a regular file";
  } else if (st.st_uid != geteuid()) {
    r.why = "it belongs to user " + std::to_string(st.st_uid);
  } else if (st.st_mode & 022) {
    r.why = "group or others may write it, mode " + mode_text(st.st_mode);
  } else if (st.st_size != static_cast<off_t>(kKeyBytes)) {
    r.why = "it holds " + std::to_string(st.st_size) + " bytes, not " + std::to_string(kKeyBytes);
  } else if ((st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) {
    r.why = "mode " + mode_text(st.st_mode) + " cannot be restored to 0600: " + std::strerror(errno);
  } else if (!read_all(fd, key.data(), kKeyBytes)) {
    r.why = "it cannot be read";
  } else {
    r.state = KeyFile::usable;
    if ((st.st_mode & 07777) != 0600)
      notice("data-protection key " + file.string() + ": mode " + mode_text(st.st_mode) + " restored to 0600");
  }
  ::close(fd);
  return r;
}

// Creates the key file atomically: the key is written to a private temporary
// file, which is then hard-linked to the final name. link() never replaces, so
// when two processes race, both end up using the one that won.
bool create_key(const std::filesystem::path& file, Key& key, const SodiumDataProtection::Notice& notice) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return false;
  ::chmod(file.parent_path().c_str(), 0700);
  std::string temp = file.string() + ".tmp-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::fchmod(fd, 0600);
  randombytes_buf(key.data(), kKeyBytes);
  bool ok = write_all(fd, key.data(), kKeyBytes) && ::fsync(fd) == 0;
  ::close(fd);
  ok = ok && ::link(temp.c_str(), file.c_str()) == 0;
  ::unlink(temp.c_str());
  if (!ok) return inspect_key(file, key, notice).state == KeyFile::usable;  // lost the race, or failed
  return true;
}

// Replaces an untrusted key by a new one. Only the object that was judged is
// removed: a good key another instance made meanwhile stays.
bool replace_key(const std::filesystem::path& file, const Inspection& bad, Key& key,
                 const SodiumDataProtection::Notice& notice) {
  struct stat now {};
  bool removed = true;
  if (::lstat(file.c_str(), &now) == 0 && now.st_dev == bad.dev && now.st_ino == bad.ino)
    removed = ::remove(file.c_str()) == 0 || errno == ENOENT;  // a file, a link or an empty folder
  const int err = errno;
  if (removed && create_key(file, key, notice)) {
    notice("data-protection key " + file.string() + " was not trusted (" + bad.why +
           "): a new key was made; what the old key protected can no longer be opened");
    return true;
  }
  notice("data-protection key " + file.string() + " is not trusted (" + bad.why + ") and cannot be replaced" +
         (removed ? std::string() : std::string(": ") + std::strerror(err)));
  return false;
}

// The key to protect with: the existing one, repaired or replaced as needed,
// or a new one when there is none.
bool obtain_key(const std::filesystem::path& file, Key& key, const SodiumDataProtection::Notice& notice) {
  Inspection found = inspect_key(file, key, notice);
  switch (found.state) {
    case KeyFile::usable: return true;
    case KeyFile::missing: return create_key(file, key, notice);
    case KeyFile::untrusted: return replace_key(file, found, key, notice);
  }
  return false;
}

void notice_on_stderr(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace

SodiumDataProtection::SodiumDataProtection(std::filesystem::path key_file, Notice notice)
    : key_file_(std::move(key_file)), notice_(notice ? std::move(notice) : Notice(&notice_on_stderr)) {}

std::filesystem::path SodiumDataProtection::default_key_file() {
  return user_config_home() / kAppIdentifier / "data-protection.key";
}

std::optional<std::vector<std::uint8_t>> SodiumDataProtection::protect(std::span<const std::uint8_t> plain) {
  if (!sodium_ready()) return std::nullopt;
  Key key;
  if (!key || !obtain_key(key_file_, key, notice_)) return std::nullopt;
  const std::string ad = associated_data();
  std::vector<std::uint8_t> blob(kMagic.size() + kNonceBytes + plain.size() + kTagBytes);
  std::memcpy(blob.data(), kMagic.data(), kMagic.size());
  unsigned char* nonce = blob.data() + kMagic.size();
  randombytes_buf(nonce, kNonceBytes);
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(
          nonce + kNonceBytes, &written, plain.data(), plain.size(),
          reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nullptr, nonce, key.data()) != 0)
    return std::nullopt;
  blob.resize(kMagic.size() + kNonceBytes + written);
  return blob;
}

std::optional<std::vector<std::uint8_t>> SodiumDataProtection::unprotect(std::span<const std::uint8_t> blob) {
  if (!sodium_ready()) return std::nullopt;
  const std::size_t header = kMagic.size() + kNonceBytes;
  if (blob.size() < header + kTagBytes || std::memcmp(blob.data(), kMagic.data(), kMagic.size()) != 0)
    return std::nullopt;
  Key key;
  if (!key) return std::nullopt;
  // No key: nothing of ours can open. A replaced key cannot open older blobs either.
  Inspection found = inspect_key(key_file_, key, notice_);
  if (found.state == KeyFile::untrusted) replace_key(key_file_, found, key, notice_);
  if (found.state != KeyFile::usable) return std::nullopt;
  const std::string ad = associated_data();
  std::vector<std::uint8_t> plain(blob.size() - header - kTagBytes);
  unsigned long long read = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          plain.data(), &read, nullptr, blob.data() + header, blob.size() - header,
          reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), blob.data() + kMagic.size(),
          key.data()) != 0)
    return std::nullopt;
  plain.resize(read);
  return plain;
}

}  // namespace host::platform::linux_impl
