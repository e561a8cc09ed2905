/*
 * Keeps one heap block per name and version in a static map, so repeated requests return the same
 * pointer.
 */
#include "orvane/orvane_names.h"

#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace orvane {

TeXNameRec* Name_Record(const std::string& name, int version)
{
    static std::map<std::pair<std::string, int>, std::unique_ptr<unsigned char[]>> records;
    auto& storage = records[{name, version}];
    if (!storage) {
        // Zeroed, with room past the struct for the text and its NUL: "ab" adds three bytes.
        storage.reset(new unsigned char[sizeof(TeXNameRec) + name.size() + 1]());
        auto* record = reinterpret_cast<TeXNameRec*>(storage.get());
        record->version = version;
        std::memcpy(record->name, name.c_str(), name.size() + 1);
    }
    return reinterpret_cast<TeXNameRec*>(storage.get());
}

}  // namespace orvane
