#include "vm_compiler.h"

#include <cstring>
#include <map>

#include "ps/filters/lzw_encode.h"
#include "ps/tokenmode.h"

namespace psvmc {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }
bool is_delimiter(char c) { return std::strchr("()<>[]{}/%", c) != nullptr; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One item of the body before the token count is known.
struct Item {
    enum Kind { Bracket, Executable, Literal, Immediate, String } kind;
    uint32_t value;  // bracket byte, token number or string number
};

class Tokenizer {
public:
    explicit Tokenizer(const std::string& text) : text_(text) {}

    bool run(std::vector<Item>& items, std::string& error) {
        while (skip_space_and_comments(), at_ < text_.size()) {
            char c = text_[at_];
            if (c == '[' || c == ']' || c == '{' || c == '}') {
                items.push_back({Item::Bracket, static_cast<uint32_t>(c == '[' ? 252 : c == ']' ? 253 : c == '{' ? 254 : 255)});
                ++at_;
            } else if (c == '(') {
                std::string s;
                if (!literal_string(s, error)) return false;
                items.push_back({Item::String, add_string(s)});
            } else if (c == '<' && peek(1) == '<') {
                items.push_back({Item::Executable, token("<<")});
                at_ += 2;
            } else if (c == '>' && peek(1) == '>') {
                items.push_back({Item::Executable, token(">>")});
                at_ += 2;
            } else if (c == '<' && peek(1) == '~') {
                error = "ASCII85 strings are not supported at offset " + std::to_string(at_);
                return false;
            } else if (c == '<') {
                std::string s;
                if (!hex_string(s, error)) return false;
                items.push_back({Item::String, add_string(s)});
            } else if (c == ')' || c == '>') {
                error = std::string("unbalanced '") + c + "' at offset " + std::to_string(at_);
                return false;
            } else if (c == '/') {
                bool immediate = peek(1) == '/';
                at_ += immediate ? 2 : 1;
                std::string name = regular();
                if (name.empty()) {
                    error = "empty name at offset " + std::to_string(at_);
                    return false;
                }
                items.push_back({immediate ? Item::Immediate : Item::Literal, token(name)});
            } else {
                items.push_back({Item::Executable, token(regular())});
            }
        }
        return true;
    }

    const std::vector<std::string>& tokens() const { return tokens_; }
    const std::vector<std::string>& strings() const { return strings_; }

private:
    char peek(size_t ahead) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }

    void skip_space_and_comments() {
        while (at_ < text_.size()) {
            if (is_space(text_[at_])) {
                ++at_;
            } else if (text_[at_] == '%') {
                while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
            } else {
                break;
            }
        }
    }

    std::string regular() {
        size_t start = at_;
        while (at_ < text_.size() && !is_space(text_[at_]) && !is_delimiter(text_[at_])) ++at_;
        return text_.substr(start, at_ - start);
    }

    // ( ... ) with nesting and the escapes of the language.
    bool literal_string(std::string& out, std::string& error) {
        size_t start = at_++;
        int depth = 1;
        while (at_ < text_.size()) {
            char c = text_[at_++];
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (--depth == 0) return true;
            } else if (c == '\r') {
                if (peek(0) == '\n') ++at_;
                c = '\n';
            } else if (c == '\\') {
                if (at_ >= text_.size()) break;
                char e = text_[at_++];
                switch (e) {
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case '\r':
                    if (peek(0) == '\n') ++at_;
                    continue;
                case '\n': continue;
                default:
                    if (e >= '0' && e <= '7') {
                        int value = e - '0';
                        for (int k = 0; k < 2 && peek(0) >= '0' && peek(0) <= '7'; ++k) value = value * 8 + (text_[at_++] - '0');
                        c = static_cast<char>(value & 0xFF);
                    } else {
                        c = e;
                    }
                }
            }
            out += c;
        }
        error = "string not closed, opened at offset " + std::to_string(start);
        return false;
    }

    bool hex_string(std::string& out, std::string& error) {
        size_t start = at_++;
        int high = -1;
        while (at_ < text_.size()) {
            char c = text_[at_++];
            if (c == '>') {
                if (high >= 0) out += static_cast<char>(high << 4);
                return true;
            }
            if (is_space(c)) continue;
            int v = hex_value(c);
            if (v < 0) break;
            if (high < 0) {
                high = v;
            } else {
                out += static_cast<char>(high << 4 | v);
                high = -1;
            }
        }
        error = "bad hexadecimal string at offset " + std::to_string(start);
        return false;
    }

    uint32_t token(const std::string& text) {
        auto found = numbers_.find(text);
        if (found != numbers_.end()) return found->second;
        auto n = static_cast<uint32_t>(tokens_.size());
        tokens_.push_back(text);
        numbers_[text] = n;
        return n;
    }

    // Every string keeps its own pool entry: strings are mutable objects.
    uint32_t add_string(const std::string& s) {
        strings_.push_back(s);
        return static_cast<uint32_t>(strings_.size() - 1);
    }

    const std::string& text_;
    size_t at_ = 0;
    std::vector<std::string> tokens_;
    std::map<std::string, uint32_t> numbers_;
    std::vector<std::string> strings_;
};

