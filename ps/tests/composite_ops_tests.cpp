// Exact tables for the operators on arrays, strings and dictionaries, the
// control, type and conversion operators, and the places where they differ
// from ghostscript on purpose (tests/differential/known_differences.txt).
#include "kernel_fixture.h"

#include "ps/runner.h"

namespace {

using pstest::Kernel;
using pstest::LastErrorName;
using pstest::Stack;

// One row: a program and the state it must leave behind. Rows with an error also list the operands
// that the failing operator left in place. An error caught by stopped does not end the run, so
// such a row has "" as its error.
struct Program {
    const char* text;
    const char* stack;  // the operand stack afterwards, bottom first
    const char* error;  // the error that ended the run, "" for none
};

class CoreProgram : public Kernel, public ::testing::WithParamInterface<Program> {};

// GoogleTest runs this body once for each row, with a new fixture object each time. The program
// text is added to both checks because a Program without a printer of its own would show up in a
// failure as raw bytes.
TEST_P(CoreProgram, LeavesTheStackAndError) {
    const Program& p = GetParam();
    int32_t error = PS_runstring(p.text);
    // LastErrorName is asked only after a nonzero result, so a run that succeeds compares as the
    // empty string.
    EXPECT_EQ(error ? LastErrorName() : std::string(), p.error) << p.text;
    EXPECT_EQ(Stack(), p.stack) << p.text;
}

// Behaviour chosen here where ghostscript does otherwise.
const Program kDeliberate[] = {
    {"-8 0.5 exp type", "realtype", ""},
    {"1 2 3 5 index", "1 2 3 5", "rangecheck"},
    {"-1 { 7 } repeat", "", ""},
    {"(abc) cvi ( -42abc) cvi", "0 -42", ""},
    {"(abc) cvr (2.5x) cvr", "0 2.5", ""},
    {"-255 16 (xxxx) cvrs", "(-FF)", ""},
    {"10.7 10 (xxxx) cvrs", "(10)", ""},
    {"(ab) noaccess 0 get", "97", ""},
    {"(abc) dup 0 322 put", "(Bbc)", ""},
    {"2 dict dup 1 (one) put 1.0 get", "-dicttype- 1", "undefined"},
    {"1 1 packedarray 0 9 put", "-packedarraytype- 0 9", "typecheck"},
    {"1 1 1 packedarray astore", "1 -packedarraytype-", "typecheck"},
    {"true 5 if false 1 2 ifelse", "5 2", ""},
    {"5 stopped", "5", "typecheck"},
    {"1 dict begin [1] 2 def", "[array] 2", "typecheck"},
    {"5 wcheck 5 rcheck", "true true", ""},
    {"3.0e10 cvi", "3e+10", "rangecheck"},
    {"/abc cvn", "/abc", ""},
    {"[1] load", "[array]", "typecheck"},
    {"(abc) where", "(abc)", "typecheck"},
    {"5 dict maxlength", "6", ""},
    {"version", "", "unregistered"},
    {"1 33 bitshift 256 -40 bitshift", "2 1", ""},
    {"1.0 1.0000001 eq", "true", ""},
};
// Some results in the table above need working out. Storing 322 in a string keeps the low byte,
// 322 - 256 = 66, which is B. Shift counts wrap at 32: 33 shifts left by 1 and gives 2, -40 shifts
// right by 8 and turns 256 into 1. The keys 1 and 1.0 are different, hence undefined. An operand
// of if or ifelse that is no procedure is simply pushed.
INSTANTIATE_TEST_SUITE_P(Deliberate, CoreProgram, ::testing::ValuesIn(kDeliberate));

// getinterval shares storage with its array: element 0 of the interval that starts at 1 is element
// 1 of the whole, so the 99 shows up there. An array built in global mode refuses a local string.
// Copying into a longer array returns only the part that was filled, so its length is 2 and not 4.
const Program kArrays[] = {
    {"[ ] length", "0", ""},
    {"mark 1 2 ] length", "2", ""},
    {"1 2 ]", "1 2", "unmatchedmark"},
    {"(local) true setglobal mark exch ] false setglobal", "-mark- (local)", "invalidaccess"},
    {"-1 array", "-1", "rangecheck"},
    {"262145 array", "262145", "rangecheck"},
    {"[10 20 30] 3 get", "[array] 3", "rangecheck"},
    {"[1 2 3 4] dup 1 2 getinterval 0 99 put 1 get", "99", ""},
    {"(abcdef) dup 2 (xyz) putinterval", "(abxyzf)", ""},
    {"(abcdef) 4 (xyz) putinterval", "(abcdef) 4 (xyz)", "rangecheck"},
    {"[1 2 3] aload pop add add", "6", ""},
    {"1 2 3 3 array astore length", "3", ""},
    {"1 3 array astore", "1 [array]", "stackunderflow"},
    {"1 2 2 packedarray dup wcheck exch 1 get", "false 2", ""},
    {"0 [1 2 3] { add } forall", "6", ""},
    {"[1 2 3 4] { dup 3 eq { exit } if } forall", "1 2 3", ""},
    {"[1 2 3] 2 array copy", "[array] [array]", "rangecheck"},
    {"[1 2] 4 array copy length", "2", ""},
};
INSTANTIATE_TEST_SUITE_P(Arrays, CoreProgram, ::testing::ValuesIn(kArrays));

// search leaves the rest, the match, the part before it and true, so the first row measures hell,
// then (o w), then orld. cvu pairs bytes into 16-bit units and drops an odd last one: 00 41 00 42
// 43 gives 65 and 66. In the first overlapping copy, a plain byte-by-byte loop from the front
// would give ababab instead of ababcd. true is refused a string of 4 bytes although its text has
// four letters.
const Program kStrings[] = {
    {"(hello world) (o w) search pop length exch length 3 -1 roll length", "4 3 4", ""},
    {"(abc) (x) search", "(abc) false", ""},
    {"(abc) () search pop length", "(abc) () 0", ""},
    {"(abcdef) (abc) anchorsearch", "(def) (abc) true", ""},
    {"( 12 abc) token", "(abc) 12 true", ""},
    {"(   ) token", "false", ""},
    {"<00410042 43> cvu dup length exch dup 0 get exch 1 get", "2 65 66", ""},
    {"3 unistring length", "3", ""},
    {"131073 unistring", "131073", "rangecheck"},
    {"(abc) 5 string copy", "(abc)", ""},
    // Overlapping parts of one string copy as gs copies them, as if the
    // source were read whole first, in either direction.
    {"(abcdef) dup 0 4 getinterval 1 index 2 4 getinterval copy pop", "(ababcd)", ""},
    {"(abcdef) dup 2 4 getinterval 1 index 0 4 getinterval copy pop", "(cdefef)", ""},
    {"(abcdef) dup 1 3 getinterval 1 index 2 3 getinterval copy pop", "(abbcdf)", ""},
    {"(abcdef) dup 2 3 getinterval 1 index 1 3 getinterval copy pop", "(acdeef)", ""},
    {"(abcabc) (bc) search pop pop length", "(abc) 2", ""},
    {"123 (x) cvs", "123 (x)", "rangecheck"},
    {"true (xxxx) cvs", "true (xxxx)", "rangecheck"},
    {"false 5 string cvs", "(false)", ""},
    {"2.0 5 string cvs 2.5 5 string cvs", "(2) (2.5)", ""},
    {"null 20 string cvs", "(--nostringval--)", ""},
};
INSTANTIATE_TEST_SUITE_P(Strings, CoreProgram, ::testing::ValuesIn(kStrings));

// A dictionary has room for one entry more than asked for. The loop from 0 to 10 defines 11 keys
// and just fits; the twelfth key makes a local dictionary grow to 75, while a global one gives
// dictfull. Three dictionaries are on the stack from the start, so end fails at once and an array
// of 2 is too short for dictstack. freedict takes only what dynamicaldict made, and refuses it
// while it is on the dictionary stack or a duplicate is on the operand stack.
const Program kDictionaries[] = {
    {"10 dict maxlength", "11", ""},
    {"10 dict dup begin 0 1 10 { dup def } for end maxlength", "11", ""},
    {"10 dict dup begin 0 1 11 { dup def } for end maxlength", "75", ""},
    {"true setglobal 10 dict false setglobal begin 0 1 11 { dup def } for", "11 11", "dictfull"},
    {"2 dict dup 5 (five) put dup 5 get exch { pop } forall", "(five) 5", ""},
    {"1 dict (k) known", "false", ""},
    {"1 dict dup /a 1 put (a) known", "true", ""},
    {"(a) where", "(a)", "typecheck"},
    {"2 array dictstack", "[array]", "rangecheck"},
    {"5 array dictstack length", "3", ""},
    {"countdictstack 1 dict begin countdictstack end", "3 4", ""},
    {"end", "", "dictstackunderflow"},
    {"2 dict dup /zz undef length", "0", ""},
    {"1 dict readonly dup /a 1 put", "-dicttype- -dicttype- /a 1", "invalidaccess"},
    {"5 dynamicaldict dup begin freedict", "-dicttype-", "invalidaccess"},
    {"5 dynamicaldict dup freedict", "-dicttype- -dicttype-", "invalidaccess"},
    {"5 dynamicaldict freedict", "", ""},
    {"5 dict freedict", "-dicttype-", "typecheck"},
    {"/no-such-key-anywhere load", "/no-such-key-anywhere", "undefined"},
    {"1 dict /nokey get", "-dicttype- /nokey", "undefined"},
};
INSTANTIATE_TEST_SUITE_P(Dictionaries, CoreProgram, ::testing::ValuesIn(kDictionaries));

// exit does not pass through stopped, which reports it as true like an error. bind makes nested
// procedures read-only but leaves the outer one writable. cvi cuts towards zero, and its range is
// that of 32-bit integers: -2147483648 fits, 2147483648 does not. An increment of 0 is refused by
// for, as the loop could not reach its limit. cvrs accepts neither base 1 nor base 37.
const Program kControl[] = {
    {"1 1 3 { } for", "1 2 3", ""},
    {"3 -1 1 { } for", "3 2 1", ""},
    {"1 0 3 { } for", "1 0 3 {proc}", "rangecheck"},
    {"0 0.5 1 { } for", "0 0.5 1", ""},
    {"1 1 3.5 { } for", "1 2 3", ""},
    {"{ exit } loop 7", "7", ""},
    {"{ 1 0 idiv } stopped", "1 0 true", ""},
    {"{ exit } stopped", "true", ""},
    {"[1 2] exec length", "2", ""},
    {"(3 4 add) cvx exec", "7", ""},
    {"{ add } bind 0 get type", "operatortype", ""},
    {"{ { add } } bind dup wcheck exch 0 get wcheck", "true false", ""},
    {"{ nosuchname } bind 0 get type", "nametype", ""},
    {"{ 1 2 } cvop type", "operatortype", ""},
    {"[ ] cvop", "[array]", "rangecheck"},
    {"{ 1 2 } cvop cvn", "--op--", "typecheck"},
    {"/add load cvn", "add", ""},
    {"1 type xcheck", "true", ""},
    {"{ 1 } executeonly dup rcheck exch wcheck", "false false", ""},
    {"vmstatus exch pop exch pop", "268435456", ""},
    {"10 37 (xx) cvrs", "10 37 (xx)", "rangecheck"},
    {"10 1 (xx) cvrs", "10 1 (xx)", "rangecheck"},
    {"0 2 (xx) cvrs 5 10 (x) cvrs", "(0) 5 10 (x)", "rangecheck"},
    {"2147483648.0 cvi", "2.14748e+09", "rangecheck"},
    {"-2147483648.0 cvi", "-2147483648", ""},
    {"-7.9 cvi 7.9 cvi", "-7 7", ""},
    {"null type", "nulltype", ""},
    {"1 dict subtype", "dicttype", ""},
};
INSTANTIATE_TEST_SUITE_P(Control, CoreProgram, ::testing::ValuesIn(kControl));

}  // namespace
