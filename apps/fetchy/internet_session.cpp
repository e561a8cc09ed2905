/*
 * Pairs libcurl's process-wide setup with one easy handle. A failure to make the handle undoes the
 * global setup, and the destructor releases the handle before the global state it relies on.
 */
#include "apps/fetchy/internet_session.h"

#include <curl/curl.h>

namespace fetchy {

std::unique_ptr<InternetSession> InternetSession::Open(std::string* error) {
    const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK) {
        if (error)
            *error = curl_easy_strerror(init);
        return nullptr;
    }
    CURL* handle = curl_easy_init();
    if (!handle) {
        curl_global_cleanup();
        if (error)
            *error = "libcurl could not make a transfer handle";
        return nullptr;
    }
    return std::unique_ptr<InternetSession>(new InternetSession(handle));
}

InternetSession::~InternetSession() {
    curl_easy_cleanup(handle_);
    curl_global_cleanup();
}

}  // namespace fetchy