void put3(std::vector<uint8_t>& out, uint32_t value, uint8_t mask) {
    out.push_back(static_cast<uint8_t>((value & 0xFF) ^ mask));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

Compiled token_form(const std::string& text, bool token_mode) {
    Compiled result;
    if (!token_mode) {
        result.bytes.assign(text.begin(), text.end());
        return result;
    }
    Tokenizer tokenizer(text);
    std::vector<Item> items;
    if (!tokenizer.run(items, result.error)) return result;
    const auto& tokens = tokenizer.tokens();
    const auto& strings = tokenizer.strings();
    // The reader needs at least one token and a pool.
    std::vector<std::string> token_texts = tokens.empty() ? std::vector<std::string>{"null"} : tokens;
    uint32_t n = static_cast<uint32_t>(token_texts.size());
    uint64_t largest = 3ull * n + strings.size();
    if (largest > 28 * 256 || n > 0xFFFF || strings.size() > 0xFFFF) {
        result.error = "too many tokens and strings for one file (" + std::to_string(n) + " tokens, " +
                       std::to_string(strings.size()) + " strings)";
        return result;
    }

    // Pool: count, count + 1 offsets from the start of the pool, strings.
    std::vector<uint8_t> pool;
    pool.push_back(static_cast<uint8_t>((strings.size() & 0xFF) ^ PSTokenMask::POOL_COUNT));
    pool.push_back(static_cast<uint8_t>(strings.size() >> 8));
    uint32_t offset = static_cast<uint32_t>(2 + 3 * (strings.size() + 1));
    for (const std::string& s : strings) {
        put3(pool, offset, PSTokenMask::POOL_OFFSET);
        offset += static_cast<uint32_t>(s.size());
    }
    put3(pool, offset, PSTokenMask::POOL_OFFSET);
    for (const std::string& s : strings)
        for (char c : s) pool.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) ^ PSTokenMask::POOL_STRING));
    if (pool.size() >= (1u << 24)) {
        result.error = "the strings exceed 16 MB";
        return result;
    }

    std::vector<uint8_t>& out = result.bytes;
    put3(out, static_cast<uint32_t>(pool.size()), PSTokenMask::POOL_SIZE);
    out.insert(out.end(), pool.begin(), pool.end());
    out.push_back(static_cast<uint8_t>((n & 0xFF) ^ PSTokenMask::TOKEN_COUNT));
    out.push_back(static_cast<uint8_t>(n >> 8));
    for (const std::string& t : token_texts) {
        if (t.size() > 255) {
            result.error = "token longer than 255 bytes: " + t.substr(0, 40) + "...";
            return result;
        }
        out.push_back(static_cast<uint8_t>(t.size() ^ PSTokenMask::TOKEN_LENGTH));
        for (char c : t) out.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) ^ PSTokenMask::TOKEN_TEXT));
    }
    for (const Item& item : items) {
        if (item.kind == Item::Bracket) {
            out.push_back(static_cast<uint8_t>(item.value));
            continue;
        }
        uint32_t index = item.kind == Item::Executable ? item.value
                         : item.kind == Item::Literal  ? n + item.value
                         : item.kind == Item::Immediate ? 2 * n + item.value
                                                        : 3 * n + item.value;
        if (index < 224) {
            out.push_back(static_cast<uint8_t>(index));
        } else {
            out.push_back(static_cast<uint8_t>(224 + index / 256));
            out.push_back(static_cast<uint8_t>(index % 256));
        }
    }
    return result;
}

Compiled compile(const std::string& text, bool token_mode, const pellix::ps::IdeaKey& key) {
    Compiled plain = token_form(text, token_mode);
    if (!plain.error.empty()) return plain;
    std::vector<uint8_t> packed;
    pellix::ps::LzwLiteralEncoder encoder;
    encoder.encode(plain.bytes, packed);
    encoder.finish(packed);
    // Whole blocks of four words, taken low byte first.
    std::vector<uint16_t> words((packed.size() + 7) / 8 * 4, 0);
    for (size_t i = 0; i < packed.size(); ++i) words[i / 2] |= static_cast<uint16_t>(packed[i] << (8 * (i % 2)));
    Compiled result;
    result.bytes.resize(words.size() * 2);
    pellix::ps::IDEA_Encrypt(words.data(), result.bytes.data(), key, static_cast<int>(words.size()));
    return result;
}

}  // namespace psvmc
