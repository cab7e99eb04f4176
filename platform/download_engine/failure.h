#pragma once
// Every failure a worker meets is one of a few kinds, handled in one place (the
// worker's run loop): retry this connection, leave the work to the others, give this
// worker up, stop the task.
#include <string>

enum class FailureKind {
  RETRY_CONNECTION,  // wait the engine's retry wait, then connect again (attempts permitting)
  LEAVE_TO_OTHERS,   // this worker ends normally; its run goes back to the task's other workers
  GIVE_UP_WORKER,    // this worker fails; the others go on
  STOP_TASK,         // this worker fails and the task's other workers are stopped
};

enum class FailureReason {
  CONNECT_FAILED,
  REQUEST_FAILED,
  SERVER_ERROR,       // 5xx or an FTP 4xx transient reply
  FILE_REFUSED,       // the server refuses the file for good: 404, any other status
                      // that brings no file, an FTP RETR refused
  LOGIN_REFUSED,      // the FTP server refuses the user or password for good
  TOO_MANY_REDIRECTS,
  BAD_LOCATION,       // a redirect to an address the engine cannot fetch
  BAD_REQUEST_TEXT,   // a line break in a text the request would carry
  RANGE_REFUSED,      // asked for a range, got something else
  RANGE_IGNORED,      // asked for a range, got the whole file of the version present
  NOT_WHAT_WAS_ASKED, // a whole-file reply without a length or of another length
  FILE_CHANGED,       // the reply's validators name another version of the file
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
inline Failure leave_to_others(FailureReason reason) { return {FailureKind::LEAVE_TO_OTHERS, reason}; }
inline Failure give_up(FailureReason reason) { return {FailureKind::GIVE_UP_WORKER, reason}; }
inline Failure stop_task(FailureReason reason) { return {FailureKind::STOP_TASK, reason}; }
// A receive that failed: silent past its time-out (or below the pace bounds) when
// timed_out, else the connection was dropped. Either is retried.
inline Failure receive_failed(bool timed_out) {
  return retry(timed_out ? FailureReason::TIMED_OUT : FailureReason::CONNECTION_DROPPED);
}

// Told of the failure a worker ends with, on the worker's thread, as it ends. The task's
// owner learns only that a worker failed (ENGINE_EVENT_WORKER_FAILED); the engine's own
// tests check why. Nothing by default.
using FailureWatch = void (*)(int handle, const Failure& failure);
void watch_failures(FailureWatch watch);
