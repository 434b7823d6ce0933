#pragma once
// currentApi: the client of the sign-in in progress or of the signed-in member, for views (such
// as avatars) that reach the server outside the store. Empty until the first sign-in attempt.

#include <QString>

namespace ostrel {

class KavroApi;

[[nodiscard]] KavroApi* currentApi();

// Starts a sign-in attempt with a fresh client for baseUrl and makes it the current one. The
// previous attempt's client is deleted unless a workspace has taken it over.
KavroApi* newCurrentApi(const QString& baseUrl);

} // namespace ostrel
