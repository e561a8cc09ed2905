// What the progress dialog shows: the label made from a URL, the progress
// bar's position and the byte count.
#pragma once

#include <string>
#include <string_view>

namespace fetchy {

// "<last component> from <host>": the component after the last '/' or
// '\\', the host after "://" up to the next '/' or '\\', cut to 20
// characters and "..." when longer. A URL without "://" is shown whole.
std::string MakeDownloadLabel(std::string_view url);

// The bar position (range 0..100): total * 100 / expected, or the byte
// count itself when the size is not known (below 1); beyond the range it
// stays at the end, as a progress bar does.
int ProgressPosition(long long total, long long expected);

// "%d KB of %d KB", or "%d KB" when the size is not known.
std::string ProgressText(long long total, long long expected);

}  // namespace fetchy
