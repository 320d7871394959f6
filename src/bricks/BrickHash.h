// A 64-bit hash of bytes, for telling a brick's file and a parameter set
// apart from any other: eight bytes a step, each word mixed in by a multiply
// and a rotate, the length and a final avalanche at the end. Not
// cryptographic; it names content and catches damage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Hash64 {
public:
    void add(const void* data, size_t size);
    uint64_t value() const;

private:
    uint64_t state = 0x6A09E667F3BCC908ull;
    uint64_t length = 0;
    uint64_t pending = 0; // bytes of a word not yet complete
    uint32_t pendingBytes = 0;
    void mix(uint64_t word);
};

uint64_t hash64(const void* data, size_t size);
// 16 lower-case hex digits.
std::string hashText(uint64_t hash);
// False when text is not 16 hex digits.
bool parseHashText(const std::string& text, uint64_t& hash);
