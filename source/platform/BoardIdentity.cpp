/*
 * Answers board identity queries from one in-memory state that the BoardIdentityHost functions
 * change, with g_lock held around each access.
 */
#include "platform/BoardIdentity.h"

#include <cstring>
#include <mutex>

namespace {

SBoardIdentity HostIdentity()
{
    SBoardIdentity identity;
    // The copies below write at most 16 characters, so the zero in the 17th place ends even a full
    // text.
    std::memset(&identity, 0, sizeof(identity));
    std::strncpy(identity.productId, "HOST", SBoardIdentity::kTextLength);
    std::strncpy(identity.hardwareId, "HOST", SBoardIdentity::kTextLength);
    return identity;
}

struct HostState {
    SBoardIdentity identity = HostIdentity();
    int error = 0;
    int queries = 0;
};

std::mutex g_lock;
HostState g_state;

} // namespace

namespace Platform {

int ReadBoardIdentity(SBoardIdentity* identity)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // Counted before the checks, so failed queries count too.
    ++g_state.queries;
    // A set error takes precedence over the null check.
    if (g_state.error != 0)
        return g_state.error;
    if (!identity)
        return -1;
    *identity = g_state.identity;
    return 0;
}

} // namespace Platform

namespace BoardIdentityHost {

void Reset()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state = HostState();
}

void Set(const SBoardIdentity& identity)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // An error set earlier stays in force.
    g_state.identity = identity;
}

void SetError(int code)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state.error = code;
}

int QueryCount()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_state.queries;
}

} // namespace BoardIdentityHost
