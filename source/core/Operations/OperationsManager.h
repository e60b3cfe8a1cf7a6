#ifndef CORE_OPERATIONS_OPERATIONSMANAGER_H
#define CORE_OPERATIONS_OPERATIONSMANAGER_H

// Owner of the coverage-logging and track-logging threads, which run while
// a field is being worked.

class CCoverageLoggingThread;

class COperationsManager
{
public:
    COperationsManager();
    ~COperationsManager();

    void StartThreads();
    void StopThreads();
    // The coverage-logging thread, or null.
    CCoverageLoggingThread* GetCoverageLoggingThread() const { return nullptr; }
};

#endif
