// The seed's sources on Windows: the choice among them against sources that fail on demand, and
// each real source in the test prefix, which holds a ProcessPrng (tests/wine) as Windows 10 and
// later do. That a prefix without it still sends is scripts/test-windows' plain-prefix run.
#include "platform/random_seed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/windows/seed_source.h"

namespace smsotp::platform::windows {
namespace {

std::vector<std::string_view> tried;

template <std::uint8_t Byte>
Result<void, std::string> fills(Seed& seed) {
  tried.push_back("fills");
  seed.fill(Byte);
  return {};
}

Result<void, std::string> missing(Seed&) {
  tried.push_back("missing");
  return failure(std::string("cannot load it"));
}

Result<void, std::string> broken(Seed&) {
  tried.push_back("broken");
  return failure(std::string("it failed"));
}

TEST(SeedFromFirst, TheFirstSourceThatFillsGivesTheSeedAndItsName) {
  const struct {
    std::vector<SeedSource> sources;
    std::optional<std::uint8_t> byte;  // none: no source can fill it
    std::string_view source;
    std::vector<std::string_view> tried;
  } cases[] = {
      {{{"first", fills<1>}, {"second", fills<2>}}, 1, "first", {"fills"}},
      {{{"first", missing}, {"second", fills<2>}}, 2, "second", {"missing", "fills"}},
      {{{"first", missing}, {"second", broken}, {"third", fills<3>}},
       3,
       "third",
       {"missing", "broken", "fills"}},
      {{{"first", missing}, {"second", broken}}, std::nullopt, "", {"missing", "broken"}},
  };
  for (const auto& c : cases) {
    tried.clear();
    const auto seed = seed_from_first(c.sources);
    EXPECT_EQ(tried, c.tried) << c.source;
    if (!c.byte) {
      ASSERT_FALSE(seed);
      EXPECT_EQ(seed.error(),
                "no system random source can seed the generator: cannot load it; it failed");
      continue;
    }
    ASSERT_TRUE(seed) << seed.error();
    EXPECT_EQ(seed->source, c.source);
    EXPECT_TRUE(std::ranges::all_of(seed->bytes, [&](auto b) { return b == *c.byte; })) << c.source;
  }
}

TEST(SystemSeedSources, ProcessPrngFirstThenBCryptGenRandomAndEachFillsTheSeed) {
  std::vector<std::string_view> names;
  for (const SeedSource& source : system_seed_sources()) {
    names.push_back(source.name);
    Seed first{};
    Seed second{};
    for (Seed* seed : {&first, &second}) {
      const auto filled = source.fill(*seed);
      ASSERT_TRUE(filled) << source.name << ": " << filled.error();
    }
    EXPECT_NE(first, second) << source.name;
    EXPECT_NE(first, Seed{}) << source.name;
  }
  EXPECT_EQ(names, (std::vector<std::string_view>{"ProcessPrng", "BCryptGenRandom"}));
}

TEST(RandomSeed, ComesFromProcessPrngWhereItExists) {
  const auto first = random_seed().value();
  const auto second = random_seed().value();
  EXPECT_EQ(first.source, "ProcessPrng");
  EXPECT_NE(first.bytes, second.bytes);
}

}  // namespace
}  // namespace smsotp::platform::windows
