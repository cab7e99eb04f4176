#pragma once
// Every failure a worker meets is one of three kinds, handled in one place
// (the worker's run loop): retry this connection, give this worker up, stop the task.
#include <string>

enum class FailureKind {
  RETRY_CONNECTION,  // wait the engine's retry wait, then connect again (attempts permitting)
  GIVE_UP_WORKER,    // this worker fails; the others go on
  STOP_TASK,         // this worker fails and the task's other workers are stopped
};

enum class FailureReason {
  CONNECT_FAILED,
  REQUEST_FAILED,
  SERVER_ERROR,       // 5xx or an FTP 4xx transient reply
  NOT_FOUND,          // the server refuses the file for good
  RANGE_REFUSED,      // asked for a range, got something else
  SIZE_CHANGED,       // the server now reports another total than the task knows
  CONNECTION_DROPPED, // the body ended before its end
  TIMED_OUT,
  ATTEMPTS_USED_UP,
  FILE_CREATE_FAILED,
  FILE_OPEN_FAILED,
  FILE_WRITE_FAILED,
  NO_FREE_NAME,
  GIVEN_UP_BY_CALLER, // ENGINE_EVENT_FILE_EXISTS answered "give up"
};

struct Failure {
  FailureKind kind;
  FailureReason reason;
};

inline Failure retry(FailureReason reason) { return {FailureKind::RETRY_CONNECTION, reason}; }
inline Failure give_up(FailureReason reason) { return {FailureKind::GIVE_UP_WORKER, reason}; }
inline Failure stop_task(FailureReason reason) { return {FailureKind::STOP_TASK, reason}; }
