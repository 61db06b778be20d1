#pragma once

// Install states of the packages the game needs, answered from the Debian
// package database through dpkg-query, with the state codes and texts the
// report uses:
//   5 DEFAULT     installed (triggers still pending included)
//   1 ADVERTISED  known, but only partly installed (unpacked, half set up)
//   2 ABSENT      removed, its configuration files left behind
//  -1 UNKNOWN     not in the database, or the database could not be asked
//  -2 INVALIDARG  not a package name (dpkg-query is then not run)

#include <chrono>
#include <string>
#include <string_view>

namespace vosk::tools {

enum class ProductState : int {
    InvalidArgument = -2,
    Unknown = -1,
    Advertised = 1,
    Absent = 2,
    Default = 5,
};

// "ADVERTISED", "ABSENT", "DEFAULT", "INVALIDARG", "UNKNOWN"; "(unknown)" for
// any other value.
std::string productStateText(int state);

// A Debian package name, optionally with ":architecture".
bool isPackageName(std::string_view name);

// The state that dpkg-query's output gives: lines "state=<status word>" as
// the query asks for them, one per installed architecture; the most
// installed one counts. Other lines (its error messages) are passed over.
ProductState productStateFromQuery(std::string_view output);

struct PackageDatabase {
    std::string program = "dpkg-query"; // looked up in PATH
    std::chrono::milliseconds timeout { 30000 };

    ProductState state(std::string_view package) const;
};

// productStateText of the package's state.
std::string getProductStateText(std::string_view package, const PackageDatabase& database = {});

} // namespace vosk::tools
