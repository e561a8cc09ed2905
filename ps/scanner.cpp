/*
 * Turns the bytes of a stream into objects, one for each successful PS_token call. PS_token loops
 * over single steps: text_step picks a reader by the class of the next byte, and the readers
 * assemble their text in scratch. While a procedure is open, finished objects go onto the operand
 * stack instead of to the caller, until close_procedure gathers them into one array. The open
 * procedures and scratch are shared state, so a nested run must set the procedures aside with
 * PS_SuspendScanner and give them back with PS_ResumeScanner.
 */
#include "ps/scanner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/filter_codec.h"
#include "ps/filters/ascii85_decode.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/scanner_steps.h"
#include "ps/vm.h"
#include "ps/xalloc.h"

int PS_Packing = 0;

namespace {

enum CharClass : uint8_t {
    REGULAR = 0, SPACE = 1, LPAREN = 2, RPAREN = 3, LESS = 4, GREATER = 5,
    LBRACE = 6, RBRACE = 7, LBRACKET = 8, RBRACKET = 9, SLASH = 10, PERCENT = 11,
};

uint8_t char_class[256];
uint8_t number_start[256];
uint8_t digit_value[256];
uint8_t hex_value[256];
// PS_token builds the tables on its first call when PS_InitCharClasses has not done so. Until then
// every entry is zero, which would make each byte REGULAR.
bool tables_built = false;

// Operand counts where the open procedures began, innermost last; at most
// PS_MAX_PROCEDURE_DEPTH of them. Braces opened beyond that are only
// counted, and their bodies become part of the innermost recorded one.
std::vector<int> open_procedures;
int ignored_levels = 0;

// Where strings, hexadecimal strings and names are assembled before their
// single copy into VM; it grows as needed.
std::vector<unsigned char> scratch;

void build_tables() {
    for (int c = 0; c < 256; ++c) {
        // Control codes, NUL included, count as white space. Bytes from 127 up stay regular and
        // can be part of a name.
        char_class[c] = c <= 32 ? SPACE : REGULAR;
        number_start[c] = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
        // Both 254 and 255 lie above the highest base, 36, so the digit test in PS_scan_number
        // refuses them without a case of their own.
        digit_value[c] = c >= '0' && c <= '9' ? static_cast<uint8_t>(c - '0')
                         : c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 10)
                         : c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c - 'A' + 10)
                         : c == '.' ? 254 : 255;
        hex_value[c] = c >= '0' && c <= '9' ? static_cast<uint8_t>(c - '0')
                       : c >= 'a' && c <= 'f' ? static_cast<uint8_t>(c - 'a' + 10)
                       : c >= 'A' && c <= 'F' ? static_cast<uint8_t>(c - 'A' + 10) : 255;
    }
    const char* delimiters = "()<>{}[]/%";
    const CharClass classes[] = {LPAREN, RPAREN, LESS, GREATER, LBRACE, RBRACE, LBRACKET, RBRACKET, SLASH, PERCENT};
    // The two lists pair up by position. This must follow the loop above, which has classed the
    // delimiters as REGULAR.
    for (int i = 0; delimiters[i]; ++i) char_class[static_cast<unsigned char>(delimiters[i])] = classes[i];
    tables_built = true;
}

// Takes a byte straight from the buffer and calls PS_getc only when the buffer is used up. A
// negative result is no byte, so callers test for it before they index a table with it or call
// back.
inline int next(PSStream* s) { return s->cur < s->end ? *s->cur++ : PS_getc(s); }
// Only after a byte was read: every byte read comes from the buffer.
inline void back(PSStream* s) { --s->cur; }

// Writes the save level into the low four bits of the save field and keeps the high four. Objects
// made in global allocation mode get level 0, whatever the current level is.
void stamp_token(PSObject& o) {
    o.save = static_cast<uint8_t>((o.save & 0xF0) | (PS_AllocMode ? 0 : PS_SaveLevel()));
}

PSObject executable_name(const char* text) { return PS_make_name(PS_intern(text, 0), true); }

