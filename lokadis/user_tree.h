// The user's own TeX tree (TEXMFHOME): where the setup program installs
// packages and records their revisions.
#pragma once

#include "lokadis/lokadis.h"

#include <cstdlib>
#include <string>

namespace lokadis {

// TEXMFHOME as the installation sets it; ~/texmf when that is not an
// absolute folder. Inline, as programs link Lokadis either as the shared
// library (which exports only its C calls) or as its static core.
inline std::string user_tree() {
    const char* tree = LKDFind("?<$TEXMFHOME>");
    if (tree && tree[0] == '/')
        return tree;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/texmf";
}

}  // namespace lokadis
