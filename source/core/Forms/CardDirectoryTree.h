#ifndef CORE_FORMS_CARDDIRECTORYTREE_H
#define CORE_FORMS_CARDDIRECTORYTREE_H

// A snapshot of the client, farm and field folders below one data folder
// (the card's or the internal backup's), taken when the tree is built and
// never refreshed: to see a changed card, build a new tree. Each level lists
// its subfolders by name, capitals first (plain character order). Names that
// begin with a dot, plain files and symbolic links are left out, so a walk of
// the tree never leaves the data folder. Indexes are not checked: they must
// lie below the matching count. GUI thread.

#include <QDir>
#include <QString>
#include <QVector>

struct SFieldFolder
{
    QDir m_dir;
    QString GetName() const { return m_dir.dirName(); }
    QDir GetDir() const { return m_dir; }
};

struct SFarmFolder
{
    QDir m_dir;
    QVector<SFieldFolder> m_fields;
    QString GetName() const { return m_dir.dirName(); }
    QDir GetDir() const { return m_dir; }
};

struct SClientFolder
{
    QDir m_dir;
    QVector<SFarmFolder> m_farms;
    QString GetName() const { return m_dir.dirName(); }
    QDir GetDir() const { return m_dir; }
};

class CCardDirectoryTree
{
public:
    explicit CCardDirectoryTree(const QDir& dataFolder);
    virtual ~CCardDirectoryTree() = default;

    int GetClientCount() const { return m_clients.size(); }
    const SClientFolder& GetClient(int client) const { return m_clients[client]; }
    int GetFarmCount(int client) const { return m_clients[client].m_farms.size(); }
    const SFarmFolder& GetFarm(int client, int farm) const { return m_clients[client].m_farms[farm]; }
    int GetFieldCount(int client, int farm) const { return GetFarm(client, farm).m_fields.size(); }
    const SFieldFolder& GetField(int client, int farm, int field) const
    {
        return GetFarm(client, farm).m_fields[field];
    }
    QDir GetRoot() const { return m_root; }

    // The subfolders of a folder as the tree lists them (sorted, no dot
    // names, no links, no files).
    static QStringList ListFolders(const QDir& folder);

private:
    QDir m_root;
    QVector<SClientFolder> m_clients;
};

#endif
