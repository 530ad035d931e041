// Camera-side recording, its file downloads' openings, and the camera's clock.

#include "lumo/camera/camera_commands_run.h"

#include <algorithm>

namespace lumo {

namespace {

// Controls recording on the camera, opens downloads of recorded files and of the reference image,
// and reads or sets the clock. Plain commands go through run or runSimple under the current reply
// timeout. The three openings use exchangeOnce with their own wait and give the caller the raw
// reply bytes as well. Both exchange helpers borrow the shared reply timeout and put the previous
// value back afterwards. The cl_ methods check the channel and output pointers before calling the
// scmd_ methods.
enum : std::uint16_t {
    kGetReferImage = 130,
    kStartLocalRec = 192,
    kStopLocalRec = 193,
    kGetLocalRecStatus = 194,
    kGetLocalRecFileList = 195,
    kGetLocalRecFile = 196,
    kDelLocalRecFile = 197,
    kDelLocalRecFileAll = 198,
    kSetLocalRecInfo = 199,
    kGetLocalRecInfo = 200,
    kSetCurrentDatetime = 224,
    kGetCurrentDatetime = 225,
    kGetCfInfo = 226,
};

// Longest name accepted; a name of exactly 32 bytes fills the field and leaves no zero after it.
constexpr std::size_t kFileNameField = 32;
constexpr std::size_t kPlainRequest = kHeader + 8;  // header and 8 zero bytes

// Writes from byte 12 with no bounds check, so callers must first compare the name with
// kFileNameField. No terminator is written; the rest of the field stays as makeRequest left it.
void putFileName(std::vector<std::uint8_t>& request, std::string_view name)
{
    for (std::size_t i = 0; i < name.size(); ++i)
        request[12 + i] = static_cast<std::uint8_t>(name[i]);
}

// Copies only as much as both sides hold: a 100-byte reply into a 64-byte span gives its first 64
// bytes. A shorter reply leaves the tail of out unchanged, and the copied length is not reported.
void copyReply(const std::vector<std::uint8_t>& reply, std::span<std::uint8_t> out)
{
    std::copy_n(reply.begin(), std::min(reply.size(), out.size()), out.begin());
}

}  // namespace

// Sends the request and reads one reply itself instead of going through exchange, with waitMs as
// the reply timeout. A failure of either step is reported as kNoReply.
int CameraCommands::exchangeOnce(std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply, int waitMs)
{
    const int previous = replyTimeout();
    setReplyTimeout(waitMs);
    // Paired with LockPackSemaphore(2) below. There is no return between them, so a failed send
    // also reaches the second call and the timeout restore.
    LockPackSemaphore(1);
    int result = sendWithNewSequence(request);
    // Without a successful send there is no answer to wait for, so the receive is skipped.
    if (result == kOk)
        result = cl_rack_ack(reply);
    LockPackSemaphore(2);
    setReplyTimeout(previous);
    return result == kOk ? kOk : kNoReply;
}

// Runs the normal exchange under a temporary timeout and returns its result unchanged, where
// exchangeOnce folds failures into kNoReply.
int CameraCommands::exchangeWaiting(std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply, int waitMs)
{
    const int previous = replyTimeout();
    setReplyTimeout(waitMs);
    const int result = exchange(request, reply);
    setReplyTimeout(previous);
    return result;
}

int CameraCommands::sendFileName(std::uint16_t command, std::string_view fileName)
{
    if (fileName.size() > kFileNameField)
        return kBadArgument;
    // 12 + 32 + 8 = 52 bytes, whatever the length of the name.
    std::vector<std::uint8_t> request = makeRequest(command, true, kHeader + kFileNameField + 8);
    putFileName(request, fileName);
    return run(request, decodeWord);
}

int CameraCommands::scmd_start_local_rec()
{
    return runSimple(kStartLocalRec, true, kPlainRequest, decodeWord);
}

int CameraCommands::scmd_stop_local_rec()
{
    return runSimple(kStopLocalRec, true, kPlainRequest, decodeWord);
}

int CameraCommands::scmd_del_local_recfile_all()
{
    return runSimple(kDelLocalRecFileAll, true, kPlainRequest, decodeWord);
}

int CameraCommands::scmd_del_local_recfile(std::string_view fileName)
{
    return sendFileName(kDelLocalRecFile, fileName);
}

int CameraCommands::scmd_get_local_rec_status(std::uint16_t& word, LocalRecStatus& status, RecordTime& time)
{
    return runSimple(kGetLocalRecStatus, true, kPlainRequest,
                     [&](wire::Reply r) { return decodeGetLocalRecStatus(r, word, status, time); });
}

int CameraCommands::scmd_get_local_rec_info(LocalRecInfo& info)
{
    return runSimple(kGetLocalRecInfo, true, kPlainRequest,
                     [&](wire::Reply r) { return decodeGetLocalRecInfo(r, info); });
}

int CameraCommands::scmd_set_local_rec_info(const LocalRecInfo& info)
{
    // Only entries 1 and 3 of changeFps are translated by recordRateCode; entries 0 and 2 are sent
    // as given. A rate without a code stops the command before anything is sent.
    const auto rate1 = recordRateCode(info.changeFps[1]);
    const auto rate3 = recordRateCode(info.changeFps[3]);
    if (!rate1 || !rate3)
        return kBadSizeCode;
    std::vector<std::uint8_t> request = makeRequest(kSetLocalRecInfo, true, 224);
    wire::putU32(request, 12, info.trigger);
    wire::putU32(request, 16, info.alarmRec);
    // The timer table runs from 20 up to the rates at 200, which leaves 180 bytes for it.
    wire::putBytes(request, 20, info.timerRec);
    wire::putU16(request, 200, info.changeFps[0]);
    wire::putU16(request, 202, *rate1);
    wire::putU16(request, 204, info.changeFps[2]);
    wire::putU16(request, 206, *rate3);
    wire::putU32(request, 208, info.cfFull);
    wire::putU32(request, 212, info.timeLapse);
    return run(request, decodeWord);
}

int CameraCommands::scmd_get_current_datetime(CameraClock& clock)
{
    return runSimple(kGetCurrentDatetime, true, kPlainRequest,
                     [&](wire::Reply r) { return decodeGetCurrentDatetime(r, clock); });
}

int CameraCommands::scmd_set_current_datetime(const CameraClock& clock)
{
    std::vector<std::uint8_t> request = makeRequest(kSetCurrentDatetime, true, 44);
    request[12] = static_cast<std::uint8_t>(clock.ntp);
    // Only the low byte of setting.first is sent; the rest of the setting follows from 14.
    request[13] = static_cast<std::uint8_t>(clock.setting.first & 0xFF);
    wire::putBytes(request, 14, clock.setting.rest);
    // The 44-byte request has room for six 32-bit values here, from 20 to 43.
    for (std::size_t i = 0; i < clock.dateTime.size(); ++i)
        wire::putU32(request, 20 + 4 * i, clock.dateTime[i]);
    return run(request, decodeWord);
}

int CameraCommands::scmd_get_cf_info(CfInformation& info)
{
    return runSimple(kGetCfInfo, true, kPlainRequest, [&](wire::Reply r) { return decodeGetCfInfo(r, info); });
}

// Asks for the list and returns the status word at 6. fileCount is written only if the reply holds
// both the status and the count at 8, so it needs at least 12 bytes.
int CameraCommands::scmd_get_local_rec_file_list(std::uint16_t first, std::uint16_t second,
                                                 std::span<std::uint8_t> replyOut, std::uint32_t& fileCount)
{
    std::vector<std::uint8_t> request = makeRequest(kGetLocalRecFileList, true, 20);
    wire::putU16(request, 12, 0xEEEE);
    wire::putU16(request, 14, first);
    wire::putU16(request, 16, second);
    std::vector<std::uint8_t> reply;
    if (exchangeOnce(request, reply, kFileDownloadWaitMs) != kOk)
        return kNoReply;
    // Copied before the reply is judged, so replyOut can hold bytes even when the result is
    // kNoReply.
    copyReply(reply, replyOut);
    const wire::Reply r(reply);
    const auto result = r.u16(6);
    const auto count = r.u32(8);
    if (!result)
        return kNoReply;
    // With the count missing, status 1 becomes kNoReply, while a status of 3 is returned as 3.
    if (!count) {
        // A status that starts no transfer (a refusal) needs no count; one
        // that does promised the count.
        return *result == 1 ? static_cast<int>(kNoReply) : static_cast<int>(*result);
    }
    fileCount = *count;
    return *result;
}

// Opens the transfer of one file. kOk says only that a reply arrived: its status is not decoded
// here, so the caller has to read it from replyOut.
int CameraCommands::scmd_get_local_recfile(std::string_view fileName, std::uint16_t burstCount,
                                           std::uint16_t burstInterval, std::span<std::uint8_t> replyOut)
{
    if (fileName.size() > kFileNameField)
        return kBadArgument;
    std::vector<std::uint8_t> request = makeRequest(kGetLocalRecFile, true, 64);
    putFileName(request, fileName);
    // The name field ends at 43, so fixed values start at 44; the burst settings follow at 54 and
    // 56.
    wire::putU32(request, 44, 1);
    request[52] = 0xFF;
    request[53] = 0xFF;
    wire::putU16(request, 54, burstCount);
    wire::putU16(request, 56, burstInterval);
    std::vector<std::uint8_t> reply;
    if (exchangeOnce(request, reply, kFileDownloadWaitMs) != kOk)
        return kNoReply;
    copyReply(reply, replyOut);
    return kOk;
}

int CameraCommands::scmd_get_refer_image(std::span<std::uint8_t> replyOut)
{
    std::vector<std::uint8_t> request = makeRequest(kGetReferImage, true, 14);
    wire::putU16(request, 12, 0xDDDD);
    std::vector<std::uint8_t> reply;
    if (exchangeOnce(request, reply, kReferenceImageWaitMs) != kOk)
        return kNoReply;
    copyReply(reply, replyOut);
    // Read as signed, unlike the file list's status: 0xFFFF is returned as -1 here.
    const auto result = wire::Reply(reply).i16(6);
    return result ? static_cast<int>(*result) : static_cast<int>(kNoReply);
}

int CameraCommands::cl_start_local_rec()
{
    return isConnected() ? scmd_start_local_rec() : kNotConnected;
}

int CameraCommands::cl_stop_local_rec()
{
    return isConnected() ? scmd_stop_local_rec() : kNotConnected;
}

int CameraCommands::cl_del_local_recfile(std::string_view fileName)
{
    return isConnected() ? scmd_del_local_recfile(fileName) : kNotConnected;
}

int CameraCommands::cl_del_local_recfile_all()
{
    return isConnected() ? scmd_del_local_recfile_all() : kNotConnected;
}

// All three outputs are filled from one reply, so a single null pointer refuses the whole call.
int CameraCommands::cl_get_local_rec_status(std::uint16_t* word, LocalRecStatus* status, RecordTime* time)
{
    if (!isConnected())
        return kNotConnected;
    if (!word || !status || !time)
        return kBadArgument;
    return scmd_get_local_rec_status(*word, *status, *time);
}

int CameraCommands::cl_get_local_rec_info(LocalRecInfo* info)
{
    if (!isConnected())
        return kNotConnected;
    return info ? scmd_get_local_rec_info(*info) : kBadArgument;
}

int CameraCommands::cl_set_local_rec_info(const LocalRecInfo& info)
{
    return isConnected() ? scmd_set_local_rec_info(info) : kNotConnected;
}

int CameraCommands::cl_get_current_datetime(CameraClock* clock)
{
    if (!isConnected())
        return kNotConnected;
    return clock ? scmd_get_current_datetime(*clock) : kBadArgument;
}

int CameraCommands::cl_set_current_datetime(const CameraClock& clock)
{
    return isConnected() ? scmd_set_current_datetime(clock) : kNotConnected;
}

// A closed channel is reported ahead of a null pointer, as in the other get entries.
int CameraCommands::cl_get_cf_info(CfInformation* info)
{
    if (!isConnected())
        return kNotConnected;
    return info ? scmd_get_cf_info(*info) : kBadArgument;
}

}  // namespace lumo
