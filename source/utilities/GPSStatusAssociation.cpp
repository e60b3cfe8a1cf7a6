/*
 * Turns GPS quality numbers, radio ids and the board's identity into text for display. Quality
 * names come from one registered source, reached through AskSource under a lock. The radio and
 * identity functions instead ask function pointers kept in atomics, which may be unset and then
 * have a fixed meaning. SetTextSource, SetSharedRadioQuery and SetBoardIdentityGate supply these
 * and can be called at any time.
 */
#include "utilities/GPSStatusAssociation.h"

#include "platform/BoardIdentity.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_sourceLock;
// Not owned. The lock is held while the source is being called, so once SetTextSource has
// returned, the former source is no longer in use from here. A source must not call back into
// these functions, as the mutex is not recursive.
const IGPSStatusTextSource* g_pSource = nullptr;

std::atomic<bool (*)()> g_applicationRunning{nullptr};
std::atomic<bool (*)()> s_sharedRadioQuery{nullptr};
// The first successful identity read of a run is logged.
std::atomic<bool> g_verboseIdentity{true};

QString Translate(const char* text)
{
    return QCoreApplication::translate("CGPSStatusAssociation", text);
}

void CheckQuality(int Enumeration)
{
    PELVAN_ASSERT(Enumeration < eLastGPSQuality);
}

template <typename Getter>
void AskSource(int quality, QString& text, Getter getter)
{
    CheckQuality(quality);
    std::lock_guard<std::mutex> guard(g_sourceLock);
    // Without a source the caller's text stays as it was.
    if (g_pSource)
        text = getter(*g_pSource, quality);
}

QString BoundedText(const char* chars)
{
    // A field may fill all kTextLength bytes with no terminator, so the search stops at that bound
    // and the whole field is then taken.
    const void* end = std::memchr(chars, '\0', SBoardIdentity::kTextLength);
    const int length = end ? static_cast<int>(static_cast<const char*>(end) - chars)
                           : SBoardIdentity::kTextLength;
    return QString::fromLatin1(chars, length);
}

} // namespace

void CGPSStatusAssociation::SetTextSource(const IGPSStatusTextSource* source)
{
    std::lock_guard<std::mutex> guard(g_sourceLock);
    g_pSource = source;
}

void CGPSStatusAssociation::GetQualityText(int quality, QString& text) const
{
    AskSource(quality, text, [](const IGPSStatusTextSource& s, int q) { return s.GPSQualityName(q); });
}

void CGPSStatusAssociation::GetQualityShortText(int quality, QString& text) const
{
    AskSource(quality, text, [](const IGPSStatusTextSource& s, int q) { return s.GPSQualityShortName(q); });
}

void CGPSStatusAssociation::GetQualityTextWithin(int quality, int width, QString& text) const
{
    AskSource(quality, text, [width](const IGPSStatusTextSource& s, int q) {
        // With a width of 10, a 12-character name gives way to the short name, which is itself cut
        // to 10 if it is longer.
        QString name = s.GPSQualityName(q);
        if (name.size() > width)
            name = s.GPSQualityShortName(q);
        return name.left(width);
    });
}

void CGPSStatusAssociation::GetCorrectionSourceText(int quality, QString& text) const
{
    AskSource(quality, text,
              [](const IGPSStatusTextSource& s, int q) { return s.GPSCorrectionSourceName(q); });
}

void CGPSStatusAssociation::GetSolutionText(int quality, QString& text) const
{
    AskSource(quality, text, [](const IGPSStatusTextSource& s, int q) { return s.GPSSolutionName(q); });
}

void GetRadioIdText(int radioId, int controller, QString& text)
{
    if (radioId >= 1 && radioId <= 250) {
        text = QString::number(radioId);
        return;
    }
    bool (*query)() = s_sharedRadioQuery.load();
    // With no query set, the radio counts as shared.
    const bool sharedRadio = query ? query() : true;
    // Only controller 1 sees the codes below while the radio is shared: -2 reads "Connect error"
    // for controller 1 and "Shared" for controller 2. Ids such as 0 or 251 end as "n/a".
    if (controller != 1 && sharedRadio) {
        text = Translate("Shared");
        return;
    }
    switch (radioId) {
    case -1: text = Translate("Old radio fw"); break;
    case -2: text = Translate("Connect error"); break;
    case -3: text = Translate("Invalid ID"); break;
    case -4: text = Translate("Configuring"); break;
    case -5: text = Translate("Unknown Radio"); break;
    default: text = Translate("n/a"); break;
    }
}

void SetSharedRadioQuery(bool (*sharedRadio)())
{
    s_sharedRadioQuery.store(sharedRadio);
}

void SetBoardIdentityGate(bool (*applicationRunning)())
{
    g_applicationRunning = applicationRunning;
}

// Fills all four entries, so the caller must pass an array of at least four, and returns the
// serial number text. Every entry is set to "n/a" first, so an early return leaves nothing stale.
QString GetBoardIdentity(QString identity[4])
{
    const QString notAvailable = Translate("n/a");
    for (int i = 0; i < 4; ++i)
        identity[i] = notAvailable;

    bool (*running)() = g_applicationRunning.load();
    // An unset gate counts as not running, and the board is then not read at all.
    if (!running || !running())
        return identity[1];

    SBoardIdentity board;
    std::memset(&board, 0, sizeof(board));
    const int result = Platform::ReadBoardIdentity(&board);
    if (result != 0) {
        CProgramLog::Log(eLogInfo, "Unable to read the board identity (error %d)", result);
        return identity[1];
    }

    identity[0] = BoundedText(board.productId);
    identity[1] = QString::asprintf("%u", static_cast<unsigned int>(board.serialNumber));
    identity[2] = BoundedText(board.hardwareId);
    identity[3] = QString::asprintf("%d.%d.%d.%d", board.hardwareRevision[0], board.hardwareRevision[1],
                                    board.hardwareRevision[2], board.hardwareRevision[3]);

    // Testing and clearing in one step keeps two threads from both logging. A failed read returns
    // earlier and leaves the flag set for the next try.
    if (g_verboseIdentity.exchange(false)) {
        CProgramLog::Log(eLogInfo, "Product Id: %s", identity[0].toLatin1().constData());
        CProgramLog::Log(eLogInfo, "Serial Number: %s", identity[1].toLatin1().constData());
        CProgramLog::Log(eLogInfo, "Hardware Id: %s", identity[2].toLatin1().constData());
        CProgramLog::Log(eLogInfo, "Hardware Rev: %s", identity[3].toLatin1().constData());
    }
    return identity[1];
}
