// "[", "]", "<<" and ">>" for test programs, as a family of their own:
// the interpreter core does not offer its array and dictionary
// constructors yet, and the test programs are shared with ghostscript.
#pragma once

#include "ps/exec.h"

extern const PSOpFamily TestConstructors_Family;
