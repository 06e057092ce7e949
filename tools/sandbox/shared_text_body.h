#pragma once
// A Beast body that sends a text which many answers may share: the text is held, never copied,
// until the last answer that sends it is done.

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace smsotp::sandbox {

struct SharedTextBody {
  using value_type = std::shared_ptr<const std::string>;  // null: no body

  static std::uint64_t size(const value_type& body) { return body ? body->size() : 0; }

  class writer {
   public:
    using const_buffers_type = boost::asio::const_buffer;

    template <bool isRequest, class Fields>
    writer(const boost::beast::http::header<isRequest, Fields>&, const value_type& body)
        : body_(body) {}

    void init(boost::beast::error_code& error) { error = {}; }

    boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& error) {
      error = {};
      if (!body_ || body_->empty()) return boost::none;
      return std::pair<const_buffers_type, bool>{boost::asio::buffer(*body_), false};
    }

   private:
    const value_type& body_;
  };
};

}  // namespace smsotp::sandbox
