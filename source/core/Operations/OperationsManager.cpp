/*
 * Starting and stopping each write one trace line to the program log, and destruction goes through
 * StopThreads as well.
 */
#include "core/Operations/OperationsManager.h"

#include "utilities/ProgramLog.h"

COperationsManager::COperationsManager() = default;

COperationsManager::~COperationsManager()
{
    StopThreads();
}

void COperationsManager::StartThreads()
{
    CProgramLog::Log(eLogTraceAll, "Starting all Operations threads");
}

void COperationsManager::StopThreads()
{
    CProgramLog::Log(eLogTraceAll, "Stopping all Operations threads");
}
