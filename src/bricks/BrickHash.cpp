/*
 * Hashes a run of bytes that may arrive in pieces: add gathers them into eight-byte words, mix
 * folds each full word into the state, and value finishes on a copy, so a hash can be read midway
 * and added to further. hash64 does this in one call, and hashText and parseHashText carry the
 * result through text and back.
 */
#include "bricks/BrickHash.h"

#include <cstdio>
#include <cstring>

void Hash64::mix(uint64_t word) {
    state ^= word * 0x9E3779B97F4A7C15ull;
    state = (state << 31 | state >> 33) * 0xC2B2AE3D27D4EB4Full;
}

void Hash64::add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    length += size;
    // Bytes left by an earlier call are completed first: after an add of 3 bytes, the next call's
    // first 5 fill the word. So the hash does not depend on how the input was split.
    while (size > 0 && pendingBytes != 0) {
        pending |= uint64_t{*bytes++} << (8 * pendingBytes);
        --size;
        if (++pendingBytes == 8) {
            mix(pending);
            pending = 0;
            pendingBytes = 0;
        }
    }
    for (; size >= 8; size -= 8, bytes += 8) {
        uint64_t word;
        std::memcpy(&word, bytes, sizeof word); // little-endian machines only, as the files are
        mix(word);
    }
    for (; size > 0; --size) {
        pending |= uint64_t{*bytes++} << (8 * pendingBytes++);
    }
}

uint64_t Hash64::value() const {
    uint64_t h = state;
    h ^= (pending + pendingBytes) * 0x165667B19E3779F9ull;
    h ^= length * 0xD6E8FEB86659FD93ull;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

uint64_t hash64(const void* data, size_t size) {
    Hash64 hash;
    hash.add(data, size);
    return hash.value();
}

std::string hashText(uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

bool parseHashText(const std::string& text, uint64_t& hash) {
    if (text.size() != 16) {
        return false;
    }
    // On a bad digit hash is left partly filled, so it has meaning only after true.
    hash = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) {
            return false;
        }
        hash = hash << 4 | static_cast<uint64_t>(digit);
    }
    return true;
}
