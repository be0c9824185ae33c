/*
 * Defines the identifier values declared in the header and the memory helpers shared across the
 * interfaces. Task memory maps directly onto malloc and free. A BSTR is one malloc block: a
 * four-byte byte count, then the characters, then a terminator. Callers get a pointer to the first
 * character, so SysFreeString and SysStringLen step back from it to reach the block start.
 */
#include "flash/control/Audio.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace flash {

const Guid CLSID_MMDeviceEnumerator = {
    0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
const Guid IID_IMMDeviceEnumerator = {
    0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
const Guid IID_IMMDevice = {
    0xD666063F, 0x1587, 0x4E43, {0x81, 0xF1, 0xB9, 0x48, 0xE8, 0x07, 0x36, 0x3F}};
const Guid IID_IMMDeviceCollection = {
    0x0BD7A1BE, 0x7A1A, 0x44DB, {0x83, 0x97, 0xCC, 0x53, 0x92, 0x38, 0x7B, 0x5E}};
const Guid IID_IMMNotificationClient = {
    0x7991EEC9, 0x7E89, 0x4D85, {0x83, 0x90, 0x6C, 0x70, 0x3C, 0xEC, 0x60, 0xC0}};
const Guid IID_IPropertyStore = {
    0x886D8EEB, 0x8CF2, 0x4446, {0x8D, 0x02, 0xCD, 0xBA, 0x1D, 0xBD, 0xCF, 0x99}};
const Guid IID_IAudioClient = {
    0x1CB9AD4C, 0xDBFA, 0x4C32, {0xB1, 0x78, 0xC2, 0xF5, 0x68, 0xA7, 0x03, 0xB2}};
const Guid IID_IAudioRenderClient = {
    0xF294ACFC, 0x3146, 0x4483, {0xA7, 0xBF, 0xAD, 0xDC, 0xA7, 0xC2, 0x60, 0xE2}};
const Guid IID_IAudioSessionControl = {
    0xF4B1A599, 0x7266, 0x4319, {0xA8, 0xCA, 0xE7, 0x0A, 0xCB, 0x11, 0xE8, 0xCD}};
const Guid IID_IAudioSessionEvents = {
    0x24918ACC, 0x64B3, 0x37C1, {0x8C, 0xA9, 0x74, 0xA6, 0x6E, 0x99, 0x57, 0xA8}};

const PropertyKey PKEY_Device_FriendlyName = {
    {0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};

bool operator==(const PropertyKey& a, const PropertyKey& b) {
    return a.fmtid == b.fmtid && a.pid == b.pid;
}

// A null value gives kPointer. Only a VT_BSTR owns memory, so only that is freed before the value
// is reset to VT_EMPTY defaults.
HRESULT PropVariantClear(PropVariant* value) {
    if (!value) return kPointer;
    if (value->vt == VT_BSTR) SysFreeString(value->bstrVal);
    *value = PropVariant{};
    return kOk;
}

void* CoTaskMemAlloc(size_t bytes) {
    return std::malloc(bytes);
}

void CoTaskMemFree(void* memory) {
    std::free(memory);
}

namespace {
// The byte length sits in the four bytes before the first character.
constexpr size_t kLengthPrefix = sizeof(uint32_t);
}  // namespace

char16_t* SysAllocString(const char16_t* text) {
    if (!text) return nullptr;
    size_t length = 0;
    while (text[length]) ++length;
    // The byte count must fit the 32-bit prefix. At most 2147483646 characters pass, which makes
    // 4294967292 bytes.
    if (length > std::numeric_limits<uint32_t>::max() / sizeof(char16_t) - 1) return nullptr;
    const uint32_t bytes = static_cast<uint32_t>(length * sizeof(char16_t));
    // Prefix, characters and a two-byte terminator. For u"ab" that is 4 + 4 + 2 = 10 bytes, with
    // the prefix holding 4.
    auto* block = static_cast<uint8_t*>(std::malloc(kLengthPrefix + bytes + sizeof(char16_t)));
    if (!block) return nullptr;
    std::memcpy(block, &bytes, kLengthPrefix);
    auto* characters = reinterpret_cast<char16_t*>(block + kLengthPrefix);
    std::memcpy(characters, text, bytes);
    characters[length] = u'\0';
    return characters;
}

void SysFreeString(char16_t* text) {
    // Frees the block start malloc returned, so only pointers from SysAllocString may be passed.
    if (text) std::free(reinterpret_cast<uint8_t*>(text) - kLengthPrefix);
}

uint32_t SysStringLen(const char16_t* text) {
    if (!text) return 0;
    uint32_t bytes;
    // memcpy reads the prefix whatever its alignment. Byte count halves to characters, so u"ab"
    // gives 4 / 2 = 2.
    std::memcpy(&bytes, reinterpret_cast<const uint8_t*>(text) - kLengthPrefix, kLengthPrefix);
    return bytes / sizeof(char16_t);
}

}  // namespace flash
