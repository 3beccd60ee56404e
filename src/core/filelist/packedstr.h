// Small owning strings for the file table, where a list of 100000 entries
// makes every byte of an entry count: std::string takes 32 bytes whatever
// it holds.
//
//   InlineStr<N>  N bytes: up to N - 2 bytes held in place (an 8.3 name
//                 always is), a longer text on the heap.
//   RareStr       one pointer: empty (the usual case) costs nothing more,
//                 a text is one heap block.
//
// Both read like a const std::string (data, c_str, size, empty, compare,
// concatenate, convert) and take std::string, C strings and byte runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>

namespace packedstr {

// The read side both kinds share, on their data() and size().
template <class D>
struct Reads {
    std::string str() const { return std::string(self().data(), self().size()); }
    operator std::string() const { return str(); }
    const char* c_str() const { return self().data(); }
    std::size_t length() const { return self().size(); }
    bool empty() const { return self().size() == 0; }
    char back() const { return self().data()[self().size() - 1]; }
    char operator[](std::size_t i) const { return self().data()[i]; }
    bool equals(const char* p, std::size_t n) const {
        return self().size() == n && std::memcmp(self().data(), p, n) == 0;
    }

    friend bool operator==(const D& a, const D& b) { return a.equals(b.data(), b.size()); }
    friend bool operator!=(const D& a, const D& b) { return !(a == b); }
    friend bool operator==(const D& a, const std::string& b) { return a.equals(b.data(), b.size()); }
    friend bool operator==(const std::string& b, const D& a) { return a == b; }
    friend bool operator!=(const D& a, const std::string& b) { return !(a == b); }
    friend bool operator!=(const std::string& b, const D& a) { return !(a == b); }
    friend bool operator==(const D& a, const char* b) { return a.equals(b, std::strlen(b)); }
    friend bool operator==(const char* b, const D& a) { return a == b; }
    friend bool operator!=(const D& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* b, const D& a) { return !(a == b); }
    friend std::string operator+(const std::string& a, const D& b) { return std::string(a).append(b.data(), b.size()); }
    friend std::string operator+(const char* a, const D& b) { return std::string(a).append(b.data(), b.size()); }
    friend std::string operator+(const D& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const D& a, const char* b) { return a.str() + b; }
    friend std::ostream& operator<<(std::ostream& os, const D& s) { return os.write(s.data(), static_cast<std::streamsize>(s.size())); }

private:
    const D& self() const { return static_cast<const D&>(*this); }
};

}  // namespace packedstr

template <std::size_t N>
class InlineStr : public packedstr::Reads<InlineStr<N>> {
    static_assert(N >= sizeof(char*) + sizeof(uint32_t) + 1 && N <= 128, "room for the heap form and its tag");
    // The last byte tells the form: the length of a text held in place, or
    // HEAP for one on the heap, whose pointer and length come first.
    static constexpr unsigned char HEAP = 0xFF;
    static constexpr std::size_t CAP = N - 2;  // bytes held in place; a NUL follows them

public:
    InlineStr() { b_[0] = 0, b_[N - 1] = 0; }
    InlineStr(const char* p, std::size_t n) : InlineStr() { assign(p, n); }
    explicit InlineStr(const std::string& s) : InlineStr(s.data(), s.size()) {}
    explicit InlineStr(const char* s) : InlineStr(s, std::strlen(s)) {}
    InlineStr(const InlineStr& o) : InlineStr(o.data(), o.size()) {}
    InlineStr(InlineStr&& o) noexcept {
        std::memcpy(b_, o.b_, N);
        o.b_[0] = 0, o.b_[N - 1] = 0;
    }
    ~InlineStr() { release(); }
    InlineStr& operator=(const InlineStr& o) { return o.data() == data() ? *this : assign(o.data(), o.size()); }
    InlineStr& operator=(InlineStr&& o) noexcept {
        if (this != &o) {
            release();
            std::memcpy(b_, o.b_, N);
            o.b_[0] = 0, o.b_[N - 1] = 0;
        }
        return *this;
    }
    InlineStr& operator=(const std::string& s) { return assign(s.data(), s.size()); }
    InlineStr& operator=(const char* s) { return assign(s, std::strlen(s)); }

    InlineStr& assign(const char* p, std::size_t n) {
        if (n <= CAP) {
            // p may point into this string's own heap block.
            char* old = heap() ? ptr() : nullptr;
            std::memmove(b_, p, n);
            b_[n] = 0;
            b_[N - 1] = static_cast<char>(n);
            delete[] old;
            return *this;
        }
        char* q = new char[n + 1];
        std::memcpy(q, p, n);
        q[n] = 0;
        release();
        uint32_t len = static_cast<uint32_t>(n);
        std::memcpy(b_, &q, sizeof q);
        std::memcpy(b_ + sizeof q, &len, sizeof len);
        b_[N - 1] = static_cast<char>(HEAP);
        return *this;
    }
    void clear() { assign("", 0); }

    const char* data() const { return heap() ? ptr() : b_; }
    std::size_t size() const {
        if (!heap()) return static_cast<unsigned char>(b_[N - 1]);
        uint32_t len;
        std::memcpy(&len, b_ + sizeof(char*), sizeof len);
        return len;
    }

private:
    bool heap() const { return static_cast<unsigned char>(b_[N - 1]) == HEAP; }
    char* ptr() const {
        char* q;
        std::memcpy(&q, b_, sizeof q);
        return q;
    }
    void release() {
        if (heap()) delete[] ptr();
        b_[0] = 0, b_[N - 1] = 0;
    }
    char b_[N];
};

class RareStr : public packedstr::Reads<RareStr> {
public:
    RareStr() = default;
    RareStr(const char* p, std::size_t n) { assign(p, n); }
    explicit RareStr(const std::string& s) : RareStr(s.data(), s.size()) {}
    explicit RareStr(const char* s) : RareStr(s, std::strlen(s)) {}
    RareStr(const RareStr& o) : RareStr(o.data(), o.size()) {}
    RareStr(RareStr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ~RareStr() { delete[] p_; }
    RareStr& operator=(const RareStr& o) { return o.data() == data() ? *this : assign(o.data(), o.size()); }
    RareStr& operator=(RareStr&& o) noexcept {
        if (this != &o) {
            delete[] p_;
            p_ = o.p_;
            o.p_ = nullptr;
        }
        return *this;
    }
    RareStr& operator=(const std::string& s) { return assign(s.data(), s.size()); }
    RareStr& operator=(const char* s) { return assign(s, std::strlen(s)); }

    // The block: the length, then the bytes and a NUL.
    RareStr& assign(const char* p, std::size_t n) {
        char* q = nullptr;
        if (n) {
            q = new char[sizeof(std::size_t) + n + 1];
            std::memcpy(q, &n, sizeof n);
            std::memcpy(q + sizeof n, p, n);
            q[sizeof n + n] = 0;
        }
        delete[] p_;
        p_ = q;
        return *this;
    }
    void clear() {
        delete[] p_;
        p_ = nullptr;
    }

    const char* data() const { return p_ ? p_ + sizeof(std::size_t) : ""; }
    std::size_t size() const {
        std::size_t n = 0;
        if (p_) std::memcpy(&n, p_, sizeof n);
        return n;
    }

private:
    char* p_ = nullptr;
};
