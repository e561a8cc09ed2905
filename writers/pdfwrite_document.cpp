// StartDoc and EndDoc: the output files, the document header, and at the
// end the document-level objects, the cross-reference table and the
// trailer (PDF) or the pages copied in after the prolog (PostScript).
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/drivers/driver_params.h"
#include "ps/dict.h"
#include "ps/filter.h"
#include "ps/kernel.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "writers/pdf_crypt.h"
#include "writers/pdf_object_packing.h"
#include "writers/pdfwrite_document.h"
#include "writers/pdfwrite_pdfmark.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_image.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_outline.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_output_files.h"
#include "writers/pdfwrite_prolog.h"
#include "writers/pdfwrite_shading.h"
#include "writers/pdfwrite_fonts.h"
#include "writers/pdfwrite_text.h"

namespace {

// Derived names are built in 256-byte buffers ("_Pages", "_p12.svgz").
constexpr size_t PATH_LIMIT = 249;

const char* file_name_of(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

// The extension is that of the file name: a dot in a folder name makes
// none. Null when there is none.
const char* extension_of(const char* path) { return std::strrchr(file_name_of(path), '.'); }

int format_of(const char* path) {
    const char* dot = extension_of(path);
    if (!dot) return PDFWRITE_PDF;
    for (const char* svg : {".svg", ".svgz", ".html", ".htm"})
        if (strcasecmp(dot, svg) == 0) return PDFWRITE_SVG;
    if (strcasecmp(dot, ".ps") == 0) return PDFWRITE_PS;
    if (strcasecmp(dot, ".pdf") != 0) PS_Message("PDFWrite: Non standard file extension: ", path);
    return PDFWRITE_PDF;
}

int discard(PSStream* s) {
    s->position_base += static_cast<int32_t>(s->cur - s->start);
    s->cur = s->start;
    return 0;
}

// The content of a page left open: its chunks would otherwise lead the
// next document's first page.
void discard_open_page() {
    PDFWriteState& w = PDFWrite;
    if (w.buffer_file < 0) return;
    PDFWrite_CloseOutput(&w.flate_file);
    PDFWrite_CloseOutput(&w.buffer_file);
    const int sink = PS_newfile("PDFWrite discard");
    if (sink < 0) return;
    PSStream* s = PS_fileptr(sink);
    s->level = static_cast<int16_t>(PS_SaveLevel());
    s->flags = PS_STREAM_NOREAD;
    s->start = s->cur = s->buffer;
    s->end = s->buffer + PS_STREAM_BUFFER;
    s->flush = discard;
    BufferChunk_Flush(s);
    PS_closefile(sink);
}

// The files of a document abandoned by a new StartDoc, without finishing it.
void close_abandoned_files() {
    PDFWriteState& w = PDFWrite;
    discard_open_page();
    if (w.page_file >= 0 && w.page_file != w.document_file) PDFWrite_CloseOutput(&w.page_file);
    PDFWrite_CloseOutput(&w.document_file);
    PDFWrite_CloseOutput(&w.pages_file);
    w.page_file = -1;
}

// The document file stays reachable from the prolog's procedures, which
// are run with nothing pushed but write into it.
void publish_document_file() {
    if (PS_internaldict)
        PS_def(PS_internaldict, PS_intern("PDFWrite.DocumentFile", 0), PS_fileobject(PDFWrite.document_file));
}

void read_encryption() {
    const PSObject* encrypt = PS_statusdict ? PS_lookup(PS_statusdict, PS_intern("Encrypt", 0)) : nullptr;
    if (!encrypt || PS_typeof(*encrypt) != PS_DICT) {
        PS_Message("PDFWrite INFO: ", "No Encryption Dictionary.");
        return;
    }
    PS_Message("PDFWrite INFO: ", "There is Encryption Dictionary.");
    const PSObject* O = PS_lookup(encrypt->value.dict, PS_intern("O", 0));
    const PSObject* U = PS_lookup(encrypt->value.dict, PS_intern("U", 0));
    const PSObject* P = PS_lookup(encrypt->value.dict, PS_intern("P", 0));
    if (!O || !U || !P) {
        PS_Message("PDFWrite INFO: ", "Encryption is disabled.");
        return;
    }
    if (PS_typeof(*O) != PS_STRING || PS_typeof(*U) != PS_STRING || PS_typeof(*P) != PS_INTEGER) {
        PS_Message("PDFWrite ERROR: ", "invalid type of encryption params.");
        return;
    }
    PS_Message("PDFWrite INFO: ", "Encryption is enabled.");
    PDFCrypt_SetPasswords(reinterpret_cast<const uint8_t*>(O->value.string), static_cast<int>(O->length),
                          reinterpret_cast<const uint8_t*>(U->value.string), static_cast<int>(U->length),
                          P->value.integer);
    PDFWrite.encrypt = true;
}

bool open_files(const char* path) {
    PDFWriteState& w = PDFWrite;
    if (w.format == PDFWRITE_SVG) {
        std::string name(path);
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && name.find('/', dot) == std::string::npos) name.erase(dot);
        const bool gzip = PDFWrite_SvgCompressed();
        return PDFWrite_OpenOutput(name + (gzip ? ".svgz" : ".svg"), gzip, &w.document_file) == 0;
    }
    if (PDFWrite_OpenOutput(path, false, &w.document_file)) return false;
    if (w.format == PDFWRITE_PS && PDFWrite_OpenOutput(std::string(path) + "_Pages", false, &w.pages_file)) {
        PDFWrite_CloseOutput(&w.document_file);
        return false;
    }
    return true;
}

bool reset_state(int page_count) {
    PDFWriteState& w = PDFWrite;
    w.page_file = w.document_file;
    w.object_stream = w.content_stream = PS_fileptr(w.document_file);
    w.next_object = PDF_OBJ_FIRST_FREE;
    w.current_object = 0;
    // Only the elements of the clip written last are read back, after they
    // were copied in: the work area is left uncleared, so that its pages
    // (384 KB) stay untouched until clips need them.
    w.clip_work = static_cast<PathElement*>(VM_Alloc(&w.pool, PDFWRITE_CLIP_WORK, sizeof(PathElement)));
    w.page_count = page_count > 0 ? page_count : 0;
    w.page_capacity = w.page_count > 0 ? w.page_count : 16;
    w.page_objects = static_cast<int32_t*>(PDFWrite_AllocArray(static_cast<uint32_t>(w.page_capacity), 4));
    w.written_pages = static_cast<int32_t*>(PDFWrite_AllocArray(static_cast<uint32_t>(w.page_capacity), 4));
    w.pages_written = 0;
    w.links = nullptr;
    w.annotations = nullptr;
    w.destinations = nullptr;
    PDFWrite_ResetImages();
    PDFWrite_ResetShadings();
    PDFWrite_ResetFonts();
    PDFWrite_ResetText();
    PDFWrite_ForgetUnicodeMaps();
    w.clip_count = 0;
    w.svg_clip_counter = 0;
    w.svg_group_depth = 0;
    w.cr_flag = 1;
    w.last_line_end = 0;
    w.encrypt = false;
    w.encrypt_object = 0;
    PDFCrypt_Reset();
    return w.clip_work && w.page_objects && w.written_pages && PDFIndex_Start();
}

void write_header(const char* path) {
    PDFWriteState& w = PDFWrite;
    PSStream* s = w.object_stream;
    if (w.format == PDFWRITE_PDF) {
        PDFWrite_Driver.current_device = "PDF";
        read_encryption();
        PDFWrite_PutString(s, "%PDF-1.4\n%\342\343\317\323\n");
    } else if (w.format == PDFWRITE_SVG) {
        PDFWrite_Driver.current_device = "SVG";
        PDFWrite_PutString(s, SVGWrite_Prologue);
        if (PDFWrite_Hooks.collect_targets) PDFWrite_Hooks.collect_targets();
    } else {
        PDFWrite_Driver.current_device = "PS";
        // The title is the file's name: the folder may be a staging one
        // the reader never sees. How many pages there are is known only
        // once they are written, in the trailer.
        PDFWrite_PutString(s, "%!PS-Adobe-2.0\n%%Creator: Pellix\n%%Title: ");
        PDFWrite_PutString(s, file_name_of(path));
        PDFWrite_PutString(s, "\n%%Pages: (atend)\n%%EndComments\n");
        PS_push(PS_fileobject(w.document_file));
        PDFWrite_RunNamed("PSWrite.Prolog", 1);
    }
}

// The pages file goes in after the prolog; it stays on disk.
void append_pages() {
    PDFWriteState& w = PDFWrite;
    const std::string name = std::string(w.output_path) + "_Pages";
    PDFWrite_CloseOutput(&w.pages_file);
    PS_Message("PSWrite Copy: ", name.c_str());
    FILE* in = std::fopen(name.c_str(), "rb");
    if (!in) {
        PS_Message("PSWrite-ERROR: Can't reopen file: ", name.c_str());
        PDFWrite_OutputFailed(name, errno);
        return;
    }
    PSStream* s = w.object_stream;
    for (int c; (c = std::fgetc(in)) != EOF;) PDFWrite_PutByte(s, c);
    if (std::ferror(in)) PDFWrite_OutputFailed(name, errno);
    std::fclose(in);
}

}  // namespace

