#include "core/Forms/CardDirectoryTree.h"

#include <algorithm>

namespace {

// A copy of the folder moved into its subfolder; false when the name does
// not lead there (a name the file system's encoding cannot give back).
bool Child(const QDir& folder, const QString& name, QDir& child)
{
    child = folder;
    child.setFilter(QDir::NoFilter);
    return child.cd(name) && child.absolutePath() != folder.absolutePath();
}

} // namespace

QStringList CCardDirectoryTree::ListFolders(const QDir& folder)
{
    // The folder's own filter and sort are not used: the listing is always
    // folders only, and ordered here by plain character codes.
    QStringList names = QDir(folder.absolutePath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                              QDir::Unsorted);
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString& n) { return n.startsWith('.'); }),
                names.end());
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    return names;
}

CCardDirectoryTree::CCardDirectoryTree(const QDir& dataFolder) : m_root(dataFolder)
{
    if (!m_root.exists())
        return;
    for (const QString& clientName : ListFolders(m_root)) {
        SClientFolder client;
        if (!Child(m_root, clientName, client.m_dir))
            continue;
        for (const QString& farmName : ListFolders(client.m_dir)) {
            SFarmFolder farm;
            if (!Child(client.m_dir, farmName, farm.m_dir))
                continue;
            for (const QString& fieldName : ListFolders(farm.m_dir)) {
                SFieldFolder field;
                if (!Child(farm.m_dir, fieldName, field.m_dir))
                    continue;
                farm.m_fields.append(field);
            }
            client.m_farms.append(farm);
        }
        m_clients.append(client);
    }
}
