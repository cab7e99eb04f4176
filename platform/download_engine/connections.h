#pragma once
// The scheme-specific halves of connect_to and prepare_transports.
#include "platform/download_engine/protocol.h"

// HTTPS (and HTTP, though the engine sends that over its own sockets) through WinINet.
Result<std::unique_ptr<Connection>> connect_http(const Url& url, const ConnectionSettings& settings);
// Plain HTTP over the engine's own sockets; a redirect to HTTPS goes on through connect_http.
Result<std::unique_ptr<Connection>> connect_http_socket(const Url& url, const ConnectionSettings& settings);
Result<std::unique_ptr<Connection>> connect_ftp(const Url& url, const ConnectionSettings& settings);
void prepare_ftp_transport();
