/*
 * Exercises the libsodium-based protection against real key files in a temporary folder. The tests
 * make a blob, change the key file or the blob behind the object's back, then check both the
 * result of the next call and what is left on disk. This works because the key is read from its
 * file on every call, so a change takes effect without a new object. Where a notice callback is
 * passed, the number of notices also shows which call repaired or replaced the key.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "fixture.hpp"
#include "host/platform/linux.hpp"

namespace host::platform {
namespace {

using linux_impl::SodiumDataProtection;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view s) { return {s.begin(), s.end()}; }

class DataProtectionTest : public ::testing::Test {
 protected:
  // Two folder levels that do not exist at first, so the first protect() has to create them.
  std::filesystem::path key_file() const { return temp.path() / "config" / "app" / "data-protection.key"; }
  testing::TempFolder temp;
};

TEST_F(DataProtectionTest, RoundTripsAndCreatesAPrivateKeyOnce) {
  SodiumDataProtection protection(key_file());
  const Bytes plain = bytes("{\"username\":\"张三\",\"password\":\"p\"}");
  auto blob = protection.protect(plain);
  ASSERT_TRUE(blob);
  EXPECT_EQ(std::search(blob->begin(), blob->end(), plain.begin(), plain.end()), blob->end());  // not in the clear

  struct stat st {};
  ASSERT_EQ(::stat(key_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The key length of XChaCha20-Poly1305; a file of another size is refused as a key.
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(::stat(key_file().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);

  const Bytes key = testing::read_file(key_file());
  // A separate object shares nothing with the first but the file, so equal key bytes afterwards
  // show that the key was read and not made anew.
  auto second = SodiumDataProtection(key_file()).protect(plain);  // reuses the key
  EXPECT_EQ(testing::read_file(key_file()), key);
  EXPECT_NE(*second, *blob);  // fresh nonce

  EXPECT_EQ(SodiumDataProtection(key_file()).unprotect(*blob), plain);
  EXPECT_EQ(protection.unprotect(*second), plain);
  // An empty plain text still gives a blob of 4 + 24 + 16 = 44 bytes (magic, nonce, tag), exactly
  // the minimum accepted. The result is an empty vector, distinct from the nothing that means
  // failure.
  EXPECT_EQ(protection.unprotect(*protection.protect({})), Bytes{});
  // Only the key is left in its folder (the temporary file is gone).
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(key_file().parent_path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(DataProtectionTest, RefusesDamagedOrForeignBlobs) {
  SodiumDataProtection protection(key_file());
  const Bytes blob = *protection.protect(bytes("secret"));
  // The empty blob fails the size check; the text is longer than 44 bytes and so gets as far as
  // the magic comparison.
  std::vector<Bytes> bad{{}, bytes("random bytes that are no blob at all, long enough to pass size checks")};
  // The blob is 4 + 24 + 6 + 16 = 50 bytes, so the flips fall on byte 0 (magic), 7, 14 and 21
  // (nonce), 28 (ciphertext) and 35, 42 and 49 (tag). A step of 7 thus touches each part; a longer
  // step could miss the six ciphertext bytes.
  for (std::size_t i = 0; i < blob.size(); i += 7) {
    Bytes flipped = blob;
    flipped[i] ^= 0x01;
    bad.push_back(flipped);
  }
  // At 49 bytes this still passes the size check and must be caught by the tag, while the 20-byte
  // prefix below is rejected for its size.
  bad.emplace_back(blob.begin(), blob.end() - 1);
  bad.emplace_back(blob.begin(), blob.begin() + 20);
  Bytes longer = blob;
  longer.push_back(0);
  bad.push_back(longer);
  // Well formed and made for the same user, so only the differing key makes it fail.
  bad.push_back(*SodiumDataProtection(temp.path() / "other.key").protect(bytes("secret")));  // another key
  for (const auto& b : bad) EXPECT_FALSE(protection.unprotect(b).has_value()) << b.size();
}

TEST_F(DataProtectionTest, WithoutItsKeyNothingOpens) {
  const Bytes blob = *SodiumDataProtection(key_file()).protect(bytes("secret"));
  std::filesystem::remove(key_file());
  EXPECT_FALSE(SodiumDataProtection(key_file()).unprotect(blob).has_value());
  EXPECT_FALSE(std::filesystem::exists(key_file()));  // opening never makes a key
}

// A key whose mode drifted but that only its owner can change is put back to
// 0600 and keeps opening what it protected; the notice comes once and holds
// no key material.
TEST_F(DataProtectionTest, RestoresADriftedModeOfTheUsersOwnKey) {
  // None of these modes has a bit of 022 set, which is what separates a drifted mode from a
  // distrusted one. 0400 and 0700 differ from 0600 only in the owner's bits and are restored too.
  for (mode_t mode : {0640, 0644, 0604, 0400, 0700}) {
    SCOPED_TRACE(mode);
    // Starts each round without a key, so the first protect() makes one with mode 0600 and gives
    // no notice.
    std::filesystem::remove_all(key_file().parent_path());
    std::vector<std::string> notices;
    SodiumDataProtection protection(key_file(), [&](const std::string& line) { notices.push_back(line); });
    const Bytes blob = *protection.protect(bytes("secret"));
    const Bytes key = testing::read_file(key_file());
    ASSERT_EQ(::chmod(key_file().c_str(), mode), 0);

    EXPECT_EQ(protection.unprotect(blob), bytes("secret"));
    struct stat st {};
    ASSERT_EQ(::stat(key_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(testing::read_file(key_file()), key);
    EXPECT_TRUE(protection.protect(bytes("x")).has_value());
    EXPECT_EQ(protection.unprotect(blob), bytes("secret"));
    // The first unprotect() restored the mode; the two calls after it found 0600 and stayed
    // silent. The assertion also guards the indexing below.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(key_file().string()), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("restored to 0600"), std::string::npos) << notices[0];
    EXPECT_EQ(notices[0].find(std::string(key.begin(), key.end())), std::string::npos);

    // The same on the way in through protect.
    notices.clear();
    ASSERT_EQ(::chmod(key_file().c_str(), mode), 0);
    const Bytes second = *protection.protect(bytes("again"));
    EXPECT_EQ(testing::read_file(key_file()), key);
    EXPECT_EQ(SodiumDataProtection(key_file()).unprotect(second), bytes("again"));
    EXPECT_EQ(notices.size(), 1u);
  }
}

// A key that may have been swapped or altered is not used: a new private key
// takes its place (on protect and on unprotect alike), and blobs made under
// the old one no longer open.
TEST_F(DataProtectionTest, ReplacesAKeyThatCannotBeTrusted) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& key, const std::filesystem::path& elsewhere)> spoil;
    const char* reason;
  };
  // The key is checked in a fixed order: link, file type, owner, write bits, size. Each case
  // spoils one property and leaves the earlier ones intact, so the expected reason is the one
  // reported. A new case must keep to this.
  const std::vector<Case> cases{
      {"group-writable", [](auto& k, auto&) { ::chmod(k.c_str(), 0660); }, "may write it, mode 0660"},
      {"world-writable", [](auto& k, auto&) { ::chmod(k.c_str(), 0606); }, "may write it, mode 0606"},
      {"a symbolic link",
       [](auto& k, auto& elsewhere) {
         std::filesystem::rename(k, elsewhere);
         // The target is still the good key with its mode and owner; the link alone must be enough
         // for refusal.
         std::filesystem::create_symlink(elsewhere, k);
       },
       "symbolic link"},
      {"the wrong size", [](auto& k, auto&) { std::filesystem::resize_file(k, 31); }, "holds 31 bytes"},
      {"a folder",
       [](auto& k, auto&) {
         std::filesystem::remove(k);
         // An empty folder can be removed and so replaced; one with content is covered by the last
         // test.
         std::filesystem::create_directory(k);
       },
       "not a regular file"},
      {"another owner",
       [](auto& k, auto&) {
         if (::geteuid() == 0) ASSERT_EQ(::chown(k.c_str(), 65534, 65534), 0);
       },
       "belongs to user 65534"},
  };
  for (const auto& c : cases) {
    if (std::string(c.name) == "another owner" && ::geteuid() != 0) continue;  // only root can give a file away
    for (bool through_protect : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (through_protect ? ", protect" : ", unprotect"));
      // Clears what the previous round left, including the moved key, so that every round spoils a
      // newly made one.
      std::filesystem::remove_all(temp.path() / "config");
      std::filesystem::remove_all(temp.path() / "elsewhere.key");
      std::vector<std::string> notices;
      SodiumDataProtection protection(key_file(), [&](const std::string& line) { notices.push_back(line); });
      const Bytes blob = *protection.protect(bytes("secret"));
      const Bytes old_key = testing::read_file(key_file());
      c.spoil(key_file(), temp.path() / "elsewhere.key");

      if (through_protect) {
        const auto fresh = protection.protect(bytes("new"));
        ASSERT_TRUE(fresh.has_value());
        EXPECT_EQ(protection.unprotect(*fresh), bytes("new"));
      } else {
        // This call replaces the key but still answers nothing, since the new key cannot open the
        // old blob.
        EXPECT_FALSE(protection.unprotect(blob).has_value());
      }
      struct stat st {};
      // lstat does not follow links, so a link left in place would fail the regular-file check.
      ASSERT_EQ(::lstat(key_file().c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, 0600u);
      EXPECT_EQ(st.st_uid, ::geteuid());
      EXPECT_EQ(st.st_size, 32);
      EXPECT_NE(testing::read_file(key_file()), old_key);
      EXPECT_FALSE(protection.unprotect(blob).has_value());  // the old blob stays unreadable
      if (std::string(c.name) == "a symbolic link")  // the link's target is left alone
        EXPECT_EQ(testing::read_file(temp.path() / "elsewhere.key"), old_key);

      // One notice in all: the first call after the spoiling replaced the key, and the later ones
      // found a usable file.
      ASSERT_EQ(notices.size(), 1u) << (notices.empty() ? "" : notices.back());
      EXPECT_NE(notices[0].find(key_file().string()), std::string::npos) << notices[0];
      EXPECT_NE(notices[0].find(c.reason), std::string::npos) << notices[0];
      EXPECT_NE(notices[0].find("a new key was made"), std::string::npos) << notices[0];
      EXPECT_EQ(notices[0].find(std::string(old_key.begin(), old_key.end())), std::string::npos);
    }
  }
}

// When the untrusted key cannot be removed (here a folder with something in
// it) the calls fail and say why, and the folder is left as it was.
TEST_F(DataProtectionTest, SaysSoWhenAnUntrustedKeyCannotBeReplaced) {
  std::vector<std::string> notices;
  SodiumDataProtection protection(key_file(), [&](const std::string& line) { notices.push_back(line); });
  const Bytes blob = *protection.protect(bytes("secret"));
  std::filesystem::remove(key_file());
  // A folder with content makes remove() fail, which leads to the branch that keeps the untrusted
  // object and reports it.
  std::filesystem::create_directories(key_file() / "inside");
  EXPECT_FALSE(protection.protect(bytes("x")).has_value());
  EXPECT_FALSE(protection.unprotect(blob).has_value());
  EXPECT_TRUE(std::filesystem::is_directory(key_file() / "inside"));
  // One notice per call, because nothing was repaired and the second call meets the same folder
  // again.
  ASSERT_EQ(notices.size(), 2u);
  for (const auto& line : notices) {
    EXPECT_NE(line.find("not a regular file"), std::string::npos) << line;
    EXPECT_NE(line.find("cannot be replaced"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace host::platform
