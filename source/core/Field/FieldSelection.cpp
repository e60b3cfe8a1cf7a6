// Listing the card's clients, farms, fields and events, and the selection
// that opens one of them.

#include "core/Field/Field.h"

#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/DbfFile.h"
#include "core/Field/Files/FieldFileUtilities.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/ProgramLog.h"

#include <QDir>
#include <QFileInfo>


namespace {

QStringList FolderEntries(const QString& path)
{
    QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Names that cannot be opened as folders are not offered.
    QStringList usable;
    for (const QString& n : names) {
        if (CField::IsSafeFolderName(n))
            usable << n;
    }
    return usable;
}

int CountMatches(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList(QStringList() << pattern, QDir::Files).size();
}

int IndexOrFirst(const QStringList& names, const QString& name)
{
    const int i = name.isEmpty() ? -1 : names.indexOf(name);
    return i < 0 ? 0 : i;
}

// A free name for a table kept aside: "<path>_old", "_old1", ...
QString UniqueOld(const QString& path)
{
    QString base = path;
    if (base.endsWith(".dbf"))
        base.chop(4);
    QString candidate = base + ".dbf_old";
    for (int n = 1; QFileInfo::exists(candidate) && n < 100000; ++n)
        candidate = base + ".dbf_old" + QString::number(n);
    return candidate;
}

} // namespace

bool CField::ListClients(QList<SClientInfo>& clients, QStringList& names)
{
    clients.clear();
    names.clear();
    const QString root = DataRoot();
    if (!QDir(root).exists())
        return false;
    for (const QString& n : FolderEntries(root)) {
        SClientInfo c;
        c.m_name = n;
        clients.append(c);
        names << n;
    }
    return !clients.isEmpty();
}

bool CField::ListFarms(SClientInfo& client, QStringList& names)
{
    client.m_farms.clear();
    names.clear();
    if (client.m_name.isEmpty() || !IsSafeFolderName(client.m_name))
        return false;
    const QString folder = DataRoot() + "/" + client.m_name;
    for (const QString& n : FolderEntries(folder)) {
        SFarmInfo f;
        f.m_name = n;
        ReadOriginFile(folder + "/" + n, f.m_origin);
        client.m_farms.append(f);
        names << n;
    }
    return !client.m_farms.isEmpty();
}

bool CField::ListFields(const QString& clientName, SFarmInfo& farm, QStringList& names)
{
    farm.m_fields.clear();
    names.clear();
    if (clientName.isEmpty() || farm.m_name.isEmpty() || !IsSafeFolderName(clientName) ||
        !IsSafeFolderName(farm.m_name))
        return false;
    const QString folder = DataRoot() + "/" + clientName + "/" + farm.m_name;
    for (const QString& n : FolderEntries(folder)) {
        SFieldInfo f;
        f.m_name = n;
        const QString path = folder + "/" + n;
        const bool origin = ReadOriginFile(path, f.m_origin);
        f.m_bHasABLines = origin && CountMatches(path, "*_ABLine.shp") > 0;
        f.m_bHasSwaths = CountMatches(path, "Swaths.shp") == 1;
        farm.m_fields.append(f);
        names << n;
    }
    return !farm.m_fields.isEmpty();
}

