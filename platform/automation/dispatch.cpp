/*
 * Builds the member and event tables of a control class and carries out late-bound calls against
 * them. The add functions refuse clashing entries, so lookups can be linear scans that stop at the
 * first match. A call by name is turned into a DISPID and joins the DISPID path, which finds the
 * member, checks the argument count, converts the arguments into a separate working vector, runs
 * the invoker, hands the outputs back and converts the result last. Errors found up to the
 * argument conversion return before the member runs; later ones leave its effects in place.
 */
#include "platform/automation/dispatch.h"

#include "platform/automation/ascii.h"
#include "platform/automation/automation_object.h"

namespace platform::automation {

const char* memberKindName(MemberKind kind)
{
    switch (kind) {
    case MemberKind::Method:
        return "method";
    case MemberKind::PropertyGet:
        return "get";
    case MemberKind::PropertyPut:
        return "put";
    }
    return "?";
}

bool DispatchTable::add(Member member)
{
    if (member.name.empty() || !member.invoke)
        return false;
    // propertyPutter() reads args[0] without a check and invoke() only compares the argument count
    // with params.size(), so this rule is what guarantees that a put has its new value.
    if (member.kind == MemberKind::PropertyPut && member.params.size() != 1)
        return false;
    const bool isProperty = member.kind != MemberKind::Method;
    for (const Member& m : members_) {
        const bool sameDispid = m.dispid == member.dispid;
        const bool sameName = ascii::equalsNoCase(m.name, member.name);
        if (!sameDispid && !sameName)
            continue;
        // A DISPID and a name belong to one member, or to the two halves of
        // one property; anything else is a table error.
        if (m.kind == member.kind || sameDispid != sameName)
            return false;
        // Reached only when DISPID and name both match and the kinds differ, which leaves a get
        // beside a put as the one legal case. With get 5 "Volume" present, put 5 "volume" is
        // accepted and method 5 "Volume" is refused here; put 6 "Volume" was already refused
        // above.
        if (!isProperty || m.kind == MemberKind::Method)
            return false;
    }
    members_.push_back(std::move(member));
    return true;
}

bool DispatchTable::addMethod(std::int32_t dispid, std::string name, std::vector<Param> params, VarType result,
                              Invoker invoke)
{
    return add(Member{dispid, std::move(name), MemberKind::Method, std::move(params), result, std::move(invoke)});
}

bool DispatchTable::addProperty(std::int32_t dispid, std::string name, VarType type, Invoker get, Invoker put)
{
    if (!get && !put)
        return false;
    // The name is copied rather than moved because the put entry below needs it too.
    if (get && !add(Member{dispid, name, MemberKind::PropertyGet, {}, type, std::move(get)}))
        return false;
    if (put && !add(Member{dispid, name, MemberKind::PropertyPut, {Param{"value", type, false}}, VarType::Empty,
                           std::move(put)}))
        return false;
    return true;
}

// The pointer goes into members_, so a later add() can invalidate it when the vector grows.
const Member* DispatchTable::find(std::int32_t dispid, MemberKind kind) const
{
    for (const Member& m : members_) {
        if (m.dispid == dispid && m.kind == kind)
            return &m;
    }
    return nullptr;
}

const Member* DispatchTable::find(std::string_view name, MemberKind kind) const
{
    for (const Member& m : members_) {
        if (m.kind == kind && ascii::equalsNoCase(m.name, name))
            return &m;
    }
    return nullptr;
}

// The first match is enough: add() lets two entries share a name only if they share the DISPID as
// well.
std::optional<std::int32_t> DispatchTable::dispidOf(std::string_view name) const
{
    for (const Member& m : members_) {
        if (ascii::equalsNoCase(m.name, name))
            return m.dispid;
    }
    return std::nullopt;
}

bool DispatchTable::hasDispid(std::int32_t dispid) const
{
    for (const Member& m : members_) {
        if (m.dispid == dispid)
            return true;
    }
    return false;
}

// Events have no kinds, so a match on either the DISPID or the name is already a clash.
bool EventTable::add(EventInfo event)
{
    if (event.name.empty())
        return false;
    for (const EventInfo& e : events_) {
        if (e.dispid == event.dispid || ascii::equalsNoCase(e.name, event.name))
            return false;
    }
    events_.push_back(std::move(event));
    return true;
}

const EventInfo* EventTable::find(std::int32_t dispid) const
{
    for (const EventInfo& e : events_) {
        if (e.dispid == dispid)
            return &e;
    }
    return nullptr;
}

const EventInfo* EventTable::find(std::string_view name) const
{
    for (const EventInfo& e : events_) {
        if (ascii::equalsNoCase(e.name, name))
            return &e;
    }
    return nullptr;
}

const char* invokeErrorText(InvokeError error)
{
    switch (error) {
    case InvokeError::None:
        return "no error";
    case InvokeError::UnknownMember:
        return "unknown member";
    case InvokeError::WrongArgumentCount:
        return "wrong number of arguments";
    case InvokeError::TypeMismatch:
        return "type mismatch";
    case InvokeError::Overflow:
        return "overflow";
    case InvokeError::GetNotSupported:
        return "property cannot be read";
    case InvokeError::PutNotSupported:
        return "property cannot be written";
    }
    return "?";
}

namespace {

// Everything but Overflow becomes TypeMismatch, ConvertError::None included, so callers must rule
// out None first.
InvokeError fromConvert(ConvertError e)
{
    return e == ConvertError::Overflow ? InvokeError::Overflow : InvokeError::TypeMismatch;
}

// If the wanted kind is absent, the other half of the property decides the error. Asking for a
// Method with a property's DISPID stays UnknownMember.
const Member* lookup(const DispatchTable& table, std::int32_t dispid, MemberKind kind, InvokeError& error)
{
    if (const Member* m = table.find(dispid, kind)) {
        error = InvokeError::None;
        return m;
    }
    error = InvokeError::UnknownMember;
    if (kind == MemberKind::PropertyGet && table.find(dispid, MemberKind::PropertyPut))
        error = InvokeError::GetNotSupported;
    else if (kind == MemberKind::PropertyPut && table.find(dispid, MemberKind::PropertyGet))
        error = InvokeError::PutNotSupported;
    return nullptr;
}

}  // namespace

InvokeError invoke(AutomationObject& object, std::int32_t dispid, MemberKind kind, std::vector<Variant>& args,
                   Variant& result, int* badArgIndex)
{
    int scratch = 0;
    int& bad = badArgIndex ? *badArgIndex : scratch;
    bad = -1;

    InvokeError error = InvokeError::None;
    const Member* member = lookup(object.dispatchTable(), dispid, kind, error);
    if (!member)
        return error;
    if (args.size() != member->params.size())
        return InvokeError::WrongArgumentCount;

    // Arguments in their declared types. Buffers are moved in so that the
    // member fills the caller's own storage.
    std::vector<Variant> work(args.size());
    // Undoes the moves of the first `count` arguments when a later one is refused, so a failed
    // call does not cost the caller its buffers. If arguments 0 and 1 are buffers and 2 does not
    // convert, giveBuffersBack(2) restores both. An argument that came in Empty stays Empty; the
    // test on args[j] relies on a moved-from variant still reporting Bytes.
    auto giveBuffersBack = [&](std::size_t count) {
        for (std::size_t j = 0; j < count; ++j) {
            if (member->params[j].type == VarType::Bytes && args[j].type() == VarType::Bytes)
                args[j] = std::move(work[j]);
        }
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Param& p = member->params[i];
        if (p.type == VarType::Empty) {
            work[i] = args[i];
        } else if (p.type == VarType::Bytes) {
            if (args[i].type() == VarType::Bytes)
                work[i] = std::move(args[i]);
            else if (args[i].isEmpty())
                work[i] = Variant::zero(VarType::Bytes);
            else {
                giveBuffersBack(i);
                bad = static_cast<int>(i);
                return InvokeError::TypeMismatch;
            }
        } else {
            // The converted value goes into work[i], so args[i] keeps the caller's type, which the
            // output loop needs for converting back.
            const ConvertError e = args[i].convertTo(p.type, work[i]);
            if (e != ConvertError::None) {
                giveBuffersBack(i);
                bad = static_cast<int>(i);
                return fromConvert(e);
            }
        }
    }

    Variant value = member->invoke(object, std::span<Variant>(work));

    // Outputs go back first, so the caller's buffers are restored whatever
    // happens to the result.
    InvokeError outError = InvokeError::None;
    // The loop goes on after a failed conversion so that later buffers and outputs still reach the
    // caller. Only the first failure is reported: if outputs 1 and 3 both fail, the index is 1,
    // and both arguments keep their old values.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Param& p = member->params[i];
        if (p.type == VarType::Bytes) {
            args[i] = std::move(work[i]);
            continue;
        }
        if (!p.out)
            continue;
        const VarType callerType = args[i].type();
        if (callerType == VarType::Empty || callerType == work[i].type()) {
            args[i] = std::move(work[i]);
            continue;
        }
        Variant converted;
        const ConvertError e = work[i].convertTo(callerType, converted);
        if (e != ConvertError::None) {
            if (outError == InvokeError::None) {
                outError = fromConvert(e);
                bad = static_cast<int>(i);
            }
            continue;
        }
        args[i] = std::move(converted);
    }
    // The member has already run at this point, but `result` is left as the caller passed it.
    if (outError != InvokeError::None)
        return outError;

    if (member->result == VarType::Empty || value.type() == member->result) {
        result = member->result == VarType::Empty ? Variant() : std::move(value);
        return InvokeError::None;
    }
    const ConvertError e = value.convertTo(member->result, result);
    if (e != ConvertError::None) {
        bad = -1;
        return fromConvert(e);
    }
    return InvokeError::None;
}

InvokeError invoke(AutomationObject& object, std::string_view name, MemberKind kind, std::vector<Variant>& args,
                   Variant& result, int* badArgIndex)
{
    // Set here as well, because an unknown name returns before the DISPID overload could reset it.
    if (badArgIndex)
        *badArgIndex = -1;
    // The kind is not checked yet, so reading a write-only property by name still ends in
    // GetNotSupported rather than UnknownMember.
    const std::optional<std::int32_t> dispid = object.dispatchTable().dispidOf(name);
    if (!dispid)
        return InvokeError::UnknownMember;
    return invoke(object, *dispid, kind, args, result, badArgIndex);
}

}  // namespace platform::automation
