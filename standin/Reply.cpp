#include "standin/Reply.h"

#include <nlohmann/json.hpp>

namespace pellora::standin {

Reply Reply::json(int status, const nlohmann::ordered_json& value) {
  Reply reply;
  reply.status = status;
  reply.contentType = "application/json";
  reply.body = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return reply;
}

Reply Reply::html(int status, std::string page) {
  Reply reply;
  reply.status = status;
  reply.contentType = "text/html; charset=utf-8";
  reply.body = std::move(page);
  return reply;
}

}  // namespace pellora::standin
