// A fresh folder under the system's temporary folder, removed afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace wintest {

class TempFolder {
 public:
  // A name part outside ASCII proves that paths keep their UTF-16 all the way.
  explicit TempFolder(const std::u8string& tag = u8"测试") {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            (std::u8string(u8"mirovel-") + tag + u8"-" +
             std::u8string(reinterpret_cast<const char8_t*>(std::to_string(random()).c_str())));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A file's bytes as a string ("" when it cannot be read).
inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace wintest
