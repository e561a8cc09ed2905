#include "writers/pdfwrite_prolog.h"

#include <string>

#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/kernel.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"

namespace {

void drop_to(int count) {
    if (PS_ocount > count) PS_ocount = count;
}

int32_t run(const PSObject& procedure, const char* name) {
    const int32_t error = PS_execobject(procedure, nullptr);
    if (error) {
        PS_Message((std::string(name) + " ERROR: ").c_str(), "");
        PS_handleerror(error);
    }
    return error;
}

}  // namespace

void PDFWrite_RunInternal(const char* name, int pushed) {
    const int base = PS_ocount - pushed;
    const PSObject* procedure = PS_internaldict ? PS_lookup(PS_internaldict, PS_intern(name, 0)) : nullptr;
    if (!procedure) {
        PS_Message("PDFWrite ERROR: ", (std::string("missed ") + name).c_str());
        drop_to(base);
        return;
    }
    if (run(*procedure, name)) {
        drop_to(base);
        return;
    }
    if (PS_ocount > base) {
        drop_to(base);
        PS_Message((std::string(name) + " WARNING: ").c_str(), "Garbage on stack was removed");
    } else if (PS_ocount < base) {
        PS_Message((std::string(name) + " ERROR: ").c_str(), "Operand Stack underfull");
    }
}

bool PDFWrite_RunNamed(const char* name, int pushed) {
    const int base = PS_ocount - pushed;
    const PSKey key = PS_intern(name, 0);
    PSDict* where = PS_where(key);
    const PSObject* procedure = where ? PS_lookup(where, key) : nullptr;
    if (!procedure) {
        PS_Message("PDFWrite ERROR: ", (std::string("missed ") + name).c_str());
        drop_to(base);
        return false;
    }
    if (run(*procedure, name)) {
        drop_to(base);
        return false;
    }
    return true;
}
