// How large the store's mapping is.
#pragma once

#include <cstddef>

namespace lokadis {

constexpr std::size_t kMinStoreSize = 1 << 20;
constexpr std::size_t kMaxStoreSize = std::size_t(1) << 30;

// The size of a new store: $PELLIX_LKD_STORE_SIZE (bytes, 1 MiB to 1 GiB)
// when set and in range, else 8,000,000.
std::size_t configured_store_size();

// The size to map the store `name` with: an existing store file of a size
// in range keeps its size (resizing it would pull the pages from under the
// processes that have it mapped), otherwise the configured size. The caller
// holds the store's lock.
std::size_t store_size_to_map(const char* name);

}  // namespace lokadis
