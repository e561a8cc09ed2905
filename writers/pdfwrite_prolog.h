// Calling the installation's prolog procedures from the writer. The
// procedures are PostScript outside the program; the writer relies only
// on their effects on the file and on the operand stack.
#pragma once

// Runs internaldict's procedure `name` with `pushed` objects already on
// the operand stack, which it is to consume. A missing procedure is
// reported ("PDFWrite ERROR: missed <name>") and its objects dropped; a
// failing one is reported and handleerror runs; objects it left over are
// dropped with a warning. The export goes on in every case.
void PDFWrite_RunInternal(const char* name, int pushed);

// Runs the procedure that `name` has on the dictionary stack with
// `pushed` objects on the operand stack; what it leaves is the caller's
// to read. False (its objects dropped) when it is missing or failed.
bool PDFWrite_RunNamed(const char* name, int pushed);
