// Message-box requests: automatic ids stay below the fixed ids that callers
// give their own boxes, are handed out once each from any thread, and wrap
// within their band; fixed ids and the keep flag; the close, answer and
// single-int records.
#include "core/Bus/MessagingProtocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace {

// Each call constructs a new request and so takes the next automatic id. The tests therefore
// compare ids with one another and with the limits of the band, not with the value of a first id.
SMessageBoxRequest MakeRequest()
{
    return SMessageBoxRequest(2, "Heading", "Text", "OK", QString(), QString(), 0, -1);
}

} // namespace

TEST(MessageBoxRequestIdTest, AutomaticIdsCountUpAndCarryTheirText)
{
    const SMessageBoxRequest first = MakeRequest();
    const SMessageBoxRequest second = MakeRequest();
    EXPECT_EQ(second.m_nRequestId, first.m_nRequestId + 1);
    EXPECT_EQ(second.m_IdText, QString::number(second.m_nRequestId));
    EXPECT_FALSE(second.m_bKeep);
    EXPECT_EQ(second.m_pBox, nullptr);
}

TEST(MessageBoxRequestIdTest, AutomaticIdsWrapBelowTheFixedIds)
{
    // The highest id starts at -1, below the lowest valid id, so the first id seen replaces it.
    int highest = -1;
    bool wrapped = false;
    int previous = MakeRequest().m_nRequestId;
    // The band 0 to 43980 holds 43981 ids and this loop draws 43982, so it passes the wrap
    // wherever the counter stood when the test began.
    for (int i = 0; i <= SMessageBoxRequest::kLastAutomaticRequestId + 1; ++i) {
        const int id = MakeRequest().m_nRequestId;
        ASSERT_GE(id, 0);
        ASSERT_LE(id, SMessageBoxRequest::kLastAutomaticRequestId);
        // Ids rise by one, so a drop marks the wrap, and it must lead from the last id of the band
        // straight to 0.
        if (id < previous) {
            EXPECT_EQ(previous, SMessageBoxRequest::kLastAutomaticRequestId);
            EXPECT_EQ(id, 0);
            wrapped = true;
        }
        highest = std::max(highest, id);
        previous = id;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(highest, 43980);
    // So an ordinary box never takes the id of the card door question.
    EXPECT_LT(highest, 57435);
}

TEST(MessageBoxRequestIdTest, IdsFromManyThreadsAreHandedOutOnce)
{
    const int kThreads = 8;
    // 8 threads with 5000 ids each take 40000 of the 43981 ids. Even if the counter wraps on the
    // way, no id can come up twice.
    const int kEach = 5000; // together fewer than the automatic band holds
    std::vector<std::vector<int>> ids(kThreads);
    std::vector<std::thread> threads;
    // The outer vector has its full size before the first thread starts, and each thread appends
    // only to its own inner vector, so the test needs no lock. The index is captured by value
    // because the loop goes on changing it.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kEach; ++i)
                ids[t].push_back(MakeRequest().m_nRequestId);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::set<int> seen;
    for (const std::vector<int>& batch : ids) {
        for (int id : batch) {
            // The second member of the insert result is false when the set already holds the id,
            // so a duplicate is named here and also leaves the final size short of 40000.
            EXPECT_TRUE(seen.insert(id).second) << "id " << id << " handed out twice";
            EXPECT_LE(id, SMessageBoxRequest::kLastAutomaticRequestId);
        }
    }
    EXPECT_EQ(static_cast<int>(seen.size()), kThreads * kEach);
}

TEST(MessageBoxRequestIdTest, FixedIdAndKeepFlag)
{
    SMessageBoxRequest request = MakeRequest();
    request.SetID(57435);
    request.SetKeep(true);
    EXPECT_EQ(request.m_nRequestId, 57435);
    EXPECT_EQ(request.m_IdText, "57435");
    EXPECT_TRUE(request.m_bKeep);
    // The show record must carry the fixed id and the keep flag set after construction, and it
    // leaves the close request null.
    const SMessageBoxDataMessage show(request);
    EXPECT_EQ(show.m_Type, 14);
    EXPECT_EQ(show.m_SubType, SMessageBoxDataMessage::eShow);
    ASSERT_NE(show.m_pRequest, nullptr);
    EXPECT_EQ(show.m_pRequest->m_IdText, "57435");
    EXPECT_TRUE(show.m_pRequest->m_bKeep);
    EXPECT_EQ(show.m_pCloseRequest, nullptr);
}

TEST(MessageBoxRequestIdTest, CloseAnswerAndSingleIntRecords)
{
    const SThreadedMessagePtr close = SMessageBoxDataMessage::Close("57436", 3);
    // Close returns a pointer to the base message, so the cast is needed to reach the two payload
    // pointers. Only the close request is set.
    const auto* closing = static_cast<const SMessageBoxDataMessage*>(close.get());
    EXPECT_EQ(closing->m_Type, 14);
    EXPECT_EQ(closing->m_SubType, SMessageBoxDataMessage::eClose);
    EXPECT_EQ(closing->m_pRequest, nullptr);
    ASSERT_NE(closing->m_pCloseRequest, nullptr);
    EXPECT_EQ(closing->m_pCloseRequest->m_IdText, "57436");
    EXPECT_EQ(closing->m_pCloseRequest->m_nValue, 3);

    const SMessageBoxResultMessage answer(57435, 1);
    EXPECT_EQ(answer.m_Type, 15);
    EXPECT_EQ(answer.m_SubType, 0);
    ASSERT_NE(answer.m_pResult, nullptr);
    EXPECT_EQ(answer.m_pResult->m_nRequestId, 57435);
    EXPECT_EQ(answer.m_pResult->m_nResult, 1);

    const SSingleIntCommandMessage command(8, 48, 0);
    EXPECT_EQ(command.m_Type, 8);
    EXPECT_EQ(command.m_SubType, 48);
    EXPECT_EQ(command.m_nValue, 0);
}
