#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <charconv>
#include <iterator>

#include "platform/download_engine/connections.h"
#include "platform/download_engine/wire_text.h"
#include "platform/handle.h"

namespace {
using HashHandle = OwnedHandle<HCRYPTHASH, CryptDestroyHash>;

int default_port(const std::string& scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  if (scheme == "ftp") return 21;
  return 0;
}

bool parse_port(const std::string& text, int& port) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // The whole text must be digits, so "80x" and the empty port of "host:" both fail.
  return error == std::errc() && end == text.data() + text.size() && port > 0 && port < 65536;
}
}  // namespace

std::optional<Url> parse_url(const std::string& text) {
  const std::size_t colon = text.find("://");
  if (colon == std::string::npos) return std::nullopt;
  Url url;
  url.scheme = lower(text.substr(0, colon));
  url.port = default_port(url.scheme);
  if (url.port == 0) return std::nullopt;
  const std::size_t authority_begin = colon + 3;
  const std::size_t slash = text.find('/', authority_begin);
  std::string authority = text.substr(authority_begin, slash == std::string::npos ? std::string::npos : slash - authority_begin);
  url.path = slash == std::string::npos ? "/" : text.substr(slash);
  // The last "@" ends the credentials and their first ":" ends the user, so "a:b:c@d@host" gives
  // user "a" and password "b:c@d".
  if (const std::size_t at = authority.rfind('@'); at != std::string::npos) {
    const std::string credentials = authority.substr(0, at);
    const std::size_t split = credentials.find(':');
    url.user = credentials.substr(0, split);
    if (split != std::string::npos) url.password = credentials.substr(split + 1);
    authority.erase(0, at + 1);
  }
  const std::size_t port_colon = authority.rfind(':');
  // A "]" after the last colon means the colon lies inside an IPv6 literal: "[::1]" keeps the
  // default port, "[::1]:8080" gives 8080.
  if (port_colon != std::string::npos && authority.find(']', port_colon) == std::string::npos) {
    if (!parse_port(authority.substr(port_colon + 1), url.port)) return std::nullopt;
    authority.erase(port_colon);
  }
  url.host = authority;
  const bool bad_character = std::any_of(url.host.begin(), url.host.end(),
                                         [](unsigned char c) { return c <= ' ' || c == '/' || c == '\\' || c >= 0x7F; });
  if (url.host.empty() || bad_character) return std::nullopt;
  return url;
}

namespace {
enum class Match { NOTHING_TO_COMPARE, SAME, DIFFERENT };

// kept as a resume state holds it (perhaps a digest), against a server's validator.
Match compare(const std::string& kept, bool kept_is_digest, const std::string& server) {
  if ((kept.empty() && !kept_is_digest) || server.empty()) return Match::NOTHING_TO_COMPARE;
  if (!kept_is_digest) return kept == server ? Match::SAME : Match::DIFFERENT;
  return !kept.empty() && validator_digest(server) == kept ? Match::SAME : Match::DIFFERENT;
}
}  // namespace

bool Validators::differ(const Validators& other) const {
  const Match matches[] = {compare(etag, etag_is_digest, other.etag),
                           compare(last_modified, last_modified_is_digest, other.last_modified)};
  const auto any = [&](Match match) { return std::find(std::begin(matches), std::end(matches), match) != std::end(matches); };
  if (any(Match::DIFFERENT)) return true;
  const bool needs_confirmation = !empty() && if_range().empty();
  return needs_confirmation && !any(Match::SAME);
}

std::string Validators::if_range() const {
  // A weak ETag may not be used in If-Range.
  if (!etag.empty() && !etag_is_digest && etag.rfind("W/", 0) != 0) return etag;
  return last_modified_is_digest ? std::string() : last_modified;
}

std::string validator_digest(const std::string& validator) {
  // The provider is the system's own; acquired once, kept for the process.
  static const HCRYPTPROV provider = [] {
    HCRYPTPROV acquired = 0;
    return CryptAcquireContextW(&acquired, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) ? acquired : 0;
  }();
  HashHandle hash;
  if (provider) {
    HCRYPTHASH made = 0;
    if (CryptCreateHash(provider, CALG_SHA_256, 0, 0, &made)) hash.reset(made);
  }
  std::string digest(VALIDATOR_DIGEST_BYTES, '\0');
  DWORD size = static_cast<DWORD>(digest.size());
  if (!hash || !CryptHashData(hash.get(), reinterpret_cast<const BYTE*>(validator.data()), static_cast<DWORD>(validator.size()), 0) ||
      !CryptGetHashParam(hash.get(), HP_HASHVAL, reinterpret_cast<BYTE*>(digest.data()), &size, 0) || size != digest.size())
    return {};
  return digest;
}

Result<std::unique_ptr<Connection>> connect_to(const Url& url, const ConnectionSettings& settings) {
  if (url.scheme == "ftp") return connect_ftp(url, settings);
  return url.scheme == "http" ? connect_http_socket(url, settings) : connect_http(url, settings);
}

void prepare_transports() {
  prepare_ftp_transport();
}
