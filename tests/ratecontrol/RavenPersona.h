#ifndef TESTS_PLUGINS_VRCONTROL_RAVENPERSONA_H
#define TESTS_PLUGINS_VRCONTROL_RAVENPERSONA_H

// A simulated Raven rate controller on the pseudo-terminal: it cuts what the
// display wrote into lines at LF (the request keeps the NUL byte that
// follows it, so it is recorded as its 8 bytes) and answers the request
// "$R,CR" with its report lines, by default an AR line and a C1 line of the
// model set. Rate commands are recorded, not answered.

#include "FramePersona.h"

#include <vector>

namespace RavenTest {

using RateTest::Bytes;
using RateTest::Hex;

const Bytes kRequestLine = "$R,CR\r\n";
const Bytes kRequestBytes(kRequestLine + Bytes(1, '\0'));

class CRavenPersona : public RateTest::CFramePersona
{
public:
    using CFramePersona::CFramePersona;
    ~CRavenPersona() override { Stop(); }

    // The lines sent in answer to each request.
    void SetReport(const std::vector<Bytes>& lines)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_report.clear();
        for (const Bytes& line : lines)
            m_report += line;
    }

protected:
    std::size_t Cut(const Bytes& pending, Bytes* frame) override
    {
        const std::size_t end = pending.find('\n');
        if (end == Bytes::npos)
            return 0;
        std::size_t used = end + 1;
        if (pending.compare(0, used, kRequestLine) == 0) {
            if (pending.size() == used)
                return 0; // its NUL is on the way
            if (pending[used] == '\0')
                ++used;
        }
        *frame = pending.substr(0, used);
        return used;
    }
    Bytes Answer(const Bytes& frame) override
    {
        if (frame.compare(0, kRequestLine.size(), kRequestLine) != 0)
            return Bytes();
        std::lock_guard<std::mutex> g(m_lock);
        return m_report;
    }

private:
    Bytes m_report;
};

} // namespace RavenTest

#endif
