#include <gtest/gtest.h>

#include <sys/stat.h>

#include "fixture.hpp"
#include "host/platform/linux.hpp"

namespace host::platform {
namespace {

using linux_impl::SodiumDataProtection;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view s) { return {s.begin(), s.end()}; }

class DataProtectionTest : public ::testing::Test {
 protected:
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
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(::stat(key_file().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);

  const Bytes key = testing::read_file(key_file());
  auto second = SodiumDataProtection(key_file()).protect(plain);  // reuses the key
  EXPECT_EQ(testing::read_file(key_file()), key);
  EXPECT_NE(*second, *blob);  // fresh nonce

  EXPECT_EQ(SodiumDataProtection(key_file()).unprotect(*blob), plain);
  EXPECT_EQ(protection.unprotect(*second), plain);
  EXPECT_EQ(protection.unprotect(*protection.protect({})), Bytes{});
  // Only the key is left in its folder (the temporary file is gone).
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(key_file().parent_path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(DataProtectionTest, RefusesDamagedOrForeignBlobs) {
  SodiumDataProtection protection(key_file());
  const Bytes blob = *protection.protect(bytes("secret"));
  std::vector<Bytes> bad{{}, bytes("random bytes that are no blob at all, long enough to pass size checks")};
  for (std::size_t i = 0; i < blob.size(); i += 7) {
    Bytes flipped = blob;
    flipped[i] ^= 0x01;
    bad.push_back(flipped);
  }
  bad.emplace_back(blob.begin(), blob.end() - 1);
  bad.emplace_back(blob.begin(), blob.begin() + 20);
  Bytes longer = blob;
  longer.push_back(0);
  bad.push_back(longer);
  bad.push_back(*SodiumDataProtection(temp.path() / "other.key").protect(bytes("secret")));  // another key
  for (const auto& b : bad) EXPECT_FALSE(protection.unprotect(b).has_value()) << b.size();
}

TEST_F(DataProtectionTest, WithoutItsKeyNothingOpens) {
  const Bytes blob = *SodiumDataProtection(key_file()).protect(bytes("secret"));
  std::filesystem::remove(key_file());
  EXPECT_FALSE(SodiumDataProtection(key_file()).unprotect(blob).has_value());
  EXPECT_FALSE(std::filesystem::exists(key_file()));  // opening never makes a key
}

TEST_F(DataProtectionTest, RefusesAKeyOthersCanRead) {
  SodiumDataProtection protection(key_file());
  const Bytes blob = *protection.protect(bytes("secret"));
  ::chmod(key_file().c_str(), 0644);
  EXPECT_FALSE(protection.unprotect(blob).has_value());
  EXPECT_FALSE(protection.protect(bytes("x")).has_value());
  ::chmod(key_file().c_str(), 0600);
  EXPECT_EQ(protection.unprotect(blob), bytes("secret"));
}

}  // namespace
}  // namespace host::platform
