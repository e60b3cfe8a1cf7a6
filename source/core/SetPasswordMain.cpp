// set-password: installs the administration or master password of a display.
//
//   set-password admin|master      (the password is read from standard input)
//
// The password is read from standard input, never from the command line
// (where other users could read it), and only its salted hash is written, to
// the "Password" group file below PELVAN_ROOT. Run it while the display is
// stopped: a running display would write its own copy of the group back when
// it stops.

#include "core/ConfigGroups/ConfigGroups.h"
#include "utilities/Configuration.h"
#include "utilities/PasswordHash.h"
#include "platform/Paths.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: set-password admin|master   (the password is read from standard input)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return Usage();
    const char* leaf = nullptr;
    if (std::strcmp(argv[1], "admin") == 0)
        leaf = "Admin";
    else if (std::strcmp(argv[1], "master") == 0)
        leaf = "Master";
    else
        return Usage();

    std::string password;
    if (!std::getline(std::cin, password))
        password.clear();
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (password.empty()) {
        std::fprintf(stderr, "set-password: an empty password is not accepted\n");
        return 1;
    }

    const int row = FindConfigGroupRow("Password");
    if (row < 0) {
        std::fprintf(stderr, "set-password: no Password group in this build\n");
        return 1;
    }
    const std::string path = Platform::Path(std::string(kConfigGroups[row].file));
    std::unique_ptr<ConfigItem> group;
    switch (ConfigItem::loadFile(path, group)) {
    case ConfigLoadResult::Loaded:
        break;
    case ConfigLoadResult::Missing:
        group = std::make_unique<ConfigItem>("Password");
        break;
    case ConfigLoadResult::Invalid:
        std::fprintf(stderr, "set-password: %s is damaged; move it aside first\n", path.c_str());
        return 1;
    }
    group->setName("Password");
    group->setString(leaf, PasswordHash::Hash(QString::fromUtf8(password.c_str())));
    password.assign(password.size(), '\0');

    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (!group->save(path)) {
        std::fprintf(stderr, "set-password: could not write %s\n", path.c_str());
        return 1;
    }
    std::printf("Password.%s set in %s\n", leaf, path.c_str());
    return 0;
}
