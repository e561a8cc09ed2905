// The programs' settings file (wxFileConfig's format), written as every
// file a person keeps: the whole text to a temporary beside it, synced,
// renamed over it and the folder synced, so that a power cut leaves the
// old settings or the new ones, never a cut file. wxFileConfig's own
// flush renames without syncing. Written only when a setting changed.
#pragma once

#include <wx/fileconf.h>

class DurableFileConfig : public wxFileConfig {
public:
    DurableFileConfig(const wxString& app, const wxString& vendor, const wxString& path);
    ~DurableFileConfig() override;

    // False when the file could not be written whole (the old one stays).
    bool Flush(bool current_only = false) override;

    bool RenameEntry(const wxString& old_name, const wxString& new_name) override;
    bool RenameGroup(const wxString& old_name, const wxString& new_name) override;
    bool DeleteEntry(const wxString& key, bool group_if_empty_also = true) override;
    bool DeleteGroup(const wxString& key) override;

protected:
    bool DoWriteString(const wxString& key, const wxString& value) override;
    bool DoWriteLong(const wxString& key, long value) override;
    bool DoWriteBinary(const wxString& key, const wxMemoryBuffer& buffer) override;

private:
    bool Changed(bool done);

    wxString path_;
    bool changed_ = false;
};
