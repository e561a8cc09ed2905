// The update server's answer to the cross-reference query, and the
// questions it leads to.
#pragma once

#include <string>

#include "apps/fetchy/fetchy_ui.h"
#include "apps/fetchy/update_settings.h"

namespace fetchy {

// Checks the reply (it must hold "<pellix" and "<xref", and "<revision>"
// or "<error>"), compares the server's revision with the local index's and
// the installed packages with the index, and asks the user. 1 when the
// user asked to run the setup program, else 0; every problem is a box.
int CheckXRefReply(const std::string& reply, const UpdateSettings& settings, FetchyUi& ui);

}  // namespace fetchy
