#pragma once
// Whole-file operations on GBK paths. Results are plain: false or an empty buffer
// on failure, never an exception.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using ByteBuffer = std::vector<unsigned char>;

// True for a file or a folder of that name.
bool file_exists(const std::string& path);
// The whole file; empty when it is missing, unreadable or a folder.
ByteBuffer read_file(const std::string& path);
// As read_file for a file of at most max_bytes. A longer one is known from its size and
// gives nothing: not a byte of it is read and no buffer for it is allocated, so a file
// that anyone can put there cannot make the reader hold more than max_bytes.
std::optional<ByteBuffer> read_file_within(const std::string& path, std::size_t max_bytes);
// Creates or truncates the file and writes the bytes as they are.
bool write_file(const std::string& path, std::span<const unsigned char> bytes);
bool write_file(const std::string& path, std::string_view bytes);
bool delete_file(const std::string& path);
// Never replaces an existing target.
bool move_file(const std::string& from, const std::string& to);
// One folder level; fails when it exists.
bool create_directory(const std::string& path);

// The bytes up to the first NUL, as text.
std::string to_text(std::span<const unsigned char> bytes);