bool CField::ListEvents(const QString& clientName, const QString& farmName, SFieldInfo& field, QStringList& names)
{
    field.m_events.clear();
    names.clear();
    if (clientName.isEmpty() || farmName.isEmpty() || field.m_name.isEmpty())
        return false;
    for (const QString* n : {&clientName, &farmName, static_cast<const QString*>(&field.m_name)}) {
        if (!IsSafeFolderName(*n))
            return false;
    }
    const QString folder = DataRoot() + "/" + clientName + "/" + farmName + "/" + field.m_name;
    const QString history = folder + "/EventHistory.dbf";
    if (QDir(folder).exists()) {
        QString last;
        CEventHistoryDbfFile table;
        if (table.Open(history, CDbfFile::eRead)) {
            const int count = table.GetRecordCount();
            if (count > 0 && table.ReadRecord(count - 1)) {
                table.GetString(CEventHistoryDbfFile::eEvent, last);
                last = last.trimmed();
            }
            if (!last.isEmpty() && IsSafeFolderName(last) && QDir(folder + "/" + last).exists()) {
                SEventInfo e;
                e.m_name = last;
                e.m_bExists = true;
                field.m_events.append(e);
                names << last;
            } else {
                last.clear();
            }
            table.Close(true);
        } else if (QFileInfo::exists(history) && table.GetLastError() == CDbfFile::eBadHeader &&
                   FieldFiles::CardReady()) {
            // Only a table that is plainly not a table goes aside, under a
            // name that keeps any earlier one; a card that merely cannot
            // be read now keeps its history where it is.
            const QString aside = UniqueOld(history);
            if (RenameFileReplacing(history, aside))
                CProgramLog::Log(eLogTrace2, "Restarting Event history file: %s", history.toLocal8Bit().constData());
        }
        for (const QString& n : FolderEntries(folder)) {
            if (n == last)
                continue;
            SEventInfo e;
            e.m_name = n;
            e.m_bExists = true;
            field.m_events.append(e);
            names << n;
        }
    }
    if (!field.m_events.isEmpty())
        m_eventRecord.LoadLastRecord(history);
    return !field.m_events.isEmpty();
}

bool CField::SelectAndOpenField()
{
    QString lastClient, lastFarm, lastField, lastEvent;
    if (g_pPreferences) {
        lastClient = QString::fromStdString(g_pPreferences->m_client.Get());
        lastFarm = QString::fromStdString(g_pPreferences->m_farm.Get());
        lastField = QString::fromStdString(g_pPreferences->m_field.Get());
        lastEvent = QString::fromStdString(g_pPreferences->m_event.Get());
    }
    m_bBoundariesEnabled = true;

    SFieldSelection selection;
    QList<SClientInfo> clients;
    if (ListClients(clients, selection.m_clients)) {
        selection.m_client = IndexOrFirst(selection.m_clients, lastClient);
        SClientInfo& client = clients[selection.m_client];
        if (ListFarms(client, selection.m_farms)) {
            selection.m_farm = IndexOrFirst(selection.m_farms, lastFarm);
            SFarmInfo& farm = client.m_farms[selection.m_farm];
            if (ListFields(client.m_name, farm, selection.m_fields)) {
                selection.m_field = IndexOrFirst(selection.m_fields, lastField);
                SFieldInfo& field = farm.m_fields[selection.m_field];
                if (ListEvents(client.m_name, farm.m_name, field, selection.m_events))
                    selection.m_event = IndexOrFirst(selection.m_events, lastEvent);
            }
        }
    }

    const FieldChooser chooser = GetFieldChooser();
    bool accepted = false;
    if (chooser) {
        accepted = chooser(selection);
    } else {
        // No selection form: the preselected names are the choice.
        auto pick = [](const QStringList& list, int i) { return i >= 0 && i < list.size() ? list[i] : QString(); };
        selection.m_chosenClient = pick(selection.m_clients, selection.m_client);
        selection.m_chosenFarm = pick(selection.m_farms, selection.m_farm);
        selection.m_chosenField = pick(selection.m_fields, selection.m_field);
        selection.m_chosenEvent = pick(selection.m_events, selection.m_event);
        accepted = !selection.m_chosenEvent.isEmpty();
    }
    bool opened = false;
    if (accepted)
        opened = Open(selection.m_chosenClient.trimmed(), selection.m_chosenFarm.trimmed(),
                      selection.m_chosenField.trimmed(), selection.m_chosenEvent.trimmed());
    if (!opened)
        ClearFieldData();
    m_open = opened;
    m_featureAreaTotal = 0.0;
    return opened;
}
