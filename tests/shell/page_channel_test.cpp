/*
 * Checks that a PageChannel numbers messages without gaps when several threads send at once, ends
 * once, and that each kind of packet becomes the right script call for the page.
 */
#include <gtest/gtest.h>

#include <thread>

#include "shell/page_channel.hpp"

namespace orlenta::shell {
namespace {

TEST(PageChannel, NumbersMessagesInSendingOrderAndEndsOnce) {
    std::vector<ChannelPacket> packets;  // filled under the channel's lock
    PageChannel channel(42, [&](ChannelPacket p) { packets.push_back(std::move(p)); });
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&] {
            for (int i = 0; i < 250; ++i) EXPECT_TRUE(channel.send("{}"));
        });
    // All senders must finish before close(), or some sends would be refused and the end packet
    // would not carry 1000.
    for (auto& s : senders) s.join();
    channel.close();
    channel.close();
    EXPECT_FALSE(channel.send("{}"));

    // Four threads times 250 messages, plus one end packet; the second close() and the refused
    // send add nothing.
    ASSERT_EQ(packets.size(), 1001u);
    for (std::size_t i = 0; i < 1000; ++i) {
        EXPECT_EQ(packets[i].id, 42u);
        EXPECT_EQ(packets[i].index, i);
        EXPECT_TRUE(packets[i].message.has_value());
    }
    EXPECT_FALSE(packets.back().message.has_value());
    EXPECT_EQ(packets.back().index, 1000u);  // the count of messages sent
}

TEST(PageChannel, WritesThePageScript) {
    // The message goes in as raw JSON, not as a quoted string, and the && guard makes the script
    // do nothing while the page has no receiver.
    EXPECT_EQ(channel_packet_script({7, 3, std::string(R"({"n":1})")}),
              R"(window.__orlentaShell&&window.__orlentaShell.receive({"kind":"channel","id":7,"index":3,"message":{"n":1}}))");
    EXPECT_EQ(channel_packet_script({7, 4, std::nullopt}),
              R"(window.__orlentaShell&&window.__orlentaShell.receive({"kind":"channel-end","id":7,"count":4}))");
}

}  // namespace
}  // namespace orlenta::shell
