// The camera control's network and identity methods.

#include "lumo/control/lumo_ctrl.h"

#include <cstring>

namespace lumo {

namespace {

// Set-address methods: 0 -> 0, refused -> 2, a text that is not four
// dot-separated numbers of at most 255 -> 100, other failures -> 5.
std::int16_t mapSetAddress(int result)
{
    return mapCommandResult(result, {{kOk, kStatusOk}, {kRefused, kStatusRefused}, {kBadAddressText, kStatusBadParameter}});
}

// Get-address methods: the text only on success.
template <class Get>
std::int16_t getText(std::string& out, Get&& get, std::initializer_list<ResultStatus> map)
{
    // The command writes into a local, so `out` keeps its old text if the command fails after a
    // partial write.
    std::string text;
    const int result = get(text);
    if (result == kOk)
        out = text;
    // The map is an initializer_list, which doesn't own its entries. They last until the caller's
    // full expression ends, so it must be used within this call and not stored.
    return mapCommandResult(result, map);
}

}  // namespace

std::int16_t CLumoCtrl::GetMacAddress(std::string& MacAddress)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        // Only success has an entry of its own here; even a refusal is left to how
        // mapCommandResult treats unlisted results.
        return getText(MacAddress, [&](std::string& t) { return camera.cl_get_mac_address(&t); }, {{kOk, kStatusOk}});
    });
}

std::int16_t CLumoCtrl::SetNewIPAddress(const std::string& NewIPAddress)
{
    // The text goes to the command unparsed. A malformed address shows up as kBadAddressText,
    // which mapSetAddress turns into kStatusBadParameter.
    return withCameraChannel([&](CLumoCamera& camera) { return mapSetAddress(camera.cl_set_ip_address(NewIPAddress)); });
}

std::int16_t CLumoCtrl::GetSubnetMask(std::string& SubnetMask)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        // Unlike GetMacAddress, this query lists a refusal separately, so result 1 gives
        // kStatusRefused.
        return getText(SubnetMask, [&](std::string& t) { return camera.cl_get_subnet_mask(&t); },
                       {{0, kStatusOk}, {1, kStatusRefused}});
    });
}

std::int16_t CLumoCtrl::SetSubnetMask(const std::string& SubnetMask)
{
    return withCameraChannel([&](CLumoCamera& camera) { return mapSetAddress(camera.cl_set_subnet_mask(SubnetMask)); });
}

std::int16_t CLumoCtrl::GetDefaultGateway(std::string& DefaultGateway)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        return getText(DefaultGateway, [&](std::string& t) { return camera.cl_get_default_gateway(&t); },
                       {{0, kStatusOk}, {1, kStatusRefused}});
    });
}

std::int16_t CLumoCtrl::SetDefaultGateway(const std::string& DefaultGateway)
{
    return withCameraChannel(
        [&](CLumoCamera& camera) { return mapSetAddress(camera.cl_set_default_gateway(DefaultGateway)); });
}

std::int16_t CLumoCtrl::GetCameraID(std::string& CameraID)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        return getText(CameraID, [&](std::string& t) { return camera.cl_get_camera_id(&t); }, {{kOk, kStatusOk}});
    });
}

std::int16_t CLumoCtrl::SetCameraID(const std::string& CameraID)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        // An ID isn't an address, so the map has no kBadAddressText entry as mapSetAddress does.
        return mapCommandResult(camera.cl_set_camera_id(CameraID), {{kOk, kStatusOk}, {kRefused, kStatusRefused}});
    });
}

std::int16_t CLumoCtrl::GetIPAddress(std::string& IPAddress)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        // This address query has one more listed result than the mask and gateway queries: 2 is
        // reported as kStatusCameraFailure.
        return getText(IPAddress, [&](std::string& t) { return camera.cl_get_IP_address(&t); },
                       {{0, kStatusOk}, {1, kStatusRefused}, {2, kStatusCameraFailure}});
    });
}

std::int16_t CLumoCtrl::SetDHCP(std::int16_t Enabled)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        // Enabled isn't limited to 0 and 1 here. The cast keeps its 16 bits, so -1 would go out as
        // 65535.
        return mapCommandResult(camera.cl_set_DHCP(static_cast<std::uint16_t>(Enabled)),
                                {{0, kStatusOk}, {1, kStatusRefused}, {2, kStatusCameraFailure}});
    });
}

std::int16_t CLumoCtrl::GetDHCP(std::int16_t& Enabled, std::int16_t& Status, AddressBytes& IPAddress,
                                std::int32_t& LeaseObtained, std::int32_t& LeaseExpires)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        DhcpFields fields;
        const int result = camera.cl_get_DHCP(&fields);
        // All five outputs are set together on success; on any other result the caller's values
        // stay as they were.
        if (result == 0) {
            Enabled = static_cast<std::int16_t>(fields.at6);
            Status = static_cast<std::int16_t>(fields.at8);
            // Unpacks the address from the lowest byte up: 0x04030201 gives the bytes 1, 2, 3, 4
            // in that order.
            for (std::size_t i = 0; i < IPAddress.size(); ++i)
                IPAddress[i] = static_cast<std::uint8_t>(fields.at10 >> (8 * i));
            // The lease values are handed over as plain numbers, with no conversion to a date or a
            // time zone.
            LeaseObtained = static_cast<std::int32_t>(fields.at18);
            LeaseExpires = static_cast<std::int32_t>(fields.at22);
        }
        return mapCommandResult(result, {{0, kStatusOk}, {1, kStatusRefused}, {2, kStatusCameraFailure}});
    });
}

std::int16_t CLumoCtrl::ResetCamera()
{
    return withCameraChannel([&](CLumoCamera& camera) {
        // A refusal is told apart from other failures, so a caller can see that the camera
        // declined the reset.
        return mapCommandResult(camera.cl_reset_camera(), {{0, kStatusOk}, {1, kStatusRefused}});
    });
}

}  // namespace lumo
