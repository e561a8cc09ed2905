// The safe mode for document content. DVI specials, EPS figures and
// PostScript files come from anyone, so while they run the interpreter
// refuses what could reach beyond the page: pipes, the shell, deleting and
// renaming files, changing the current folder, the environment, the
// registry, profile and Lokadis writes, the program's global objects,
// and "quit". Reading is
// kept to the TeX tree, the document's own folder and the files Lokadis
// found; writing to a private scratch folder of the document.
// Only the program can switch it on; no operator turns it off.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "ps/object.h"

struct PSDict;

// True while safe: set for the whole process, or inside a document scope.
// A plain flag, so that the execution loop's checks of content cost one
// test per operator and per procedure body while no content runs.
extern bool PS_SafeModeOn;
inline bool PS_SafeMode() { return PS_SafeModeOn; }

// Makes the whole process safe from now on (psrun --safe); cannot be undone.
void PS_SetSafeMode();

// Document content runs between these two: Begin makes the interpreter
// safe and returns a token that End takes to go back to the state before
// (scopes nest). Ending the outermost scope removes the scratch folder.
int PS_BeginDocument();
void PS_EndDocument(int token);

// "invalidaccess" when safe, else 0.
int32_t PS_SafeCheck();

// ---- Installation resources loaded for a document's page ------------

// Fonts (and their encodings) that the program itself loads from the TeX
// tree for a page go into global VM, as a printer keeps downloaded fonts,
// so that the restore ending the page does not take them back and the
// next page finds them loaded. That is safe only while nothing of the
// document exists: such a load is privileged (allocation global,
// "setglobal" honoured, global dictionaries and arrays take any value,
// reading kept to the TeX tree) only when no document content ran since
// the outermost document scope began; the renderer loads a page's fonts
// before the page's content runs. Otherwise the scope changes nothing and
// the load runs under the rules of content. Either way its time counts
// against the content time limit. Scopes nest.
struct PSResourceLoad {
    int alloc_mode;
    PSDict* dyna_context;
    bool privileged;
    int content;  // the token of its time as content
};
PSResourceLoad PS_BeginResourceLoad();
void PS_EndResourceLoad(const PSResourceLoad& before);
bool PS_ResourceLoading();

// True when a resource load begun now would be privileged: outside the
// safe mode, or in a document scope where no content ran yet.
bool PS_ResourceLoadAllowed();

// True while global VM is the document's sandbox: in the safe mode,
// outside a privileged resource load.
bool PS_GlobalVMClosed();

// Global VM as the document's sandbox. Document content may make objects
// in global VM ("true setglobal"; pgf's patterns, pstricks and beamer's
// figures keep procedures in globaldict for the rest of the document):
// they go to a pool of their own (PS_ContentGlobalVM), where content may
// change them as it likes. The program's global objects stay its own: its
// global arrays, packed arrays and strings take no store, its global
// dictionaries no attribute change and no key that systemdict defines;
// other stores into them are taken and put back, with every other global
// change, when the outermost document scope ends, so no later document
// and no program code after it sees them.

// True when the address lies in what document content made in global VM.
bool PS_ContentOwnsGlobal(const void* address);

// A store into (value none: a removal from) a dictionary: "invalidaccess"
// when refused by the rules above, else 0 after keeping the entry's old
// value for the end of the document.
int32_t PS_SafeDictStoreCheck(const PSDict* dict, int64_t key, const PSObject* value);

// A change of the contents of an array, packed array or string:
// "invalidaccess" for one of the program's global objects while global
// VM is closed, else 0.
int32_t PS_SafeGlobalObjectCheck(const PSObject& object);

// "invalidaccess" while global VM is closed and the dictionary header is
// the program's and global: attribute changes of it outlive the page.
int32_t PS_SafeHeaderChangeCheck(const PSDict* dict);

// Puts back what content changed that outlives its pages: what it stored
// into the program's global dictionaries, and the process-wide settings
// the families keep (PS_AtDocumentEnd), since the outermost document scope
// (or the process's safe mode) began. Done by the end of the outermost
// scope, and by programs made safe as a whole between their documents.
void PS_UndoDocumentChanges();

// A family's process-wide settings that content may change (the glyph
// cache's limit, a driver's text mode) are put back by `put_back` when
// the document ends. Each hook is registered once.
void PS_AtDocumentEnd(void (*put_back)());

