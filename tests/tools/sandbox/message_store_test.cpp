// The store keeps the newest messages within its count and byte budget, and pages by id.
#include "tools/sandbox/message_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace smsotp::sandbox {
namespace {

std::shared_ptr<const Send> send_of(std::string text) {
  return std::make_shared<const Send>(Send{.text = std::move(text), .status = 200});
}

std::vector<std::uint64_t> ids(const std::vector<const StoredMessage*>& page) {
  std::vector<std::uint64_t> out;
  for (const auto* message : page) out.push_back(message->id);
  return out;
}

// Each size adds two messages sharing one send, so ids 1 and 2 belong to the first, 3 and 4 to the
// second. In the bytes case three texts of 1000 fill the 3000 by themselves, and with anything
// else counted the oldest pair has to go. In the last case 5000 is over the budget alone, yet both
// of its messages stay.
TEST(MessageStore, DropsTheOldestPastEitherLimitAndCountsThem) {
  const struct {
    const char* what;
    StoreLimits limits;
    std::vector<std::size_t> text_sizes;  // one send each, to two recipients
    std::vector<std::uint64_t> kept;
  } cases[] = {
      {"within both", {.max_messages = 10, .max_bytes = 1 << 20}, {10, 10}, {1, 2, 3, 4}},
      {"count", {.max_messages = 3, .max_bytes = 1 << 20}, {10, 10}, {2, 3, 4}},
      {"bytes", {.max_messages = 10, .max_bytes = 3000}, {1000, 1000, 1000}, {3, 4, 5, 6}},
      {"one send past the budget stays whole",
       {.max_messages = 10, .max_bytes = 3000},
       {10, 5000},
       {3, 4}},
  };
  for (const auto& c : cases) {
    MessageStore store(c.limits);
    for (const auto size : c.text_sizes) {
      const auto send = send_of(std::string(size, 'x'));
      store.add(send, "+15550100");
      store.add(send, "+15550101");
    }
    EXPECT_EQ(ids(store.page_after(0, 100)), c.kept) << c.what;
    // Whatever was added and is not kept must have been counted: in the count case 2 * 2 - 3 = 1.
    EXPECT_EQ(store.dropped(), 2 * c.text_sizes.size() - c.kept.size()) << c.what;
    EXPECT_LE(store.size(), c.limits.max_messages) << c.what;
  }
}

TEST(MessageStore, SharesOneSendAmongItsRecipients) {
  MessageStore store;
  const auto send = send_of(std::string(100000, 'x'));
  for (int i = 0; i < 2000; ++i) store.add(send, "+15550100");
  // A copy of the text per recipient would come to 200,000,000 bytes. One shared copy takes
  // 100,000, which leaves each of the 2000 messages less than 100 bytes on average for its own
  // share.
  EXPECT_LT(store.bytes(), 300000u);
  // Compares addresses, not contents, so an equal copy would fail. The page after 1999 starts with
  // id 2000, the last one added.
  EXPECT_EQ(store.page_after(1999, 5)[0]->send.get(), send.get());
}

TEST(MessageStore, PagesByIdAndClearsForGood) {
  MessageStore store({.max_messages = 5});
  for (int i = 0; i < 8; ++i) store.add(send_of("Hi"), "+15550100");  // keeps 4 to 8
  // `after` is exclusive and need not be a kept id: 0 starts at the oldest kept, 4, and 100,
  // beyond the newest, gives an empty page.
  const struct {
    std::uint64_t after;
    std::size_t limit;
    std::vector<std::uint64_t> ids;
  } pages[] = {
      {0, 2, {4, 5}}, {5, 2, {6, 7}}, {7, 100, {8}}, {8, 100, {}}, {100, 1, {}},
  };
  for (const auto& p : pages) EXPECT_EQ(ids(store.page_after(p.after, p.limit)), p.ids) << p.after;
  // Unlike the pages, which ascend, this list runs from the newest down.
  EXPECT_EQ(ids(store.newest(2)), (std::vector<std::uint64_t>{8, 7}));
  EXPECT_EQ(store.clear(), 5u);
  EXPECT_EQ(store.size(), 0u);
  EXPECT_EQ(store.bytes(), 0u);
  // Clearing does not restart the ids: the next is 9, not 1, so a reader that pages on from 8
  // still finds it.
  EXPECT_EQ(store.add(send_of("Hi"), "+15550100").id, 9u);
}

}  // namespace
}  // namespace smsotp::sandbox
