#include "gateway/tls/schannel/record_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace smsotp::gateway::tls {
namespace {

// Receives `bytes` as one read.
void receive(RecordBuffer& buffer, std::string_view bytes, std::size_t room = 64) {
  const std::span<char> into = buffer.prepare(room);
  ASSERT_LE(bytes.size(), into.size());
  std::memcpy(into.data(), bytes.data(), bytes.size());
  buffer.commit(bytes.size());
}

std::string undecrypted(RecordBuffer& buffer) {
  const std::span<char> bytes = buffer.undecrypted();
  return {bytes.data(), bytes.size()};
}

// Plays in-place decryption of the first `record` bytes: "[" + plaintext + "]", leaving the
// rest as the next record's start.
void decrypt_first(RecordBuffer& buffer, std::size_t record) {
  const std::span<char> bytes = buffer.undecrypted();
  ASSERT_LE(record, bytes.size());
  buffer.decrypted(bytes.subspan(1, record - 2), bytes.size() - record);
}

std::string read_all_plain(RecordBuffer& buffer, std::size_t piece) {
  std::string out;
  while (buffer.has_plain()) {
    std::string chunk(piece, '\0');
    chunk.resize(buffer.read_plain(chunk));
    out += chunk;
  }
  return out;
}

TEST(RecordBuffer, KeepsTheNextRecordBehindADecryptedOne) {
  RecordBuffer buffer;
  receive(buffer, "[hello][wor");
  decrypt_first(buffer, 7);
  EXPECT_EQ(read_all_plain(buffer, 2), "hello");
  EXPECT_EQ(undecrypted(buffer), "[wor");

  // The rest of the second record arrives in a later read and joins its start.
  receive(buffer, "ld]");
  EXPECT_EQ(undecrypted(buffer), "[world]");
  decrypt_first(buffer, 7);
  EXPECT_FALSE(buffer.undecrypted().size());
  EXPECT_EQ(read_all_plain(buffer, 100), "world");
}

TEST(RecordBuffer, HandsOutPlaintextInThePiecesAsked) {
  for (const std::size_t piece : {1u, 3u, 5u, 64u}) {
    RecordBuffer buffer;
    receive(buffer, "[abcde]");
    decrypt_first(buffer, 7);
    std::string first(piece, '\0');
    first.resize(buffer.read_plain(first));
    EXPECT_EQ(first, std::string("abcde").substr(0, piece)) << piece;
    EXPECT_EQ(first + read_all_plain(buffer, piece), "abcde") << piece;
  }
}

TEST(RecordBuffer, AHandshakeStepConsumesAllButTheExtraBytes) {
  RecordBuffer buffer;
  receive(buffer, "hello-flightFINISHED");
  buffer.consumed_all_but(8);
  EXPECT_EQ(undecrypted(buffer), "FINISHED");
  buffer.consumed_all_but(0);
  EXPECT_EQ(undecrypted(buffer), "");
  // An extra count larger than what is there keeps everything.
  receive(buffer, "abc");
  buffer.consumed_all_but(10);
  EXPECT_EQ(undecrypted(buffer), "abc");
}

TEST(RecordBuffer, AnEmptyOrMisplacedPlaintextGivesNothingToRead) {
  RecordBuffer buffer;
  receive(buffer, "[][x]");
  decrypt_first(buffer, 2);  // an empty record
  EXPECT_FALSE(buffer.has_plain());
  EXPECT_EQ(undecrypted(buffer), "[x]");

  const std::string elsewhere = "not in the buffer";
  buffer.decrypted(elsewhere, 0);
  EXPECT_FALSE(buffer.has_plain());
  EXPECT_EQ(undecrypted(buffer), "");
}

TEST(RecordBuffer, UnusedRoomOfAReadIsNotData) {
  RecordBuffer buffer;
  receive(buffer, "[a]", 16 * 1024);
  EXPECT_EQ(undecrypted(buffer), "[a]");
  buffer.prepare(100);
  buffer.commit(0);  // a read that got nothing
  EXPECT_EQ(undecrypted(buffer), "[a]");
}

}  // namespace
}  // namespace smsotp::gateway::tls
