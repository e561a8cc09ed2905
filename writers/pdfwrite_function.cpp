// Functions of shadings, written once per document: a PDF object each, or
// in PostScript a definition "/Func<n>" that the shadings name.
#include <algorithm>
#include <cstring>

#include "graphics/function.h"
#include "ps/dict.h"
#include "ps/message.h"
#include "ps/names.h"
#include "writers/pdf_crypt.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_shading.h"
#include "writers/pdfwrite_state.h"

namespace {

// Gives null for an absent array and for a count of zero or less, so callers can pass sizes that
// make no sense for the function's type: k is 0 outside type 3, which makes the bounds count -1.
PSObject* copy_numbers(const PSObject* numbers, int count) {
    if (!numbers || count <= 0) return nullptr;
    auto* copy = static_cast<PSObject*>(PDFWrite_AllocArray(static_cast<uint32_t>(count), sizeof(PSObject)));
    if (copy) std::memcpy(copy, numbers, sizeof(PSObject) * static_cast<size_t>(count));
    return copy;
}

// C0 and C1 stand for their defaults in the record when the dictionary has
// none; only what the dictionary holds is written.
const PSObject* own_entry(const FunctionRecord* f, const char* key, const PSObject* value) {
    // A null result makes put_entry leave the key out. It also keeps an explicit /C0 [0] distinct
    // from an absent one in same_function, so those two functions become separate objects.
    if (!f->dictionary || !PS_lookup(f->dictionary, PS_intern(key, 0))) return nullptr;
    return value;
}

// Type, m and n are compared first because they fix the lengths of the arrays that follow; with m
// = 2 and n = 3, four domain and six range numbers are read from both sides.
bool same_function(const FunctionNode& a, const FunctionNode& b) {
    if (a.type != b.type || a.m != b.m || a.n != b.n) return false;
    if (!PDFWrite_NumbersEqual(a.domain, b.domain, 2 * a.m) || !PDFWrite_NumbersEqual(a.range, b.range, 2 * a.n))
        return false;
    switch (a.type) {
    case 0:
        // The byte counts must match before memcmp runs, which keeps the read inside both buffers.
        return a.order == b.order && a.bits == b.bits && PDFWrite_NumbersEqual(a.encode, b.encode, 2 * a.m) &&
               PDFWrite_NumbersEqual(a.decode, b.decode, 2 * a.n) && PDFWrite_NumbersEqual(a.size, b.size, a.m) &&
               a.sample_bytes == b.sample_bytes && std::memcmp(a.samples, b.samples, a.sample_bytes) == 0;
    case 2:
        return a.exponent == b.exponent && PDFWrite_NumbersEqual(a.c0, b.c0, a.n) &&
               PDFWrite_NumbersEqual(a.c1, b.c1, a.n);
    case 3:
        // Comparing object numbers is enough here: subfunctions are registered before their
        // parent, and equal ones share a number. k is tested first, as it bounds the other reads.
        return a.k == b.k && std::equal(a.subfunctions, a.subfunctions + a.k, b.subfunctions) &&
               PDFWrite_NumbersEqual(a.bounds, b.bounds, a.k - 1) &&
               PDFWrite_NumbersEqual(a.stitch_encode, b.stitch_encode, 2 * a.k);
    default: return true;
    }
}

// The node of the record, its arrays still the record's own.
FunctionNode describe_function(const FunctionRecord* f) {
    // Zeroed, so fields that the type does not set stay null or 0 and can be compared, copied and
    // written without a type check. The casts only fit the pointers to the fields; nothing is
    // written through them.
    FunctionNode node{};
    node.type = f->type;
    node.m = f->m;
    node.n = f->n;
    node.domain = const_cast<PSObject*>(f->domain);
    node.range = const_cast<PSObject*>(f->range);
    if (f->type == 0) {
        node.order = f->order;
        node.bits = f->bits;
        node.samples = const_cast<uint8_t*>(f->samples);
        node.sample_bytes = f->sample_bytes;
        node.encode = const_cast<PSObject*>(f->encode);
        // A Decode that is the Range itself is no Decode of its own.
        node.decode = f->decode != f->range ? const_cast<PSObject*>(f->decode) : nullptr;
        node.size = const_cast<PSObject*>(f->size);
    } else if (f->type == 2) {
        node.c0 = const_cast<PSObject*>(own_entry(f, "C0", f->c0));
        node.c1 = const_cast<PSObject*>(own_entry(f, "C1", f->c1));
        node.exponent = f->exponent;
    } else if (f->type == 3) {
        // The cut keeps the loop below inside the node's subfunctions array. Since bounds and
        // stitch_encode are sized from node.k, they are shortened with it.
        node.k = std::min(f->k, PDFWRITE_MAX_SUBFUNCTIONS);
        if (f->k > PDFWRITE_MAX_SUBFUNCTIONS)
            PS_Message("PDFWrite_RegisterFunction ERROR: ", "Too many subfunctions");
        // Recursion: each subfunction is looked up or written in full here, before the parent's
        // own object is begun, so objects never nest in the output.
        for (int i = 0; i < node.k; ++i) node.subfunctions[i] = PDFWrite_RegisterFunction(&f->functions[i]);
        node.bounds = const_cast<PSObject*>(f->bounds);
        node.stitch_encode = const_cast<PSObject*>(f->stitch_encode);
    }
    return node;
}

// The copy that lives in the pool for the rest of the document.
FunctionNode* keep_function(const FunctionNode& node) {
    auto* kept = static_cast<FunctionNode*>(PDFWrite_Alloc(sizeof(FunctionNode)));
    if (!kept) return nullptr;
    *kept = node;
    // The assignment above copied pointers into the caller's record. Each must be replaced by a
    // pool copy, since the list outlives the record; a new pointer field in FunctionNode needs a
    // line here too.
    kept->domain = copy_numbers(node.domain, 2 * node.m);
    kept->range = copy_numbers(node.range, 2 * node.n);
    kept->encode = copy_numbers(node.encode, 2 * node.m);
    kept->decode = copy_numbers(node.decode, 2 * node.n);
    kept->size = copy_numbers(node.size, node.m);
    kept->c0 = copy_numbers(node.c0, node.n);
    kept->c1 = copy_numbers(node.c1, node.n);
    kept->bounds = copy_numbers(node.bounds, node.k - 1);
    kept->stitch_encode = copy_numbers(node.stitch_encode, 2 * node.k);
    kept->samples = nullptr;
    // If the samples can't be allocated, the count drops to 0 with them, so put_samples and
    // same_function don't read through the null pointer.
    if (node.sample_bytes) {
        kept->samples = static_cast<uint8_t*>(PDFWrite_Alloc(node.sample_bytes));
        if (kept->samples)
            std::memcpy(kept->samples, node.samples, node.sample_bytes);
        else
            kept->sample_bytes = 0;
    }
    return kept;
}

// For number 12 this gives "12 0 R" in PDF and "Func12" in PostScript. The latter has no slash, so
// it is executed while the array is built and must already be defined.
void put_reference(PSStream* s, int number) {
    if (PDFWrite.format == PDFWRITE_PS) {
        PDFWrite_PutString(s, "Func");
        PDFWrite_PutInt(s, number);
    } else {
        PDFWrite_PutInt(s, number);
        PDFWrite_PutString(s, " 0 R");
    }
}

void put_entry(PSStream* s, const char* key, const PSObject* numbers, int count) {
    // Optional entries rely on this: a null array writes neither key nor value.
    if (!numbers) return;
    PDFWrite_PutString(s, key);
    PDFWrite_PutNumberArray(numbers, s, count);
}

void put_samples(PSStream* s, const FunctionNode& f) {
    if (PDFWrite.format == PDFWRITE_PS) {
        // In PostScript the samples are an entry of the dictionary itself, as a hexadecimal
        // string, so this has to come before the closing ">>".
        PDFWrite_PutString(s, "\n/DataSource <");
        for (uint32_t i = 0; i < f.sample_bytes; ++i) PDFWrite_PutHexByte(s, f.samples[i]);
        PDFWrite_PutString(s, ">");
        return;
    }
    PDFWrite_PutString(s, "stream\n");
    int filter = -1;
    PSStream* data = s;
    // The filter is opened with the function's own object number and only after "stream" has gone
    // out in plain form.
    if (PDFWrite.encrypt) {
        if (PDFCrypt_OpenFilter(s, f.number, &filter) == 0)
            data = PS_fileptr(filter);
        else
            PS_Message("ERROR-PS_image Crypt: ", "Can't access Encryption filter");
    }
    PS_write(data, reinterpret_cast<const char*>(f.samples), static_cast<int>(f.sample_bytes));
    // Closed before "endstream" is written, so that whatever the filter still holds lands ahead of
    // the keyword.
    if (filter >= 0) PS_closefile(filter);
    PDFWrite_PutString(s, "\nendstream\n");
}

void write_function(const FunctionNode& f) {
    PSStream* s = PDFWrite.object_stream;
    const bool ps = PDFWrite.format == PDFWRITE_PS;
    PDFWrite_BeginResource("/Func", f.number, f.number);
    PDFWrite_PutString(s, "<<\n/FunctionType ");
    PDFWrite_PutInt(s, f.type);
    put_entry(s, "\n/Domain ", f.domain, 2 * f.m);
    put_entry(s, "\n/Range ", f.range, 2 * f.n);
    if (f.type == 0) {
        // 1 is the default order and is left out.
        if (f.order != 1) PDFWrite_PutString(s, "\n/Order 3");
        PDFWrite_PutString(s, "\n/BitsPerSample ");
        PDFWrite_PutInt(s, f.bits);
        put_entry(s, "\n/Size ", f.size, f.m);
        put_entry(s, "\n/Decode ", f.decode, 2 * f.n);
        put_entry(s, "\n/Encode ", f.encode, 2 * f.m);
        if (!ps) {
            PDFWrite_PutString(s, "\n/Length ");
            // Counts the samples alone, not the newline that put_samples adds before "endstream".
            PDFWrite_PutLong(s, f.sample_bytes);
        }
    } else if (f.type == 2) {
        PDFWrite_PutString(s, "\n/N ");
        PDFWrite_PutReal(s, f.exponent);
        put_entry(s, "\n/C0 ", f.c0, f.n);
        put_entry(s, "\n/C1 ", f.c1, f.n);
    } else if (f.type == 3) {
        PDFWrite_PutString(s, "\n/Functions [");
        for (int i = 0; i < f.k; ++i) {
            if (i) PDFWrite_PutByte(s, ' ');
            put_reference(s, f.subfunctions[i]);
        }
        PDFWrite_PutString(s, "]");
        // Three subfunctions have two bounds between them and three encode pairs, so k = 3 writes
        // 2 and 6 numbers.
        put_entry(s, "\n/Bounds ", f.bounds, f.k - 1);
        put_entry(s, "\n/Encode ", f.stitch_encode, 2 * f.k);
    } else {
        PS_Message("PDFWrite_RegisterFunction ERROR: ", "unsupported function type");
    }
    // The two formats close differently: PostScript puts the samples inside the dictionary and
    // ends with "def", PDF puts the stream after ">>" and ends with "endobj".
    if (ps) {
        if (f.type == 0) put_samples(s, f);
        PDFWrite_PutString(s, "\n>> def\n");
        return;
    }
    PDFWrite_PutString(s, "\n>>\n");
    if (f.type == 0) put_samples(s, f);
    PDFWrite_PutString(s, "endobj\n");
}

}  // namespace

