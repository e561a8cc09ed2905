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

}  // namespace

int main() {
    if (!PS_Init("ps_bench", nullptr, 0)) return 1;
    std::printf("operator dispatch through names : %6.2f ns per object\n", operator_dispatch());
    std::printf("operator dispatch, bound        : %6.2f ns per object\n", operator_objects());
    std::printf("name lookup under 10 dictionaries: %6.2f ns per name (with its pop)\n", nested_lookup());
    return 0;
}
