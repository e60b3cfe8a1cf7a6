#include "platform/Paths.h"

#include <cstdlib>
#include <mutex>

namespace Platform {
namespace {

std::mutex g_rootLock;
bool g_rootKnown = false;
std::string g_root;

std::string Normalised(std::string root)
{
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root == "/")
        root.clear();
    return root;
}

} // namespace

std::string Root()
{
    std::lock_guard<std::mutex> guard(g_rootLock);
    if (!g_rootKnown) {
        const char* env = std::getenv("PELVAN_ROOT");
        g_root = Normalised(env ? env : "");
        g_rootKnown = true;
    }
    return g_root;
}

void SetRoot(const std::string& root)
{
    std::lock_guard<std::mutex> guard(g_rootLock);
    g_root = Normalised(root);
    g_rootKnown = true;
}

std::string Path(const std::string& fixedPath)
{
    if (fixedPath.empty() || fixedPath[0] != '/')
        return fixedPath;
    return Root() + fixedPath;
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