void PDFWrite_PutNumberArray(const PSObject* numbers, PSStream* s, int count) {
    PDFWrite_PutByte(s, '[');
    for (int i = 0; i < count; ++i) {
        if (i) PDFWrite_PutByte(s, ' ');
        const PSObject& o = numbers[i];
        if (PS_typeof(o) == PS_INTEGER) {
            PDFWrite_PutInt(s, o.value.integer);
        } else if (PS_typeof(o) == PS_REAL) {
            PDFWrite_PutReal(s, o.value.real);
        } else {
            PS_Message("PDFWrite-ERROR: ", "wrong type (internal error)");
            // A zero in place of the bad element keeps the array at its expected length.
            PDFWrite_PutByte(s, '0');
        }
    }
    PDFWrite_PutByte(s, ']');
}

bool PDFWrite_NumbersEqual(const PSObject* a, const PSObject* b, int count) {
    // Two absent arrays are equal; an absent and a present one are not, whatever the count.
    if (!a || !b) return !a && !b;
    for (int i = 0; i < count; ++i)
        if (Function_Number(a[i]) != Function_Number(b[i])) return false;
    return true;
}

// Returns the number to refer to the function by. A new function is written to object_stream at
// once, so a caller must register it before beginning an object of its own there.
int PDFWrite_RegisterFunction(const FunctionRecord* function) {
    PDFWriteState& w = PDFWrite;
    // Describing comes before the search because it may add subfunctions to the list. If a type 3
    // function stitches two equal new parts, the first is written, say as 12, the second finds 12,
    // and the parent then refers to 12 twice.
    const FunctionNode node = describe_function(function);
    for (const FunctionNode* f = w.functions; f; f = f->next)
        if (same_function(*f, node)) return f->number;
    FunctionNode* kept = keep_function(node);
    const int number = PDFWrite_NewObject();
    if (!kept) return number;
    // Set before write_function, which takes the object's heading and the encryption filter's
    // object number from it.
    kept->number = number;
    kept->next = w.functions;
    w.functions = kept;
    write_function(*kept);
    return number;
}
