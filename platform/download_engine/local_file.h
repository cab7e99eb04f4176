#pragma once
// The task's local file: one handle shared by the task's workers, each writing at its
// own offsets, one write at a time.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/handle.h"

class LocalFile {
 public:
  // A new file; with replace an existing one is truncated, otherwise it must not exist.
  static std::optional<LocalFile> create(const std::string& path, bool replace);
  // An existing file, for a resumed task.
  static std::optional<LocalFile> open_existing(const std::string& path);

  bool write_at(int64_t offset, const unsigned char* data, std::size_t size);
  bool truncate(int64_t size);

 private:
  explicit LocalFile(ScopedHandle handle) : handle_(std::move(handle)) {}
  ScopedHandle handle_;
  // Writes and truncations move the one file pointer, so they take turns. Linux writes a
  // file one write at a time anyway (it holds the file's lock across a write), but a
  // writer that finds that lock taken spins on it for as long as the other write lasts:
  // with sixteen workers writing blocks of up to 2 MiB, that spinning was over a third
  // of a capped download's CPU. Waiting here costs two wineserver round trips at most.
  std::unique_ptr<std::mutex> turn_ = std::make_unique<std::mutex>();
};

// The length of an existing file (or nothing when there is none).
std::optional<int64_t> local_file_length(const std::string& path);
// The name with "(n)" put before the first "." of its last component, n = number.
std::string numbered_name(const std::string& path, int number);
// The first numbered_name from 1 to 99 that does not exist, or nothing.
std::optional<std::string> free_numbered_name(const std::string& path);
