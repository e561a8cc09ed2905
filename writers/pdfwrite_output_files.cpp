/*
 * Opens and closes the files of an export and keeps the errno of the first failure in first_error
 * until PDFWrite_ForgetOutputError clears it; later failures are still posted but don't replace
 * it.
 */
#include "writers/pdfwrite_output_files.h"

#include <cerrno>
#include <cstring>

#include "platform/failure_cause.h"
#include "ps/message.h"
#include "ps/stream.h"
#include "writers/pdfwrite_state.h"

namespace {

int first_error = 0;

}  // namespace

int PDFWrite_OpenOutput(const std::string& name, bool gzip, int* index) {
    *index = -1;
    const int error = gzip ? GZ_file(name.c_str(), "wb", index) : PS_file(name.c_str(), "wb", index);
    if (error) {
        // Read before PS_Message, which may change errno.
        const int cause = errno;
        *index = -1;
        PS_Message("WARNING: Can't create file: ", name.c_str());
        if (!first_error) first_error = cause ? cause : EIO;
        return error;
    }
    PDFWrite_KeepStream(*index);
    return 0;
}

void PDFWrite_CloseOutput(int* index) {
    if (*index < 0) return;
    // The name is copied before the close, as the message after it still needs it.
    const std::string name = PS_fileptr(*index)->name ? PS_fileptr(*index)->name : "";
    const int result = PS_closefile(*index);
    *index = -1;
    if (result) PDFWrite_OutputFailed(name, errno);
}

void PDFWrite_OutputFailed(const std::string& name, int error) {
    // A failure without an errno counts as EIO, since 0 means no failure.
    if (!error) error = EIO;
    const std::string text = name + ": " + pellix::platform::failure_cause(error);
    PS_Message("ERROR: Can't write ", text.c_str());
    if (!first_error) first_error = error;
}

int PDFWrite_OutputError() { return first_error; }
void PDFWrite_ForgetOutputError() { first_error = 0; }
