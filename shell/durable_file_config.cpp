/*
 * Keeps settings in wxFileConfig's memory and replaces the file itself. Each overridden write,
 * rename or delete runs the base version and passes its result through Changed, which notes any
 * success. Flush, called by the owner or the destructor, turns the noted changes into one durable
 * write.
 */
#include "shell/durable_file_config.h"

#include <wx/mstream.h>

#include <string>

#include "platform/durable_write.h"

DurableFileConfig::DurableFileConfig(const wxString& app, const wxString& vendor, const wxString& path)
    : wxFileConfig(app, vendor, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE), path_(path) {}

// Flush has to run here: once this body ends, the base destructor reaches only wxFileConfig's own
// version. The result is dropped, so a caller that must know of a failure flushes first.
DurableFileConfig::~DurableFileConfig() { Flush(); }

bool DurableFileConfig::Changed(bool done) {
    // A later failure does not clear an earlier success: true then false leaves changed_ true,
    // while the caller still gets false.
    changed_ = changed_ || done;
    return done;
}

bool DurableFileConfig::Flush(bool) {
    if (!changed_) return true;
    wxMemoryOutputStream text;
    // Save also tells wxFileConfig that nothing is left to write, so its
    // own flush (at destruction) writes nothing after this one.
    if (!Save(text, wxConvUTF8)) return false;
    const std::string target = path_.utf8_string();
    std::string bytes(text.GetLength(), '\0');
    text.CopyTo(bytes.data(), bytes.size());
    if (!pellix::platform::durable_write_file(target, bytes, pellix::platform::target_file_mode(target), ".conf-"))
        return false;
    // Cleared only after the write succeeded; a failed one leaves it set, so the next Flush tries
    // again.
    changed_ = false;
    return true;
}

bool DurableFileConfig::RenameEntry(const wxString& old_name, const wxString& new_name) {
    return Changed(wxFileConfig::RenameEntry(old_name, new_name));
}

bool DurableFileConfig::RenameGroup(const wxString& old_name, const wxString& new_name) {
    return Changed(wxFileConfig::RenameGroup(old_name, new_name));
}

bool DurableFileConfig::DeleteEntry(const wxString& key, bool group_if_empty_also) {
    return Changed(wxFileConfig::DeleteEntry(key, group_if_empty_also));
}

bool DurableFileConfig::DeleteGroup(const wxString& key) { return Changed(wxFileConfig::DeleteGroup(key)); }

bool DurableFileConfig::DoWriteString(const wxString& key, const wxString& value) {
    return Changed(wxFileConfig::DoWriteString(key, value));
}

bool DurableFileConfig::DoWriteLong(const wxString& key, long value) {
    return Changed(wxFileConfig::DoWriteLong(key, value));
}

bool DurableFileConfig::DoWriteBinary(const wxString& key, const wxMemoryBuffer& buffer) {
    return Changed(wxFileConfig::DoWriteBinary(key, buffer));
}
