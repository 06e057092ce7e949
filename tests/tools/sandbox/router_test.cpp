// The pages through the shared answers, without sockets: a client that holds a page does not
// make the next client of the same page cost another, and past the budget a new page gets 503.
#include "tools/sandbox/router.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace smsotp::sandbox {
namespace {

namespace http = boost::beast::http;

Request get(const char* target) {
  Request request(http::verb::get, target, 11);
  request.set(http::field::host, "127.0.0.1:8025");
  return request;
}

TEST(SandboxRouter, PagesAreSharedWhileHeldAndRefusedPastTheBudgetUnlessSmall) {
  const Behaviour behaviour{.send_path = "/send", .port = 8025};
  MessageStore store;
  // A page that holds the first may exceed a small answer; one that holds only the second cannot.
  const auto send = std::make_shared<const Send>(Send{.text = std::string(20000, 'x')});
  store.add(send, "+15550100");
  store.add(std::make_shared<const Send>(Send{.text = "Hi"}), "+15550101");
  PendingAnswers answers(1);  // any page held spends it
  const auto now = std::chrono::system_clock::now();

  const Handled held = handle_request(get("/messages"), behaviour, store, answers, now);
  ASSERT_EQ(held.response.result_int(), 200u);
  const Handled same = handle_request(get("/messages"), behaviour, store, answers, now);
  EXPECT_EQ(same.response.result_int(), 200u);
  EXPECT_EQ(same.response.body().get(), held.response.body().get());
  EXPECT_EQ(same.response["X-Total-Count"], "2");

  for (const char* target : {"/messages?limit=5", "/"}) {
    const Handled refused = handle_request(get(target), behaviour, store, answers, now);
    EXPECT_EQ(refused.response.result_int(), 503u) << target;
    EXPECT_EQ(refused.response[http::field::retry_after], "1") << target;
    EXPECT_NE(refused.response.body()->find("waiting for their clients"), std::string::npos);
    ASSERT_EQ(refused.log.size(), 1u) << target;
    EXPECT_NE(refused.log[0].find("refused with 503: too many answers"), std::string::npos);
  }
  for (const char* target : {"/messages?after=1", "/messages?after=2"}) {
    EXPECT_EQ(handle_request(get(target), behaviour, store, answers, now).response.result_int(),
              200u)
        << target << ": small, whatever the budget";
  }
  // A new message makes a new page, which must be built.
  store.add(send, "+15550102");
  EXPECT_EQ(handle_request(get("/messages"), behaviour, store, answers, now).response.result_int(),
            503u);
}

TEST(SandboxRouter, APageNobodyHoldsLeavesTheBudgetWhole) {
  const Behaviour behaviour{.send_path = "/send", .port = 8025};
  MessageStore store;
  PendingAnswers answers(1);
  const auto now = std::chrono::system_clock::now();
  for (const char* target : {"/", "/messages", "/", "/messages?after=3"}) {
    EXPECT_EQ(handle_request(get(target), behaviour, store, answers, now).response.result_int(),
              200u)
        << target;
  }
  EXPECT_EQ(answers.held(), 0u);
}

}  // namespace
}  // namespace smsotp::sandbox
