#include "platform/files.h"

#include <windows.h>

#include <algorithm>

#include "platform/handle.h"
#include "platform/text.h"

bool file_exists(const std::string& path) {
  return GetFileAttributesW(to_wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

ByteBuffer read_file(const std::string& path) {
  // A byte buffer's length is a signed 32-bit count.
  return read_file_within(path, 0x7FFFFFFF).value_or(ByteBuffer{});
}

std::optional<ByteBuffer> read_file_within(const std::string& path, std::size_t max_bytes) {
  ScopedHandle file(CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return ByteBuffer{};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return ByteBuffer{};
  if (static_cast<unsigned long long>(size.QuadPart) > max_bytes) return std::nullopt;
  ByteBuffer bytes(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read, nullptr) ||
        read == 0)
      return ByteBuffer{};
    done += read;
  }
  return bytes;
}

bool write_file(const std::string& path, std::span<const unsigned char> bytes) {
  ScopedHandle file(
      CreateFileW(to_wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr))
      return false;
    done += written;
  }
  return true;
}

bool write_file(const std::string& path, std::string_view bytes) {
  return write_file(path, std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

bool delete_file(const std::string& path) { return DeleteFileW(to_wide(path).c_str()) != 0; }

bool move_file(const std::string& from, const std::string& to) {
  // The flag lets a file move to another volume, as a copy followed by a delete.
  return MoveFileExW(to_wide(from).c_str(), to_wide(to).c_str(), MOVEFILE_COPY_ALLOWED) != 0;
}

bool create_directory(const std::string& path) { return CreateDirectoryW(to_wide(path).c_str(), nullptr) != 0; }

std::string to_text(std::span<const unsigned char> bytes) {
  // Without a NUL, end is bytes.end() and everything is taken.
  const auto end = std::find(bytes.begin(), bytes.end(), static_cast<unsigned char>(0));
  return std::string(bytes.begin(), end);
}
