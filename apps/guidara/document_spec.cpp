/*
 * Takes a document reference apart by plain string searches, without looking at the disk; the two
 * extension functions share one search for the dot, so they agree on where an extension begins.
 */
#include "apps/guidara/document_spec.h"

namespace guidara {
namespace {

std::size_t extension_dot(const std::string& file) {
    std::size_t dot = file.rfind('.');
    std::size_t slash = file.find_last_of('/');
    // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string::npos;
    return dot;
}

}  // namespace

DocumentSpec SplitDocumentReference(const std::string& reference, const char* parameters) {
    DocumentSpec spec{reference, parameters ? parameters : ""};
    if (!parameters) {
        if (std::size_t hash = spec.file.find('#'); hash != std::string::npos) {
            spec.parameters = spec.file.substr(hash + 1);
            spec.file.erase(hash);
        }
    }
    // Runs after the split, so backslashes in parameters cut from the reference stay as they are.
    for (char& c : spec.file)
        if (c == '\\')
            c = '/';
    return spec;
}

std::string FileExtension(const std::string& file) {
    std::size_t dot = extension_dot(file);
    return dot == std::string::npos ? std::string() : file.substr(dot + 1);
}

std::string WithoutExtension(const std::string& file) { return file.substr(0, extension_dot(file)); }

bool IsAbsolutePath(const std::string& file) { return !file.empty() && file[0] == '/'; }

}  // namespace guidara
