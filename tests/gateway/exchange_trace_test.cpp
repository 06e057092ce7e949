#include "gateway/exchange_trace.h"

#include <gtest/gtest.h>

namespace smsotp::gateway {
namespace {

TEST(TracedBody, SummaryStatesWhatWasLeftUnread) {
  BodyFraming sized;
  sized.length = 70000;
  EXPECT_EQ(body_summary(sized, 65536, false, true, std::nullopt),
            "Response body: 65536 bytes shown, 4464 left unread of 70000");
  EXPECT_EQ(body_summary(BodyFraming{}, 10, true, false, std::nullopt),
            "Response body: 10 bytes shown, the whole body");
  EXPECT_EQ(body_summary(BodyFraming{}, 10, false, false, std::nullopt),
            "Response body: 10 bytes shown, any rest left unread (none came in time)");
  BodyFraming hundred;
  hundred.length = 100;
  EXPECT_EQ(body_summary(hundred, 6, false, false, "1 s"),
            "Response body not complete after 1 s: 6 of 100 bytes shown");
  EXPECT_EQ(body_summary(BodyFraming{}, 6, false, false, "0.3 s"),
            "Response body not complete after 0.3 s: 6 bytes shown");
}

}  // namespace
}  // namespace smsotp::gateway
