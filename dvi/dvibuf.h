/*
 * The records shared between the program and the incremental TeX engine
 * library it loads by name. Plain C so that the engine (written in C) and
 * the program (C++) include the same file.
 *
 * Ownership: the engine owns every record declared here. The program reads
 * DVIBUF fields after StartTeX, ContinueTeX, RestartTeX and InvalidatePages
 * return, and writes only `prescan_marker`. The DVI bytes themselves are
 * never copied out wholesale: DVIBUF_Get hands out runs of contiguous bytes
 * that stay valid until the next engine call.
 *
 * The engine of the original platform used 32-bit words and pointers; the
 * fields keep that order, so a word index in a log line still names the
 * same field, but the layout follows the compiler's natural alignment.
 */
#ifndef PELLIX_DVI_DVIBUF_H
#define PELLIX_DVI_DVIBUF_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The engine's DVI output as it grows page by page. */
typedef struct DVIBUF {
    int32_t reserved0;
    /* Set by the program to the page count once it has prescanned page 0
       (header specials); below 1 means the engine restarted and page 0 must
       be prescanned again. */
    int32_t prescan_marker;
    int32_t page_count;
    int32_t reserved3;
    /* Bytes of DVI data available from offset 0 (preamble and pages; the
       engine writes no postamble). */
    int32_t total_bytes;
    /* page_count entries: the offset of each page's bop. */
    int32_t *page_offsets;
    /* page_count entries: \count0 of each page. */
    int32_t *page_count0;
    int32_t reserved7;
    /* Nonzero while typesetting can still add pages. */
    int32_t more_pages;
    uint32_t num;
    uint32_t den;
    int32_t mag;
    int32_t font_count;
    /* page_count entries or NULL: the colour stack at the start of each
       page, entries joined by ':' (bottom first); an entry may be NULL. */
    char **page_color_stacks;
    /* page_count entries or NULL: each page's background colour text. */
    char **page_backgrounds;
} DVIBUF;

/* What the engine knows of one of its fonts (GetTeXFontInfo). */
typedef struct TeXFontInfo {
    int32_t reserved0;
    uint32_t checksum;
    int32_t design_size; /* scaled points */
    int32_t scale;       /* scaled points */
    char name[64];       /* NUL-terminated TeX font name */
} TeXFontInfo;

/* How far StartTeX / ContinueTeX may run before they return. */
typedef struct TeXPauseRequest {
    int32_t pause_mask;  /* -1: pause at every condition */
    int32_t goal_ahead;  /* 1: nobody waits for the goal's pages (a document
                            typeset on in steps): they keep the snapshots
                            of a run to the end */
    int32_t reserved2;
    int32_t page_goal;   /* return once this many pages are typeset */
    int32_t time_goal;   /* -1000000: no time limit of the caller */
} TeXPauseRequest;

/* The engine's name record of a file it opens; the program reads only the
   output version and the name text. */
typedef struct TeXNameRec {
    uint8_t reserved0[12];
    int32_t version;     /* output version number */
    uint8_t reserved16[4];
    char name[];         /* NUL-terminated file name */
} TeXNameRec;

/* The engine's record of an open file, as the file callbacks see it. */
typedef struct TeXFileRec {
    uint8_t kind;        /* 's' for the terminal */
    uint8_t mode;        /* 1 not yet bound, 2 bound to a buffer */
    uint8_t reserved2[2];
    TeXNameRec *name;
    void *buffer;        /* the program's text buffer bound to the file */
    int32_t served;      /* 1 when a buffer serves the file */
    int32_t position;    /* input: next line index; output: characters written */
} TeXFileRec;

enum {
    TEXFILE_KIND_TERMINAL = 's',
    TEXFILE_MODE_UNBOUND = 1,
    TEXFILE_MODE_BOUND = 2
};

/* Entry point: bytes contiguous at `offset`, their address in *start;
   0 or less when none are available. */
typedef int (*DVIBUF_Get_Proc)(DVIBUF *buffer, int32_t offset, const uint8_t **start);
/* Entry point: nonzero when the engine knows font `number`. */
typedef int (*GetTeXFontInfo_Proc)(int32_t number, TeXFontInfo *info);

/* Callbacks the program installs in the engine. */
typedef int (*TeXInputOpen_Proc)(TeXFileRec *file);
typedef int (*TeXInputLine_Proc)(TeXFileRec *file, char *destination, int size);
typedef const char *(*TeXInputExists_Proc)(const char *name);
typedef int (*TeXOutputOpen_Proc)(TeXFileRec *file, int32_t position);
typedef int (*TeXOutputWrite_Proc)(TeXFileRec *file, const char *data, int length);
typedef int (*TeXOutputSeek_Proc)(TeXFileRec *file, int32_t position);
typedef int (*TeXOutputClose_Proc)(TeXFileRec *file, int keep);
typedef int (*TeXFileReVersion_Proc)(const char *name, int old_version, int new_version, int kill);
typedef int (*TeXError_Hook)(const char *file, int line, int column);
typedef void (*TeXState_Notifier)(const char *text);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_DVI_DVIBUF_H */
