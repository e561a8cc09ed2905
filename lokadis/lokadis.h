/* Lokadis: the library every program of the suite loads to report messages,
 * find the other programs' windows and share small pools, through one store
 * shared by all processes of the user.
 *
 * Every call below attaches the store on first use (nothing happens when the
 * library is merely loaded). When the store cannot be attached the reason goes
 * to standard error and the call returns NULL or 0. Calls are safe from any
 * thread; those that change the store hold its lock for their whole run.
 *
 * Pointers handed out (message texts, the pool, the fixed areas) point into
 * the shared store: they stay valid while the process runs, but their
 * contents change when other processes post, register or add. The caller
 * never frees them. */
#ifndef LOKADIS_LOKADIS_H
#define LOKADIS_LOKADIS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(LKD_BUILDING)
#define LKD_API __attribute__((visibility("default")))
#else
#define LKD_API
#endif

/* ---- Process settings ------------------------------------------------- */

/* Names this process: the prefix of messages posted with a NULL prefix.
 * At most 63 characters are kept. Returns 1. */
LKD_API int LKDReady(const char* program);

/* Ends this process's use of the library as the end of the process would:
 * the windows it registered lose their handles (FindFrame finds them no
 * more), the store is unmapped, and every setting of this process (the
 * LKDReady name, the notifier, confirmer and setup callbacks, the search
 * modes, the trace flag, the makes that failed) returns to what a newly
 * loaded library starts with. The next call attaches again, from the
 * environment and the INI files as they are then. No text or area handed
 * out before stays valid, and no other thread may be inside the library
 * meanwhile. Test programs call it between cases, so that each case meets
 * the library as a new process does. */
LKD_API void LKDDetach(void);

/* Called with a short state text before a long wait and with NULL after it:
 * "Download", or a make command with the name of the file it makes
 * ("mktexpk cmr10.144pk"). */
typedef void (*LKDStateNotifier)(const char* state);
/* Installs fn as this process's notifier (NULL removes it); returns fn. */
LKD_API LKDStateNotifier LKDSetStateNotifier(LKDStateNotifier fn);

/* ---- Message ring ------------------------------------------------------ */

/* Message kinds. A kind whose low byte is 0xFF carries a colour instead:
 * red in bits 24-31, green in bits 16-23, blue in bits 8-15. */
enum {
    LKD_KIND_UNCLASSIFIED = 0, /* the reader classifies it by its text */
    LKD_KIND_PLAIN = 1,
    LKD_KIND_RUN = 2,          /* information, start of a run */
    LKD_KIND_END = 3,          /* end of a process */
    LKD_KIND_WARNING = 4,
    LKD_KIND_ERROR = 5,
    LKD_KIND_COLOUR = 0xFF
};
#define LKD_COLOUR_KIND(r, g, b) \
    ((int)(((uint32_t)(r) << 24) | ((uint32_t)(g) << 16) | ((uint32_t)(b) << 8) | 0xFFu))

/* The ring keeps the 1,024 newest messages of at most 100 characters. */
#define LKD_MESSAGE_CAPACITY 1024
#define LKD_MESSAGE_TEXT_LIMIT 100

/* Posts prefix + text (cut to 100 characters together) with the given
 * kind. A NULL prefix stands for this process's program name. Kind 4
 * counts as a warning, kind 5 as an error. Returns 1, 0 without a store. */
LKD_API int LKDMessage(const char* prefix, const char* text, int kind);

/* Fills out[0..n-1] with the stored texts, newest first, and returns n, at
 * most max. In front of each text t lie its kind byte t[-1] and, for kind
 * 0xFF, its colour t[-4] (red), t[-3] (green), t[-2] (blue). A text is
 * overwritten 1,025 posts later. */
LKD_API int LKDGetMessages(const char** out, int max);

/* The message counters in the store, read and reset by readers without a
 * lock: a reader sets posted, warnings and errors back to 0 once it has
 * shown the messages. */