// A string object over a copy of the scratch bytes (and a NUL).
int32_t make_string(PSObject* out) {
    uint32_t n = static_cast<uint32_t>(scratch.size());
    // The extra byte is for the NUL, which the length n does not count. It also means that an
    // empty string still gets storage of its own.
    char* bytes = static_cast<char*>(PS_alloc(n + 1, 1));
    if (!bytes) return PSE_VMerror;
    if (n) std::memcpy(bytes, scratch.data(), n);
    bytes[n] = '\0';
    *out = PS_make(PS_STRING, n);
    out->value.string = bytes;
    if (PS_AllocMode) out->type |= PS_GLOBAL;
    return 0;
}

bool room_for_byte() { return scratch.size() < PS_MAX_SCANNED_STRING; }

int32_t too_long_string() {
    PS_Message("ERROR: ", "Too long ascii string, pool overflow...");
    return PSE_limitcheck;
}

// After '(': up to the matching ')'.
int32_t scan_string(PSStream* s, PSObject* out) {
    scratch.clear();
    // Counts open parentheses, the one already read included. For (a(b)c) it goes 1, 2, 1, 0: the
    // inner pair is stored as text and the last one ends the string.
    int level = 1;
    for (;;) {
        int c = next(s);
        if (c < 0) return PSE_syntaxerror;
        if (!room_for_byte()) return too_long_string();
        if (c == '(') {
            ++level;
        } else if (c == ')') {
            if (--level == 0) break;
        } else if (c == '\r') {
            // CR and CR LF both become a single newline in the string. A byte other than LF
            // belongs to the text and is put back.
            int after = next(s);
            if (after >= 0 && after != '\n') back(s);
            c = '\n';
        } else if (c == '\\') {
            c = next(s);
            if (c < 0) return PSE_syntaxerror;
            switch (c) {
            // A backslash before a line end joins the lines: continue skips the push below, so
            // neither byte is stored.
            case '\n':
                continue;
            case '\r': {
                int after = next(s);
                if (after >= 0 && after != '\n') back(s);
                continue;
            }
            case 'b': c = 8; break;
            case 'f': c = 12; break;
            case 'n': c = 10; break;
            case 'r': c = 13; break;
            case 't': c = 9; break;
            // Any other byte after a backslash stands for itself. Since the nesting tests above
            // saw the backslash and not this byte, an escaped parenthesis is stored without
            // changing level.
            default:
                if (c >= '0' && c <= '7') {
                    // Takes one to three octal digits. \101 gives 1, then 1*8+0 = 8, then 8*8+1 =
                    // 65, the letter A.
                    int value = c - '0', digits = 1;
                    while (digits < 3) {
                        int d = next(s);
                        if (d < 0) return PSE_syntaxerror;
                        if (d < '0' || d > '7') {
                            // The byte that ended a short escape is read
                            // again as string text: a backslash there
                            // starts the next escape, a parenthesis nests.
                            back(s);
                            break;
                        }
                        value = value * 8 + (d - '0');
                        ++digits;
                    }
                    // Three digits can reach 511, so only the low eight bits are kept: \777 gives
                    // 255.
                    c = value & 0xFF;
                }
            }
        }
        scratch.push_back(static_cast<unsigned char>(c));
    }
    return make_string(out);
}

