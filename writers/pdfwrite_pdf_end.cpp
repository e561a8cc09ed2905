// The end of a PDF: the procedure set, page tree, information, encryption
// dictionary, catalog and destinations, then the cross-reference table
// and the trailer.
#include <cstdio>

#include "ps/message.h"
#include "writers/pdf_crypt.h"
#include "writers/pdfwrite_document.h"
#include "writers/pdfwrite_links.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_outline.h"
#include "writers/pdfwrite_pdfmark.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_prolog.h"
#include "writers/pdfwrite_state.h"

// Objects 2, 4, 1, the encryption dictionary and 3 with what hangs on it.
void PDFWrite_WriteDocumentObjects() {
    PDFWriteState& w = PDFWrite;
    PSStream* s = w.object_stream;
    PDFWrite_BeginObject(PDF_OBJ_PROCSET);
    PDFWrite_PutString(s, "[ /PDF /Text /ImageB /ImageC ]\nendobj\n");

    PDFWrite_BeginObject(PDF_OBJ_PAGES);
    PDFWrite_PutString(s, "<<\n/Kids [");
    // Kids and Count both come from pages_written, so the number of references and the count
    // agree.
    for (int i = 0; i < w.pages_written; ++i) {
        PDFWrite_PutInt(s, w.written_pages[i]);
        PDFWrite_PutString(s, " 0 R ");
    }
    PDFWrite_PutString(s, "]\n/Count ");
    PDFWrite_PutInt(s, w.pages_written);
    PDFWrite_PutString(s, "\n/Type /Pages\n");
    // The prolog's procedure runs while the dictionary is still open, so what it writes becomes
    // further entries of the page tree root.
    PDFWrite_RunInternal("PDFWrite_Pages", 0);
    PDFWrite_PutString(s, ">>\nendobj\n");

    // The document's own entries (pdfmark /DOCINFO), then the prolog's.
    PDFWrite_BeginObject(PDF_OBJ_INFO);
    PDFWrite_PutString(s, "<<\n");
    PDFWrite_PutDocumentInfo();
    PDFWrite_RunInternal("PDFWrite_DocInfo", 0);
    PDFWrite_PutString(s, ">>\nendobj\n");

    if (w.encrypt) {
        // The number is kept in the state because the trailer has to refer to this object.
        w.encrypt_object = PDFWrite_NewObject();
        PDFWrite_BeginObject(w.encrypt_object);
        PDFWrite_PutString(s, "<<\n/Filter /Standard\n/R 2\n/O <");
        // The O and U values go out between angle brackets as hexadecimal text. They must stay
        // unencrypted, since a reader needs them before it has a key.
        PDFWrite_PutString(s, PDFCrypt.O_text);
        PDFWrite_PutString(s, ">\n/U <");
        PDFWrite_PutString(s, PDFCrypt.U_text);
        PDFWrite_PutString(s, ">\n/P ");
        PDFWrite_PutInt(s, PDFCrypt.P);
        PDFWrite_PutString(s, "\n/V 1\n/Length 40\n>>\nendobj\n");
    }

    PS_Message("PDFWrite: ", "Writing Root object ...");
    PDFWrite_BeginObject(PDF_OBJ_CATALOG);
    PDFWrite_PutString(s, "<<\n/Pages ");
    PDFWrite_PutInt(s, PDF_OBJ_PAGES);
    PDFWrite_PutString(s, " 0 R\n");
    int outlines = 0;
    if (PDFWrite_OutlineRoot()) {
        // Only the number is taken here, for the catalog's reference; the object itself follows
        // after the catalog's endobj, because objects cannot nest. 0 stands for no outline, as
        // object 0 is never a real object.
        outlines = PDFWrite_NewObject();
        PDFWrite_PutString(s, "/Outlines ");
        PDFWrite_PutInt(s, outlines);
        PDFWrite_PutString(s, " 0 R\n");
    }
    int dests = 0;
    if (w.destinations) {
        dests = PDFWrite_NewObject();
        PDFWrite_PutString(s, "/Dests ");
        PDFWrite_PutInt(s, dests);
        PDFWrite_PutString(s, " 0 R\n");
    }
    PDFWrite_PutString(s, "/Type /Catalog\n");
    PDFWrite_RunInternal("PDFWrite_Catalog", 0);
    PDFWrite_PutString(s, ">>\nendobj\n");

    PS_Message("DPFWrite: ", "Write Destinations ...");
    // Both come before the cross-reference table, which needs the offsets of their objects.
    if (dests) PDFWrite_WriteDestinations(dests);
    if (outlines) PDFWrite_WriteOutlines(outlines);
}

void PDFWrite_WriteXrefAndTrailer() {
    PDFWriteState& w = PDFWrite;
    PSStream* s = w.object_stream;
    // Taken before the keyword is written, since startxref must give the position of the word xref
    // itself.
    const long xref = PS_fileposition(s);
    PDFWrite_PutString(s, "xref\n0 ");
    // next_object is one above the highest number given out, so it is also the entry count with
    // object 0 included: 12 means entries 0 to 11, and the same 12 goes into /Size.
    PDFWrite_PutInt(s, w.next_object);
    PDFWrite_PutString(s, "\n");
    char entry[32];
    for (int n = 0; n < w.next_object; ++n) {
        // Object 0 heads the free list. A number whose offset is 0 is written as a free entry as
        // well, while an offset of 1234 becomes 0000001234 with generation 0.
        const uint32_t offset = n ? PDFIndex_Offset(n) : 0;
        if (offset)
            std::snprintf(entry, sizeof entry, "%010ld 00000 n\n", static_cast<long>(offset));
        else
            std::snprintf(entry, sizeof entry, "0000000000 65535 f\n");
        PDFWrite_PutString(s, entry);
    }
    PDFWrite_PutString(s, "trailer\n<<\n/Size ");
    PDFWrite_PutInt(s, w.next_object);
    // The standard security handler mixes the first ID string into the key, so an encrypted file
    // cannot be opened without it.
    if (w.encrypt) {
        PDFWrite_PutString(s, "\n/ID [<");
        PDFWrite_PutString(s, PDFCrypt.id_text[0]);
        PDFWrite_PutString(s, "><");
        PDFWrite_PutString(s, PDFCrypt.id_text[1]);
        PDFWrite_PutString(s, ">]\n/Encrypt ");
        PDFWrite_PutInt(s, w.encrypt_object);
        PDFWrite_PutString(s, " 0 R");
    }
    // The catalog and information dictionary are named by fixed numbers, which must stay equal to
    // PDF_OBJ_CATALOG and PDF_OBJ_INFO.
    PDFWrite_PutString(s, "\n/Root 3 0 R\n/Info 1 0 R\n>>\nstartxref\n");
    PDFWrite_PutLong(s, xref);
    PDFWrite_PutString(s, "\n%%EOF\n");
    // Cleared last, because the trailer above still tests it.
    w.encrypt = false;
}
