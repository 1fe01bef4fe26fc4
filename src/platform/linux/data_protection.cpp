#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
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

// Reads the key; refuses a file that is not a regular file of the current user
// with no access for others, or of the wrong size.
bool load_key(const std::filesystem::path& file, Key& key) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(kKeyBytes) &&
            read_all(fd, key.data(), kKeyBytes);
  ::close(fd);
  return ok;
}

// Creates the key file atomically: the key is written to a private temporary
// file, which is then hard-linked to the final name. link() never replaces, so
// when two processes race, both end up using the one that won.
bool create_key(const std::filesystem::path& file, Key& key) {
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
  if (!ok) return load_key(file, key);  // lost the race, or failed: use what is there
  return true;
}

}  // namespace

SodiumDataProtection::SodiumDataProtection(std::filesystem::path key_file) : key_file_(std::move(key_file)) {}

std::filesystem::path SodiumDataProtection::default_key_file() {
  return user_config_home() / kAppIdentifier / "data-protection.key";
}

std::optional<std::vector<std::uint8_t>> SodiumDataProtection::protect(std::span<const std::uint8_t> plain) {
  if (!sodium_ready()) return std::nullopt;
  Key key;
  if (!key || !(load_key(key_file_, key) || create_key(key_file_, key))) return std::nullopt;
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
  if (!key || !load_key(key_file_, key)) return std::nullopt;  // no key: nothing of ours can open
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
