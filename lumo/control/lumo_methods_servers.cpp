// The camera control's FTP, HTTP and multicast-setting methods.

#include "lumo/control/lumo_ctrl.h"

namespace lumo {

namespace {

// For commands whose word 2 is the camera's own failure. Commands that can also reject a parameter
// number their words differently and need mapServerSet.
std::int16_t mapServer(int result)
{
    return mapCommandResult(result, {{0, kStatusOk}, {1, kStatusRefused}, {2, kStatusCameraFailure}});
}

// Here word 2 is a rejected parameter and the camera failure moves to 3. Using mapServer for such
// a command would report a bad parameter as a camera failure. SetFTPInit and SetMulticastMode rely
// on this table.
std::int16_t mapServerSet(int result)
{
    return mapCommandResult(result,
                            {{0, kStatusOk}, {1, kStatusRefused}, {2, kStatusBadParameter}, {3, kStatusCameraFailure}});
}

// Accepts items 0 to 3. Negative numbers are turned away here, before the cast to unsigned would
// make them large item numbers.
bool isHttpItem(std::int16_t item)
{
    return item >= 0 && item <= 3;
}

}  // namespace

// Enable flag, port, address and settings travel in one record, so changing a single one means
// passing the other three as well, for example as GetFTPInit returned them.
std::int16_t CLumoCtrl::SetFTPInit(std::int16_t Enable, std::int16_t ServerPort, const AddressBytes& IPAddress,
                                   const FtpRecord& FTPSetting)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        FtpInit init;
        init.enable = static_cast<std::uint16_t>(Enable);
        // The signed parameter carries the port's 16-bit pattern: port 40000 arrives as -25536 and
        // the cast restores it.
        init.serverPort = static_cast<std::uint16_t>(ServerPort);
        init.address = IPAddress;
        init.setting = FTPSetting;
        return mapServerSet(camera.cl_ftp_init(init));
    });
}

std::int16_t CLumoCtrl::GetFTPInit(std::int16_t& Enable, std::int16_t& ServerPort, AddressBytes& IPAddress,
                                   FtpRecord& FTPSetting)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        // The query wants a place for this word, but it is not passed on; the status comes from
        // the result alone.
        std::int16_t word = 0;
        FtpInit init;
        const int result = camera.cl_ftp_get_init(&word, &init);
        // All four outputs are written together and only on success, so a failure leaves the
        // caller's values complete and unchanged.
        if (result == 0) {
            Enable = static_cast<std::int16_t>(init.enable);
            // The reverse of the cast in SetFTPInit: a port above 32767 reaches the caller as a
            // negative number.
            ServerPort = static_cast<std::int16_t>(init.serverPort);
            IPAddress = init.address;
            FTPSetting = init.setting;
        }
        return mapServer(result);
    });
}

std::int16_t CLumoCtrl::SetFTPServerEnable(std::int16_t Status)
{
    // Status is forwarded as it is, with no check for 0 or 1 on this side.
    return withCameraChannel(
        [&](CLumoCamera& camera) { return mapServer(camera.cl_set_ftp_server_enable(static_cast<std::uint16_t>(Status))); });
}

std::int16_t CLumoCtrl::GetFTPSeverEnable(std::int16_t& Status)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        std::uint16_t enable = 0;
        const int result = camera.cl_get_ftp_server_enable(&enable);
        // Status changes only on success.
        if (result == 0)
            Status = static_cast<std::int16_t>(enable);
        return mapServer(result);
    });
}

std::int16_t CLumoCtrl::SetHTTPDefaultPage(const std::string& Filename)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        // Needs its own table for kBadSizeCode, which is reported as argument 1 out of range since
        // the file name is the only argument. The other words match those of mapServer.
        return mapCommandResult(camera.cl_set_http_default_page(Filename), {{0, kStatusOk},
                                                                            {1, kStatusRefused},
                                                                            {2, kStatusCameraFailure},
                                                                            {kBadSizeCode, kStatusArgument1OutOfRange}});
    });
}

std::int16_t CLumoCtrl::GetHTTPDefaultPage(std::string& Filename)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        // Read into a local string first, so that a failed query cannot disturb the caller's
        // Filename.
        std::string page;
        const int result = camera.cl_get_http_default_page(&page);
        if (result == 0)
            Filename = page;
        return mapServer(result);
    });
}

