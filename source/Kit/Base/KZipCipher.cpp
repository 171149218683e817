/*
 * Turns a password into three running 32-bit keys and XORs bytes in place with a stream made from
 * them; both directions advance the keys by the plain byte, so calls must follow the order of the
 * data.
 */
#include "Kit/Base/KZipCipher.h"

#include <zlib.h>

namespace {
uint32_t crcByte(uint32_t crc, uint8_t byte)
{
    static const z_crc_t* table = get_crc_table();
    return table[(crc ^ byte) & 0xff] ^ (crc >> 8);
}
} // namespace

KZipCipher::KZipCipher(std::string_view password)
{
    for (char c : password)
        update(static_cast<uint8_t>(c));
}

void KZipCipher::update(uint8_t plain)
{
    keys_[0] = crcByte(keys_[0], plain);
    keys_[1] = (keys_[1] + (keys_[0] & 0xff)) * 134775813u + 1;
    keys_[2] = crcByte(keys_[2], static_cast<uint8_t>(keys_[1] >> 24));
}

void KZipCipher::decrypt(unsigned char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        bytes[i] ^= streamByte();
        update(bytes[i]);
    }
}

void KZipCipher::encrypt(unsigned char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // Kept before the XOR overwrites it, because update needs the plain byte, just as in
        // decrypt.
        uint8_t plain = bytes[i];
        bytes[i] ^= streamByte();
        update(plain);
    }
}
