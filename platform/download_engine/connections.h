#pragma once
// The scheme-specific halves of connect_to and prepare_transports.
#include "platform/download_engine/protocol.h"

Result<std::unique_ptr<Connection>> connect_http(const Url& url, const ConnectionSettings& settings);
Result<std::unique_ptr<Connection>> connect_ftp(const Url& url, const ConnectionSettings& settings);
void prepare_http_transport();
void prepare_ftp_transport();
