// The command and control identifiers of Refkeep's main window. Buttons,
// accelerators and the program itself all speak in these numbers.
#pragma once

enum RefkeepId {
    kIdCite = 1,        // Enter: insert a citation
    kIdEscape = 2,      // Esc: enter or leave entry editing
    kIdEntryList = 3,
    kIdTypeList = 4,
    kIdEditEntry = 5,
    kIdDeleteEntry = 6,
    kIdNewEntry = 7,
    kIdSave = 8,
    kIdCiteButton = 9,
    kIdAddFieldList = 10,
    kIdAddField = 11,
    kIdAddFieldLabel = 12,
    kIdMissingLine = 13,
    kIdRenameEntry = 15,
    kIdSilentSave = 18,
    kIdCommitLeave = 21,
    kIdCommit = 22,
    kIdStrings = 30,
    kIdPreamble = 31,
    kIdLoadState = 40,
    kIdHelpLine = 500,
    kIdFileLabel = 1000,
    kIdRefill = 2001,
    kIdAbout = 20091,
    kIdFieldLabel = 100,   // + row
    kIdFieldValue = 200,   // + row
    kIdFieldDelete = 300,  // + row
};

constexpr int kFieldRows = 16;
