// Writing a BibFile back as BibTeX text, after a backup of the previous
// file. The new text is written to a temporary file beside the old one and
// renamed over it only when complete, so a failed save leaves the old file
// (and the records) as they were.
#pragma once

#include <string>

#include "apps/refkeep/bib_records.h"

// Negative: no backup; 0 or 1: one backup, path + ".Backup"; 2 and more:
// a time-stamped backup per run. Set by the -b option.
extern int BackupMode;

// The backup name of `file`: for a negative attempt path + ".Backup";
// else path + ".Backup-YYYYMMDD-hhmmss" (local time), with the letter
// 'A' + attempt appended for attempts 1 to 25.
std::string BackupName(const BibFile& file, int attempt);

// Appends the BibTeX form of a stored value to `out`: digits bare, "{}"
// for nothing, string parts in braces and macro names bare, joined by
// " # ". Unbalanced braces are repaired (and reported) so that the file
// always reads back.
void WriteValue(const std::string& value, std::string& out);

// The whole file's BibTeX text. A loaded file keeps its text: what the
// user did not change (text outside entries included) is written as it
// was read, changed items in Refkeep's form in their places, new ones
// where BibTeX needs them. A file without a source is written as comments,
// preamble, strings and entries.
std::string BibFileText(const BibFile& file);

// Writes the file (with its backup on the first save of the run). Returns
// 1 when written and the modification count is reset, 0 on failure
// (reported with its cause, which also goes to *failure when given;
// nothing changed). Temporary files that a killed save left in the
// file's folder are removed first.
// A file that another program changed since it was read or last saved
// is not written over unless `over_changes` says the user chose so. A
// file with several names (hard links) is written in place, keeping its
// old text in a kept copy until the new one is whole; a name that is only
// the file's own backup (left by a save stopped half-way) does not count
// and goes.
int SaveBibFile(BibFile& file, std::string* failure = nullptr, bool over_changes = false);

// Writes the file's text to another path: a copy, the record keeps its
// path and stays modified. 1, or 0 with the failure reported.
int SaveBibFileCopy(const BibFile& file, const std::string& path, std::string* failure);

// The file on the disk changed since it was read or last saved (a
// missing file has not: nothing there would be lost).
bool ChangedOnDisk(const BibFile& file);
// Notes the file read through fd as the record's file on the disk.
void NoteDiskState(BibFile& file, int fd);
// The kept old text of the file with `inode` that a save killed while
// writing the file at path in place left behind; empty when none.
std::string StaleKeptCopy(const std::string& path, unsigned long long inode);

// Removes the temporary files (".refkeep-<pid>-XXXXXX") that saves killed
// before their end left in the folder of `path`.
void RemoveStaleSaves(const std::string& path);
