#ifndef TESTS_PLUGINS_VRCONTROL_RAVENPERSONA_H
#define TESTS_PLUGINS_VRCONTROL_RAVENPERSONA_H

// A simulated Raven rate controller at the far end of a pseudo-terminal.
// A thread of its own reads what the display wrote, cuts it into lines at
// LF (a NUL after a line, as the request carries, is kept apart and
// counted), records each line, and answers the request "$R,CR" with its
// report lines (by default an AR line and a C1 line of the model set).
// Rate commands are recorded, not answered. Knobs: silence, and the report
// lines themselves.

#include "PtyPersona.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace RavenTest {

using Bytes = std::string;

inline Bytes Hex(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

struct SLine
{
    Bytes text;      // the line with its CR LF
    bool nulAfter;   // a NUL byte followed it
    long long atUs;  // real microseconds since the persona started
};

class CRavenPersona : public CPtyPersona
{
public:
    using CPtyPersona::CPtyPersona;
    ~CRavenPersona() override { Stop(); }

    // The lines sent in answer to each request.
    void SetReport(const std::vector<Bytes>& lines)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_report = lines;
    }

    std::vector<SLine> Received()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_received;
    }
    // The lines received that start with the text.
    std::vector<Bytes> Of(const Bytes& start)
    {
        std::vector<Bytes> out;
        for (const SLine& line : Received()) {
            if (line.text.compare(0, start.size(), start) == 0)
                out.push_back(line.text);
        }
        return out;
    }
    void ClearReceived()
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_received.clear();
    }

    std::atomic<bool> silent{false};

private:
    void Run() override
    {
        Bytes pending;
        while (!Stopping()) {
            pending += m_pty.Read(1, 2);
            for (;;) {
                if (!pending.empty() && pending[0] == '\0') {
                    std::lock_guard<std::mutex> g(m_lock);
                    if (!m_received.empty())
                        m_received.back().nulAfter = true;
                    pending.erase(0, 1);
                    continue;
                }
                const std::size_t end = pending.find('\n');
                if (end == Bytes::npos)
                    break;
                const Bytes line = pending.substr(0, end + 1);
                pending.erase(0, end + 1);
                OnLine(line);
            }
        }
    }

    void OnLine(const Bytes& line)
    {
        std::vector<Bytes> report;
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_received.push_back({line, false, NowUs()});
            if (line == "$R,CR\r\n")
                report = m_report;
        }
        if (silent)
            return;
        for (const Bytes& r : report)
            m_pty.WriteAll(r);
    }

    std::mutex m_lock;
    std::vector<Bytes> m_report;
    std::vector<SLine> m_received;
};

} // namespace RavenTest

#endif
