#pragma once
// The host end of a page's ordered message channel. Every message carries its index; the page
// delivers them in index order, whatever order they reach it. After the command's reply the
// host closes the channel, telling the page how many messages there were.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/dispatcher.hpp"

namespace orlenta::shell {

struct ChannelPacket {
    std::uint64_t id = 0;
    std::uint64_t index = 0;              // message index, or the message count for the end
    std::optional<std::string> message;  // JSON text; nullopt marks the end
};

// The script that hands one packet to the page's shell module.
std::string channel_packet_script(const ChannelPacket& packet);

class PageChannel : public Channel {
public:
    // `deliver` is called under the channel's lock, so packets leave in index order.
    PageChannel(std::uint64_t id, std::function<void(ChannelPacket)> deliver)
        : id_(id), deliver_(std::move(deliver)) {}

    bool send(std::string json_text) override;
    void close();
    std::uint64_t id() const { return id_; }

private:
    std::mutex mutex_;
    std::uint64_t id_;
    std::uint64_t next_ = 0;
    bool closed_ = false;
    std::function<void(ChannelPacket)> deliver_;
};

}  // namespace orlenta::shell