// After '<' that is not "<<" or "<~". Digit pairs beyond the room are
// dropped (said once), and the string keeps what fitted.
int32_t scan_hex_string(PSStream* s, PSObject* out) {
    scratch.clear();
    // The first digit of a pair while it waits for the second; -1 means that none is waiting.
    int high = -1;
    bool overflow = false;
    auto store = [&](unsigned char byte) {
        if (room_for_byte()) {
            scratch.push_back(byte);
        } else if (!overflow) {
            // Reading goes on to the '>' even when nothing more fits, so that the next token
            // starts after the string and not inside it.
            overflow = true;
            PS_Message("ERROR: ", "Too long hex string, pool overflow...");
        }
    };
    for (;;) {
        int c = next(s);
        if (c < 0) return PSE_syntaxerror;
        if (c == '>') break;
        if (c <= 32) continue;
        int v = hex_value[c];
        if (v == 255) {
            char shown[2] = {static_cast<char>(c), '\0'};
            PS_Message("Invalid code scanned in hex string: ", shown);
            // A bad digit counts as 0 and still fills its place in the pair, so the digits after
            // it keep their alignment.
            v = 0;
        }
        if (high < 0) {
            high = v;
        } else {
            store(static_cast<unsigned char>(high << 4 | v));
            high = -1;
        }
    }
    // An odd last digit is taken as the high half of a byte with 0 as the low half: <ABC> gives
    // the bytes AB and C0.
    if (high >= 0) store(static_cast<unsigned char>(high << 4));
    return make_string(out);
}

// After "<~": the ASCII85 decoder reads the stream up to "~>" (or its
// first error, which it reports, or the stream's end). Bytes beyond the
// room are read and discarded, and the string keeps what fitted.
int32_t scan_ascii85_string(PSStream* s, PSObject* out) {
    scratch.clear();
    pellix::ps::Ascii85Decoder decoder(pellix::ps::FilterMessages());
    uint8_t window[256];
    bool overflow = false;
    for (;;) {
        bool source_ended = false;
        if (s->cur >= s->end) {
            // Reading one byte and putting it back makes PS_getc refill the buffer, so that the
            // decoder can be handed the buffered bytes directly.
            if (next(s) < 0) source_ended = true;
            else back(s);
        }
        // At the end of the source the decoder gets one last call with no input, which lets it
        // give out what it still holds.
        std::span<const uint8_t> in(s->cur, source_ended ? 0 : static_cast<size_t>(s->end - s->cur));
        pellix::ps::CodecStep step = decoder.decode(in, window, source_ended);
        // Only what the decoder used is skipped, so bytes it leaves unread in the buffer remain
        // for the next token.
        s->cur += step.consumed;
        // Cannot wrap below zero, because each insert is cut to the room left. With no room the
        // loop still runs on until the decoder or the source ends.
        size_t room = PS_MAX_SCANNED_STRING - scratch.size();
        scratch.insert(scratch.end(), window, window + std::min(room, step.produced));
        if (step.produced > room && !overflow) {
            overflow = true;
            PS_Message("ERROR: Stack overflow in reading ASCII85 string.", nullptr);
        }
        if (step.ended || source_ended) break;
    }
    return make_string(out);
}

// A name or number starting with byte first.
int32_t scan_name_or_number(PSStream* s, int first, PSObject* out) {
    scratch.clear();
    scratch.push_back(static_cast<unsigned char>(first));
    // One slash makes a literal name and two ask for the name's value at once. The slashes are
    // kept in scratch, count towards the length limit, and are told apart again below.
    if (first == '/') {
        int second = next(s);
        if (second == '/') scratch.push_back('/');
        else if (second >= 0) back(s);
    }
    // A longer run of regular bytes continues as the next token.
    while (scratch.size() < PS_MAX_SCANNED_NAME) {
        int c = next(s);
        if (c < 0) break;
        if (char_class[c] != REGULAR) {
            // One white space byte after the token is swallowed, with CR LF counting as one. Any
            // other delimiter is put back, since it starts the next token.
            if (char_class[c] == SPACE) {
                if (c == '\r') {
                    int after = next(s);
                    if (after >= 0 && after != '\n') back(s);
                }
            } else {
                back(s);
            }
            break;
        }
        scratch.push_back(static_cast<unsigned char>(c));
    }
    const char* text = reinterpret_cast<const char*>(scratch.data());
    size_t n = scratch.size();
    // Numbers are tried first, so a name is whatever does not parse as one. Text with a leading
    // slash is never a number, as '/' is not in number_start.
    if (PS_scan_number(text, n, out)) return 0;
    const size_t slashes = n >= 2 && text[0] == '/' && text[1] == '/' ? 2 : text[0] == '/' ? 1 : 0;
    const int32_t id = PS_intern_bytes(text + slashes, n - slashes, 1);
    if (id == PS_NAME_POOL_FULL) return PSE_limitcheck;
    PSObject name = PS_make_name(id, slashes != 1);
    // PS_load puts the value in place of the name, so //name yields what the name stands for at
    // scan time.
    if (slashes == 2 && !PS_load(&name)) return PSE_undefined;
    *out = name;
    return 0;
}

