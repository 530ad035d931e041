// FTP and HTTP servers of the camera, its multicast mode and its reset.

#include "lumo/camera/camera_commands_run.h"

namespace lumo {

namespace {

// Configures the camera's FTP and HTTP servers and its multicast mode, and resets the camera. The
// cl_ methods refuse a closed channel, null outputs and some out-of-range values, then call the
// scmd_ methods, which build the request and decode the reply. Most requests carry the 12-byte
// header with arguments behind it. Reading the HTTP port is the exception: it uses the 4-byte
// header without a password.
enum : std::uint16_t {
    kResetCamera = 178,
    kFtpInit = 592,
    kFtpGetInit = 593,
    kSetFtpServerEnable = 594,
    kGetFtpServerEnable = 595,
    kSetMulticastMode = 624,
    kSetHttpPort = 1024,
    kGetHttpPort = 1025,
    kSetHttpDefaultPage = 1026,
    kGetHttpDefaultPage = 1027,
    kSetHttpGeneralSetting = 1028,
    kGetHttpGeneralSetting = 1029,
};

// Two limits apply to a page name: scmd_set_http_default_page accepts up to this field's 32 bytes,
// while the cl_ entry stops at kMaxPageName. A 25-byte name passes the first and fails the second.
constexpr std::size_t kPageField = 32;
constexpr std::size_t kMaxPageName = 20;

}  // namespace

int CameraCommands::scmd_ftp_init(const FtpInit& init)
{
    std::vector<std::uint8_t> request = makeRequest(kFtpInit, true, 188);
    wire::putU16(request, 12, init.enable);
    wire::putU16(request, 14, init.serverPort);
    wire::putBytes(request, 16, init.address);
    // The address takes the 4 bytes from 16; the setting block behind it has room for 188 - 20 =
    // 168 bytes.
    wire::putBytes(request, 20, init.setting);
    return run(request, decodeWord);
}

int CameraCommands::scmd_ftp_get_init(std::int16_t& word, FtpInit& init)
{
    return runSimple(kFtpGetInit, true, kHeader + 4, [&](wire::Reply r) { return decodeFtpGetInit(r, word, init); });
}

int CameraCommands::scmd_set_ftp_server_enable(std::uint16_t enable)
{
    std::vector<std::uint8_t> request = makeRequest(kSetFtpServerEnable, true, 16);
    wire::putU16(request, 12, enable);
    return run(request, decodeWord);
}

int CameraCommands::scmd_get_ftp_server_enable(std::uint16_t& enable)
{
    // Shares its decoder with scmd_get_http_general_setting.
    return runSimple(kGetFtpServerEnable, true, kHeader + 4,
                     [&](wire::Reply r) { return decodeWordAndU16At6(r, enable); });
}

int CameraCommands::scmd_set_http_port(std::uint16_t port)
{
    std::vector<std::uint8_t> request = makeRequest(kSetHttpPort, true, 14);
    wire::putU16(request, 12, port);
    return run(request, decodeSetHttpPort);
}

// The reply carries the port in the word at 4, so there is no status to pass on: the method makes
// its own, kOk when the word is present and kNoReply when the reply is too short. In the second
// case port keeps its value.
int CameraCommands::scmd_get_http_port(std::uint16_t& port)
{
    return runSimple(kGetHttpPort, false, kShortHeader, [&](wire::Reply r) {
        const auto word = r.u16(4);
        // Both returns are cast so that the lambda's deduced return type is int.
        if (!word)
            return static_cast<int>(kNoReply);
        port = *word;
        return static_cast<int>(kOk);
    });
}

int CameraCommands::scmd_set_http_default_page(std::string_view page)
{
    // Guards the byte loop below, which would otherwise write past the name field and, for longer
    // names, past the 48-byte request.
    if (page.size() > kPageField)
        return kBadArgument;
    std::vector<std::uint8_t> request = makeRequest(kSetHttpDefaultPage, true, 48);
    // Copies the name without a terminator; the rest of the field stays as makeRequest left it.
    for (std::size_t i = 0; i < page.size(); ++i)
        request[12 + i] = static_cast<std::uint8_t>(page[i]);
    return run(request, decodeWord);
}

int CameraCommands::scmd_get_http_default_page(std::string& page)
{
    return runSimple(kGetHttpDefaultPage, true, kHeader + 4,
                     [&](wire::Reply r) { return decodeGetHttpDefaultPage(r, page); });
}

int CameraCommands::scmd_set_http_general_setting(std::uint16_t item, std::uint16_t value)
{
    std::vector<std::uint8_t> request = makeRequest(kSetHttpGeneralSetting, true, 16);
    wire::putU16(request, 12, item);
    wire::putU16(request, 14, value);
    return run(request, decodeWord);
}

int CameraCommands::scmd_get_http_general_setting(std::uint16_t item, std::uint16_t& value)
{
    // Same size as the set request, but the value word at 14 is left unwritten; only the item is
    // named.
    std::vector<std::uint8_t> request = makeRequest(kGetHttpGeneralSetting, true, 16);
    wire::putU16(request, 12, item);
    return run(request, [&](wire::Reply r) { return decodeWordAndU16At6(r, value); });
}

int CameraCommands::scmd_set_multicast_mode(const MulticastMode& mode)
{
    std::vector<std::uint8_t> request = makeRequest(kSetMulticastMode, true, 28);
    // The mode starts at 14, so the word at 12 is left as makeRequest made it.
    wire::putU16(request, 14, mode.mode);
    wire::putBytes(request, 16, mode.address);
    // The numbers in the member names are not request offsets: at12, at14 and at18 go to 20, 22
    // and 26, each 8 further on.
    wire::putU16(request, 20, mode.at12);
    wire::putU16(request, 22, mode.at14);
    // The cast keeps the low 16 bits of the port.
    wire::putU16(request, 24, static_cast<std::uint16_t>(mode.port));
    request[26] = mode.at18;
    return run(request, decodeWord);
}

int CameraCommands::scmd_reset_camera()
{
    return runSimple(kResetCamera, true, kHeader, decodeWord);
}

int CameraCommands::cl_ftp_init(const FtpInit& init)
{
    return isConnected() ? scmd_ftp_init(init) : kNotConnected;
}

// Both outputs come from one reply, so both pointers are required before anything is sent.
int CameraCommands::cl_ftp_get_init(std::int16_t* word, FtpInit* init)
{
    if (!isConnected())
        return kNotConnected;
    if (!word || !init)
        return kBadArgument;
    return scmd_ftp_get_init(*word, *init);
}

int CameraCommands::cl_set_ftp_server_enable(std::uint16_t enable)
{
    return isConnected() ? scmd_set_ftp_server_enable(enable) : kNotConnected;
}

int CameraCommands::cl_get_ftp_server_enable(std::uint16_t* enable)
{
    if (!isConnected())
        return kNotConnected;
    return enable ? scmd_get_ftp_server_enable(*enable) : kBadArgument;
}

int CameraCommands::cl_set_http_port(std::uint16_t port)
{
    if (!isConnected())
        return kNotConnected;
    // Port 0 is refused only here; scmd_set_http_port sends whatever it is given.
    return port == 0 ? static_cast<int>(kBadArgument) : scmd_set_http_port(port);
}

int CameraCommands::cl_get_http_port(std::uint16_t* port)
{
    if (!isConnected())
        return kNotConnected;
    return port ? scmd_get_http_port(*port) : kBadArgument;
}

// Accepts names of 1 to 20 bytes. An empty or longer one gives kBadSizeCode, not the kBadArgument
// that scmd_set_http_default_page uses for its own limit.
int CameraCommands::cl_set_http_default_page(std::string_view page)
{
    if (!isConnected())
        return kNotConnected;
    if (page.empty() || page.size() > kMaxPageName)
        return kBadSizeCode;
    return scmd_set_http_default_page(page);
}

int CameraCommands::cl_get_http_default_page(std::string* page)
{
    if (!isConnected())
        return kNotConnected;
    return page ? scmd_get_http_default_page(*page) : kBadArgument;
}

int CameraCommands::cl_set_http_general_setting(std::uint16_t item, std::uint16_t value)
{
    return isConnected() ? scmd_set_http_general_setting(item, value) : kNotConnected;
}

// The item is passed on unchecked; only the channel and the output pointer are tested here.
int CameraCommands::cl_get_http_general_setting(std::uint16_t item, std::uint16_t* value)
{
    if (!isConnected())
        return kNotConnected;
    return value ? scmd_get_http_general_setting(item, *value) : kBadArgument;
}

int CameraCommands::cl_set_multicast_mode(const MulticastMode& mode)
{
    return isConnected() ? scmd_set_multicast_mode(mode) : kNotConnected;
}

// Returns the word of the camera's reply, so a reset that brings no reply is reported as kNoReply.
int CameraCommands::cl_reset_camera()
{
    return isConnected() ? scmd_reset_camera() : kNotConnected;
}

}  // namespace lumo
