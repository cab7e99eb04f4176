#pragma once
// One connection of one worker to the server, whatever the scheme: connect, ask for a
// range, read, close. The worker loop only sees this interface.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/download_engine/failure.h"

struct Url {
  std::string scheme;  // "http", "https" or "ftp", lower case
  std::string host;
  int port = 0;
  std::string path;    // from the first "/" on, query included; "/" when absent
  std::string user;    // from the address's user part, when it has one
  std::string password;
};

// Nothing for a scheme the engine does not handle or a malformed address.
std::optional<Url> parse_url(const std::string& text);

struct ConnectionSettings {
  std::string ftp_user;
  std::string ftp_password;
  std::string user_agent;
  std::string referer;
  int connect_timeout_ms = 15000;
  int receive_timeout_ms = 15000;
  // How many of the task's calls are left behind at their deadline and still run (HTTPS:
  // http_connection.cpp), shared by its connections.
  std::shared_ptr<std::atomic<int>> calls_left_behind = std::make_shared<std::atomic<int>>(0);
};

// What identifies one version of the file on the server (HTTP ETag and Last-Modified);
// empty texts when the server sends none. A validator too long for a resume state is
// kept there as its digest (validator_digest), which can be compared with a server's
// validator but never sent.
struct Validators {
  std::string etag;
  std::string last_modified;
  bool etag_is_digest = false;
  bool last_modified_is_digest = false;
  bool empty() const { return etag.empty() && last_modified.empty() && !etag_is_digest && !last_modified_is_digest; }
  bool has_digest() const { return etag_is_digest || last_modified_is_digest; }
  // True when a server's validators (other, as received) name a different version: a
  // validator both sides have differs. A version that no If-Range can ask for (kept only
  // as digests, or as a weak ETag) must be confirmed by the reply itself: it differs
  // unless the reply carries one of its validators, equal.
  bool differ(const Validators& other) const;
  // The If-Range value that asks for this version: a strong ETag, else the date; empty
  // when neither is kept exactly.
  std::string if_range() const;
};

// The SHA-256 of a validator, as a resume state keeps one too long for it; empty when the
// system cannot compute it (a version kept so can then never be confirmed).
inline constexpr std::size_t VALIDATOR_DIGEST_BYTES = 32;
std::string validator_digest(const std::string& validator);

// What the server answered to a range request. A partial reply carries [start, end) of
// the file and was checked to be the range asked for; otherwise it is the whole file
// from 0, end being its length (-1 when the server gave none).
struct RangeReply {
  bool partial = false;
  int64_t start = 0;   // position of the first byte that read() gives
  int64_t end = -1;    // position after the last byte the body carries, -1 unknown
  int64_t total = -1;  // the file's total size, -1 when the server does not say
  Validators validators;
};

template <typename T>
using Result = std::variant<T, Failure>;

class Connection {
 public:
  virtual ~Connection() = default;
  // Asks for the bytes from start up to end (exclusive; end -1: to the end of the file),
  // of the version that version names when it is not empty.
  virtual Result<RangeReply> request_range(int64_t start, int64_t end, const Validators& version) = 0;
  // Up to size bytes of the body; 0 at its end.
  virtual Result<std::size_t> read(unsigned char* buffer, std::size_t size) = 0;
  // True when a read returns only once all it asked for has come (or the body ended),
  // false when it gives what has come.
  virtual bool read_waits_for_all() const { return false; }
  // True when the connection can carry the next request once this one's body is read.
  virtual bool reusable() const { return false; }
  virtual void close() = 0;
};

// A connection for the address's scheme, connected (and logged in, for FTP).
Result<std::unique_ptr<Connection>> connect_to(const Url& url, const ConnectionSettings& settings);

// Engine-wide set-up of what carries the bytes (connection caps, caches).
void prepare_transports();
