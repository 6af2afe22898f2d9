#pragma once
// The text a writer makes: one block of memory grown in large steps and written through a cursor,
// so that the many small pieces of a large document each cost a copy and little else, and the
// finished text is handed over without another copy.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace plist {

class TextBuffer {
public:
    struct Free {
        void operator()(char* bytes) const { std::free(bytes); }
    };
    // What was written: its bytes, from malloc (or NULL when there are none), and their number.
    struct Text {
        std::unique_ptr<char, Free> bytes;
        std::size_t length = 0;

        std::string_view view() const { return {bytes.get(), length}; }
    };

    TextBuffer() = default;
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    void clear() { used_ = 0; }

    // Room for count more characters, to be filled by the caller.
    char* room(std::size_t count) {
        if (capacity_ - used_ < count) {
            grow(count);
        }
        char* const at = bytes_.get() + used_;
        used_ += count;
        return at;
    }
    void append(std::string_view text) { std::memcpy(room(text.size()), text.data(), text.size()); }
    void append(char c) { *room(1) = c; }

    // The text written, which leaves the buffer empty.
    Text take() {
        Text text{std::move(bytes_), used_};
        capacity_ = 0;
        used_ = 0;
        return text;
    }

private:
    void grow(std::size_t count) {
        constexpr std::size_t kFirstSize = 4096;
        const std::size_t size = std::max({capacity_ * 2, used_ + count, kFirstSize});
        void* const grown = std::realloc(bytes_.get(), size);
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        (void)bytes_.release(); // realloc freed or kept it
        bytes_.reset(static_cast<char*>(grown));
        capacity_ = size;
    }

    std::unique_ptr<char, Free> bytes_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

} // namespace plist