int PDFWrite_StartDoc(const char* path, int page_count) {
    PDFWriteState& w = PDFWrite;
    if (!w.pool_ready) {
        if (!VM_Init(&w.pool)) return 0;
        w.pool_ready = true;
    }
    if (w.next_object) close_abandoned_files();
    PDFWrite_ForgetOutputError();
    w.next_object = 0;
    if (w.save_mark >= 0) VM_Restore(&w.pool, w.save_mark);
    w.save_mark = VM_Save(&w.pool);
    if (!path || !*path || std::strlen(path) >= PATH_LIMIT) {
        PS_Message("WARNING: Can't create file: ", path ? path : "");
        return 0;
    }
    w.output_path = PDFWrite_CopyText(path);
    w.format = format_of(path);
    if (!w.output_path || !open_files(path)) return 0;
    if (!reset_state(page_count)) {
        close_abandoned_files();
        w.next_object = 0;
        return 0;
    }
    PDFWrite_ResetMarks();
    publish_document_file();
    write_header(path);
    if (w.format == PDFWRITE_SVG) PDFWrite_LoadUnicodeMaps();
    return 1;
}

int PDFWrite_EndDoc() {
    PDFWriteState& w = PDFWrite;
    if (!w.next_object) return 1;
    PS_Message("XXXWrite: ", "EndDoc");
    if (w.format == PDFWRITE_PDF && PDFWrite_Settings.Generate_Cmaps) PDFWrite_ToUnicode();
    if (w.format != PDFWRITE_SVG) PDFWrite_FontDicts(0);
    if (w.format == PDFWRITE_PDF) {
        PDFWrite_WriteDocumentObjects();
        PDFWrite_WriteXrefAndTrailer();
    } else if (w.format == PDFWRITE_PS) {
        append_pages();
        PDFWrite_PutString(w.object_stream, "%%Trailer\n%%Pages: ");
        PDFWrite_PutInt(w.object_stream, w.pages_written);
        PDFWrite_PutString(w.object_stream, "\n%%EOF\n");
    }
    if (w.page_file == w.document_file) w.page_file = -1;
    PDFWrite_CloseOutput(&w.document_file);
    // Compression asks for a small file: the small objects go into object
    // streams. An uncompressed file stays readable as text. A file cut by
    // a failed write is not worth packing.
    if (w.format == PDFWRITE_PDF && PDFWrite_Settings.PDF_Compression != 0 && !PDFWrite_OutputError()) {
        std::string why;
        if (!PDF_PackObjects(w.output_path, &why)) PS_Message("PDFWrite: the objects were not packed: ", why.c_str());
    }
    if (PS_internaldict) PS_undef(PS_internaldict, PS_intern("PDFWrite.DocumentFile", 0));
    if (PS_push_string(w.output_path, 1) == 0) PDFWrite_RunNamed("PDF.FinishDoc", 1);
    SVGWrite_IndexPage();
    w.next_object = 0;
    VM_Restore(&w.pool, w.save_mark);
    w.save_mark = -1;
    // A document with a file that lost bytes is not finished: the caller
    // must not put it in place of the user's earlier export.
    return PDFWrite_OutputError() ? 0 : 1;
}

bool PDFWrite_SvgCompressed() {
    const char* dot = extension_of(PDFWrite.output_path ? PDFWrite.output_path : "");
    return dot && strcasecmp(dot, ".svgz") == 0;
}

const char* PDFWrite_OutputName(int page, bool without_folder) {
    static char name[256];
    const char* path = PDFWrite.output_path ? PDFWrite.output_path : "";
    if (without_folder) {
        for (const char* p = path; *p; ++p)
            if (*p == '/' || *p == '\\') path = p + 1;
    }
    std::string text(path);
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos && text.find_first_of("/\\", dot) == std::string::npos) text.erase(dot);
    if (page != PDFWrite.first_page) text += "_p" + std::to_string(page);
    text += PDFWrite_SvgCompressed() ? ".svgz" : ".svg";
    std::snprintf(name, sizeof name, "%s", text.c_str());
    return name;
}
