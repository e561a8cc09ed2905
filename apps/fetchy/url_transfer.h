// One URL fetched over HTTP, HTTPS or FTP with libcurl: TLS peers are
// verified, redirects are followed only to http and https (and from https
// only to https), an
// HTTP error status is a failure (its error page is never taken for the
// file), and a body shorter than its announced length, or unlike the
// checksum its server gives (body_digest.h), is a failure.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "apps/fetchy/internet_session.h"

namespace fetchy {

// Where the received bytes go. Write returns false, with errno set, when
// they cannot be kept (disk full), which ends the transfer as a read
// failure named by its cause.
class TransferSink {
public:
    virtual ~TransferSink() = default;
    virtual bool Write(const char* data, std::size_t size) = 0;
};

enum class TransferFailure {
    kNone,
    kOpen,       // no answer, or an answer that refused the URL
    kRead,       // the body broke off or could not be kept
    kDamaged,    // the body is not the one the server or the user described
    kCancelled,  // the cancel flag was raised
    kTooLarge,   // the body is, or would be, above the size limit
};

struct TransferResult {
    TransferFailure failure = TransferFailure::kNone;
    std::string error_text;  // libcurl's description of the failure, or the sink's cause
};

// Called after each received block with the running byte count.
using ByteCounter = std::function<void(long long total)>;

// Fetches `url` into `sink`. The transfer stops soon after `cancel` turns
// true. A stalled peer ends the transfer after a minute without data; a
// time_limit above zero ends it, connection included, after that long
// whatever the peer sends (a server can drip one byte a second for ever);
// a size_limit above zero ends it (kTooLarge) before the body passes that
// many bytes, or at once when the server announces more (a body that
// never ends would otherwise fill the disk).
TransferResult TransferUrl(InternetSession& session, const std::string& url, TransferSink& sink,
                           const ByteCounter& counted, const std::atomic<bool>& cancel,
                           std::chrono::milliseconds time_limit = std::chrono::milliseconds::zero(),
                           long long size_limit = 0);

}  // namespace fetchy
