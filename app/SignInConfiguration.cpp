/*
 * Copies the application's settings into one configuration object for each sign-in component. A
 * field that is not assigned here keeps whatever its type starts it with.
 */
#include "SignInConfiguration.h"

namespace pellora {

namespace {

// Both configurations take their flow from here, so the two components share one redirect port and
// a change to the flow reaches both.
platform::CodeFlowSettings codeFlowSettings(const service::Settings& settings) {
  platform::CodeFlowSettings flow;
  flow.redirectPort = settings.signInRedirectPort;
  return flow;
}

}  // namespace

platform::FacebookSignInConfig facebookSignInConfig(const service::Settings& settings) {
  platform::FacebookSignInConfig config;
  config.appID = settings.facebookAppID;
  config.authorizeURL = settings.facebookAuthorizeURL;
  config.tokenURL = settings.facebookTokenURL;
  config.graphBaseURL = settings.facebookGraphBaseURL;
  config.flow = codeFlowSettings(settings);
  return config;
}

platform::GoogleSignInConfig googleSignInConfig(const service::Settings& settings) {
  platform::GoogleSignInConfig config;
  config.authorizeURL = settings.googleAuthorizeURL;
  config.tokenURL = settings.googleTokenURL;
  config.clientSecret = settings.googleClientSecret;
  config.userInfoBaseURL = settings.googleUserInfoBaseURL;
  config.flow = codeFlowSettings(settings);
  return config;
}

}  // namespace pellora
