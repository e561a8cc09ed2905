// Function dictionaries: parsing errors and evaluation of types 0, 2, 3.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/function.h"
#include "graphics/tests/graphics_kernel.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/stream.h"

using namespace gtest_graphics;

namespace {

// Fixture around a single record: parse() fills it, eval() reads it, TearDown() frees it. Each
// test parses at most once, so no dictionary is parsed over an earlier one.
class Functions : public GraphicsKernel {
protected:
    void TearDown() override {
        // Runs before the base class's teardown, and after refused dictionaries too, so
        // Function_Free must accept what a failed Function_Parse leaves in the record.
        Function_Free(&record);
        GraphicsKernel::TearDown();
    }
    // Runs the program, which leaves a function dictionary, and parses it.
    // The name of the error, or "" on success.
    std::string parse(const std::string& program) {
        // An EXPECT, as ASSERT cannot be used in a function that returns a value. A program that
        // fails therefore goes on to the stack check below.
        EXPECT_EQ(RunPS(program.c_str()), 0) << LastErrorName();
        // Keeps PS_top() from being asked for an operand that isn't there. The text is no
        // PostScript error name and isn't empty, so it matches no expected result.
        if (PS_ocount < 1) return "no dictionary";
        const int32_t e = Function_Parse(PS_top(), &record);
        // Function_Parse returns 0 or the code of an error name. Comparing names rather than codes
        // makes a failing test readable.
        return e ? PS_namestring(e) : "";
    }
    // Needs a successful parse() first, as record.n says how many outputs to return. Both buffers
    // get the largest size a function may have, whatever the record's own counts; inputs that a
    // test leaves out are passed as 0.
    std::vector<float> eval(std::vector<float> inputs) {
        inputs.resize(FUNCTION_MAX_INPUTS);
        // No test expects -99, so an output that Function_Eval leaves unwritten shows up as a
        // wrong value instead of passing as 0.
        std::vector<float> out(FUNCTION_MAX_OUTPUTS, -99.0f);
        Function_Eval(&record, inputs.data(), out.data());
        out.resize(static_cast<size_t>(record.n));
        return out;
    }
    // Opens a file for reading and pushes its file object.
    static PSStream* push_file(const std::string& path) {
        int index = -1;
        // A file that doesn't open leaves the operand stack as it was; callers check for nullptr
        // before running a program that expects the file object there.
        if (PS_file(path.c_str(), "r", &index) != 0) return nullptr;
        PS_push(PS_fileobject(index));
        // The stream belongs to the same file as the object just pushed, so a caller can read from
        // it and move the position before a dictionary uses that object.
        return PS_fileptr(index);
    }
    // Starts zeroed, so that TearDown() has defined contents to free even when a test stops before
    // parsing.
    FunctionRecord record{};
};

// The name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores. The error is the name that parse() returns.
struct ParseCase {
    const char* name;
    const char* dictionary;
    const char* error;
};

// Functions is a plain fixture, so the parameter comes in through WithParamInterface beside it.
class FunctionParseErrors : public Functions, public ::testing::WithParamInterface<ParseCase> {};

// parse() also expects the program itself to run without error, so the refusal has to come from
// Function_Parse and not from building the dictionary.
TEST_P(FunctionParseErrors, RefusesTheDictionary) {
    EXPECT_EQ(parse(GetParam().dictionary), GetParam().error);
}

// A type 0 dictionary with the given Domain, Range and Size entries.
#define SAMPLED(rest) "<< /FunctionType 0 /BitsPerSample 8 " rest " >>"

// Missing entries give undefined, values of the wrong kind typecheck, wrong counts or values
// rangecheck. short_two_dimensional needs 2 x 2 samples of 2 outputs, 8 bytes, and has 4.
// c0_of_three_without_c1 fails because C1 defaults to one number. seventeen_inputs has sizes of 1,
// so its single byte is enough and only the input count is wrong. One stitched function takes no
// Bounds and two Encode numbers. stitch_names_itself stores the dictionary in its own Functions
// array, so parsing must stop instead of recursing without end.
INSTANTIATE_TEST_SUITE_P(
    Table, FunctionParseErrors,
    ::testing::Values(
        ParseCase{"type_4", "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "rangecheck"},
        ParseCase{"no_type", "<< /Domain [0 1] /N 1 >>", "undefined"},
        ParseCase{"type_not_integer", "<< /FunctionType 2.0 /Domain [0 1] /N 1 >>", "typecheck"},
        ParseCase{"no_domain", "<< /FunctionType 2 /N 1 >>", "undefined"},
        ParseCase{"odd_domain", "<< /FunctionType 2 /Domain [0 1 2] /N 1 >>", "rangecheck"},
        ParseCase{"empty_domain", "<< /FunctionType 2 /Domain [] /N 1 >>", "rangecheck"},
        ParseCase{"domain_of_names", "<< /FunctionType 2 /Domain [/a /b] /N 1 >>", "typecheck"},
        ParseCase{"c0_of_three_without_c1", "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /N 1 >>", "rangecheck"},
        ParseCase{"c1_longer_than_c0", "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1 1] /N 1 >>", "rangecheck"},
        ParseCase{"no_exponent", "<< /FunctionType 2 /Domain [0 1] >>", "undefined"},
        ParseCase{"range_of_wrong_length", "<< /FunctionType 2 /Domain [0 1] /N 1 /Range [0 1 0 1] >>",
                  "rangecheck"},
        ParseCase{"seventeen_outputs",
                  "<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0] "
                  "/C1 [1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1] >>",
                  "rangecheck"},
        ParseCase{"bits_per_sample_3",
                  "<< /FunctionType 0 /BitsPerSample 3 /Domain [0 1] /Range [0 1] /Size [2] /DataSource <00ff> >>",
                  "rangecheck"},
        ParseCase{"no_range", SAMPLED("/Domain [0 1] /Size [2] /DataSource <00ff>"), "undefined"},
        ParseCase{"size_too_long", SAMPLED("/Domain [0 1] /Range [0 1] /Size [2 2] /DataSource <00ff>"), "rangecheck"},
        ParseCase{"size_zero", SAMPLED("/Domain [0 1] /Range [0 1] /Size [0] /DataSource <00ff>"), "rangecheck"},
        ParseCase{"size_not_integer", SAMPLED("/Domain [0 1] /Range [0 1] /Size [2.0] /DataSource <00ff>"),
                  "typecheck"},
        ParseCase{"short_samples", SAMPLED("/Domain [0 1] /Range [0 1] /Size [3] /DataSource <00ff>"), "rangecheck"},
        ParseCase{"short_two_dimensional", SAMPLED("/Domain [0 1 0 1] /Range [0 1 0 1] /Size [2 2] /DataSource <00ff00ff>"),
                  "rangecheck"},
        ParseCase{"order_2", SAMPLED("/Order 2 /Domain [0 1] /Range [0 1] /Size [2] /DataSource <00ff>"), "rangecheck"},
        ParseCase{"data_source_array", SAMPLED("/Domain [0 1] /Range [0 1] /Size [2] /DataSource [0 255]"), "typecheck"},
        ParseCase{"decode_short", SAMPLED("/Domain [0 1] /Range [0 1] /Decode [0] /Size [2] /DataSource <00ff>"),
                  "rangecheck"},
        ParseCase{"seventeen_inputs",
                  SAMPLED("/Domain [0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1] /Range [0 1] "
                          "/Size [1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1] /DataSource <00>"),
                  "rangecheck"},
        ParseCase{"seventeen_sampled_outputs",
                  SAMPLED("/Domain [0 1] /Range [0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1] "
                          "/Size [1] /DataSource <0000000000000000000000000000000000>"),
                  "rangecheck"},
        ParseCase{"stitch_without_functions", "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] >>",
                  "undefined"},
        ParseCase{"stitch_of_none", "<< /FunctionType 3 /Domain [0 1] /Functions [] /Bounds [] /Encode [] >>",
                  "rangecheck"},
        ParseCase{"stitch_bounds_length",
                  "<< /FunctionType 3 /Domain [0 1] /Functions [<< /FunctionType 2 /Domain [0 1] /N 1 >>] "
                  "/Bounds [0.5] /Encode [0 1] >>",
                  "rangecheck"},
        ParseCase{"stitch_encode_length",
                  "<< /FunctionType 3 /Domain [0 1] /Functions [<< /FunctionType 2 /Domain [0 1] /N 1 >>] "
                  "/Bounds [] /Encode [0 1 2] >>",
                  "rangecheck"},
        ParseCase{"stitch_element_not_dictionary", "<< /FunctionType 3 /Domain [0 1] /Functions [1] /Bounds [] /Encode [0 1] >>",
                  "typecheck"},
        ParseCase{"stitch_subfunction_error",
                  "<< /FunctionType 3 /Domain [0 1] /Functions [<< /FunctionType 9 /Domain [0 1] >>] "
                  "/Bounds [] /Encode [0 1] >>",
                  "rangecheck"},
        ParseCase{"stitch_names_itself",
                  "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] >> dup dup /Functions exch 1 array astore put",
                  "rangecheck"}),
    [](const auto& info) { return std::string(info.param.name); });

// Bounds and Encode have the right lengths for two functions, so the only fault is that the first
// gives one output and the second two.
TEST_F(Functions, InconsistentStitchSubfunctionsAreReported) {
    EXPECT_EQ(parse("<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
                    "<< /FunctionType 2 /Domain [0 1] /N 1 >> "
                    "<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 0] /C1 [1 1] >> ] >>"),
              "rangecheck");
    // Many faults end in rangecheck; the message shows that this one was found for the right
    // reason.
    EXPECT_TRUE(MessagesContain("Inconsistent stitch subfunctions"));
}

// Inputs may be fewer than the maximum, as eval() pads them. Outputs must have exactly as many
// values as the function gives.
struct EvalCase {
    const char* name;
    const char* dictionary;
    std::vector<float> inputs;
    std::vector<float> outputs;
};

class FunctionValues : public Functions, public ::testing::WithParamInterface<EvalCase> {};

TEST_P(FunctionValues, Evaluate) {
    const EvalCase& c = GetParam();
    // Stops here on an error, as eval() would otherwise work on a record that holds no complete
    // function.
    ASSERT_EQ(parse(c.dictionary), "");
    const std::vector<float> out = eval(c.inputs);
    ASSERT_EQ(out.size(), c.outputs.size());
    // The tolerance is below one step of a 16-bit sample, 1/65535 or about 1.5e-5, so a sample
    // read wrong by one still fails at that width.
    for (size_t j = 0; j < out.size(); ++j) EXPECT_NEAR(out[j], c.outputs[j], 1e-5) << "output " << j;
}

// Two samples, at inputs 0 and 1, so without an Encode entry the input is itself the position
// between them. The arguments must be string literals, since they are joined to the text around
// them.
#define ONE_D(bits, data, rest) \
    "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample " bits " /DataSource " data " " rest " >>"
// C0 and C1 default to 0 and 1, so with exponent 1 the output is the input.
#define IDENTITY "<< /FunctionType 2 /Domain [0 1] /N 1 >>"
// With C0 equal to C1 the input has no effect, so the output tells which stitched function was
// chosen.
#define CONSTANT(v) "<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [" v "] /C1 [" v "] >>"

// exponential_squared: 0.5 squared is 0.25, so the first output is 1 + 0.25 * (0 - 1) = 0.75.
// sampled_2_bits: 70 begins with the bits 01 11, and the second sample is 3 of 3.
// sampled_second_input_stride: the first input varies fastest, so only the sample at (1, 1) is
// 255, and (1, 0.25) gives 0.25. An input equal to a bound goes to the function before it.
// stitch_encodes_the_interval: 0.75 is halfway through 0.5 to 1, hence 0.5.
// stitch_zero_width_interval: 0 falls in an interval from 0 to 0, which gives the start of its
// Encode pair, 0.4.
INSTANTIATE_TEST_SUITE_P(
    Table, FunctionValues,
    ::testing::Values(
        EvalCase{"exponential_identity", IDENTITY, {0.3f}, {0.3f}},
        EvalCase{"exponential_squared", "<< /FunctionType 2 /Domain [0 1] /N 2 /C0 [1 0 0] /C1 [0 0 1] >>",
                 {0.5f}, {0.75f, 0, 0.25f}},
        EvalCase{"exponential_clips_to_domain", IDENTITY, {2.0f}, {1.0f}},
        EvalCase{"exponential_clips_to_range", "<< /FunctionType 2 /Domain [0 1] /N 1 /Range [0 0.5] >>", {0.9f},
                 {0.5f}},
        EvalCase{"sampled_middle", ONE_D("8", "<00ff>", ""), {0.5f}, {0.5f}},
        EvalCase{"sampled_quarter", ONE_D("8", "<00ff>", ""), {0.25f}, {0.25f}},
        EvalCase{"sampled_encode_reversed", ONE_D("8", "<00ff>", "/Encode [1 0]"), {0.25f}, {0.75f}},
        EvalCase{"sampled_decode_reversed", ONE_D("8", "<00ff>", "/Decode [1 0]"), {0.0f}, {1.0f}},
        EvalCase{"sampled_1_bit", ONE_D("1", "<40>", ""), {1.0f}, {1.0f}},
        EvalCase{"sampled_2_bits", ONE_D("2", "<70>", ""), {1.0f}, {1.0f}},
        EvalCase{"sampled_4_bits", ONE_D("4", "<0f>", ""), {0.5f}, {0.5f}},
        EvalCase{"sampled_12_bits", ONE_D("12", "<000fff>", ""), {1.0f}, {1.0f}},
        EvalCase{"sampled_12_bits_first", ONE_D("12", "<800fff>", ""), {0.0f}, {2048.0f / 4095.0f}},
        EvalCase{"sampled_16_bits", ONE_D("16", "<8000ffff>", ""), {0.0f}, {32768.0f / 65535.0f}},
        EvalCase{"sampled_24_bits", ONE_D("24", "<000000ffffff>", ""), {0.5f}, {0.5f}},
        EvalCase{"sampled_32_bits", ONE_D("32", "<00000000ffffffff>", ""), {0.5f}, {0.5f}},
        EvalCase{"sampled_zero_width_domain",
                 "<< /FunctionType 0 /Domain [0.5 0.5] /Range [0 1] /Size [2] /BitsPerSample 8 /DataSource <ff00> >>",
                 {0.5f}, {1.0f}},
        EvalCase{"sampled_bilinear_centre",
                 "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8 "
                 "/DataSource <00ffff00> >>",
                 {0.5f, 0.5f}, {0.5f}},
        EvalCase{"sampled_bilinear_edge",
                 "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8 "
                 "/DataSource <0080ffff> >>",
                 {0.5f, 1.0f}, {1.0f}},
        EvalCase{"sampled_second_input_stride",
                 "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8 "
                 "/DataSource <000000ff> >>",
                 {1.0f, 0.25f}, {0.25f}},
        EvalCase{"sampled_two_outputs",
                 "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1] /Size [2] /BitsPerSample 8 "
                 "/DataSource <00ffff00> >>",
                 {0.25f}, {0.25f, 0.75f}},
        EvalCase{"sampled_order_3_is_linear", ONE_D("8", "<00ff>", "/Order 3"), {0.5f}, {0.5f}},
        EvalCase{"stitch_bound_goes_to_first",
                 "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [" CONSTANT("0.2") " "
                 CONSTANT("0.8") "] >>",
                 {0.5f}, {0.2f}},
        EvalCase{"stitch_above_bound",
                 "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [" CONSTANT("0.2") " "
                 CONSTANT("0.8") "] >>",
                 {0.51f}, {0.8f}},
        EvalCase{"stitch_encodes_the_interval",
                 "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 1 0] /Functions [" IDENTITY " " IDENTITY
                 "] >>",
                 {0.75f}, {0.5f}},
        EvalCase{"stitch_below_domain",
                 "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [" IDENTITY " " CONSTANT("0.8")
                 "] >>",
                 {-3.0f}, {0.0f}},
        EvalCase{"stitch_zero_width_interval",
                 "<< /FunctionType 3 /Domain [0 1] /Bounds [0] /Encode [0.4 1 0 1] /Functions [" IDENTITY " " IDENTITY
                 "] >>",
                 {0.0f}, {0.4f}},
        EvalCase{"stitch_of_stitch",
                 "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [<< /FunctionType 3 "
                 "/Domain [0 1] /Bounds [] /Encode [1 0] /Functions [" IDENTITY "] >>] >>",
                 {0.25f}, {0.75f}}),
    [](const auto& info) { return std::string(info.param.name); });

// Encode leads outside the 3 x 3 grid on purpose: input 1 maps to 7 on the first axis and input 0
// to -5 on the second, where positions run from 0 to 2. They must be clipped before they index
// samples.
TEST_F(Functions, NoOutputIsEverNotANumber) {
    // Evaluating at odd inputs (NaN, infinities) stays inside the samples
    // and gives numbers.
    ASSERT_EQ(parse("<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [3 3] /BitsPerSample 8 "
                    "/Encode [0 7 -5 2] /DataSource <00102030405060708090> >>"),
              "");
    // NaN fails every ordered comparison, so it can slip through a plain clip, and huge values
    // don't fit an integer index. 0.999999 lands at about 1.999993 on the second axis, just under
    // the last sample, where the upper neighbour must still be inside the grid.
    for (float x : {NAN, INFINITY, -INFINITY, -1e30f, 1e30f, 0.999999f}) {
        const std::vector<float> out = eval({x, x});
        EXPECT_FALSE(std::isnan(out[0])) << x;
        EXPECT_GE(out[0], 0.0f);
        EXPECT_LE(out[0], 1.0f);
    }
}

// Sample data from a file has to start at its first byte, wherever earlier reads left the
// position.
TEST_F(Functions, FileSamplesAreReadFromTheStart) {
    const std::string path = std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/samples.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("\x10\xF0", f);
    std::fclose(f);
    // The file has been read from before the dictionary uses it.
    PSStream* stream = push_file(path);
    ASSERT_TRUE(stream);
    // Takes the byte 0x10. If parsing went on from here, the first sample would be 0xF0 and input
    // 0 would give 240/255 instead of 16/255.
    PS_getc(stream);
    // The file object pushed above is still on the operand stack; "exch def" binds it to the name
    // that the dictionary uses as its DataSource.
    const std::string program = std::string("/samples exch def ") +
                                "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 "
                                "/DataSource samples >>";
    ASSERT_EQ(parse(program), "");
    EXPECT_NEAR(eval({0.0f})[0], 16.0f / 255.0f, 1e-6);
    EXPECT_NEAR(eval({1.0f})[0], 240.0f / 255.0f, 1e-6);
}

// A file that ends early is accepted and the samples it lacks count as 0, unlike a string that is
// too short, which is refused with rangecheck (short_samples above).
TEST_F(Functions, ShortFileLeavesZeroSamples) {
    const std::string path = std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/short.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    // One byte for the three samples that Size asks for.
    std::fputs("\xFF", f);
    std::fclose(f);
    ASSERT_TRUE(push_file(path));
    ASSERT_EQ(parse("/samples exch def "
                    "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [3] /BitsPerSample 8 /DataSource samples >>"),
              "");
    EXPECT_NEAR(eval({0.0f})[0], 1.0f, 1e-6);
    // Input 1 maps to position 2, the third sample, which the file doesn't reach.
    EXPECT_NEAR(eval({1.0f})[0], 0.0f, 1e-6);
}

}  // namespace
