// Times the graphics machinery's hot paths through the native interface:
// gsave/grestore pairs (fixed-size record copies, no allocation), path
// construction with arcs, flattening, transforms and colour setting.
//
//   graphics_bench [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "graphics/flatten.h"
#include "graphics/graphics_family.h"
#include "graphics/gstate.h"
#include "ps/kernel.h"

namespace {

// Runs `work` once and divides `count` by the whole elapsed time. Nothing checks that the work
// really did `count` operations, so a caller that changes its loop bound must change the count
// with it.
template <typename Work>
void measure(const char* what, long count, Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-40s %10ld in %7.3f s  %12.0f per second\n", what, count, seconds, count / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const long rounds = argc > 1 ? std::atol(argv[1]) : 200000;
    static PSOpFamily families[3] = {{}, PSGraph_Family, {}};
    if (!PS_Init("graphics_bench", families, 0)) return 1;

    measure("gsave/grestore pairs", rounds, [&] {
        for (long i = 0; i < rounds; ++i) {
            // Each save is undone at once, so the stack of saved states stays one level deep
            // however many rounds run.
            PS_gsave();
            PS_grestore();
        }
    });

    // A tenth of the rounds, 20000 by default; fewer than 10 rounds leave no arcs at all.
    const long arcs = rounds / 10;
    measure("full-circle arcs built", arcs, [&] {
        for (long i = 0; i < arcs; ++i) {
            // Without a new path each round the arcs would pile up in one builder, and later
            // rounds would cost more than early ones.
            PS_newpath();
            Path_Arc(GState_PathBuilder(), 100, 100, 50, 0, 360, 0);
        }
    });

    measure("full-circle arcs built and flattened", arcs, [&] {
        for (long i = 0; i < arcs; ++i) {
            PS_newpath();
            Path_Arc(GState_PathBuilder(), 100, 100, 5000, 0, 360, 0);
            Path_Flatten(GState_PathBuilder(), 1);
        }
    });

    volatile float sink = 0;  // keeps the transforms from being optimised away
    measure("point transforms", rounds * 10, [&] {
        const Matrix m{1.5f, 0.25f, -0.75f, 2, 100, -50};
        for (long i = 0; i < rounds * 10; ++i) {
            // The mask cycles x through 0 to 1023, whole numbers a float holds exactly.
            float x = static_cast<float>(i & 1023), y = 3;
            Matrix_Transform(&m, &x, &y);
            sink = sink + x;
        }
    });

    measure("setrgbcolor without a driver", rounds, [&] {
        // Red steps from 0 to 1 in 256 values, so consecutive calls set different colours.
        for (long i = 0; i < rounds; ++i) PS_setrgbcolor(static_cast<float>(i & 255) / 255, 0.5f, 0.25f);
    });
    return 0;
}
