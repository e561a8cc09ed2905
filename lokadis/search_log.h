// The search helpers' reports, sent into the message ring.
#pragma once

#include "lokadis/search/search_log.h"

namespace lokadis {

// Problems are posted; trace lines only while tracing is on.
pellix::lokadis::SearchLog ring_search_log();

}  // namespace lokadis
