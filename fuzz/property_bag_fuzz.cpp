// Persisted-property text: any bytes parse; what was read saves and reads back
// to the same entries; every stored value converts to every type without
// undefined behaviour (range checks, NaN, infinities), and a load exchange
// over the parsed bag ends cleanly.
#include "platform/automation/property_bag.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"

using platform::automation::PropertyBag;
using platform::automation::PropertyExchange;
using platform::automation::Variant;
using platform::automation::VarType;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PropertyBag bag;
    bag.fromText(text);

    PropertyBag again;
    again.fromText(bag.toText());
    check(again.names() == bag.names());
    for (const std::string& name : bag.names()) {
        Variant a, b;
        const auto la = bag.lookup(name, a);
        const auto lb = again.lookup(name, b);
        check(la == lb);
        if (la == PropertyBag::Lookup::Found) {
            // NaN never equals itself; compare its text instead.
            check(a == b || a.toString() == b.toString());
            for (VarType t : {VarType::Empty, VarType::Bool, VarType::I2, VarType::I4, VarType::R4, VarType::R8,
                              VarType::String, VarType::Bytes}) {
                Variant out;
                (void)a.convertTo(t, out);
            }
        }
    }

    bool b = true;
    std::int16_t s = 1;
    std::int32_t i = 2;
    double d = 3;
    std::string str = "x";
    std::uint32_t version = 0;
    PropertyExchange px(bag, PropertyExchange::Mode::Load);
    px.exchangeVersion(version, 0x10000);
    for (const std::string& name : bag.names()) {
        px.exchange(name, b, false);
        px.exchange(name, s, std::int16_t{0});
        px.exchange(name, i, 0);
        px.exchange(name, d, 0.0);
        px.exchange(name, str, "");
    }
    return 0;
}
