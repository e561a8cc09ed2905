// What the EPS files of common drawing programs and printer drivers ask
// of the language where this interpreter's own interface differs from
// PostScript. Illustrator and Photoshop begin with
// "/globaldict where {/globaldict get begin} if", which takes systemdict's
// entry for the dictionary itself; Windows PScript5 asks "version". Here
// the standard dictionaries are operators that push them, and "version"
// is not available to the program's own code. Document content (the safe
// mode) sees both as PostScript has them; the program sees them as before.
#pragma once

#include <cstdint>

#include "ps/core_ops.h"
#include "ps/object.h"

// The value "get" or "load" hands to content: the operators globaldict,
// userdict, systemdict and errordict stand for their dictionaries while
// content runs. Every other value, and every value outside content, is
// left as it is.
void PS_ContentValue(PSObject* value);

// Whether content executing the name `name`, whose value is `value`, runs
// the operator internaldict: the name internaldict standing for
// systemdict's internaldict.
bool PS_ContentRunsInternaldict(const PSObject& name, const PSObject& value);

// int internaldict dict, for content: the password 1183615869 gets an
// empty dictionary of content's own (the program's internal dictionary
// holds the writers' and the pages' procedures, which are not content's
// to see), anything else invalidaccess. 0 or the error.
int32_t PS_ContentInternaldict();

// - version string: the language version a printer reports, for content;
// "unregistered" for the program's own code.
int32_t OP_version(PSOpCall& call);
