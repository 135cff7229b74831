// User accounts of the service: who may log in, and with which password.
// Passwords are kept only as salted, deliberately slow hashes (Argon2id), so
// that a copy of the database does not give them away.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelta::bll {

class Database;

// The shortest password a user may be given.
inline constexpr size_t kMinPasswordLength = 8;

// Adds an active user with the login name `user` (1 to 100 characters) in the
// groups named; answers the new user's key. Raises for a name that is taken
// (in any case) or a group that is not there.
std::string addUser(Database& db, std::string_view user, std::string_view fullName,
                    const std::vector<std::string>& groups);

// Gives the user a new password, replacing any earlier one. Raises for an
// unknown user and for a password shorter than kMinPasswordLength characters.
void setUserPassword(Database& db, std::string_view user, std::string_view password);

// Whether `user` is an active user whose password is `password`. A user
// without a password never logs in. An unknown user takes as long to refuse
// as a wrong password, so that the answer does not tell which names exist.
bool checkUserPassword(Database& db, std::string_view user, std::string_view password);

// Whether any active user has a password (a server beyond this machine
// needs one to let anybody in).
bool anyUserHasPassword(Database& db);

}  // namespace pelta::bll
