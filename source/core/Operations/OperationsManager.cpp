#include "core/Operations/OperationsManager.h"

#include "utilities/ProgramLog.h"

COperationsManager::COperationsManager() = default;

COperationsManager::~COperationsManager()
{
    StopThreads();
}

void COperationsManager::StartThreads()
{
    CProgramLog::Log(14, "Starting all Operations threads");
}

void COperationsManager::StopThreads()
{
    CProgramLog::Log(14, "Stopping all Operations threads");
}