// The document's own folder: it and what lies below it may be read in the
// safe mode. A new document replaces the folder of the one before; an
// empty path allows none.
void PS_SafeSetDocumentFolder(const std::string& folder);
// The document's folder as set (resolved), empty for none.
const std::string& PS_SafeDocumentFolder();

// A file Lokadis found for the process: readable in the safe mode.
void PS_SafeNoteFound(const char* path);

// "invalidfileaccess" when safe and path may not be read, else 0. Readable
// are the TeX tree (the TEXMF roots of Lokadis), the document's folder,
// the scratch folder and the files Lokadis found; while a privileged
// resource loads, the TeX tree alone. The path is resolved with its
// links, so ".." and links cannot lead out.
int32_t PS_SafeReadCheck(const char* path);

// "invalidfileaccess" when safe and path is not inside the scratch
// folder, else 0. A link as the last part is refused.
int32_t PS_SafeWriteCheck(const char* path);

// The same two checks whether or not the interpreter is safe: for what
// the program does with a name the document gave (a DVI file's special
// naming a figure or a header) before any of its PostScript runs.
int32_t PS_DocumentReadCheck(const char* path);
int32_t PS_DocumentWriteCheck(const char* path);

// The document's private scratch folder (mode 0700, an unpredictable name
// under $TMPDIR or /tmp), made on first use and removed when the outermost
// document scope ends or the process exits; empty when it cannot be made.
std::string PS_SafeScratchFolder();

// ---- Time limit for document content ----------------------------------

// The time document content of one page may run, in seconds (0: none):
// "ContentTimeLimit" of the configuration's [PostScript] section, 10 when
// it is not set, unless the program set it.
void PS_SetContentTimeLimit(double seconds);
double PS_ContentTimeLimit();

// A page starts: the clock runs from now with the whole limit and no
// timeout, until the outermost document scope ends (a process made safe
// as a whole keeps it running; it resets it for each page).
void PS_ResetContentTime();

// Document content runs between these two; only its time counts against
// the limit. Past the limit the running content is interrupted
// ("interrupt", which "stopped" does not catch) and every later content
// run of the page is interrupted at once. Whatever else runs in the safe
// mode on the page is interrupted once the page as a whole took six times
// the limit.
int PS_BeginContent();
void PS_EndContent(int token);


// True once the page's content ran past its limit.
bool PS_ContentTimedOut();

// The page already ran past its limit once: its content is interrupted
// at once, as after the limit (a repaint does not wait again).
void PS_MarkContentTimedOut();

// The execution loop's check: "interrupt" when the running code is past
// its limit, else 0. Cheap enough for every procedure call.
int32_t PS_ContentTimeCheck();
// The same, reading the clock now: after anything content started that
// may have taken long (a font made for a lookup).
int32_t PS_ContentTimeCheckNow();

// Moves the page's clocks on by `seconds`, as if that much less time had
// passed (negative: more). Nothing content triggers is set aside: font
// making for a lookup counts against the page's limit.
void PS_SetAsideTime(double seconds);

// A font the program loads for a page, as a printer driver loads each
// font a page declares whatever the page's content does, runs on a clock
// of its own between these two: it gets the whole content time limit from
// its start, and the page's clocks stand still meanwhile, so that one slow
// font neither takes the page's time nor stops the fonts after it. The
// files Lokadis makes for it (mktexpk making a PK font, which has a time
// limit of its own) do not count against its clock, a few makes per font
// (a font's bitmaps at its resolution and the last-resort ones). Ending
// tells whether the load ran past its limit.
struct PSOwnClock {
    std::chrono::steady_clock::time_point began, page_started, content_started;
    std::chrono::steady_clock::duration content_used;
    bool timed_out, hard_stopped, outer;
    int makes_set_aside;
};
PSOwnClock PS_BeginOwnClock();
bool PS_EndOwnClock(const PSOwnClock& paused);
// A make a lookup ran for `seconds`: set aside on an own clock while its
// few makes last, else counted as the page's time.
void PS_MakeTook(double seconds);

// ---- quit ---------------------------------------------------------------

// In a GUI program "quit" must not end the process (unsaved work would be
// lost): with this set, quit ends the current script run instead.
void PS_SetQuitEndsRun(bool ends_run);
bool PS_QuitEndsRun();

// Set by "quit" while it unwinds the run it ends: "stopped" lets the
// unwinding pass and the outermost runner clears it.
bool PS_QuitPending();
void PS_SetQuitPending(bool pending);
