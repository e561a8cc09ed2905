/*
 * Downloads one URL into a sink through the session's curl handle and sorts the outcome into a
 * TransferFailure. TransferUrl sets up the handle and runs the transfer, during which curl calls
 * back with headers, body blocks and progress. The callbacks share one TransferState on
 * TransferUrl's stack and can only stop curl by their return value, so they leave the reason in
 * its flags, which are read once curl has returned.
 */
#include "apps/fetchy/url_transfer.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <curl/curl.h>

#include "apps/fetchy/body_digest.h"
#include "platform/failure_cause.h"

namespace fetchy {
namespace {

// The agent name servers see.
constexpr const char* kAgent = "Pellix Fetchy";
// Reads of at most this size, so the dialog moves in small steps.
constexpr long kBlockSize = 4096;
// A peer that sends less than one byte a second for this long is given up.
constexpr long kStallSeconds = 60;
constexpr long kConnectSeconds = 60;
constexpr long kMaxRedirects = 10;

struct TransferState {
    TransferSink& sink;
    const ByteCounter& counted;
    const std::atomic<bool>& cancel;
    long long size_limit = 0;
    // Counts only bytes the sink has accepted.
    long long total = 0;
    bool sink_failed = false;
    int sink_error = 0;
    bool too_large = false;
    BodyDigest digest{};
};

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<TransferState*>(user)->digest.Header(std::string_view(data, size * count));
    // Any other value than the size received would make curl abort.
    return size * count;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    const std::size_t bytes = size * count;
    if (state.cancel.load())
        return CURL_WRITEFUNC_ERROR;
    // Written as a subtraction, so the sum cannot overflow. With a limit of 100 and 90 bytes
    // stored, a block of 10 passes and one of 11 stops the transfer before any of it is written.
    if (state.size_limit > 0 && static_cast<long long>(bytes) > state.size_limit - state.total) {
        state.too_large = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // Cleared so that an older error is not blamed on the sink. If Write fails without setting
    // errno, EIO stands in.
    errno = 0;
    if (!state.sink.Write(data, bytes)) {
        state.sink_failed = true;
        state.sink_error = errno ? errno : EIO;
        return CURL_WRITEFUNC_ERROR;
    }
    state.digest.Update(data, bytes);
    state.total += static_cast<long long>(bytes);
    if (state.counted)
        state.counted(state.total);
    return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Curl also calls this while no data arrives, so a cancel takes effect during a stall, when
    // OnBody is not called.
    return static_cast<TransferState*>(user)->cancel.load() ? 1 : 0;
}

// The schemes a redirect may lead to: http and https only, so no redirect
// reaches file: or another protocol, and an https download never goes on
// over plain http. (Servers move http URLs to https every day.)
const char* RedirectSchemes(const std::string& url) {
    // A URL without "://" is taken whole, does not equal "https" and so gets both schemes, in line
    // with the default protocol http set below.
    std::string scheme = url.substr(0, url.find("://"));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "https" ? "https" : "http,https";
}

}  // namespace

TransferResult TransferUrl(InternetSession& session, const std::string& url, TransferSink& sink,
                           const ByteCounter& counted, const std::atomic<bool>& cancel,
                           std::chrono::milliseconds time_limit, long long size_limit) {
    CURL* curl = session.handle();
    // Drops the options of the previous transfer, such as its time limit, but keeps open
    // connections for reuse.
    curl_easy_reset(curl);
    TransferState state{sink, counted, cancel};
    state.size_limit = size_limit;
    char error_buffer[CURL_ERROR_SIZE] = "";

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kAgent);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(curl, CURLOPT_DEFAULT_PROTOCOL, "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, RedirectSchemes(url));
    // A status of 400 or above fails the transfer, so an error page does not reach the sink as
    // content.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    if (time_limit.count() > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(time_limit.count()));
    // Lets curl refuse early when the server announces a larger size. OnBody still counts, as the
    // size may not be announced.
    if (size_limit > 0)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(size_limit));
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kBlockSize);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
    // Without this curl does not call OnProgress at all.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);

    const CURLcode code = curl_easy_perform(curl);
    // The handle outlives this call and the buffer does not.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    TransferResult result;
    if (code == CURLE_OK) {
        // A transfer that curl calls complete still fails when the digest does not match.
        if (!state.digest.Matches(&result.error_text))
            result.failure = TransferFailure::kDamaged;
        return result;
    }

    result.error_text = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Curl would only report a failed write; the sink's own error names the cause.
    if (state.sink_failed)
        result.error_text = pellix::platform::failure_cause(state.sink_error);
    // Tested first, because a cancel also reaches curl as an aborted callback and would otherwise
    // pass for a read failure.
    if (cancel.load()) {
        result.failure = TransferFailure::kCancelled;
    } else if (state.too_large || code == CURLE_FILESIZE_EXCEEDED) {
        result.failure = TransferFailure::kTooLarge;
        result.error_text = "larger than its size limit of " + std::to_string(size_limit) + " bytes";
    } else if (!state.sink_failed && (status < 200 || status >= 300)) {
        // No answer, an error status or a redirect that was not followed:
        // the URL itself was refused.
        result.failure = TransferFailure::kOpen;
    } else {
        // The sink failed, or the transfer broke off after a good status, such as a connection
        // lost after a 200.
        result.failure = TransferFailure::kRead;
    }
    return result;
}

}  // namespace fetchy
