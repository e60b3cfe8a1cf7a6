#ifndef CORE_RECEIVER_REMOTESCREENMESSAGES_H
#define CORE_RECEIVER_REMOTESCREENMESSAGES_H

// Bus type 10: a receiver's remote screen. Requests to the receiver thread
// (0 enter, 1 refresh, 3 key, 4 leave) carry one int and the purpose code of
// the receiver they are meant for; the receiver answers with screen lines
// (sub-type 2).

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"

#include <memory>

struct SSingleIntWithPurposeMessage : public SThreadedMessage
{
    enum { eEnter = 0, eRefresh = 1, eScreenLine = 2, eKey = 3, eLeave = 4 };

    SSingleIntWithPurposeMessage(int type, int subType, int value, int purpose)
        : SThreadedMessage(type, subType), m_nValue(value), m_Purpose(purpose)
    {
    }

    int m_nValue;
    int m_Purpose;
};

struct SRDIScreenLine
{
    char m_Text[17] = {}; // 16 characters of the receiver's set, zero-terminated
    int m_LineNumber = 0; // 0 top, 1 bottom
    int m_CursorColumn = 0;
    int m_CursorRow = 0;  // 0 top, other values bottom
    bool m_Blink = false; // the cursor is to be shown
    int m_Purpose = 0;
};

struct SRDIScreenLineMessage : public SThreadedMessage
{
    explicit SRDIScreenLineMessage(const SRDIScreenLine& line)
        : SThreadedMessage(kRemoteScreenMessage, SSingleIntWithPurposeMessage::eScreenLine),
          m_pLine(std::make_shared<SRDIScreenLine>(line))
    {
    }

    std::shared_ptr<SRDIScreenLine> m_pLine;
};

#endif