// Closes the innermost open procedure and returns it.
int32_t close_procedure(PSObject* out) {
    // Everything on the operand stack from start up belongs to this procedure. The count must
    // therefore not fall below start while the procedure is open.
    int start = open_procedures.back();
    open_procedures.pop_back();
    uint32_t count = static_cast<uint32_t>(PS_ocount - start);
    PSObject proc = PS_newarray(count);
    // A missing array is an error only when there are elements to hold; {} passes with a count of
    // 0.
    if (count && !proc.value.array) return PSE_VMerror;
    if (count) std::memcpy(proc.value.array, &PS_ostack[start], count * sizeof(PSObject));
    PS_ocount = start;
    // This replaces the whole type byte, so the global flag has to be added after it.
    proc.type = PS_Packing ? static_cast<uint8_t>(PS_PACKEDARRAY | PS_EXEC | PS_NOWRITE)
                           : static_cast<uint8_t>(PS_ARRAY | PS_EXEC);
    if (PS_AllocMode) proc.type |= PS_GLOBAL;
    *out = proc;
    return 0;
}

void forget_procedures() {
    open_procedures.clear();
    ignored_levels = 0;
}

}  // namespace

void PS_InitCharClasses() {
    build_tables();
    forget_procedures();
}

// Counts the ignored braces too, so the result is the true nesting depth and not just the number
// of recorded procedures.
int PS_ScanDepth() { return static_cast<int>(open_procedures.size()) + ignored_levels; }

// Hands over a copy of the recorded starts and leaves the scanner with nothing open. The objects
// collected so far stay on the operand stack, and starts is null when no procedure was open.
PSScanSuspension PS_SuspendScanner() {
    PSScanSuspension suspended{static_cast<int>(open_procedures.size()), ignored_levels, nullptr};
    if (suspended.depth) {
        suspended.starts = static_cast<int*>(pellix::xmalloc(sizeof(int) * open_procedures.size(), "PSScanSuspension"));
        if (suspended.starts) std::memcpy(suspended.starts, open_procedures.data(), sizeof(int) * open_procedures.size());
    }
    forget_procedures();
    return suspended;
}

// Drops whatever the nested run left open before it restores the old state. It frees starts, so a
// suspension may be resumed only once.
void PS_ResumeScanner(PSScanSuspension suspended) {
    forget_procedures();
    ignored_levels = suspended.ignored_levels;
    if (suspended.starts) {
        open_procedures.assign(suspended.starts, suspended.starts + suspended.depth);
        pellix::xfree(suspended.starts, "PSScanSuspension");
    }
}

