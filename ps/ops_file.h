// The file operators: opening, reading, writing, positioning and closing
// files, running them, listing folders, and making filters.
#pragma once

#include "ps/core_ops.h"
#include "ps/stream.h"

int32_t OP_file(PSOpCall&);
int32_t OP_gzfile(PSOpCall&);
int32_t OP_crc32(PSOpCall&);
int32_t OP_pipefile(PSOpCall&);
int32_t OP_pipefile_exitcode(PSOpCall&);
int32_t OP_closefile(PSOpCall&);
int32_t OP_read(PSOpCall&);
int32_t OP_write(PSOpCall&);
int32_t OP_readhexstring(PSOpCall&);
int32_t OP_writehexstring(PSOpCall&);
int32_t OP_readstring(PSOpCall&);
int32_t OP_writestring(PSOpCall&);
int32_t OP_readline(PSOpCall&);
int32_t OP_bytesavailable(PSOpCall&);
int32_t OP_flush(PSOpCall&);
int32_t OP_flushfile(PSOpCall&);
int32_t OP_resetfile(PSOpCall&);
int32_t OP_status(PSOpCall&);
int32_t OP_fileisdir(PSOpCall&);
int32_t OP_writeobject(PSOpCall&);
int32_t OP_filename(PSOpCall&);
int32_t OP_run(PSOpCall&);
int32_t OP_currentfile(PSOpCall&);
int32_t OP_filter(PSOpCall&);
int32_t OP_filterdict(PSOpCall&);
int32_t OP_StringDecode(PSOpCall&);
int32_t OP_fileposition(PSOpCall&);
int32_t OP_setfileposition(PSOpCall&);
int32_t OP_setfilebytesavailable(PSOpCall&);
int32_t OP_filenameforall(PSOpCall&);

// The stream of the file operand at depth from the top: 0, "typecheck"
// for a non-file, "ioerror" for a file closed since.
int32_t PS_FileOperand(int depth, PSStream** stream);
