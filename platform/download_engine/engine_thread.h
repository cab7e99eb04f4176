#pragma once
// Every thread of the engine is started here. One that the system cannot make
// (std::thread throws std::system_error: no memory or address room for its stack) comes
// back as false, which the caller turns into a refused start or a failed attempt, never
// an exception that ends the process.
#include <atomic>
#include <functional>
#include <system_error>
#include <thread>

// What a thread is for: a task's manager, a task's worker, an HTTPS call thread.
enum class EngineThread { MANAGER, WORKER, CALL };

// For the engine's tests: while set, a thread for which it answers true is not made, as
// if the system had none to give. Nothing by default.
using ThreadRefusal = bool (*)(EngineThread kind);
inline std::atomic<ThreadRefusal> engine_thread_refusal{nullptr};

// Runs body on a detached thread of its own; false, body not run, when none could be made.
inline bool start_engine_thread(EngineThread kind, std::function<void()> body) {
  try {
    const ThreadRefusal refuse = engine_thread_refusal;
    if (refuse && refuse(kind)) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}
