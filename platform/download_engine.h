#pragma once
// The download engine: segmented, resumable HTTP, HTTPS and FTP transfers on threads of
// its own, reporting to the program through one event callback per task.
//
// Threads: every engine task has one manager thread, which delivers the task's queued
// events one at a time in the order queued and then ENGINE_EVENT_TASK_ENDED, and one
// worker thread per connection. ENGINE_EVENT_FILE_EXISTS is called on a worker thread,
// which waits for the answer. No event is ever called on the thread that started the
// task. Stop and release wait only for a task's workers, never for its manager thread,
// so they may be called from inside the callback.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"  // ByteBuffer

// Event codes passed as the first callback argument.
// ENGINE_EVENT_SIZE_KNOWN comes once, with the first answer that states the size (as a
// rule the first worker's); from a server that never tells it, when the stream has ended
// (and so only for a task that completes).
// ENGINE_EVENT_TASK_ENDED gives the bytes present: the total size when the task
// completed, less when it was stopped or a worker failed. Sizes and counts are clamped to
// int32, but completion is decided on 64-bit counts: the value equals the size that
// ENGINE_EVENT_SIZE_KNOWN gave only when every byte is present (a short end of a file of
// 2 GiB or more gives one less than that size).
inline constexpr int ENGINE_EVENT_SIZE_KNOWN = 3;        // value: total size (queued)
inline constexpr int ENGINE_EVENT_TASK_ENDED = 4;        // value: bytes present (direct, last)
inline constexpr int ENGINE_EVENT_WORKER_STARTED = 5;    // queued
inline constexpr int ENGINE_EVENT_SEGMENT_BEGUN = 6;     // value: position, extra: segment end
inline constexpr int ENGINE_EVENT_SEGMENT_MOVED = 7;     // value: position, extra: segment end
inline constexpr int ENGINE_EVENT_WORKER_ENDED = 8;      // value: position reached
inline constexpr int ENGINE_EVENT_WORKER_FAILED = 9;     // value: position reached
inline constexpr int ENGINE_EVENT_DATA_RECEIVED = 16;    // value: bytes in the block
inline constexpr int ENGINE_EVENT_FILE_EXISTS = 18;      // value: existing length, extra: total (direct)

// Answers to ENGINE_EVENT_FILE_EXISTS.
inline constexpr int FILE_EXISTS_PICK_FREE_NAME = 0;
inline constexpr int FILE_EXISTS_GIVE_UP = 1;
inline constexpr int FILE_EXISTS_KEEP_NAME = 2;

inline constexpr int TASK_FLAG_DOWNLOAD = 0x1000;
inline constexpr int NO_TASK_HANDLE = -1;
// The largest resume state the engine writes or accepts.
inline constexpr std::size_t RESUME_STATE_MAX_BYTES = 2048;

// (event, worker, value, extra, task handle) -> answer; only ENGINE_EVENT_FILE_EXISTS
// reads the answer.
using DownloadEventCallback = int (*)(int event, int worker, int value, int extra, int handle);

// The parameters of one engine task: twenty members, numbered in the comments.
// Texts are GBK byte strings.
struct TaskParam {
  int32_t task_flags = 1;                          // 1
  std::string source_url;                          // 2  http://, https:// or ftp://
  std::string local_file;                          // 3  created new (or resumed) by the engine
  std::string ftp_user = "anonymous";              // 4
  std::string ftp_password = "guest@example.com";  // 5  anonymous e-mail form, 17 characters
  int32_t connection_count = 1;                    // 6  workers of the task
  int32_t speed_limit = 0;                         // 7  bytes per second for the whole task, 0 = none
  int32_t connect_timeout_ms = 15000;              // 8  time-out of one connection attempt
  int32_t receive_timeout_ms = 15000;              // 9  a connection silent this long has failed
  int32_t min_segment_bytes = 64 * 1024;           // 10 no segment is split below this size
  int32_t stop_wait_ms = 1000;                     // 11 how long a stop waits for the workers
  std::string user_agent = "QingshengDownloader/1.0";  // 12 HTTP User-Agent
  std::string referer;                             // 13 HTTP Referer, empty = none
  int32_t reserved_14 = 0;                         // 14
  DownloadEventCallback event_callback = nullptr;  // 15
  int32_t reserved_16 = 0;                         // 16
  int32_t reserved_17 = 0;                         // 17
  int32_t reserved_18 = 0;                         // 18
  int32_t reserved_19 = 0;                         // 19
  int32_t reserved_20 = 0;                         // 20
};

// Holds at most one engine task, by its handle. Destroying it releases the task
// (stopped, its state discarded). Movable so that owners can live in containers.
class Download {
 public:
  Download() = default;
  Download(Download&& other) noexcept;
  Download& operator=(Download&& other) noexcept;
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;
  ~Download();

 private:
  friend struct DownloadAccess;
  int32_t handle_ = NO_TASK_HANDLE;
};

// Engine-wide settings for every later task. 0 selects the defaults: 20,480 bytes,
// 5,000 ms and 999 attempts.
bool download_engine_init(int32_t receive_buffer_bytes, int32_t retry_wait_ms, int32_t attempts);
// Starts a new task; false (nothing started) when the object holds a task, the address
// has a scheme the engine does not handle, another running task holds the local file, or
// the system cannot make the task's threads.
// A running task's file is its own: no other task writes it, and it cannot be deleted,
// renamed or replaced (others may read it) until the task has stopped or ended.
bool download_start(Download& download, const TaskParam& params);
// Stops the running task, waits up to stop_wait_ms for its workers and puts its resume
// state into state. False, state unchanged, when the object holds no running task.
bool download_stop_keep_state(Download& download, ByteBuffer& state, int32_t mode);
// Starts a new task that continues a stopped one from its resume state; refused as
// download_start is, and when the state was made for another address or another local
// file than the parameters name (the name the engine picked for an existing file is
// another file too).
bool download_resume(Download& download, const TaskParam& params, const ByteBuffer& state);
// Bytes received since the previous call for this task; the call resets the count.
int32_t download_bytes_since_last(Download& download);
// Bytes of the file present, those kept from before a resume included.
int32_t download_bytes_present(Download& download);
// The handle of the task the object holds, NO_TASK_HANDLE when none.
int32_t download_task_handle(Download& download);
// Stops the running task as download_stop_keep_state does and discards its state.
void download_release(Download& download);
