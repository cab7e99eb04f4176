#pragma once
// What an HTTP reply to a range request means, whoever carried it (WinINet for HTTPS,
// the engine's own sockets for HTTP): only a 206 for exactly the range asked, a 416 that
// puts the end of the file where the range begins (the empty range there), or a 200
// (the whole file from 0), can be judged by the task; any other answer is a failed
// attempt or a refusal.
#include <cstdint>
#include <string>

#include "platform/download_engine/protocol.h"

struct HttpReplyHeaders {
  int status = 0;
  std::string content_range;
  std::string content_length;
  std::string etag;
  std::string last_modified;
};

// start to end (exclusive; -1: to the end of the file) is what was asked.
Result<RangeReply> judge_http_reply(const HttpReplyHeaders& headers, int64_t start, int64_t end);
// The request's Range and If-Range header lines, each ending in CR LF.
std::string range_headers(int64_t start, int64_t end, const Validators& version);
