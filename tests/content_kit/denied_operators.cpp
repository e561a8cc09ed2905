/*
 * Binds each operator that content may not run to one probe name in userdict, runs a fixed program
 * between PS_BeginDocument and PS_EndDocument, and judges the refusal from the operand stack and
 * the error dictionary. The runs share that name and the stack, so the stack is emptied before
 * each run and both are cleared after the last.
 */
#include "tests/content_kit/denied_operators.h"

#include "ps/content_operators.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "ps/safe_mode.h"

namespace pellix::testing {
namespace {

constexpr const char* PROBE = ".deniedprobe";
// Operands, then the operator through a name, as content reaches it.
constexpr const char* PROGRAM = "(probe) 0 (probe) 1 (probe) { .deniedprobe } stopped";
constexpr int OPERANDS = 5;

const PSObject* error_entry(const char* key) { return PS_lookup(PS_dollar_error, PS_intern(key, 0)); }

std::string name_of(const PSObject* object) {
    if (!object || PS_typeof(*object) != PS_NAME) return "(none)";
    return PS_namestring(static_cast<int32_t>(object->value.word));
}

// Empty when the operator was refused as it should be, else what happened.
std::string run_as_content(const PSRegisteredOperator& op) {
    PS_def(PS_userdict, PS_intern(PROBE, 0), PS_make_operator(op.code));
    PS_ocount = 0;
    const int token = PS_BeginDocument();
    const int32_t error = PS_runstring(PROGRAM);
    PS_EndDocument(token);
    // The program's stopped catches what the operator raises, so an error returned here arose
    // outside it.
    if (error) return "the program around it failed: " + std::string(PS_namestring(error));
    // A refusal leaves the 5 operands plus the true from stopped, 6 in all; an operator that
    // completes leaves false on top.
    if (PS_ocount != OPERANDS + 1 || PS_typeof(PS_top()) != PS_BOOLEAN || PS_top().value.word == 0)
        return "it was not stopped, or its operands were not left as they were";
    const std::string errorname = name_of(error_entry("errorname"));
    if (errorname != "invalidaccess") return "it raised " + errorname;
    // The command must be the operator object itself, matched by code, not the probe name that led
    // to it.
    const PSObject* command = error_entry("command");
    if (!command || PS_typeof(*command) != PS_OPERATOR || command->value.word != op.code)
        return "the error names another command";
    return "";
}

}  // namespace

DeniedOperators RunDeniedOperatorsAsContent() {
    DeniedOperators report;
    for (const PSRegisteredOperator& op : PS_RegisteredOperators()) {
        if (PS_ContentMayRunName(op.name.c_str())) continue;
        report.names.push_back(op.name);
        const std::string failure = run_as_content(op);
        if (!failure.empty()) report.failures.push_back(op.name + ": " + failure);
    }
    PS_undef(PS_userdict, PS_intern(PROBE, 0));
    PS_ocount = 0;
    return report;
}

}  // namespace pellix::testing
