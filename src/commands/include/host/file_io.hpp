// Portable file helpers with the system's error text (std::filesystem and C stdio only).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace host::file_io {

// Throws std::system_error (what the commands append is code().message()).
std::vector<std::uint8_t> read_all(const std::filesystem::path& path);

// Creates or truncates the file and writes every byte.
void write_all(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Writes to a temporary file beside the target (owner-only permissions) and
// renames it over the target, so a failed write never leaves a damaged file.
void replace_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

std::filesystem::path path_from_utf8(const std::string& utf8);
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace host::file_io
