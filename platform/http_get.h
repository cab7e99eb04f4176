#pragma once
// One blocking HTTP GET of an address into a byte buffer, for the video-information
// request. The status is not looked at, and a redirect is not followed: the result is
// every body byte of the reply read until the server ends the stream, or the bytes read
// until a failure (usually none). No error is reported.
#include <cstddef>
#include <string>

#include "platform/files.h"

// A reply is never read past this many bytes; no real video-information reply comes near.
inline constexpr std::size_t HTTP_GET_MAX_BODY_BYTES = 16u * 1024u * 1024u;

// The limits that keep a dead, silent or trickling host from holding the calling thread:
// the connect attempt and each wait for data, a deadline after which no further read
// begins, and the hard limit after which the caller stops waiting whatever the request is
// doing. The deadline and the hard limit count from the call.
inline constexpr unsigned HTTP_GET_CONNECT_TIMEOUT_MS = 5000;
inline constexpr unsigned HTTP_GET_RECEIVE_TIMEOUT_MS = 5000;
inline constexpr unsigned HTTP_GET_READ_DEADLINE_MS = 10000;
inline constexpr unsigned HTTP_GET_GIVE_UP_MS = 15000;

// Blocks the calling thread until the reply has been read, the request has failed or the
// hard limit is reached; gives the bytes read by then.
ByteBuffer http_get_bytes(const std::string& address);
