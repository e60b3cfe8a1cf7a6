// Bad input for the steering profile reader: the bytes are a profile file.
// The value found for a label is checked against a plain reading of the
// same bytes line by line: it lies inside one line (a line break only at
// its end), holds no ':', and the device is back at its start.

#include "FuzzSupport.h"
#include "core/GUI/VehicleProfiles.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray Reference(const QByteArray& text, const QByteArray& label)
{
    int start = 0;
    while (start < text.size()) {
        int end = text.indexOf('\n', start);
        end = end < 0 ? text.size() : end + 1;
        const QByteArray line = text.mid(start, end - start);
        start = end;
        const int colon = line.indexOf(':');
        const QByteArray name = colon < 0 ? line : line.left(colon);
        if (name.toLower() != label.toLower())
            continue;
        if (colon < 0)
            return QByteArray();
        const int second = line.indexOf(':', colon + 1);
        return line.mid(colon + 1, (second < 0 ? line.size() : second) - colon - 1);
    }
    return QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (FuzzSupport::Silence(), true);
    (void)silenced;
    if (size > 65536)
        return 0;
    // The first byte chooses the label: "vms" or the text of the next bytes
    // up to the first ':' (so that labels found in the file are tried too).
    QByteArray text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QByteArray label("vms");
    if (!text.isEmpty() && (text[0] & 1)) {
        const int colon = text.indexOf(':', 1);
        const int newline = text.indexOf('\n', 1);
        if (colon > 1 && (newline < 0 || colon < newline))
            label = text.mid(1, colon - 1);
    }
    QBuffer buffer(&text);
    if (!buffer.open(QIODevice::ReadOnly))
        return 0;
    const QString value = VehicleProfiles::ReadLabelValue(QString::fromLatin1(label), buffer);
    if (buffer.pos() != 0)
        std::abort(); // not back at the start
    const int newline = value.indexOf('\n');
    if (newline >= 0 && newline != value.size() - 1)
        std::abort(); // read past a line
    if (value.contains(':'))
        std::abort(); // past the value's end
    if (value.toLatin1() != Reference(text, label))
        std::abort(); // another line or another part of it
    const QString model = VehicleProfiles::ReadModelName(buffer);
    if (model.size() > value.size() && label.toLower() == "vms")
        std::abort();
    if (buffer.pos() != 0)
        std::abort();
    return 0;
}
