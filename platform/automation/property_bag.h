#pragma once

// Persisted control properties: a PropertyBag (ordered name -> typed value,
// stored as UTF-8 text) and the PropertyExchange a control's exchange function
// runs in both directions, so that one list of names, types and defaults
// serves saving and loading.
//
// Text form, one property a line, in bag order:
//
//     # comment
//     Visible:Bool=true
//     Timeout:I4=500
//     Ratio:R8=0.25
//     RemoteIPAddress:String="10.0.0.1"
//     Table:Bytes=00ff10
//
// Names are compared without case and may not contain ':', '=', '#' at the
// start, or control characters. Strings are double-quoted with the escapes
// \\ \" \n \r \t and \xHH; everything else (UTF-8 included) is written as is.
// A line that cannot be read is kept as an unreadable entry under its name
// (the text before ':' or '='), so that loading that property is an archive
// error; a line without any name is dropped.

#include "platform/automation/variant.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform::automation {

class PropertyBag {
public:
    enum class Lookup { Missing, Unreadable, Found };

    // Sets or replaces a value (keeping its position). False for a name that
    // the text form cannot hold.
    bool set(std::string_view name, Variant value);
    Lookup lookup(std::string_view name, Variant& value) const;
    bool contains(std::string_view name) const;
    bool remove(std::string_view name);
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }
    std::vector<std::string> names() const;

    std::string toText() const;
    // Replaces the content with the parsed text. Returns the number of lines
    // that could not be read (see the file comment).
    int fromText(std::string_view text);

    // The file is written as a whole (temp file and rename), private to the
    // user (0600). False with a reason in *error on failure.
    bool saveToFile(const std::filesystem::path& file, std::string* error = nullptr) const;
    // False when the file cannot be read (the bag is then empty). Unreadable
    // lines are no failure here: they count in *badLines.
    bool loadFromFile(const std::filesystem::path& file, int* badLines = nullptr, std::string* error = nullptr);

    static bool isValidName(std::string_view name);

private:
    struct Entry {
        std::string name;
        Variant value;
        bool readable = true;
        std::string rawLine;  // for unreadable entries: written back as read
    };
    Entry* findEntry(std::string_view name);
    const Entry* findEntry(std::string_view name) const;

    std::vector<Entry> entries_;
};

// One pass over a control's persisted properties. Saving writes every value
// into the bag. Loading sets each value from the bag: a missing name gives its
// default; an unreadable value (a corrupt line, or one that does not convert
// to the property's type) is an archive error: that property and every later
// one keep the values they had, and failed() turns true.
class PropertyExchange {
public:
    enum class Mode { Load, Save };

    PropertyExchange(PropertyBag& bag, Mode mode) : bag_(bag), mode_(mode) {}

    Mode mode() const { return mode_; }
    bool isLoading() const { return mode_ == Mode::Load; }
    bool failed() const { return failed_; }
    // The name at which loading stopped; empty while not failed.
    const std::string& failedName() const { return failedName_; }

    // Saving writes `current` (and sets version to it); loading reads the
    // stored version, `current` when the bag has none.
    bool exchangeVersion(std::uint32_t& version, std::uint32_t current);

    // Each returns false when the exchange has failed (now or before).
    bool exchange(std::string_view name, bool& value, bool def);
    bool exchange(std::string_view name, std::int16_t& value, std::int16_t def);
    bool exchange(std::string_view name, std::int32_t& value, std::int32_t def);
    bool exchange(std::string_view name, float& value, float def);
    bool exchange(std::string_view name, double& value, double def);
    bool exchange(std::string_view name, std::string& value, std::string_view def);

    // The bag key of the version.
    static constexpr std::string_view kVersionName = "_Version";

private:
    template <typename T>
    bool exchangeValue(std::string_view name, T& value, const T& def, VarType type);
    bool fail(std::string_view name);

    PropertyBag& bag_;
    Mode mode_;
    bool failed_ = false;
    std::string failedName_;
};

}  // namespace platform::automation
