// KZipCipher: the standard (traditional PKWARE) zip encryption, a byte
// stream cipher keyed by a password. Debian's minizip is built without a
// working form of it, so the zip reader decrypts with this, and tools and
// tests that pack archives encrypt with it.
//
// An encrypted entry starts with a 12-byte header whose last byte, once
// decrypted, is the top byte of the entry's CRC (or of its DOS time when the
// sizes follow the data): a one-byte password check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class KZipCipher {
public:
    static constexpr size_t kHeaderSize = 12;

    KZipCipher() = default;
    explicit KZipCipher(std::string_view password);

    void decrypt(unsigned char* bytes, size_t count);
    void encrypt(unsigned char* bytes, size_t count);

private:
    uint8_t streamByte() const
    {
        uint32_t t = (keys_[2] & 0xffff) | 2;
        return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
    }
    void update(uint8_t plain);

    uint32_t keys_[3] = {305419896u, 591751049u, 878082192u};
};
