/*
 * Numbers a channel's messages and writes each packet as a script call. send and close share one
 * lock, counter and closed flag, so the end packet comes last.
 */
#include "shell/page_channel.hpp"

namespace orlenta::shell {

std::string channel_packet_script(const ChannelPacket& packet) {
    std::string script = "window.__orlentaShell&&window.__orlentaShell.receive({\"kind\":\"";
    script += packet.message ? "channel" : "channel-end";
    script += "\",\"id\":" + std::to_string(packet.id);
    if (packet.message) {
        // The message goes in unquoted, so it must already be valid JSON.
        script += ",\"index\":" + std::to_string(packet.index) + ",\"message\":" + *packet.message;
    } else {
        script += ",\"count\":" + std::to_string(packet.index);
    }
    script += "})";
    return script;
}

bool PageChannel::send(std::string json_text) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    deliver_(ChannelPacket{id_, next_++, std::move(json_text)});
    return true;
}

void PageChannel::close() {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    // After messages 0, 1 and 2, next_ is 3: the count.
    deliver_(ChannelPacket{id_, next_, std::nullopt});
}

}  // namespace orlenta::shell
