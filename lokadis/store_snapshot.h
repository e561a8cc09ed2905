// A copy of the store as its last set-up from the files left it, kept in
// the runtime folder after every program has ended. Setting the store up
// reads TeX Live's ls-R databases (some 60,000 names) into it, most of the
// start of a short run; the next start that finds nobody using the store
// copies the kept one in instead, when it was set up from what this
// process would read now (set_up_inputs.h) and no database or missing
// folder it noted has changed since.
#pragma once

#include "lokadis/store.h"

#include <string>

namespace pellix::platform {
class SharedMapping;
}

namespace lokadis {

// Writes store, just set up from inputs (SetUpInputs::text), as the
// snapshot at path, private to the user (durable_write.h). A snapshot that
// cannot be written is left out: it only saves time.
void save_snapshot(const Store& store, const std::string& inputs, const std::string& path);

// Copies the snapshot at path into store, the view of mapping (or of no
// file, when null), when it is the user's own file (no group or other
// access, not a link), whole, of a store of this version and size, and
// still true to the files. False when not; the store may then hold
// anything and must be set up.
bool restore_snapshot(Store& store, pellix::platform::SharedMapping* mapping, const std::string& path);

}  // namespace lokadis
