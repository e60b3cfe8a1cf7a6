/*
 * Builds real locations by putting a root prefix in front of absolute paths. The prefix comes from
 * the environment on first use or from SetRoot, and stays in g_root. Readers take g_rootLock, so a
 * path is built from one whole prefix even while another thread replaces it.
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Platform {
namespace {

std::mutex g_rootLock;
bool g_rootKnown = false;
std::string g_root;

// "/tmp/h//" becomes "/tmp/h", so adding "/mnt" gives no double slash; "/" alone becomes empty.
std::string Normalised(std::string root)
{
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root == "/")
        root.clear();
    return root;
}

// Takes PELVAN_ROOT on first use; g_rootLock held.
void ReadRootOnce()
{
    if (!g_rootKnown) {
        const char* env = std::getenv("PELVAN_ROOT");
        g_root = Normalised(env ? env : "");
        g_rootKnown = true;
    }
}

} // namespace

std::string Root()
{
    std::lock_guard<std::mutex> guard(g_rootLock);
    ReadRootOnce();
    return g_root;
}

void SetRoot(const std::string& root)
{
    std::lock_guard<std::mutex> guard(g_rootLock);
    g_root = Normalised(root);
    // Marked known so that a later first use does not overwrite this value with the environment's.
    g_rootKnown = true;
}

std::string Path(const std::string& fixedPath)
{
    if (fixedPath.empty() || fixedPath[0] != '/')
        return fixedPath;
    return Root() + fixedPath;
}

bool PathInto(const char* fixedPath, char* out, std::size_t size)
{
    if (!out || size == 0)
        return false;
    out[0] = '\0';
    const char* path = fixedPath ? fixedPath : "";
    const std::size_t length = std::strlen(path);
    std::lock_guard<std::mutex> guard(g_rootLock);
    ReadRootOnce();
    // With root "/tmp/h", "/mnt" needs 6 + 4 + 1 = 11 bytes.
    const std::size_t prefix = path[0] == '/' ? g_root.size() : 0;
    if (prefix + length + 1 > size)
        return false;
    std::memcpy(out, g_root.data(), prefix);
    std::memcpy(out + prefix, path, length + 1);
    return true;
}

QString Path(const QString& fixedPath)
{
    return QString::fromStdString(Path(fixedPath.toStdString()));
}

QString Path(const char* fixedPath)
{
    return QString::fromStdString(Path(std::string(fixedPath ? fixedPath : "")));
}

} // namespace Platform
