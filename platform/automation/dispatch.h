#pragma once

// Dispatch and event tables of a control class, and the late-bound call that
// hosts use to reach a control by DISPID or by name.
//
// A DispatchTable lists every method and property of a control class: each
// entry has a DISPID, a name, a kind (method, property get, property put), a
// typed parameter list and an invoker. A read/write property has two entries
// (get and put) with the same DISPID and name; a write-only property has only
// the put entry and a read-only one only the get entry.
//
// invoke() converts the caller's in-arguments to the declared parameter types,
// calls the invoker with the converted arguments, and then writes the by-
// reference outputs (parameters flagged `out`) and every Bytes buffer back into
// the caller's variants. The invoker writes its outputs into the elements of
// `args` that are flagged out; a Bytes argument is the caller's buffer itself
// (moved in and back, never copied) that the member reads or fills in place.

#include "platform/automation/variant.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::automation {

class AutomationObject;

enum class MemberKind { Method, PropertyGet, PropertyPut };

const char* memberKindName(MemberKind kind);  // "method", "get", "put"

struct Param {
    std::string name;
    VarType type = VarType::Empty;  // Empty: any type, passed as given
    bool out = false;               // by reference: the member writes it
};

using Invoker = std::function<Variant(AutomationObject&, std::span<Variant> args)>;

struct Member {
    std::int32_t dispid = 0;
    std::string name;
    MemberKind kind = MemberKind::Method;
    std::vector<Param> params;          // a put has one: the new value
    VarType result = VarType::Empty;    // Empty: no result
    Invoker invoke;
};

// Wraps a member function-like callable of a concrete control class as an
// Invoker (the table belongs to that class, so the downcast is safe).
template <typename Control, typename F>
Invoker bindTo(F f)
{
    return [f = std::move(f)](AutomationObject& object, std::span<Variant> args) -> Variant {
        return f(static_cast<Control&>(object), args);
    };
}

// A property get of a control: `get(control)` gives the value.
template <typename Control, typename Get>
Invoker propertyGetter(Get get)
{
    return bindTo<Control>([get = std::move(get)](Control& c, std::span<Variant>) { return Variant(get(c)); });
}

// A property put of a control: `put(control, newValue)`.
template <typename Control, typename Put>
Invoker propertyPutter(Put put)
{
    return bindTo<Control>([put = std::move(put)](Control& c, std::span<Variant> args) {
        put(c, args[0]);
        return Variant();
    });
}

class DispatchTable {
public:
    // Adds a member. False (and nothing added) if the (DISPID, kind) or the
    // (name, kind) pair is already present, the name is empty, the invoker
    // is missing, or a put does not take exactly one parameter.
    bool add(Member member);

    // Conveniences: a method; a property as a get/put pair (either invoker may
    // be empty to leave that half out: an empty getter makes it write-only).
    bool addMethod(std::int32_t dispid, std::string name, std::vector<Param> params, VarType result, Invoker invoke);
    bool addProperty(std::int32_t dispid, std::string name, VarType type, Invoker get, Invoker put);

    const Member* find(std::int32_t dispid, MemberKind kind) const;
    const Member* find(std::string_view name, MemberKind kind) const;  // name compared without case
    // The DISPID of any member of that name (compared without case).
    std::optional<std::int32_t> dispidOf(std::string_view name) const;
    // True if any member (of any kind) has this DISPID.
    bool hasDispid(std::int32_t dispid) const;

    const std::vector<Member>& members() const { return members_; }

private:
    std::vector<Member> members_;
};

struct EventInfo {
    std::int32_t dispid = 0;
    std::string name;
    std::vector<Param> params;
};

class EventTable {
public:
    // False (nothing added) on a duplicate DISPID or name, or an empty name.
    bool add(EventInfo event);
    const EventInfo* find(std::int32_t dispid) const;
    const EventInfo* find(std::string_view name) const;  // compared without case
    const std::vector<EventInfo>& events() const { return events_; }

private:
    std::vector<EventInfo> events_;
};

enum class InvokeError { None, UnknownMember, WrongArgumentCount, TypeMismatch, Overflow, GetNotSupported, PutNotSupported };

const char* invokeErrorText(InvokeError error);

// Calls a member of `object` through its dispatch table.
// - UnknownMember: no member of that DISPID and kind. A property that has only
//   a put entry gives GetNotSupported when read; one with only a get entry
//   gives PutNotSupported when written.
// - WrongArgumentCount: args.size() differs from the declared parameters.
// - TypeMismatch / Overflow: an argument did not convert to its declared type
//   (before the call) or an output did not convert back to the type of the
//   caller's variant (after the call); *badArgIndex gets the argument's index
//   (0 = first argument), or -1 when the member's own result did not convert
//   to its declared result type.
// An out argument that the caller left Empty starts as the declared type's
// zero and comes back in the declared type; a typed one comes back converted
// to the caller's type. `result` gets the member's result in its declared type.
InvokeError invoke(AutomationObject& object, std::int32_t dispid, MemberKind kind, std::vector<Variant>& args,
                   Variant& result, int* badArgIndex = nullptr);
// The same, looking the member up by name (without case).
InvokeError invoke(AutomationObject& object, std::string_view name, MemberKind kind, std::vector<Variant>& args,
                   Variant& result, int* badArgIndex = nullptr);

}  // namespace platform::automation
