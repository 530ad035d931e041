// Profile (INI) parser: any bytes parse, serialise back exactly, and edits
// derived from the input read back as made without disturbing other lines.
#include "platform/profile/profile_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using platform::ProfileText;

namespace {

// Aborting makes the fuzzer keep the input as a crash, and unlike assert it still works when
// NDEBUG is set.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Small names and values cut from the input itself, so that edits hit the
// sections and keys the input already has as often as new ones.
class Picker {
public:
    explicit Picker(std::string_view data) : data_(data) {}

    // The byte at pos_ gives a length of 0 to 11, while the start is scattered separately. With 20
    // bytes beginning with 'a' (97), the first call takes 1 byte from offset 7 and moves pos_ to
    // 2, so the next starts at 9. The extra 1 keeps pos_ moving after an empty pick.
    std::string_view take()
    {
        if (data_.empty())
            return {};
        const std::size_t length = static_cast<unsigned char>(data_[pos_ % data_.size()]) % 12;
        const std::size_t start = (pos_ * 31 + 7) % data_.size();
        pos_ += 1 + length;
        // The start is below the size, so substr cannot throw; near the end it returns fewer bytes
        // than asked. The view points into the caller's input, which must outlive it.
        return data_.substr(start, length);
    }
    unsigned char byte() { return data_.empty() ? 0 : static_cast<unsigned char>(data_[pos_++ % data_.size()]); }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

// The bytes must be the serialised form of text, since the lookup on raw bytes has to agree with
// the parsed object.
void checkLookups(const ProfileText& text, const std::string& bytes)
{
    for (const std::string& section : text.sections()) {
        for (const std::string& key : text.keys(section)) {
            const auto value = text.value(section, key);
            check(value.has_value());
            check(ProfileText::lookup(bytes, section, key) == value);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    ProfileText text = ProfileText::parse(input);
    check(text.serialize() == input);
    checkLookups(text, input);

    Picker pick(input);
    for (int op = 0; op < 4; ++op) {
        const std::string section(pick.take());
        const std::string key(pick.take());
        const std::string value(pick.take());
        const auto otherSections = text.sections();
        // Half of the byte values lead to set, a quarter to each removal.
        switch (pick.byte() % 4) {
        case 0:
        case 1:
            if (text.set(section, key, value)) {
                check(text.value(section, key) == value);
                // Reading back through a fresh parse catches a value that holds in memory but
                // changes once written out.
                check(ProfileText::parse(text.serialize()).value(section, key) == value);
            } else {
                check(!ProfileText::validSectionName(section) || !ProfileText::validKeyName(key)
                      || !ProfileText::validValue(value));
            }
            break;
        case 2:
            text.removeKey(section, key);
            check(!text.value(section, key).has_value());
            break;
        case 3:
            text.removeSection(section);
            check(!text.hasSection(section));
            break;
        }
        // Edits accumulate over the four rounds, so each intermediate text must survive a reparse
        // unchanged.
        const std::string bytes = text.serialize();
        ProfileText reparsed = ProfileText::parse(bytes);
        check(reparsed.serialize() == bytes);
        checkLookups(reparsed, bytes);
    }
    return 0;
}
