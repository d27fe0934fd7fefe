/*
 * Builds replies by filling in status, content type and body. The redirect and the private JSON
 * reply start from the plain HTML and JSON ones and then set the headers that forbid storing.
 */
#include "standin/Reply.h"

#include <nlohmann/json.hpp>

#include "standin/SitePages.h"

namespace pellora::standin {

Reply Reply::json(int status, const nlohmann::ordered_json& value) {
  Reply reply;
  reply.status = status;
  reply.contentType = "application/json";
  // An indent of -1 writes everything on one line. The default error handler would throw where
  // this one replaces.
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

Reply Reply::redirect(std::string location) {
  // The page needs location intact, so it is built before the header takes the string over. Only
  // the page's copy is HTML-escaped; the header carries the text as given.
  Reply reply =
      html(302, SitePages::page("Redirecting", "<p><a href=\"" + SitePages::escapeHtml(location) +
                                                   "\">Continue</a></p>\n"));
  reply.headers = {{"Location", std::move(location)}, {"Cache-Control", "no-store"}};
  return reply;
}

Reply Reply::privateJson(int status, const nlohmann::ordered_json& value) {
  Reply reply = json(status, value);
  reply.headers = {{"Cache-Control", "no-store"}, {"Pragma", "no-cache"}};
  return reply;
}

}  // namespace pellora::standin
