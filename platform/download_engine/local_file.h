#pragma once
// The task's local file: one handle shared by the task's workers, each writing at its
// own offsets, one write at a time; and the claims that keep every local file to one
// running task.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/handle.h"

class LocalFile {
 public:
  enum class Opening {
    NEW,         // the file must not exist
    REPLACE,     // created, or an existing one truncated
    EXISTING,    // an existing file, for a resumed task
  };
  static std::optional<LocalFile> open(const std::string& path, Opening how);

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

// A running task's claim on its local file, process-wide: while it lives no other claim
// on that file is granted, so no second task of this process writes the file. A file is
// known by its full path with case ignored, as Windows resolves and compares names.
class HeldFile {
 public:
  // Nothing when another claim holds the file.
  static std::optional<HeldFile> claim(const std::string& path);
  // The first numbered_name from 1 to 99 that is neither an existing file nor held,
  // claimed; nothing when there is none.
  static std::optional<HeldFile> claim_free_numbered_name(const std::string& path);

  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile();

  const std::string& path() const { return path_; }

 private:
  HeldFile(std::string path, std::wstring key) : path_(std::move(path)), key_(std::move(key)), held_(true) {}
  void release();
  std::string path_;
  std::wstring key_;
  bool held_ = false;
};

// Whether two names are one local file, by the rule the claims use.
bool same_local_file(const std::string& a, const std::string& b);
// The length of an existing file (or nothing when there is none).
std::optional<int64_t> local_file_length(const std::string& path);
// The name with "(n)" put before the first "." of its last component, n = number.
std::string numbered_name(const std::string& path, int number);
