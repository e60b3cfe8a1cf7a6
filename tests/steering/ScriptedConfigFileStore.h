#ifndef TESTS_PLUGINS_STEERLINE_SCRIPTEDCONFIGFILESTORE_H
#define TESTS_PLUGINS_STEERLINE_SCRIPTEDCONFIGFILESTORE_H

// The scripted controller's configuration files: what it holds per page
// (sent on a download, part by part, as asked), and what it received on an
// upload (the parts in order, 228 bytes each as they came). Knobs make it
// misbehave the ways a real link can: a part sent twice, a part cut short,
// a part number out of order, a cancel, silence after some parts.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace SteeringTest {

using Bytes = std::vector<std::uint8_t>;

struct SConfigFileStore
{
    static constexpr std::size_t kPart = 228;

    std::map<int, Bytes> files;                      // page -> the controller's file
    std::vector<std::pair<std::uint16_t, Bytes>> received; // upload parts as they came
    int uploadPage = -1;                             // page of the last upload request
    std::vector<int> downloadRequests;               // pages asked for
    std::vector<std::uint16_t> partRequests;         // download parts asked for

    // Knobs.
    bool finalAsLastPart = true;   // the final download part carries 0xFFFF
    int repeatPart = 0;            // this download part is sent twice
    int cutPart = 0;               // this download part carries 10 bytes less
    int skipPart = 0;              // this download part is answered with the next one's number
    int cancelAfter = -1;          // cancel instead of answering part (or ack) n+1
    int silentAfter = -1;          // no answer to part (or ack) n+1 and later
    int repeatAck = 0;             // this upload part is acknowledged twice
    int wrongAck = 0;              // this upload part is acknowledged with the number + 5
    bool refuseUpload = false;     // the upload request is cancelled at once

    // The file as the controller kept it from the parts of the last upload:
    // whole parts, then the final one cut to what was left of size bytes.
    Bytes Uploaded(std::size_t size) const
    {
        Bytes out;
        for (const auto& part : received)
            out.insert(out.end(), part.second.begin(), part.second.end());
        if (out.size() > size)
            out.resize(size);
        return out;
    }

    // Answers one packet the display sent on the configuration-file sub-id;
    // each answer is a body (sub-id .. data) for the controller's framing.
    std::vector<Bytes> OnPacket(const Bytes& p)
    {
        std::vector<Bytes> out;
        if (p.size() < 12)
            return out;
        const int page = p[3];
        const int command = p[4];
        const std::uint16_t number = static_cast<std::uint16_t>((p[5] << 8) | p[6]);
        switch (command) {
        case 2: { // download request
            downloadRequests.push_back(page);
            const Bytes& file = files[page];
            const auto size = static_cast<std::uint32_t>(file.size());
            out.push_back({0x41, static_cast<std::uint8_t>(page), 0x02, 0x00, 0x00, 0x00,
                           static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                           static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)});
            m_downloadPage = page;
            return out;
        }
        case 3: { // download part request
            partRequests.push_back(number);
            if (Stops(number, out))
                return out;
            const Bytes& file = files[m_downloadPage];
            const std::size_t from = (static_cast<std::size_t>(number) - 1) * kPart;
            std::size_t to = std::min(file.size(), from + kPart);
            const bool last = to >= file.size();
            if (number == cutPart && to > from + 10)
                to -= 10;
            std::uint16_t sent = last && finalAsLastPart ? 0xFFFF : number;
            if (number == skipPart)
                sent = static_cast<std::uint16_t>(number + 1);
            Bytes body{0x41, 0x05, 0x03, 0x00, static_cast<std::uint8_t>(sent >> 8), static_cast<std::uint8_t>(sent)};
            if (from < file.size())
                body.insert(body.end(), file.begin() + static_cast<long>(from), file.begin() + static_cast<long>(to));
            out.push_back(body);
            if (number == repeatPart)
                out.push_back(body);
            return out;
        }
        case 0: // upload request
            uploadPage = page;
            received.clear();
            out.push_back({0x41, static_cast<std::uint8_t>(page), refuseUpload ? std::uint8_t(0x04) : std::uint8_t(0x00),
                           0x00});
            return out;
        case 1: { // upload part
            if (p.size() != 240)
                return out;
            if (Stops(number == 0xFFFF ? static_cast<std::uint16_t>(received.size() + 1) : number, out))
                return out;
            received.emplace_back(number, Bytes(p.begin() + 7, p.begin() + 7 + kPart));
            std::uint16_t acked = number;
            if (number == wrongAck)
                acked = static_cast<std::uint16_t>(number + 5);
            Bytes ack{0x41, 0x05, 0x01, 0x00, static_cast<std::uint8_t>(acked >> 8), static_cast<std::uint8_t>(acked)};
            out.push_back(ack);
            if (number == repeatAck)
                out.push_back(ack);
            return out;
        }
        default:
            return out;
        }
    }

private:
    // Cancel or silence from part n+1 on.
    bool Stops(std::uint16_t number, std::vector<Bytes>& out) const
    {
        if (silentAfter >= 0 && number > silentAfter)
            return true;
        if (cancelAfter >= 0 && number > cancelAfter) {
            out.push_back({0x41, 0x05, 0x04, 0x00});
            return true;
        }
        return false;
    }

    int m_downloadPage = 5;
};

} // namespace SteeringTest

#endif
