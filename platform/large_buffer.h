// Memory for a large buffer drawn on whole as soon as it is made, such as
// a page image (8 MB for a page at 144 dpi): a mapping of its own, aligned
// to huge pages and advised to use them where the kernel allows it. Fresh
// memory is faulted in as it is first written: one fault per 4 KB page
// made the white fill of a new page image cost four times what it costs in
// huge pages.
//
// The memory starts zeroed and goes back to the system when freed.
#pragma once

#include <cstddef>
#include <memory>

namespace pellix::platform {

class LargeBuffer {
public:
    // nullptr when the system has no memory for it.
    static std::unique_ptr<LargeBuffer> make(std::size_t size);
    ~LargeBuffer();
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    LargeBuffer(void* mapping, std::size_t mapped, unsigned char* data, std::size_t size)
        : mapping_(mapping), mapped_(mapped), data_(data), size_(size) {}
    void* mapping_;
    std::size_t mapped_;
    unsigned char* data_;
    std::size_t size_;
};

}  // namespace pellix::platform
