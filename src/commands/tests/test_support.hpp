// Small platform doubles for the command tests: real files in a temporary
// folder, a reversible protection, a scripted printer port and dialog.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "host/platform/services.hpp"
#include "../../platform/tests/temp_folder.hpp"

namespace host::testing {

inline std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

inline void write_file(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class FolderAt final : public platform::KnownFolder {
 public:
  explicit FolderAt(std::filesystem::path p) : path_(std::move(p)) {}
  std::filesystem::path app_data_folder() override {
    if (path_.empty()) throw platform::SystemError("no data folder");
    return path_;
  }

 private:
  std::filesystem::path path_;
};

// "P1" + the bytes reversed: enough to tell a foreign or damaged blob.
class ReversingProtection final : public platform::DataProtection {
 public:
  std::optional<std::vector<std::uint8_t>> protect(std::span<const std::uint8_t> plain) override {
    std::vector<std::uint8_t> out{'P', '1'};
    out.insert(out.end(), plain.rbegin(), plain.rend());
    return out;
  }
  std::optional<std::vector<std::uint8_t>> unprotect(std::span<const std::uint8_t> blob) override {
    if (blob.size() < 2 || blob[0] != 'P' || blob[1] != '1') return std::nullopt;
    return std::vector<std::uint8_t>(blob.rbegin(), blob.rend() - 2);
  }
};

}  // namespace host::testing
