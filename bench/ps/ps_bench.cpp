// Micro-benchmarks of the interpreter's hot paths: operator dispatch and
// name lookup through a deep dictionary stack. Run by hand:
//   build/bench/ps/ps_bench
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ps/dict.h"
#include "ps/exec.h"
#include "ps/kernel.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/scanner.h"
#include "ps/stream.h"
#include "ps/vm.h"

namespace {

PSObject name(const char* text, bool executable) { return PS_make_name(PS_intern(text, 1), executable); }

// Runs body as a procedure rounds times and returns nanoseconds per object.
double time_body(const std::vector<PSObject>& body, int rounds) {
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
        if (PS_exec(body.data(), static_cast<int>(body.size()), nullptr) != 0) {
            std::fprintf(stderr, "benchmark program failed\n");
            return 0;
        }
        PS_ocount = 0;
    }
    std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / (static_cast<double>(rounds) * static_cast<double>(body.size()));
}

double operator_dispatch() {
    // 1 2 add 3 mul pop, repeated: every second object is an operator
    // reached through its name in systemdict.
    std::vector<PSObject> body;
    for (int i = 0; i < 200; ++i) {
        body.push_back(PS_make_int(1));
        body.push_back(PS_make_int(2));
        body.push_back(name("add", true));
        body.push_back(PS_make_int(3));
        body.push_back(name("mul", true));
        body.push_back(name("pop", true));
    }
    return time_body(body, 20000);
}

double operator_objects() {
    // The same with operator objects in the body, as "bind" leaves them.
    std::vector<PSObject> body;
    for (int i = 0; i < 200; ++i) {
        body.push_back(PS_make_int(1));
        body.push_back(PS_make_operator(3));   // dup
        body.push_back(PS_make_operator(12));  // add
        body.push_back(PS_make_operator(1));   // pop
    }
    return time_body(body, 20000);
}

double nested_lookup() {
    // A name defined in userdict, looked up under 10 dictionaries of 100
    // entries each.
    PS_def(PS_userdict, PS_intern("deepname", 1), PS_make_int(7));
    for (int d = 0; d < 10; ++d) {
        PSDict* dict = PS_newdict(100);
        for (int k = 0; k < 100; ++k)
            PS_def(dict, PS_intern(("key" + std::to_string(d) + "_" + std::to_string(k)).c_str(), 1), PS_make_int(k));
        PS_begin(dict);
    }
    std::vector<PSObject> body;
    for (int i = 0; i < 1000; ++i) {
        body.push_back(name("deepname", true));
        body.push_back(PS_make_operator(1));  // pop
    }
    double per_object = time_body(body, 5000);
    PS_ResetStacks();
    return per_object * 2;  // per lookup (with its pop)
}

// Scans about 4 MB of typical prologue text (procedures, names, numbers,
// strings) and returns megabytes per second.
double scanner_throughput() {
    std::string text;
    while (text.size() < (4u << 20))
        text += "/BOP { userdict /bop-hook known { bop-hook } if /SI save N @rigin 0 0 moveto\n"
                "  /V matrix currentmatrix dup 1 get dup mul exch 0 get dup mul add .99 lt { /QV } { /RV } ifelse\n"
                "  load def pop pop } N (a string \\(with\\) escapes) <48656c6c6f> 3.14159 -2 16#FF %comment\n";
    int index;
    if (PS_stringfile(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int32_t>(text.size()), &index))
        return 0;
    int level = VM_Save(&PS_LocalVM);
    auto start = std::chrono::steady_clock::now();
    PSObject token;
    while (PS_token(PS_fileptr(index), &token, 1) == 0) {
    }
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    PS_closefile(index);
    VM_Restore(&PS_LocalVM, level);
    return static_cast<double>(text.size()) / (1 << 20) / spent.count();
}

}  // namespace

int main() {
    if (!PS_Init("ps_bench", nullptr, 0)) return 1;
    std::printf("operator dispatch through names : %6.2f ns per object\n", operator_dispatch());
    std::printf("operator dispatch, bound        : %6.2f ns per object\n", operator_objects());
    std::printf("name lookup under 10 dictionaries: %6.2f ns per name (with its pop)\n", nested_lookup());
    std::printf("scanner                          : %6.1f MB/s\n", scanner_throughput());
    return 0;
}
