// The levelling receiver's RTK radio (product code, network id) and what the
// link tells the rest of the system: the configuration report and the
// description text.

#include "Vorbel.h"

#include "GPSConfig.h"
#include "GPSConfigurationInfo.h"
#include "MessagingProtocol.h"
#include "ProgramLog.h"

#include <QCoreApplication>
#include <QStringList>
#include <QtDebug>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

const char kRadioQRM[] = "QRM900I";
const char kRadioBRV[] = "BRV450I";
const std::uint8_t kRadioReply = 160;

QString Translate(const char* text)
{
    return QCoreApplication::translate("CVorbel", text);
}

// The ','-piece index of the section of text that starts at word, cut at its
// first ';'; empty when the word or the piece is missing.
QString PieceOfSection(const QString& text, const char* word, int index)
{
    const int at = text.indexOf(QLatin1String(word));
    if (at < 0)
        return QString();
    const QString part = text.mid(at).section(';', 0, 0);
    const QStringList pieces = part.split(',');
    return index < pieces.size() ? pieces[index] : QString();
}

} // namespace

QString CVorbel::GetRadioProductCode() const
{
    QMutexLocker text(&m_textLock);
    return QString::fromLatin1(m_productCode);
}

void CVorbel::SendRadioPacket(const std::uint8_t* data, int count)
{
    CDCXPacket packet(count);
    std::uint8_t* bytes = packet.GetBytes();
    bytes[2] = kRadioPacketType;
    std::memcpy(bytes + 4, data, static_cast<std::size_t>(count));
    SendPacket(packet);
}

void CVorbel::RequestRadioInfo()
{
    const std::uint8_t query[] = {'0'};
    SendRadioPacket(query, 1);
    SetState(eAwaitRadioProduct);
}

void CVorbel::RequestNetworkID()
{
    SetState(eAwaitNetworkID);
    const QString code = GetRadioProductCode();
    if (code == QLatin1String(kRadioQRM)) {
        const std::uint8_t query[] = {'5'};
        SendRadioPacket(query, 1);
    } else if (code == QLatin1String(kRadioBRV)) {
        const std::uint8_t query[] = {13};
        SendRadioPacket(query, 1);
    }
}

void CVorbel::SetRTKNetworkID(int id)
{
    const QString code = GetRadioProductCode();
    // Only ids the radios know are written; any other only asks for the
    // radio's current one.
    if (id < 1 || id > 250) {
        CProgramLog::Log(3, "Levelling receiver: network id %d not written to the radio", id);
    } else if (code == QLatin1String(kRadioQRM)) {
        const std::uint8_t command[] = {'4', static_cast<std::uint8_t>(id), 1};
        SendRadioPacket(command, 3);
    } else if (code == QLatin1String(kRadioBRV)) {
        const std::uint8_t command[] = {14, static_cast<std::uint8_t>(id - 1)};
        SendRadioPacket(command, 2);
    }
    RequestNetworkID();
}

void CVorbel::OnRadioReply(const CDCXPacket& packet)
{
    const std::uint8_t* data = packet.GetData();
    const int length = packet.GetDataLength();
    if (data == nullptr || length < 1 || data[0] != kRadioReply)
        return;
    if (length >= 3 && (data[1] == '5' || data[1] == 13)) {
        const int id = data[2] + (data[1] == 13 ? 1 : 0);
        m_networkID = id;
        std::fprintf(stderr, "Got NetID: %d\n", id);
        CGPSConfig::SetRTKNetworkID(id);
        PublishConfigurationInfo();
    } else if (length == 2 && (data[1] == '5' || data[1] == 13)) {
        CProgramLog::Log(3, "Levelling receiver: network id reply without its id");
    }
    if (m_state.load() == eAwaitRadioProduct) {
        ParseRadioProduct(packet);
        const int systemID = CGPSConfig::GetRTKNetworkID();
        if (systemID < 1 || systemID > 250)
            RequestNetworkID();
        else
            SetRTKNetworkID(systemID);
    }
}

void CVorbel::ParseRadioProduct(const CDCXPacket& packet)
{
    const std::uint8_t* data = packet.GetData();
    const int length = packet.GetDataLength();
    if (data == nullptr || length < 2)
        return;
    const char* text = reinterpret_cast<const char*>(data);
    const int wordLength = 7;
    int word = -1;
    for (int i = 1; i + wordLength <= length; ++i) {
        if (std::memcmp(text + i, "PRODUCT", wordLength) == 0) {
            word = i;
            break;
        }
    }
    if (word < 0)
        return;
    const int start = word + wordLength + 1;
    int end = -1;
    for (int i = start; i < length; ++i) {
        if (text[i] == ';') {
            end = i;
            break;
        }
    }
    if (end < 0)
        return;
    int last = end - 1;
    while (last >= start && !std::isalnum(static_cast<unsigned char>(text[last])))
        --last;
    int count = last - start + 1;
    if (count > kProductCodeSize - 1) {
        CProgramLog::Log(3, "Levelling receiver: radio product code of %d characters cut to %d", count,
                         kProductCodeSize - 1);
        count = kProductCodeSize - 1;
    }
    QMutexLocker lock(&m_textLock);
    std::memset(m_productCode, 0, sizeof m_productCode);
    if (count > 0)
        std::memcpy(m_productCode, text + start, static_cast<std::size_t>(count));
}

SGPSConfigurationInfo CVorbel::ConfigurationInfo() const
{
    SGPSConfigurationInfo info;
    info.m_ReceiverModel = 8;
    info.m_SelectedCorrectionType = 8;
    info.m_AvailableCorrectionTypes = 9;
    info.m_RTKNetworkID = m_networkID.load();
    info.m_Purpose = m_purpose;
    info.m_ReceiverName = GetProductName().toStdString();
    return info;
}

void CVorbel::PublishConfigurationInfo()
{
    g_Dispatcher.Publish(MakeThreadedMessage<SGPSConfigurationInfoMessage>(0, ConfigurationInfo()));
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(1, 17));
}

QString CVorbel::GetProductName() const
{
    if (!m_identified.load())
        return QString();
    QString name = PieceOfSection(GetIdentificationText(), "PRODUCT", 1);
    name.replace('_', ' ');
    return name;
}

QString CVorbel::GetStatusText()
{
    if (!m_identified.load())
        return "Connecting to Receiver ...";
    qDebug("  **** CVorbel::getDescription ****");
    const QString text = GetIdentificationText();
    QString out = GetProductName() + "<br>";
    out += "Version: " + PieceOfSection(text, "VERSION", 1) + " (" + PieceOfSection(text, "VERSION", 2) + ")<br>";
    out += "Serial Number: " + PieceOfSection(text, "SERIAL", 1);
    if (text.contains(QLatin1String("EXPIRED")))
        out += Translate(" EXPIRED!");
    out += "<br>" + Translate("Corrections: ");
    switch (m_pConfig ? m_pConfig->GetSelectedCorrectionType() : 0) {
    case 1:
        out += Translate("Autonomous");
        break;
    case 2:
        out += Translate("WAAS");
        break;
    case 8: {
        const int id = m_networkID.load();
        if (id >= 1 && id <= 250)
            out += QString::asprintf("RTK (ID:%d)", id);
        else
            out += "RTK (" + Translate("n/a") + ")";
        break;
    }
    default:
        break;
    }
    return out;
}
