// Where the search helpers report. The helpers know nothing of the shared
// store or the message ring: the caller decides where a text goes. Either
// function may be empty, and the text is then dropped.
#pragma once

#include <functional>
#include <string_view>

namespace pellix::lokadis {

struct SearchLog {
    // Problems the user should see ("Unmatched {").
    std::function<void(std::string_view)> post;
    // Step-by-step tracing of a search ("Accept directory: ...").
    std::function<void(std::string_view)> trace;

    void Post(std::string_view text) const {
        if (post)
            post(text);
    }
    void Trace(std::string_view text) const {
        if (trace)
            trace(text);
    }
};

}  // namespace pellix::lokadis
