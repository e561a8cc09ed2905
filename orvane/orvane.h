/*
 * liborvane.so: the incremental TeX engine the word processor loads by
 * name. It runs TeX Live's engine, unchanged, as a child process (argv
 * only, never a shell; TeX Live's restricted shell escape, as latex runs)
 * in a private empty folder, with
 * liborvane_preload.so preloaded: the engine reads the program's buffers
 * through the input callbacks, its outputs come back through the output
 * callbacks, and paused snapshots of the engine at the start of the
 * document and after shipped-out pages let an edit typeset again from the
 * last page before it. The DVI is handed out page by page through the
 * DVIBUF.
 *
 * Every entry point runs on the caller's GUI thread, except
 * SetTeXInterrupt and StopTeX, which may come from any thread while a run
 * is under way (they stop the child). Callbacks are called only inside
 * StartTeX, ContinueTeX, RestartTeX, InvalidatePages and Setup_TCX.
 *
 * The record types (DVIBUF, TeXFileRec, TeXPauseRequest, TeXFontInfo) and
 * the callback types are those of dvi/dvibuf.h.
 */
#ifndef PELLIX_ORVANE_H
#define PELLIX_ORVANE_H

#include "dvi/dvibuf.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What StartTeX, ContinueTeX, RestartTeX and RunTeX return: why the
   engine paused. */
enum OrvanePause {
    ORVANE_FAILED = -1,       /* the run could not be made (see the log) */
    ORVANE_FINISHED = 0,      /* every page is out; nothing more can come */
    ORVANE_PAGE_GOAL = 1,     /* the page goal was reached, more pages wait */
    ORVANE_INTERRUPTED = 2,   /* SetTeXInterrupt or the caller's time goal */
    ORVANE_STOPPED = 3        /* StopTeX */
};

/* TeXState: where the engine stands. */
enum OrvaneState {
    ORVANE_IDLE = 0,          /* no document started, or stopped */
    ORVANE_RUNNING = 1,       /* the child is typesetting */
    ORVANE_PAUSED = 2         /* typeset pages wait behind the page goal */
};

/* What GetTeXString names. */
enum OrvaneString {
    ORVANE_STRING_JOB = 0,        /* the job name of the started document */
    ORVANE_STRING_LAST_ERROR = 1, /* the last error line, "" without one */
    ORVANE_STRING_BANNER = 2,     /* the first line the engine printed */
    ORVANE_STRING_RESUMED_AFTER = 3, /* where the latest pass began: "N" when it
                                       resumed a snapshot taken after page N,
                                       "0" at the document's start */
    ORVANE_STRING_PASSES = 4,     /* how often the engine has typeset since the
                                     library was loaded: each start, resume or
                                     going on of a paused engine counts one */
    ORVANE_STRING_RESTORES = 5,   /* how many of the resumes the paused runner
                                     made by taking the snapshot's state in
                                     place, without a new process */
    ORVANE_STRING_PAGE_SNAPSHOTS = 6 /* how many snapshots after a page the
                                        engine has taken since the library
                                        was loaded */
};

typedef void (*TeXInputSeek_Proc)(TeXFileRec *file, int32_t line);
typedef void (*TeXInputClose_Proc)(TeXFileRec *file);
/* Told the new page count whenever pages become visible in the DVIBUF. */
typedef void (*TeXPagesReady_Proc)(int32_t page_count);

/* Runs a whole job to its end without pausing; its DVI fills the DVIBUF. */
int RunTeX(int argc, char **argv);
int TeXState(void);
/* argv as the program builds it: argv[0] names nothing, then options
   (-progname=, -fmt=, -tcx=, -int=, -ipc, -srcinfo=) and the file name. */
int StartTeX(int argc, char **argv, TeXPauseRequest *request);
int ContinueTeX(TeXPauseRequest *request);
/* Stops a run (from any thread) and forgets the document. */
void StopTeX(void);
/* The file `name` changed from `line` (1-based) on: the pages typeset
   before TeX read that line stay visible, the engine resumes from there
   when more pages are asked for. */
void InvalidatePages(const char *name, int line);
/* Called by the program while it serves a line: the engine keeps a
   snapshot from just before TeX reads that line. */
void Set_SaveState(int kind);
/* While the program is idle, the user's caret at `line` (1-based) of
   `name`: the engine makes a keystroke there cheap by typesetting ahead
   what its first keystroke would (snapshots a page or two before the page
   that reads the line), in the document typeset to its end or in the
   runner waiting at the viewer's page; a place past that page is typeset
   on to first. Returns at a page boundary once `time_ms` have passed (0:
   no limit), 1 when more is to be done (call again while still idle), 0
   when the place is ready or nothing can be done. The pages shown do not
   change. */
int PrepareTeXPlace(const char *name, int line, int time_ms);
/* While the program is still idle once PrepareTeXPlace has made the
   caret's place ready: typesets the pages after the viewer's up to the
   document's end (before the pass ends; the pages shown do not change),
   then takes page snapshots where they lie far apart, nearest the caret
   first, so that a key anywhere typesets only a few pages before its own.
   Returns at a page boundary once `time_ms` have passed (0: no limit), 1
   when more is to be done (call again while still idle), 0 when nothing
   is left. */
int TypesetAheadTeX(const char *name, int line, int time_ms);
int Setup_TCX(const char *name);
int RestartTeX(void);

void Set_Input_Procs(TeXInputOpen_Proc open, TeXInputLine_Proc line);
void Set_InputSeek_Proc(TeXInputSeek_Proc seek);
void Set_InputClose_Proc(TeXInputClose_Proc close);
/* With redirection the engine's input files come from the input procs. */
void Enable_StdIn_Redirection(int on);
void Set_InputExists_Proc(TeXInputExists_Proc exists);
void Set_Output_Procs(TeXOutputOpen_Proc open, TeXOutputWrite_Proc write);
void Set_OutputSeek_Proc(TeXOutputSeek_Proc seek);
void Set_OutputClose_Proc(TeXOutputClose_Proc close);
/* With redirection the terminal and the output files go to the output
   procs; without, the terminal goes to standard error. */
void Enable_StdOut_Redirection(int on);
void Set_FileReVersion_Proc(TeXFileReVersion_Proc reversion);
void Set_DVI_Procs(TeXPagesReady_Proc pages_ready);

DVIBUF *DVIBUF_Init(int reset);
/* The bytes from `offset` to the end of the pages shown; once every page
   is shown and no more can come, to the end of TeX's postamble after them:
   read from 0, the DVI file as TeX wrote it. */
int DVIBUF_Get(DVIBUF *buffer, int32_t offset, const uint8_t **start);
const char *GetTeXString(int which);
int GetTeXFontInfo(int32_t number, TeXFontInfo *info);
int CheckTeXCS(const char *name, int length);
void SetTeXInterrupt(int on);
int Set_Error_Hook(TeXError_Hook hook);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_ORVANE_H */
