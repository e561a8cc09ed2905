#include "writers/pdf_object_packing.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <string_view>
#include <vector>

#include "platform/durable_write.h"
#include "platform/failure_cause.h"

namespace {

// Objects an object stream holds: readers look one up by a scan of its
// header, so a few hundred keep that cheap.
constexpr int OBJECTS_PER_STREAM = 200;
// Line ends as the writer makes them: CR LF, and a bare LF before
// endstream that the stream's length leaves out.
const std::string STREAM_END = "\nendstream\r\nendobj\r\n";

struct Object {
    int number = 0;
    size_t start = 0, end = 0;  // "N 0 obj" .. after "endobj\n"
};

bool fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

bool read_file(const std::string& path, std::string* data) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    data->resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(data->data(), size));
}

bool deflate_text(const std::string& plain, std::string* packed) {
    uLongf size = compressBound(plain.size());
    packed->resize(size);
    if (compress2(reinterpret_cast<Bytef*>(packed->data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
                  plain.size(), Z_BEST_COMPRESSION) != Z_OK)
        return false;
    packed->resize(size);
    return true;
}

// The value of /Key in the trailer dictionary, up to the next key or its end.
std::string trailer_value(const std::string& trailer, const char* key) {
    const size_t at = trailer.find(key);
    if (at == std::string::npos) return "";
    size_t from = at + std::strlen(key);
    size_t to = trailer.find_first_of("/>", from);
    std::string value = trailer.substr(from, to == std::string::npos ? std::string::npos : to - from);
    value.erase(0, value.find_first_not_of(" \r\n"));
    value.erase(value.find_last_not_of(" \r\n") + 1);
    return value;
}

// The objects the cross-reference table lists, in file order, and the
// trailer; false when the file does not end in this writer's plain form.
bool index_file(const std::string& data, std::vector<Object>* objects, std::string* trailer, std::string* why) {
    const size_t startxref = data.rfind("startxref");
    if (startxref == std::string::npos) return fail(why, "no startxref");
    const size_t xref = std::strtoul(data.c_str() + startxref + 9, nullptr, 10);
    if (xref >= data.size() || data.compare(xref, 4, "xref") != 0) return fail(why, "no cross-reference table");
    const size_t trailer_at = data.find("trailer", xref);
    if (trailer_at == std::string::npos) return fail(why, "no trailer");
    *trailer = data.substr(trailer_at, startxref - trailer_at);
    if (trailer->find("/Encrypt") != std::string::npos) return fail(why, "encrypted");

    const char* p = data.c_str() + xref + 4;
    char* end = nullptr;
    if (std::strtol(p, &end, 10) != 0) return fail(why, "a table that does not start at object 0");
    const long count = std::strtol(end, &end, 10);
    const char* entry = end;
    while (*entry == '\r' || *entry == '\n' || *entry == ' ') ++entry;
    if (count <= 0 || entry + count * 20 > data.c_str() + trailer_at) return fail(why, "a short table");
    for (long n = 0; n < count; ++n, entry += 20) {
        if (entry[17] != 'n') continue;
        Object object;
        object.number = static_cast<int>(n);
        object.start = std::strtoul(entry, nullptr, 10);
        objects->push_back(object);
    }
    std::sort(objects->begin(), objects->end(), [](const Object& a, const Object& b) { return a.start < b.start; });
    for (size_t i = 0; i < objects->size(); ++i) {
        Object& object = (*objects)[i];
        object.end = i + 1 < objects->size() ? (*objects)[i + 1].start : xref;
        const std::string head = std::to_string(object.number) + " 0 obj";
        if (object.start >= object.end || data.compare(object.start, head.size(), head) != 0)
            return fail(why, "object " + std::to_string(object.number) + " is not where the table says");
    }
    return true;
}

// The body of a non-stream object (between "N 0 obj" and "endobj"), or
// false for a stream object. The body is a view into data: a long
// document's objects are not copied one by one.
bool plain_body(const std::string& data, const Object& object, std::string_view* body) {
    std::string_view text(data.data() + object.start, object.end - object.start);
    const size_t endobj = text.rfind("endobj");
    if (endobj == std::string_view::npos) return false;
    text = text.substr(0, endobj);
    const size_t last = text.find_last_not_of(" \r\n");
    if (last != std::string_view::npos && last >= 8 && text.compare(last - 8, 9, "endstream") == 0) return false;
    const size_t head = text.find("obj") + 3;
    *body = text.substr(head);
    return true;
}

// The packed file as it is written: the pieces are handed to the file a
// block at a time, so that the whole packed file is never held at once
// beside the plain one.
class PackedOutput {
public:
    explicit PackedOutput(pellix::platform::DurableFile& file) : file_(file) {}
    size_t position() const { return written_ + pending_.size(); }
    void put(std::string_view bytes) {
        pending_.append(bytes);
        if (pending_.size() >= BLOCK) flush();
    }
    // false (errno set) once a write failed.
    bool flush() {
        if (!failed_ && !pending_.empty()) {
            failed_ = !file_.Write(pending_.data(), pending_.size());
            written_ += pending_.size();
            pending_.clear();
        }
        return !failed_;
    }

private:
    static constexpr size_t BLOCK = 64 * 1024;
    pellix::platform::DurableFile& file_;
    std::string pending_;
    size_t written_ = 0;
    bool failed_ = false;
};

// Writes object stream `number` holding members; false when the
// compressor fails.
bool put_object_stream(PackedOutput& out, int number, const std::pair<int, std::string_view>* members, size_t count,
                       std::map<int, std::pair<int, int>>* packed_at) {
    std::string header, bodies;
    for (size_t i = 0; i < count; ++i) {
        header += std::to_string(members[i].first) + " " + std::to_string(bodies.size()) + " ";
        bodies.append(members[i].second);
        bodies += '\n';
        (*packed_at)[members[i].first] = {number, static_cast<int>(i)};
    }
    header.back() = '\n';
    std::string packed;
    if (!deflate_text(header + bodies, &packed)) return false;
    out.put(std::to_string(number) + " 0 obj\r\n<<\r\n/Type /ObjStm\r\n/N " + std::to_string(count) + "\r\n/First " +
            std::to_string(header.size()) + "\r\n/Filter /FlateDecode\r\n/Length " + std::to_string(packed.size()) +
            "\r\n>>\r\nstream\r\n");
    out.put(packed);
    out.put(STREAM_END);
    return true;
}

void put_big_endian(std::string* out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out->push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

}  // namespace

bool PDF_PackObjects(const std::string& path, std::string* why) {
    std::string data;
    if (!read_file(path, &data)) return fail(why, "cannot read " + path);
    std::vector<Object> objects;
    std::string trailer;
    if (data.compare(0, 8, "%PDF-1.4") != 0) return fail(why, "not a PDF 1.4 file of this writer");
    if (!index_file(data, &objects, &trailer, why)) return false;
    const std::string root = trailer_value(trailer, "/Root"), info = trailer_value(trailer, "/Info");
    const int size = std::atoi(trailer_value(trailer, "/Size").c_str());
    if (root.empty() || size <= 0) return fail(why, "a trailer without /Root or /Size");

    std::vector<std::pair<int, std::string_view>> plain;
    for (const Object& object : objects) {
        std::string_view body;
        if (plain_body(data, object, &body)) plain.emplace_back(object.number, body);
    }
    // Written beside the file and put in its place whole, so that a failure
    // leaves the complete file of before.
    std::string failure;
    const auto write = [&](pellix::platform::DurableFile& file) {
        PackedOutput out(file);
        // The header as it was, one version later; then the stream objects.
        std::string header = data.substr(0, objects.empty() ? data.size() : objects.front().start);
        header.replace(5, 3, "1.5");
        out.put(header);
        std::map<int, size_t> offsets;
        size_t next_plain = 0;
        for (const Object& object : objects) {
            if (next_plain < plain.size() && plain[next_plain].first == object.number) {
                ++next_plain;
                continue;
            }
            offsets[object.number] = out.position();
            out.put(std::string_view(data).substr(object.start, object.end - object.start));
        }
        std::map<int, std::pair<int, int>> packed_at;
        int next = size;
        for (size_t first = 0; first < plain.size(); first += OBJECTS_PER_STREAM) {
            const size_t count = std::min(plain.size() - first, static_cast<size_t>(OBJECTS_PER_STREAM));
            offsets[next] = out.position();
            if (!put_object_stream(out, next, plain.data() + first, count, &packed_at)) {
                failure = "the compressor failed";
                errno = EINVAL;
                return false;
            }
            ++next;
        }

        // The cross-reference stream: type, offset or object stream, index.
        const int xref_number = next++;
        const size_t xref_offset = out.position();
        offsets[xref_number] = xref_offset;
        std::string rows;
        for (int n = 0; n < next; ++n) {
            if (auto packed = packed_at.find(n); packed != packed_at.end()) {
                put_big_endian(&rows, 2, 1);
                put_big_endian(&rows, packed->second.first, 4);
                put_big_endian(&rows, packed->second.second, 2);
            } else if (auto at = offsets.find(n); at != offsets.end()) {
                put_big_endian(&rows, 1, 1);
                put_big_endian(&rows, at->second, 4);
                put_big_endian(&rows, 0, 2);
            } else {
                put_big_endian(&rows, 0, 1);
                put_big_endian(&rows, 0, 4);
                put_big_endian(&rows, n == 0 ? 65535 : 0, 2);
            }
        }
        std::string packed_rows;
        if (!deflate_text(rows, &packed_rows)) {
            failure = "the compressor failed";
            errno = EINVAL;
            return false;
        }
        out.put(std::to_string(xref_number) + " 0 obj\r\n<<\r\n/Type /XRef\r\n/Size " + std::to_string(next) +
                "\r\n/W [1 4 2]\r\n/Root " + root + (info.empty() ? "" : "\r\n/Info " + info) +
                "\r\n/Filter /FlateDecode\r\n/Length " + std::to_string(packed_rows.size()) + "\r\n>>\r\nstream\r\n");
        out.put(packed_rows);
        out.put(STREAM_END + "startxref\r\n" + std::to_string(xref_offset) + "\r\n%%EOF\r\n");
        if (out.position() > 0xFFFFFFFFu) {
            failure = "larger than four offsets' bytes reach";
            errno = EFBIG;
            return false;
        }
        return out.flush();
    };
    // The packed file replaces the plain one whole (a failed packing
    // leaves the plain file), unsynced as the writer wrote it: every
    // export writes into its staging folder, which syncs the finished file
    // once before it takes the output's name.
    if (!pellix::platform::durable_write_pieces(path, pellix::platform::target_file_mode(path), ".packing-", write,
                                                pellix::platform::DurableFile::Sync::kByCaller))
        return fail(why, !failure.empty() ? failure : "cannot replace " + path + ": " + pellix::platform::failure_cause(errno));
    return true;
}
