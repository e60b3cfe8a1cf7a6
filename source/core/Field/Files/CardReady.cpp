#include "core/Field/Files/CardReady.h"

#include "platform/Card.h"

#include <atomic>

namespace FieldFiles {
namespace {

std::atomic<CardReadyQuery> g_query{nullptr};

} // namespace

void SetCardReadyQuery(CardReadyQuery query)
{
    g_query.store(query);
}

bool CardReady()
{
    const CardReadyQuery query = g_query.load();
    return query ? query() : Platform::Card::IsReady();
}

} // namespace FieldFiles