typedef struct LKDMsgCounters {
    int32_t stored;   /* messages in the ring */
    int32_t posted;   /* posted since a reader last reset it */
    int32_t warnings; /* kind 4 posts since the last reset */
    int32_t errors;   /* kind 5 posts since the last reset */
} LKDMsgCounters;
LKD_API LKDMsgCounters* LKDMsgInfo(void);

/* The kind a reader shows for a text posted with kind 0. A colour escape
 * (ESC, up to three decimal numbers r,g,b separated by commas, then 'C')
 * gives LKD_COLOUR_KIND(r, g, b); otherwise a text beginning "Overfull" or
 * "Underfull" or holding "WARNING" or "Warning" is a warning, one beginning
 * with '!' or holding "ERROR" or "Error" an error, anything else plain.
 * When shown is not NULL it receives the text without its escape sequence,
 * cut to shown_size - 1 bytes. The stored message is not changed: every
 * reader keeps its own colours. */
LKD_API int LKDClassifyMessage(const char* text, char* shown, int shown_size);

/* ---- Window registry --------------------------------------------------- */

/* A window handle: a 32-bit token for a top-level window of this user,
 * made of the owning process id and a window number. 0 is no window. */
typedef uint32_t LKDWindow;

/* The handle of this process's window number n (0..1023); 0 for other n. */
LKD_API LKDWindow LKDWindowHandle(int window_number);

/* Registers window under name (1..259 characters, compared without regard
 * to ASCII case) for this process, replacing an older registration of the
 * name. Returns 1, or 0 when all 128 entries hold names of live processes
 * or the name is empty or too long. */
LKD_API int RegisterFrame(const char* name, LKDWindow window);

/* The window registered under name while its process still runs; 0 when
 * none. Entries of processes that ended are dropped. */
LKD_API LKDWindow FindFrame(const char* name);

/* Writes the names of live registered windows into buf, each ended by a
 * NUL, and one more NUL after the last; a name that does not fit ends the
 * list. Returns the bytes written before the final NUL. */
LKD_API int FrameList(char* buf, int size);

/* ---- Configuration ---------------------------------------------------- */

/* The value of key in section: from the user's INI first, then from the
 * common TEXMF.INI of the installation. Sections and keys compare without
 * regard to ASCII case. Answers are cached for all processes until the next
 * cache restart; the text stays valid until then. NULL when absent. */
LKD_API const char* LKDValue(const char* section, const char* key);

/* Sets key in section for all processes and writes it to the user's INI.
 * An empty value makes the key absent; NULL only forgets the cached answer
 * (the files are read again next time) and writes nothing. Returns 1 when
 * the value was written (or forgotten), 0 when the write was refused (a
 * line break, ']' in the section, '=' in the key) or failed. */
LKD_API int LKDetValue(const char* section, const char* key, const char* value);

/* A configuration variable: the environment (only as [ImportEnvironment]
 * allows when it has entries), then the sections named by the program name
 * (a comma-separated list), then [memory], then [common]. NULL when none. */
LKD_API const char* LKDVar(const char* name);

/* The path of the user's INI (which 1) or of the common TEXMF.INI (0). */
LKD_API const char* LKDINIFile(int which);

/* ---- File search -------------------------------------------------------- */

/* The path of file name of the given type (a key of [LKD], or a search
 * path itself), found through the ls-R databases and on disk, cached for
 * all processes; NULL when there is none. A type beginning '*' searches
 * again a name known to be absent. A missing file is made with the type's
 * make command when on-demand making is on (see LKDFind). The path is this
 * thread's copy, valid until its next LKDearch. */
LKD_API const char* LKDearch(const char* type, const char* name);

/* Why this thread's last LKDearch returned NULL: "[file not found]",
 * "[Can't determine Format]", "[Invalid request format]", or the network
 * path (beginning ':') of a file that is not installed. NULL after a
 * search that found its file. */
LKD_API const char* LKDSearchStatus(void);

/* The path of the suite's program name (maklet, setup): beside this
 * program, else the installation's "Program" file, else the bare name
 * (looked for on PATH when started). A found path is kept for the rest of
 * the process. The path is this thread's copy, valid until its next
 * LKDSuiteProgram. */
