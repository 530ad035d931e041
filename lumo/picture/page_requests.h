#pragma once
// The requests that follow a page transfer on the command channel, shared by
// the live picture's frames and the block downloads of camera-side files:
// asking again for a page that did not come (240), the loop that asks for
// every missing page in turn, and letting the camera release the transfer
// (254). Each transfer names itself by an id: a frame id, or the fixed id
// of a block download.

#include "lumo/camera/camera_commands.h"
#include "lumo/picture/page_assembly.h"

#include <cstdint>
#include <vector>

namespace lumo {

class PageRequester {
public:
    // lastSequence receives the sequence number of every request sent here.
    PageRequester(CameraCommands& channel, std::uint16_t& lastSequence) : channel_(channel), last_(lastSequence) {}

    // Asks for one page again (the caller holds the command lock). 0 when
    // the camera sends it (the page may be the answer itself, in reply),
    // -20 when the camera no longer has it, -2 refused, -1 no answer.
    int scmd_resend_page(std::uint16_t transferId, std::uint16_t page, std::vector<std::uint8_t>& reply);
    // Lets the camera release the transfer (takes the lock itself): 0, -2
    // refused, -1 no usable answer.
    int scmd_block_data(std::uint16_t transferId, std::vector<std::uint8_t>& reply);

    enum class Resend {
        Done,  // every page is in (a kept-aside last page placed)
        Drop,  // the pages cannot make this transfer: give it up
        End,   // asking failed; endCode says why
    };
    // Asks for each missing page of `pages` in ascending order: after an
    // unanswered request again while the channel's resend window lasts,
    // for one page at most five windows; another page that comes instead is
    // never stored in the place of the page asked for.
    Resend resendMissing(PageAssembler& pages, std::uint16_t transferId, std::vector<std::uint8_t>& packet,
                         int& endCode);

private:
    CameraCommands& channel_;
    std::uint16_t& last_;
};

}  // namespace lumo
