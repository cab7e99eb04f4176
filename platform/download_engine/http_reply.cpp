#include "platform/download_engine/http_reply.h"

#include <algorithm>

#include "platform/download_engine/wire_text.h"

namespace {
// "bytes first-last/total" (total may be "*", then -1).
bool parse_content_range(const std::string& text, int64_t& first, int64_t& last, int64_t& total) {
  const std::size_t space = text.find(' '), dash = text.find('-'), slash = text.find('/');
  if (space == std::string::npos || dash == std::string::npos || slash == std::string::npos) return false;
  first = to_int64(text.substr(space + 1, dash - space - 1));
  last = to_int64(text.substr(dash + 1, slash - dash - 1));
  total = to_int64(text.substr(slash + 1));
  return first >= 0 && last >= first && (total < 0 || last < total);
}

// The file's length from a 416's "bytes */length", -1 when it states none.
int64_t unsatisfied_length(const std::string& text) {
  const std::string prefix = "bytes */";
  return text.rfind(prefix, 0) == 0 ? to_int64(text.substr(prefix.size())) : -1;
}

// The last byte a 206 must carry when start to end (exclusive, -1 open) was asked: the
// range, cut at the end of the file.
int64_t expected_last(int64_t end, int64_t total, int64_t last) {
  if (end < 0) return total >= 0 ? total - 1 : last;
  return (total >= 0 ? std::min(end, total) : end) - 1;
}
}  // namespace

Result<RangeReply> judge_http_reply(const HttpReplyHeaders& headers, int64_t start, int64_t end) {
  RangeReply reply;
  reply.validators = {headers.etag, headers.last_modified};
  const int64_t length = to_int64(headers.content_length);
  const int status = headers.status;
  if (status == 206) {
    int64_t last = 0;
    if (!parse_content_range(headers.content_range, reply.start, last, reply.total) || reply.start != start ||
        last != expected_last(end, reply.total, last) || (length >= 0 && length != last - reply.start + 1))
      return retry(FailureReason::RANGE_REFUSED);
    reply.partial = true;
    reply.end = last + 1;
    return reply;
  }
  if (status == 200) {
    reply.end = reply.total = length;
    return reply;
  }
  // A request from the very end of the file asked for the empty range there, and the
  // 416 tells the file's length: a file of 0 bytes answers its first request so, and a
  // server that keeps the total to itself answers so once every byte has come.
  if (status == 416 && start >= 0 && unsatisfied_length(headers.content_range) == start) {
    reply.partial = true;
    reply.start = reply.end = reply.total = start;
    return reply;
  }
  if (status >= 500 || status == 408 || status == 429 || status == 416) return retry(FailureReason::SERVER_ERROR);
  return stop_task(FailureReason::FILE_REFUSED);
}

std::string range_headers(int64_t start, int64_t end, const Validators& version) {
  std::string lines = "Range: bytes=" + std::to_string(start) + "-" + (end < 0 ? "" : std::to_string(end - 1)) + "\r\n";
  // If-Range makes a server whose file has changed answer with the whole new version
  // (200) instead of a range of it, which the task then sees as a change.
  if (const std::string if_range = version.if_range(); !if_range.empty()) lines += "If-Range: " + if_range + "\r\n";
  return lines;
}
