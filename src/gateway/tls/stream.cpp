#include "gateway/tls/stream.h"

#include "gateway/tls/backend.h"

namespace smsotp::gateway::tls {

Stream::Stream(std::unique_ptr<StreamHooks> hooks) : hooks_(std::move(hooks)) {}
Stream::Stream(Stream&& other) noexcept = default;
Stream& Stream::operator=(Stream&& other) noexcept = default;
Stream::~Stream() = default;

Stream::executor_type Stream::get_executor() {
  return hooks_->executor();
}

Stream::lowest_layer_type& Stream::lowest_layer() {
  return hooks_->lowest_layer();
}

void Stream::start_read(boost::asio::mutable_buffer into, TransferHandler handler) {
  hooks_->read(into, std::move(handler));
}

void Stream::start_write(boost::asio::const_buffer from, TransferHandler handler) {
  hooks_->write(from, std::move(handler));
}

}  // namespace smsotp::gateway::tls
