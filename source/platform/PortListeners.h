#ifndef PLATFORM_PORTLISTENERS_H
#define PLATFORM_PORTLISTENERS_H

// What a serial port thread (core/PortThread.h) hands its traffic to. The
// plugins and drivers that take a port's bytes implement these, below the
// core runtime that runs the ports.

// Implemented by every object that takes the bytes read from a serial port.
// ReceiveData runs on the port thread with the port lock held: copy the bytes
// and return; do not wait on anything another thread may hold while it calls
// into this port.
class CPortDataReceiver
{
public:
    virtual ~CPortDataReceiver() = default;
    virtual void ReceiveData(const char* data, int count) = 0;
};

// A traffic monitor (the diagnostics forms): told of each block sent and
// received, on the port thread with the port lock held.
class IPortMonitor
{
public:
    virtual ~IPortMonitor() = default;
    virtual void DataSent(const char* data, int count, int portNumber) = 0;
    virtual void DataReceived(const char* data, int count, int portNumber) = 0;
};

#endif