// Tries in turn an integer, base#digits, a decimal point and an exponent. The text needs no
// closing NUL. The character tables must have been built, because number_start decides at once
// whether the text can be a number.
bool PS_scan_number(const char* text, size_t n, PSObject* number) {
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    if (n == 0 || !number_start[t[0]]) return false;
    size_t i = 0;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        // A sign alone is a name.
        if (++i == n) return false;
    }
    size_t digits_start = i;
    int64_t magnitude = 0;
    float wide = 0;
    bool overflow = false;
    // The negative side reaches one further: -2147483648 stays an integer, while 2147483648
    // becomes a real.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    while (i < n && t[i] >= '0' && t[i] <= '9') {
        int d = t[i] - '0';
        if (!overflow) {
            magnitude = magnitude * 10 + d;
            if (magnitude > limit) {
                overflow = true;
                // From here the digits are gathered as a float. Magnitude is at most ten times the
                // limit plus 9 at this point, which fits easily in 64 bits.
                wide = static_cast<float>(magnitude);
            }
        } else {
            wide = wide * 10 + static_cast<float>(d);
        }
        ++i;
    }
    size_t digit_count = i - digits_start;
    auto real_of_text = [&]() {
        // strtod needs a closing NUL, which the text may not have.
        std::string copy(text, n);
        *number = PS_make_real(static_cast<float>(std::strtod(copy.c_str(), nullptr)));
        return true;
    };
    // An exponent: a sign or digit must follow the letter; the rest digits.
    auto exponent_from = [&](size_t at) {
        if (at >= n || !number_start[t[at]] || t[at] == '.') return false;
        if (t[at] == '+' || t[at] == '-') ++at;
        for (; at < n; ++at)
            if (t[at] < '0' || t[at] > '9') return false;
        return real_of_text();
    };
    if (i == n) {
        if (digit_count == 0) return false;
        if (overflow) *number = PS_make_real(negative ? -wide : wide);
        else *number = PS_make_int(static_cast<int32_t>(negative ? -magnitude : magnitude));
        return true;
    }
    if (t[i] == '#') {
        // The base is read as a decimal number and must lie between 2 and 36.
        if (digit_count == 0 || overflow || magnitude < 2 || magnitude > 36) return false;
        uint32_t value = 0;
        for (size_t k = i + 1; k < n; ++k) {
            uint8_t d = digit_value[t[k]];
            if (d >= magnitude) return false;
            // 16#FF gives 15, then 15*16+15 = 255. The unsigned arithmetic wraps at 32 bits, so
            // 16#FFFFFFFF becomes the integer -1.
            value = value * static_cast<uint32_t>(magnitude) + d;
        }
        *number = PS_make_int(static_cast<int32_t>(negative ? 0u - value : value));
        return true;
    }
    if (t[i] == '.') {
        size_t k = i + 1;
        if (k == n) {
            // A point at the end still makes a real: 5. gives 5.0. The zero test on the next line
            // keeps -0. from becoming a negative zero.
            float value = overflow ? wide : static_cast<float>(magnitude);
            *number = PS_make_real(value == 0 ? 0.0f : negative ? -value : value);
            return true;
        }
        size_t fraction_start = k;
        while (k < n && t[k] >= '0' && t[k] <= '9') ++k;
        bool fraction = k > fraction_start;
        // Once a digit follows the point, the text-to-double conversion
        // takes what it can: 1.5abc is 1.5.
        if (fraction) return real_of_text();
        if (k == n) return false;
        // Reached when no digit follows the point, as in 5.e3, which gives 5000. Without a digit
        // before the point, as in .e3, the text is a name.
        if ((t[k] == 'e' || t[k] == 'E') && digit_count) return exponent_from(k + 1);
        return false;
    }
    // Here the whole tail must fit: 1e3 is 1000, but 1e3x is a name.
    if ((t[i] == 'e' || t[i] == 'E') && digit_count) return exponent_from(i + 1);
    return false;
}

