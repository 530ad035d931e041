// FTP and HTTP servers, the multicast mode setting and the reset.

#include "tools/camsim/commands.h"

namespace camsim {
namespace {

constexpr std::int16_t kOk = 0;
constexpr std::int16_t kBadValue = 2;

void result(Response& r, std::int16_t word) { r.writer().i16(kReplyResultOffset, word); }

}  // namespace

// Each handler reads its fields at fixed request offsets, stores them in the CameraState it is
// given and writes the reply. Settings persist there between commands, so a get command returns
// what the matching set command stored last.
void addServerCommands(CommandTable& table)
{
    // The address takes the four bytes at 16, and the setting record begins at 20, leaving 168 of
    // the 188 bytes from there on. All fields are stored without a range check.
    table.add(headerCommand(code::kFtpInit, "ftp_init", 188, [](const Request& q, CameraState& s, Response& r) {
        WireReader in = q.reader();
        s.ftpEnable = in.u16(12);
        s.ftpServerPort = in.u16(14);
        in.copy(16, s.ftpAddress);
        in.copy(20, s.ftpSetting);
        result(r, kOk);
    }));
    // The reply mirrors the request one field earlier: enable in the word
    // at 4, port at 6, address at 8, the record at 12. The result the
    // client reads lies at 22, inside the record (its bytes 10 and 11).
    {
        CommandEntry entry = headerCommand(code::kFtpGetInit, "ftp_get_init", 16,
                                           [](const Request&, CameraState& s, Response& r) {
                                               WireWriter w = r.writer();
                                               // This word is the enable flag and not a result, so
                                               // an enabled client setting shows up here as a
                                               // non-zero word on a successful reply.
                                               w.u16(4, s.ftpEnable);
                                               w.u16(6, s.ftpServerPort);
                                               w.bytes(8, s.ftpAddress);
                                               w.bytes(12, s.ftpSetting);
                                           });
        // Derived as 12 + 10. Those two record bytes were stored by ftp_init from request offsets
        // 30 and 31, since the record starts at 20 there, so the handler writes no separate
        // result.
        entry.resultOffset = 22;
        table.add(std::move(entry));
    }
    table.add(headerCommand(code::kSetFtpServerEnable, "set_ftp_server_enable", 16,
                            [](const Request& q, CameraState& s, Response& r) {
                                // Kept apart from ftpEnable, which belongs to ftp_init; changing
                                // one leaves the other alone.
                                s.ftpServerEnable = q.reader().u16(12);
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kGetFtpServerEnable, "get_ftp_server_enable", 16,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                w.u16(6, s.ftpServerEnable);
                            }));
    // Port 0 is refused with 2.
    table.add(headerCommand(code::kSetHttpPort, "set_http_port", 14, [](const Request& q, CameraState& s, Response& r) {
        const std::uint16_t port = q.reader().u16(12);
        // Tested before the store, so a refused request keeps the earlier port. The values 1 to
        // 65535 are accepted.
        if (port == 0)
            return result(r, kBadValue);
        s.httpPort = port;
        result(r, kOk);
    }));
    table.add(headerCommand(code::kSetHttpDefaultPage, "set_http_default_page", 48,
                            [](const Request& q, CameraState& s, Response& r) {
                                // The page name begins at 12 in the request but at 4 in the reply
                                // of get_http_default_page.
                                q.reader().copy(12, s.httpDefaultPage);
                                result(r, kOk);
                            }));
    // The page name at 4..35 and the result at 36: this reply has no word.
    {
        CommandEntry entry = headerCommand(code::kGetHttpDefaultPage, "get_http_default_page", 16,
                                           [](const Request&, CameraState& s, Response& r) {
                                               WireWriter w = r.writer();
                                               w.bytes(4, s.httpDefaultPage);
                                               // The 32 name bytes from 4 end at 35, so the result
                                               // directly follows them.
                                               w.i16(36, kOk);
                                           });
        // Without this the result would be looked for among the first bytes of the page name.
        entry.resultOffset = 36;
        table.add(std::move(entry));
    }
    table.add(headerCommand(code::kSetHttpGeneralSetting, "set_http_general_setting", 16,
                            [](const Request& q, CameraState& s, Response& r) {
                                const std::uint16_t item = q.reader().u16(12);
                                // The bound comes from the array itself, so the index below stays
                                // inside it; an item equal to the size is the first one refused.
                                if (item >= s.httpGeneral.size())
                                    return result(r, kBadValue);
                                s.httpGeneral[item] = q.reader().u16(14);
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kGetHttpGeneralSetting, "get_http_general_setting", 16,
                            [](const Request& q, CameraState& s, Response& r) {
                                const std::uint16_t item = q.reader().u16(12);
                                // The same bound as in the set command, so both accept the same
                                // items. A bad item gets the result word alone, with no value at
                                // 6.
                                if (item >= s.httpGeneral.size())
                                    return result(r, kBadValue);
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                w.u16(6, s.httpGeneral[item]);
                            }));
    table.add(headerCommand(code::kSetMulticastMode, "set_multicast_mode", 28,
                            [](const Request& q, CameraState& s, Response& r) {
                                WireReader in = q.reader();
                                // The mode is at 14; the word at 12 is not read.
                                s.multicastMode = in.u16(14);
                                in.copy(16, s.multicastGroup);
                                // The numbers in these two field names are not offsets in this
                                // request, where the words lie at 20 and 22.
                                s.multicastAt12 = in.u16(20);
                                s.multicastAt14 = in.u16(22);
                                s.multicastPort = in.u16(24);
                                // The only single byte field in this request; the others around it
                                // are words or the group address.
                                s.multicastTtl = in.u8(26);
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kResetCamera, "reset_camera", 12, [](const Request&, CameraState& s, Response& r) {
        // A reset is only counted. The handler restores no defaults, so settings made earlier stay
        // in force after it.
        ++s.resets;
        result(r, kOk);
    }));
}

}  // namespace camsim
