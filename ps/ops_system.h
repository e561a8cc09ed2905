// The system operators: resources, parameters, text helpers, the
// environment, files and folders, Type 1 encryption, profile strings, the
// registry, shell services, the search library, IDEA and the date.
#pragma once

#include <cstddef>
#include <string>

#include "ps/core_ops.h"

// Resources.
int32_t OP_defineresource(PSOpCall&);
int32_t OP_undefineresource(PSOpCall&);
int32_t OP_findresource(PSOpCall&);
int32_t OP_resourcestatus(PSOpCall&);
int32_t OP_resourceforall(PSOpCall&);

// Parameters.
int32_t OP_getoptparam(PSOpCall&);
int32_t OP_setoptparam(PSOpCall&);

// Text.
int32_t OP_findword(PSOpCall&);
int32_t OP_translatechars(PSOpCall&);
int32_t OP_translatecharsplus(PSOpCall&);

// Environment, files and folders.
int32_t OP_getcwd(PSOpCall&);
int32_t OP_chdir(PSOpCall&);
int32_t OP_mkdir(PSOpCall&);
int32_t OP_getenv(PSOpCall&);
int32_t OP_setenv(PSOpCall&);
int32_t OP_gettime(PSOpCall&);
int32_t OP_deletefile(PSOpCall&);
int32_t OP_renamefile(PSOpCall&);
int32_t OP_daytime(PSOpCall&);

// Type 1 encryption.
int32_t OP_type1decrypt(PSOpCall&);
int32_t OP_type1encrypt(PSOpCall&);
int32_t OP_type1forall(PSOpCall&);

// Profile strings and the registry.
int32_t OP_getprofilestring(PSOpCall&);
int32_t OP_profilestringforall(PSOpCall&);
int32_t OP_setprofilestring(PSOpCall&);
int32_t OP_RegSetValue(PSOpCall&);
int32_t OP_RegQueryValue(PSOpCall&);
int32_t OP_RegSetValueEx(PSOpCall&);
int32_t OP_RegQueryValueEx(PSOpCall&);

// Shell and system.
int32_t OP_GetWindowsDirectory(PSOpCall&);
int32_t OP_GetVolumeInformation(PSOpCall&);
int32_t OP_FindExecutable(PSOpCall&);
int32_t OP_shellexecute(PSOpCall&);
int32_t OP_consolecodepage(PSOpCall&);

// The search library and IDEA.
int32_t OP_LKDFind(PSOpCall&);
int32_t OP_LKDValue(PSOpCall&);
int32_t OP_LKDetValue(PSOpCall&);
int32_t OP_TEXMFINI(PSOpCall&);
int32_t OP_PellixINI(PSOpCall&);
int32_t OP_LKDNewFile(PSOpCall&);
int32_t OP_idecrypt(PSOpCall&);
int32_t OP_iencrypt(PSOpCall&);

// Helpers shared by the system operator files.
namespace ps_system {

// The bytes of a string operand as text ('\' left alone).
std::string text_of(const PSObject& string);

// A string operand's text as a path, '\' taken as '/'.
std::string path_of(const PSObject& string);

// True when the objects at depths 0 .. n-1 are all strings.
bool strings_on_top(int n);

// Copies text into buffer and makes the result its leading substring:
// 0, "rangecheck" when the buffer is too short, or the error of changing
// the buffer (PS_stringchange).
int32_t fill_buffer(PSObject& buffer, const char* text, size_t length);

}  // namespace ps_system