LKD_API const char* LKDSuiteProgram(const char* name);

/* The request language of the search, for this process:
 *   "!Make", "!NoMake", "!MakeAlways", "!MakeAlways+" and "!*..." forms,
 *   "!AutoDownload=ON|INFO|OFF" and "!*..." forms, "!WaitPassMSG=...",
 *   "!Finish" (cache restart), "!Trace", "!Usage" (report to stdout);
 *   "?prog<expr>" the expansion of expr as program prog sees it;
 *   "??prog<expr>" the same split into search-path elements joined by ';';
 *   "prog<type>name" the search of name on behalf of prog;
 *   "*<type>name" forgets the cached answer for name in every program.
 * The reply is a path, an expansion, or a status text in square brackets;
 * it is this thread's copy, valid until its next LKDFind. A request of more
 * than 255 characters is "[Invalid request format]". */
LKD_API const char* LKDFind(const char* request);

/* Adds a newly made file to the database of its tree (and to that tree's
 * ls-R file) and forgets cached answers for its name. Returns the number
 * of cached answers forgotten. */
LKD_API int LKDNewFile(const char* path);

/* ---- Setup program ------------------------------------------------------ */

/* Asked before a package from the network index is installed, with the
 * request (index path + '+' + package name). Return 1 to install. Without
 * a confirmer nothing is ever installed. Returns fn. */
typedef int (*LKDDownloadConfirm)(const char* request);
LKD_API LKDDownloadConfirm LKDSetDownloadConfirmer(LKDDownloadConfirm fn);

/* GUI programs keep their windows alive while the library waits for the
 * setup program: waiting is called about every 100 ms with the wait mode
 * and returns 0 to stop waiting; retry is asked about every 100 ms while
 * the setup program is busy with another request, or another program's
 * download holds the download lock (1 retry, 0 cancel). Without them the
 * library waits a bounded time and gives up. */
typedef int (*LKDSetupWaiting)(int wake_mask);
typedef int (*LKDSetupRetryCancel)(const char* text, const char* caption);
LKD_API void LKDSetSetupCallbacks(LKDSetupWaiting waiting, LKDSetupRetryCancel retry);

/* Sends one request line to the setup program (the socket "setup.sock" in
 * the runtime folder, owned by this user) and waits for its "DONE" line.
 * Returns 1 when the request was handed over, 0 otherwise. */
LKD_API int SetupRequestSend(const char* command, int wake_mask);

/* Waits until one of fds is readable; returns its index + 1, 0 when the
 * waiting callback stopped the wait, -1 on an error. */
LKD_API int LoopForMultipleObjects(int count, const int* fds, int wake_mask);

/* ---- Pools and fixed areas --------------------------------------------- */

/* Puts s in front of the shared string pool (the list of fonts this user's
 * programs have installed). Returns strlen(s), or 0 when s is NULL or empty
 * or the store is full. */
LKD_API int LKDAddToPool(const char* s);
/* The first pool string; the strings follow each other, each ended by a
 * NUL, and an empty string ends the pool. */
LKD_API const char* LKDGetPool(void);
/* Empties the pool. */
LKD_API void LKDClearPool(void);
/* Fonts installed for a session stay installed; kept for callers. */
LKD_API void LKDDeinstallPooledFonts(void);

/* The rendered-image cache's index area: its address and size (32,768
 * bytes, all zero when new). The image cache guards it with its own lock.
 * Returns 1, or 0 without a store. */
LKD_API int LKDImageCacheIndexPool(void** area, int* size);

/* A 2,704-byte area kept for tracking console activity, zero when new. */
typedef struct ConsoleTracking {
    uint32_t State;
    uint32_t Step;
    uint32_t Deep;
    uint32_t Index;
    uint32_t first[32][7];  /* window, message, wParam, lParam, time, x, y */
    uint32_t second[64][7];
} ConsoleTracking;
LKD_API ConsoleTracking* LKDGetConsoleTracking(void);

#ifdef __cplusplus
}
#endif

#endif
