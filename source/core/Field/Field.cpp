#include "core/Field/Field.h"

#include "core/Field/Files/CardReady.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "utilities/ProgramLog.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace {

// Heights below this are no height: the origin is two-dimensional.
const double kMinimumHeight = 1.0;
// A fix farther than this from a 2-D origin does not give it its height.
const double kUpgradeRadius = 9999.0;

} // namespace

CField::CField() = default;

CField::~CField()
{
    Close();
}

bool CField::Open(const QString& folder)
{
    Close();
    if (!QDir(folder).exists()) {
        CProgramLog::Log(eLogError, "Field folder %s not found", folder.toLocal8Bit().constData());
        return false;
    }
    m_folder = QDir(folder).absolutePath();
    m_origin.Clear();
    FPL_ltp_clear_origin();
    const QString name = FindOriginFile();
    if (!name.isEmpty()) {
        CPosition stored;
        if (ParseOriginFileName(name, stored)) {
            const LLAPoint lla = stored.GetLLA();
            m_origin.SetLLA(lla.latitude, lla.longitude, lla.altitude, true);
            CProgramLog::Log(eLogDetail, "Restoring Field Origin: %s", m_origin.ToLLAString().c_str());
        } else {
            CProgramLog::Log(eLogError, "Unreadable field origin file %s", name.toLocal8Bit().constData());
        }
    }
    m_open = true;
    return true;
}

void CField::Close()
{
    if (!m_open)
        return;
    m_open = false;
    m_origin.Clear();
    m_folder.clear();
}

bool CField::GetFieldOrigin(CPosition& origin) const
{
    const bool has = m_open && !m_origin.IsNull();
    CProgramLog::Log(eLogTrace2, "Field Origin: %s (%s)", m_origin.ToLLAString().c_str(), has ? "OK" : "NULL");
    if (has)
        origin = m_origin;
    return has;
}

bool CField::Upgrade2DPosFile(const CPosition& position)
{
    if (!m_open || m_origin.IsNull())
        return false;
    const LLAPoint old = m_origin.GetLLA();
    const LLAPoint fix = position.GetLLA();
    if (!(old.altitude < kMinimumHeight) || !(fix.altitude >= kMinimumHeight) || fix.altitude > 50000.0)
        return false;
    CPosition flat;
    flat.SetLLA(fix.latitude, fix.longitude, old.altitude, false);
    CPosition oldFlat;
    oldFlat.SetLLA(old.latitude, old.longitude, old.altitude, false);
    double distance = 0.0, azimuth = 0.0;
    CPosition::GeodesicInverse(oldFlat, flat, distance, azimuth);
    if (!(distance < kUpgradeRadius))
        return false;
    if (!FieldFiles::CardReady() || !QDir(m_folder).exists())
        return false;
    CProgramLog::Log(eLogDetail, "Updating 2D Field Origin: %s", m_origin.ToLLAString().c_str());
    // The new file is written before the old one goes, so that a failed
    // write never leaves the field without its origin.
    CPosition upgraded;
    upgraded.SetLLA(old.latitude, old.longitude, fix.altitude, false);
    const QString newName = OriginFileName(upgraded);
    QFile created(m_folder + "/" + newName);
    if (!created.open(QIODevice::WriteOnly)) {
        CProgramLog::Log(eLogError, "Could not create position file: %s",
                         created.fileName().toLocal8Bit().constData());
        return false;
    }
    created.close();
    const QStringList all = QDir(m_folder).entryList(QStringList() << "*.pos", QDir::Files);
    for (const QString& name : all) {
        if (name != newName)
            QFile::remove(m_folder + "/" + name);
    }
    m_origin.SetLLA(old.latitude, old.longitude, fix.altitude, true);
    CProgramLog::Log(eLogDetail, "Recorded 3D Field Origin: %s", m_origin.ToLLAString().c_str());
    return true;
}

QString CField::FindOriginFile() const
{
    if (m_folder.isEmpty())
        return QString();
    const QStringList names =
        QDir(m_folder).entryList(QStringList() << "*.pos", QDir::Files, QDir::Name | QDir::IgnoreCase);
    return names.isEmpty() ? QString() : names.first();
}

QString CField::OriginFileName(const CPosition& origin)
{
    const LLAPoint lla = origin.GetLLA();
    const int height = lla.altitude < kMinimumHeight ? 0 : static_cast<int>(lla.altitude);
    QString name = QString::asprintf("%0.5lfE%0.5lfN%dH.pos", lla.longitude, lla.latitude, height);
    name.replace("N0H", "N");
    return name;
}

bool CField::ParseOriginFileName(const QString& name, CPosition& origin)
{
    const int e = name.indexOf('E');
    const int n = name.indexOf('N');
    const int h = name.indexOf('H');
    if (e < 0 || n < e) {
        origin.Clear();
        return false;
    }
    bool okLon = false, okLat = false, okHeight = true;
    const double longitude = name.left(e).toDouble(&okLon);
    const double latitude = name.mid(e + 1, n - e - 1).toDouble(&okLat);
    double height = 0.0;
    if (h > 12)
        height = name.mid(n + 1, h - n - 1).toDouble(&okHeight);
    origin.SetLLA(latitude, longitude, height, false);
    return okLon && okLat && okHeight && std::fabs(latitude) <= 90.0 && std::fabs(longitude) <= 180.0;
}
