// Calling the installation's prolog procedures from the writer. The
// procedures are PostScript outside the program; the writer relies only
// on their effects on the file and on the operand stack.
//
// What they write goes into the document as it stands, so documents must
// not be able to change them: the writer runs them from a table it takes
// once the prolog is loaded, before any document content runs, never
// through names a document can redefine. Taking them makes them read-only
// down to the procedures and strings inside them, and while one runs the
// table lies on top of the dictionary stack, so the prolog's helpers it
// calls by name are the prolog's own too.
#pragma once

// Takes the writer's procedures: every procedure, string and dictionary
// whose name begins with "PDF.", "PDFWrite." or "PSWrite." on the
// dictionary stack (the topmost definition of a name wins) and the
// procedures of internaldict whose names begin with "PDFWrite_". A second
// call replaces the table. Call it when the prolog and the program's own
// additions to it are loaded and no document content has run since.
// False when there is nothing to take (reported).
bool PDFWrite_TakeProcedures();

// Runs the table's internaldict procedure `name` with `pushed` objects
// already on the operand stack, which it is to consume. A missing
// procedure is reported ("PDFWrite ERROR: missed <name>") and its objects
// dropped; a failing one is reported and handleerror runs; objects it left
// over are dropped with a warning. The export goes on in every case.
void PDFWrite_RunInternal(const char* name, int pushed);

// Runs the table's procedure `name` with `pushed` objects on the operand
// stack; what it leaves is the caller's to read. False (its objects
// dropped) when it is missing or failed.
bool PDFWrite_RunNamed(const char* name, int pushed);
