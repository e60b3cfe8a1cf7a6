// Bad input for what the field reads from the card: the first byte picks the
// reader (field.xml, an origin file name, Pause.loc, a data dictionary list
// file, LDL.XML, the profile), the rest is its content. A name the field
// accepts as a folder name must never lead out of its folder.

#include "core/Field/DataDictionary.h"
#include "core/Field/Field.h"
#include "FuzzCardSupport.h"

#include <QDir>
#include <QString>

#include <cstdlib>
#include <string>

namespace {

struct Setup {
    Setup() : folder(FuzzSupport::ScratchFolder("fuzz-field"))
    {
        FuzzSupport::PrepareCard();
    }
    std::string folder;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 1)
        return 0;
    const int kind = data[0] % 6;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    switch (kind) {
    case 0: {
        const std::string path = setup.folder + "/field.xml";
        FuzzSupport::WriteFile(path, data + 1, size - 1);
        CField field;
        field.LoadFieldXml(QString::fromStdString(path));
        const int id = field.GetRTKNetId();
        if (id < 0 || id > 250)
            std::abort();
        break;
    }
    case 1: {
        const QString name = QString::fromLatin1(bytes);
        CPosition origin;
        if (CField::ParseOriginFileName(name, origin)) {
            const LLAPoint lla = origin.GetLLA();
            if (!IsValidLLA(lla.latitude, lla.longitude, lla.altitude))
                std::abort();
            CField::OriginFileName(origin);
        }
        if (CField::IsSafeFolderName(name)) {
            if (name.contains('/') || name.contains('\\') || name.startsWith('.') ||
                QDir::cleanPath("Data/" + name) != "Data/" + name)
                std::abort();
        }
        break;
    }
    case 2: {
        FuzzSupport::WriteFile(setup.folder + "/Pause.loc", data + 1, size - 1);
        CField field;
        if (field.Open(QString::fromStdString(setup.folder)))
            field.ReadPauseFile();
        break;
    }
    case 3: {
        CDataDictionary d;
        d.ReadListText(bytes);
        break;
    }
    case 4: {
        CDataDictionary d;
        d.ReadLdl(bytes);
        break;
    }
    default: {
        CDataDictionary d;
        d.ReadProfile(bytes);
        break;
    }
    }
    return 0;
}