std::int16_t CLumoCtrl::SetHTTPGeneralSetting(std::int16_t SubCommand, std::int16_t Value)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        // This check sits inside the lambda, so it runs only once withCameraChannel has called it.
        // The register checks of GetCameraInformation, by contrast, come before the channel is
        // asked for.
        if (!isHttpItem(SubCommand))
            return kStatusArgument1OutOfRange;
        return mapServer(camera.cl_set_http_general_setting(static_cast<std::uint16_t>(SubCommand),
                                                            static_cast<std::uint16_t>(Value)));
    });
}

std::int16_t CLumoCtrl::GetHTTPGeneralSetting(std::int16_t SubCommand, std::int16_t& Value)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        // Same place and same range as in SetHTTPGeneralSetting, so both methods accept the same
        // items.
        if (!isHttpItem(SubCommand))
            return kStatusArgument1OutOfRange;
        std::uint16_t value = 0;
        const int result = camera.cl_get_http_general_setting(static_cast<std::uint16_t>(SubCommand), &value);
        // Value is written only for result 0; a refused item leaves it as the caller set it.
        if (result == 0)
            Value = static_cast<std::int16_t>(value);
        return mapServer(result);
    });
}

std::int16_t CLumoCtrl::SetHTTPPort(std::int16_t PortNo)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        // Every result but kOk becomes kStatusFailed, so a refusal is not told apart here as it is
        // by the methods that use mapServer.
        return camera.cl_set_http_port(static_cast<std::uint16_t>(PortNo)) == kOk ? kStatusOk : kStatusFailed;
    });
}

std::int16_t CLumoCtrl::GetHTTPPort(std::int16_t& PortNo)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        std::uint16_t port = 0;
        if (camera.cl_get_http_port(&port) != kOk)
            return kStatusFailed;
        // Ports above 32767 come out negative. Casting the value to an unsigned 16-bit number
        // gives the real port, and SetHTTPPort accepts the negative form as it is.
        PortNo = static_cast<std::int16_t>(port);
        return kStatusOk;
    });
}

std::int16_t CLumoCtrl::GetMulticastMode(std::int16_t& Mode, AddressBytes& MulticastIPAddress,
                                         std::int16_t& BurstCount, std::int16_t& BurstInterval,
                                         std::int16_t& MulitcastPort, std::int16_t& TTL)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        MulticastMode mode;
        const int result = camera.cl_get_multicast_mode(&mode);
        // The six outputs are filled from one record and only on success. The members at12, at14
        // and at18 hold the burst count, the burst interval and the TTL; SetMulticastMode has to
        // use the same pairing.
        if (result == 0) {
            Mode = static_cast<std::int16_t>(mode.mode);
            MulticastIPAddress = mode.address;
            BurstCount = static_cast<std::int16_t>(mode.at12);
            BurstInterval = static_cast<std::int16_t>(mode.at14);
            MulitcastPort = mode.port;
            TTL = mode.at18;
        }
        return mapServer(result);
    });
}

// Replaces the whole multicast record at once, so a caller who wants to change one value first
// reads the others with GetMulticastMode and passes them back.
std::int16_t CLumoCtrl::SetMulticastMode(std::int16_t Mode, const AddressBytes& MulticastIPAddress,
                                         std::int16_t BurstCount, std::int16_t BurstInterval,
                                         std::int16_t MulticastPort, std::int16_t TTL)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        MulticastMode mode;
        mode.mode = static_cast<std::uint16_t>(Mode);
        mode.address = MulticastIPAddress;
        mode.at12 = static_cast<std::uint16_t>(BurstCount);
        mode.at14 = static_cast<std::uint16_t>(BurstInterval);
        mode.port = MulticastPort;
        // The record has a single byte for the TTL, so only values from 0 to 255 survive the cast
        // unchanged.
        mode.at18 = static_cast<std::uint8_t>(TTL);
        // A set command can reject a parameter, hence mapServerSet, while GetMulticastMode uses
        // mapServer.
        return mapServerSet(camera.cl_set_multicast_mode(mode));
    });
}

}  // namespace lumo