namespace {

// One step of the text form: skips white space and comments, then gives a
// token, the opening or closing of a procedure, the end, or an error.
PSScanStep text_step(PSStream* s, PSObject* token, int32_t* error) {
    for (;;) {
        int c = next(s);
        if (c < 0) return SCAN_END;
        switch (char_class[c]) {
        case SPACE:
            continue;
        case PERCENT:
            while ((c = next(s)) >= 0 && c != '\n' && c != '\r') {
            }
            if (c == '\r') {
                // CR LF after a comment is taken as one line end.
                int after = next(s);
                if (after >= 0 && after != '\n') back(s);
            }
            continue;
        case LPAREN:
            *error = scan_string(s, token);
            break;
        case LESS: {
            int after = next(s);
            if (after == '<') {
                *token = executable_name("<<");
            } else if (after == '~') {
                *error = scan_ascii85_string(s, token);
            } else {
                if (after >= 0) back(s);
                *error = scan_hex_string(s, token);
            }
            break;
        }
        case GREATER: {
            int after = next(s);
            if (after == '>') {
                *token = executable_name(">>");
                break;
            }
            if (after >= 0) back(s);
            *error = scan_name_or_number(s, c, token);
            break;
        }
        // '[' gives a mark object directly, whereas ']', "<<" and ">>" give executable names that
        // are looked up when they are run.
        case LBRACKET:
            *token = PS_make_mark();
            break;
        case RBRACKET:
            *token = executable_name("]");
            break;
        case LBRACE:
            return SCAN_OPEN;
        case RBRACE:
            return SCAN_CLOSE;
        default:
            *error = scan_name_or_number(s, c, token);
            break;
        }
        // Tokens that cannot fail leave *error alone, so the caller must set it to 0 beforehand.
        return *error ? SCAN_ERROR : SCAN_TOKEN;
    }
}

}  // namespace

// Works through nested procedures in one loop, without recursion. For {1 {2} 3} with 5 operands,
// the outer start is 5 and the inner one 6. The inner '}' takes one object and sets the count back
// to 6, and its array is then pushed like any other token. The outer '}' takes three objects and
// sets the count back to 5.
int32_t PS_token(PSStream* s, PSObject* out, int reset) {
    if (!tables_built) build_tables();
    if (reset && PS_ScanDepth()) {
        PS_Message("WARNING: ", "PS_token resets non-zero xlevel");
        forget_procedures();
    }
    const bool token_mode = (s->flags & PS_STREAM_TOKENMODE & 1) != 0;
    for (;;) {
        PSObject token;
        int32_t error = 0;
        PSScanStep step = token_mode ? PS_token_mode_step(s, &token, &error) : text_step(s, &token, &error);
        switch (step) {
        case SCAN_END:
            if (PS_ScanDepth() && reset) {
                forget_procedures();
                return PSE_syntaxerror;
            }
            return PSE_endoffile;
        case SCAN_ERROR:
            return error;
        case SCAN_OPEN:
            if (open_procedures.size() < PS_MAX_PROCEDURE_DEPTH) {
                // Notes where the body will begin; the objects that follow are pushed from this
                // position up.
                open_procedures.push_back(PS_ocount);
            } else if (ignored_levels++ == 0) {
                // Said once for each excursion beyond the limit.
                std::string level = std::to_string(PS_MAX_PROCEDURE_DEPTH + 1);
                PS_Message("PS_token: Too many {{{{'s, stack overflow nesting level will be ignored: ", level.c_str());
            }
            continue;
        case SCAN_CLOSE:
            // Closing braces use up the ignored levels first, so that pairs still match. After 66
            // opening braces the first two closing ones only count down, and the third closes the
            // 64th procedure.
            if (ignored_levels) {
                --ignored_levels;
                continue;
            }
            if (open_procedures.empty()) {
                PS_Message("PS_token: Too many }}}}}'s, more then {{{{'s, check your files", nullptr);
                continue;
            }
            if ((error = close_procedure(&token)) != 0) return error;
            break;
        case SCAN_TOKEN:
            break;
        }
        stamp_token(token);
        // Tested after a close as well, so an outermost procedure goes to the caller while an
        // inner one is pushed as an element of the procedure around it.
        if (open_procedures.empty()) {
            *out = token;
            return 0;
        }
        if (PS_ocount + 1 > PS_OSTACK_SIZE - 1) {
            // The innermost procedure loses what it collected so far and
            // starts again with this object; scanning goes on.
            PS_Message("ERROR: ", "Operand stack overflow in process of procedure collection");
            PS_ocount = open_procedures.back();
            // If the procedure itself began at the top of a full stack, cutting it back frees
            // nothing, and the object is dropped.
            if (PS_ocount + 1 > PS_OSTACK_SIZE - 1) continue;
        }
        PS_ostack[PS_ocount++] = token;
    }
}
